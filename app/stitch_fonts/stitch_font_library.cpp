/*
 * Keeps the catalogue as one file on disk, which is the only state the calls share. Both
 * directions get the path from location(), which also makes the folder. write_library checks the
 * text before it touches the disk, then fills a temporary file, syncs and closes it, and renames
 * it over the old catalogue last.
 */
#include "app/stitch_fonts/stitch_font_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/platform/folders.h"
#include "app/util/random_id.h"
#include "app/util/utf8.h"

namespace stitch_fonts {
namespace {

namespace fs = std::filesystem;
using commands::fail;

// write() may take only part of the text, so the loop moves on by what was taken. A signal means
// another try; a result of 0 counts as failure, or the loop could spin.
bool write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

commands::Result<fs::path> location() {
  auto data = platform::folders().data();
  if (!data) return fail("font-storage-unavailable", data.error().detail);
  fs::path folder = *data / "stitch-fonts";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("font-storage-unavailable", ec.message());
  return folder / "catalog-v1.json";
}

commands::Result<std::string> read_library() {
  auto file = location();
  if (!file) return file.error();
  // Only a catalogue that does not exist is an empty library: one that
  // cannot be looked at must fail, or the page would write an empty
  // catalogue over it.
  std::error_code ec;
  const fs::file_status status = fs::status(*file, ec);
  // Test the type before ec: a missing file can set ec as well.
  if (status.type() == fs::file_type::not_found) return std::string("[]");
  if (ec) return fail("font-storage-read", ec.message());
  std::uintmax_t size = fs::file_size(*file, ec);
  if (ec) return fail("font-storage-read", ec.message());
  if (size > kMaxCatalogBytes) return fail("font-storage-limit");
  std::ifstream in(*file, std::ios::binary);
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A file that ends before its measured size fails the stream, so no text padded with zero bytes
  // is returned.
  if (!in || !util::valid_utf8(text)) return fail("font-storage-read");
  return text;
}

commands::Result<engine::Ok> write_library(const std::string& json) {
  if (json.size() > kMaxCatalogBytes) return fail("font-storage-limit");
  auto parsed = commands::Json::parse(json, nullptr, false);
  // Parsing serves only as a check; the text written below is `json` itself.
  if (parsed.is_discarded() || !parsed.is_array() || parsed.size() > kMaxCatalogEntries)
    return fail("font-storage-invalid");
  auto file = location();
  if (!file) return file.error();
  // In the catalogue's own folder, because a rename cannot cross file systems.
  fs::path temp = file->parent_path() / ("catalog-" + util::random_uuid() + ".tmp");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail("font-storage-write", std::strerror(errno));
  // Synced before the rename, so the catalogue's name does not come to point at data still
  // unwritten.
  bool written = write_all(fd, json) && ::fsync(fd) == 0;
  // close() stands first so that it also runs after a failed write.
  written = ::close(fd) == 0 && written;
  std::error_code ec;
  if (!written) {
    fs::remove(temp, ec);
    return fail("font-storage-write");
  }
  fs::rename(temp, *file, ec);
  if (ec) {
    // A second error code keeps the rename's message in ec for the answer.
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail("font-storage-publish", ec.message());
  }
  return engine::Ok{};
}

}  // namespace stitch_fonts
