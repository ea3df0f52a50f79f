#include "app/util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "app/util/random_id.h"

namespace util {
namespace {

constexpr std::string_view kTemporaryPrefix = ".kiv-";
constexpr std::string_view kTemporarySuffix = ".preparing";

std::atomic<FaultHook> g_fault_hook{nullptr};

Fault fault_at(WriteStep step) {
  const FaultHook hook = g_fault_hook.load(std::memory_order_relaxed);
  return hook ? hook(step) : Fault::none;
}

engine::Error io_error(std::string detail) { return engine::Error{kIoError, std::move(detail)}; }

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Syncs data and metadata. Linux has no separate "full" sync: fsync() asks
// the device to flush its cache too.
bool sync_fd(int fd) { return ::fsync(fd) == 0; }

// Syncs the directory that holds `path`, so the rename itself is durable.
void sync_directory_of(const fs::path& path) {
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// An open temporary file that is removed unless it was handed over by rename.
// A simulated crash abandons it as a killed process would.
class Temporary {
 public:
  explicit Temporary(const fs::path& target) : path_(temporary_path_for(target)) {}
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  bool create() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Asks the fault hook before a step: false stops the write there. A crash
// abandons the temporary file on disk, as a killed process would.
bool may_run(WriteStep which, Temporary& temporary) {
  switch (fault_at(which)) {
    case Fault::none:
      return true;
    case Fault::crash:
      temporary.keep();
      return false;
    case Fault::fail:
      return false;
  }
  return false;
}

// Creates the temporary file, lets `fill` write it (bool(int fd)), syncs and
// closes it, and renames it over `target`: the sequence both writers share.
template <typename Fill>
engine::Status write_and_replace(const fs::path& target, Fill&& fill) {
  Temporary temporary(target);
  if (!may_run(WriteStep::create, temporary) || !temporary.create()) {
    return io_error("could not create a temporary file beside " + target.string());
  }
  if (!may_run(WriteStep::write, temporary) || !fill(temporary.fd())) {
    return io_error("could not write " + temporary.path().string());
  }
  if (!may_run(WriteStep::sync, temporary) || !sync_fd(temporary.fd())) {
    return io_error("could not sync " + temporary.path().string());
  }
  if (!temporary.close()) return io_error("could not close " + temporary.path().string());
  if (!may_run(WriteStep::rename, temporary) || !replace_file(temporary.path(), target).ok()) {
    return io_error("could not rename over " + target.string());
  }
  temporary.keep();  // it is the target now
  return engine::Ok{};
}

}  // namespace

void set_fault_hook(FaultHook hook) { g_fault_hook.store(hook); }

fs::path temporary_path_for(const fs::path& target) {
  return target.parent_path() / (std::string(kTemporaryPrefix) + random_uuid() + std::string(kTemporarySuffix));
}

bool is_temporary_name(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + 36 + kTemporarySuffix.size()) return false;
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view id = name.substr(kTemporaryPrefix.size(), 36);
  return is_uuid(id) && id.find_first_of("ABCDEF") == std::string_view::npos;
}

std::size_t remove_stale_temporaries(const fs::path& folder) {
  std::error_code ec;
  std::size_t removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temporary_name(it->path().filename().native())) continue;
    std::error_code status_ec;
    if (!it->is_regular_file(status_ec) || it->is_symlink(status_ec)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

engine::Status replace_file(const fs::path& temporary, const fs::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) return io_error("rename failed");
  sync_directory_of(target);
  return engine::Ok{};
}

engine::Status atomic_bytes(const fs::path& target, ByteView bytes) {
  return write_and_replace(target, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

engine::Status atomic_copy(const fs::path& source, const fs::path& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return io_error("could not open " + source.string());
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    ::close(in);
    return io_error("could not read the metadata of " + source.string());
  }
  const auto expected = static_cast<std::uint64_t>(info.st_size);
  auto done = write_and_replace(target, [&](int out) {
    std::vector<std::uint8_t> buffer(65536);
    std::uint64_t copied = 0;
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) return false;
      copied += static_cast<std::uint64_t>(n);
    }
    // A source that grew or shrank meanwhile is no faithful copy.
    return copied == expected;
  });
  ::close(in);
  return done;
}

}  // namespace util
