/*
 * Reads a regular file into one buffer with POSIX calls. The size from fstat is a first guess: the
 * loop reads until the end of the file, doubling the buffer when it is full, and the ok flag
 * carries a failure past the single close to the error at the end.
 */
#include "app/protected_documents/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "app/util/atomic_file.h"
#include "document-codec/container.h"

namespace protected_documents {

engine::Result<std::optional<Bytes>> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<Bytes>{};
    return engine::Error{util::kIoError, "could not open " + path.string()};
  }
  struct stat info {};
  Bytes data;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // One byte more than the size, so a file that grew meanwhile is read whole.
  const std::size_t size = static_cast<std::size_t>(info.st_size) + 1;
  ok = ok && document_codec::reserve_buffer(data, size);
  if (ok) data.resize(size);
  std::size_t used = 0;
  while (ok) {
    // A 10-byte file gets 11 bytes: one read fills 10, the next asks for 1 and gets 0, so an
    // unchanged file does not make the buffer grow.
    if (used == data.size()) {
      try {
        data.resize(data.size() * 2);
      } catch (const std::bad_alloc&) {
        ok = false;
        break;
      }
    }
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // Zero is the end of the file and leaves ok set; a negative count has just cleared it.
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return engine::Error{util::kIoError, "could not read " + path.string()};
  data.resize(used);
  return std::optional<Bytes>(std::move(data));
}

}  // namespace protected_documents
