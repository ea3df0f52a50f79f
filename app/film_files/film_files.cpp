/*
 * Keeps recordings in one process-wide map from id to open file, reached under a single mutex.
 * begin creates the folder, file and map entry; append writes at the tracked end of the file;
 * finish verifies the bytes and closes the descriptor; publish accepts only a finished recording.
 * An entry stays in the map, and counts towards the live limit, until discard removes it. Each
 * public call that uses the map takes the lock first, and the helpers that receive a Film or the
 * map rely on their caller holding it.
 */
#include "app/film_files/film_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "app/known_paths/known_paths.h"
#include "app/platform/folders.h"
#include "app/util/random_id.h"

namespace film_files {
namespace {

namespace fs = std::filesystem;

engine::Error error(const char* code, std::string detail = {}) { return engine::Error{code, std::move(detail)}; }

engine::Error os_error(const char* code, int number) { return error(code, std::strerror(number)); }

// One recording: its folder and file, how much it holds, and whether it is done.
struct Film {
  fs::path folder;
  std::string name;
  int fd = -1;  // -1 once closed
  std::uint64_t bytes = 0;
  std::uint64_t chunks = 0;  // also the next sequence number expected
  bool finished = false;

  fs::path file() const { return folder / name; }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The live recordings, all reached under one mutex.
struct Jobs {
  std::mutex mutex;
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, Film, std::less<>> films;
};

Jobs& jobs() {
  static Jobs registry;
  return registry;
}

// The registry's lock, or "film-lock" when the mutex cannot be taken.
Result<std::unique_lock<std::mutex>> lock_jobs() {
  // The lock moves out to the caller inside the result, so the mutex stays held until the caller's
  // variable goes out of scope.
  try {
    return std::unique_lock<std::mutex>(jobs().mutex);
  } catch (const std::system_error& e) {
    return error(kLock, e.what());
  }
}

bool visible_ascii(std::string_view text, bool tabs) {
  for (char c : text) {
    // char may be signed, so the range test needs the unsigned value. A space (0x20) is refused,
    // and empty text passes, so callers that need content must test for it.
    const auto u = static_cast<unsigned char>(c);
    if (!(u >= 0x21 && u <= 0x7e) && !(tabs && c == '\t')) return false;
  }
  return true;
}

// Deletes the folders of recordings that no live recording owns, such as
// those of a run that crashed; anything not named by a UUID stays.
void remove_stale(const fs::path& recordings, const std::map<std::string, Film, std::less<>>& live) {
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable folder from throwing: the loop just
  // ends, and cleanup never makes begin fail.
  for (fs::directory_iterator it(recordings, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!it->is_directory(kind) || !util::is_uuid(name) || live.contains(name)) continue;
    std::error_code removed;
    fs::remove_all(it->path(), removed);
  }
}

Status write_all(int fd, std::uint64_t offset, std::span<const std::uint8_t> chunk) {
  std::size_t done = 0;
  while (done < chunk.size()) {
    // pwrite may take only part of the chunk. If 60 of 100 bytes are written, the next round
    // writes the remaining 40 at offset + 60.
    const ssize_t n = ::pwrite(fd, chunk.data() + done, chunk.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno, so EIO stands in; going on instead could loop forever.
    if (n <= 0) return os_error(kWrite, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return engine::Ok{};
}

Status append_to(Film& film, std::uint64_t sequence, std::span<const std::uint8_t> chunk) {
  // The chunk size is tested before the sum, so the sum cannot overflow. Sixteen chunks of 8 MiB
  // reach exactly 128 MiB and are accepted; one more byte is refused.
  if (sequence != film.chunks || film.finished || chunk.empty() || chunk.size() > kMaxChunk ||
      film.bytes + chunk.size() > kMaxTotal) {
    return error(kSizeOrSequence, "out of order, finished, empty or too large");
  }
  if (film.fd < 0) return error(kClosed);
  if (auto written = write_all(film.fd, film.bytes, chunk); !written) {
    // A refused chunk leaves the file as it was.
    (void)::ftruncate(film.fd, static_cast<off_t>(film.bytes));
    return written;
  }
  // The counters move only after a complete write, so after a failure the same sequence number is
  // still the next one and can be sent again.
  film.bytes += chunk.size();
  ++film.chunks;
  return engine::Ok{};
}

Result<std::string> mime_of(const std::string& name, std::span<const std::uint8_t, 12> head) {
  // An MP4 file has "ftyp" at bytes 4 to 7, after a four-byte box size; WebM starts with the EBML
  // marker. Name and bytes must agree: WebM data in "rose.mp4" is refused.
  if (name.ends_with(".mp4") && std::memcmp(head.data() + 4, "ftyp", 4) == 0) return std::string("video/mp4");
  static constexpr std::uint8_t kEbml[] = {0x1a, 0x45, 0xdf, 0xa3};
  if (name.ends_with(".webm") && std::memcmp(head.data(), kEbml, 4) == 0) return std::string("video/webm");
  return error(kInvalid, "the bytes are no " + name.substr(name.rfind('.') + 1) + " file");
}

Result<std::string> finish_film(Film& film) {
  // The signature check reads 12 bytes, so 11 or fewer cannot be judged.
  if (film.finished || film.chunks == 0 || film.bytes <= 11) return error(kEmpty);
  if (film.fd < 0) return error(kClosed);
  if (::fsync(film.fd) != 0) return os_error(kWrite, errno);
  struct stat info {};
  if (::fstat(film.fd, &info) != 0) return os_error(kRead, errno);
  // Compares the size on disk with the bytes accepted, so a file that was changed from outside is
  // not passed as finished.
  if (static_cast<std::uint64_t>(info.st_size) != film.bytes) return error(kWrite, "the file's size differs");
  const int fd = ::open(film.file().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(kRead, errno);
  std::uint8_t head[12];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < sizeof head) return error(kRead, "the file's start cannot be read");
  auto mime = mime_of(film.name, std::span<const std::uint8_t, 12>(head));
  if (!mime) return mime;
  // Set only after every check has passed. A failed finish leaves the recording open, so it can
  // take more chunks or be finished again.
  film.finished = true;
  film.close();
  return mime;
}

}  // namespace

bool valid_name(std::string_view name) {
  return known_paths::safe_name(name) && name.size() > 3 && (name.ends_with(".mp4") || name.ends_with(".webm"));
}

std::optional<std::uint64_t> parse_sequence(std::string_view text) {
  if (!visible_ascii(text, false)) return std::nullopt;
  // One plus sign is dropped, so "+7" reads as 7. "+" alone is then empty and "++7" fails the
  // digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With value 1844674407370955161, a digit of 5
    // gives UINT64_MAX and is accepted, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool valid_id_header(std::string_view text) { return visible_ascii(text, true); }

Result<std::string> begin(std::string_view name) {
  if (!valid_name(name)) return error(kName, "not a safe .mp4 or .webm name");
  auto lock = lock_jobs();
  if (!lock) return lock.error();
  auto& films = jobs().films;
  if (films.size() >= kMaxLive) return error(kBusy);
  std::string id = util::random_uuid();
  auto cache = platform::folders().cache();
  if (!cache) return error(kCache, cache.error().detail);
  const fs::path recordings = *cache / kFolder;
  // Must run before the new folder is created: its id is not in films yet, so the sweep would
  // delete it.
  remove_stale(recordings, films);
  const fs::path folder = recordings / id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return error(kCache, ec.message());
  const int fd = ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved first because remove_all can overwrite errno.
    const int number = errno;
    fs::remove_all(folder, ec);
    return os_error(kCache, number);
  }
  films.emplace(id, Film{folder, std::string(name), fd});
  return id;
}

Status append(std::string_view id, std::uint64_t sequence, std::span<const std::uint8_t> chunk) {
  auto lock = lock_jobs();
  if (!lock) return lock.error();
  auto it = jobs().films.find(id);
  if (it == jobs().films.end()) return error(kId);
  return append_to(it->second, sequence, chunk);
}

Result<Finished> finish(std::string_view id) {
  auto lock = lock_jobs();
  if (!lock) return lock.error();
  auto it = jobs().films.find(id);
  if (it == jobs().films.end()) return error(kId);
  auto mime = finish_film(it->second);
  if (!mime) return mime.error();
  return Finished{it->first, *mime, it->second.bytes};
}

Status discard(std::string_view id) {
  auto lock = lock_jobs();
  if (!lock) return lock.error();
  auto it = jobs().films.find(id);
  if (it == jobs().films.end()) return engine::Ok{};
  // Moved out before the erase, which destroys the map's entry. Film has no destructor that closes
  // the descriptor, so close must be called by hand.
  Film film = std::move(it->second);
  jobs().films.erase(it);
  film.close();
  std::error_code ec;
  // A failure here is ignored. The id is no longer live, so the next begin that reaches its sweep
  // tries the folder again.
  fs::remove_all(film.folder, ec);
  return engine::Ok{};
}

Result<nlohmann::json> publish(const ios_documents::Application& app, std::string_view id,
                               std::optional<std::string_view> target_id) {
  fs::path folder;
  std::string name;
  {
    auto lock = lock_jobs();
    if (!lock) return lock.error();
    auto it = jobs().films.find(id);
    if (it == jobs().films.end()) return error(kId);
    if (!it->second.finished) return error(kNotReady);
    if (!target_id) return error(kPhotosUnavailable, "there is no photo library here");
    // Copied so that the destination is called after the lock is released and other recordings are
    // not held up meanwhile.
    folder = it->second.folder;
    name = it->second.name;
  }
  auto published = ios_documents::publish(app, *target_id, folder, {name});
  // Runs whether or not publishing succeeded; the result is kept aside and returned afterwards.
  ios_documents::release(app, *target_id);
  return published;
}

}  // namespace film_files
