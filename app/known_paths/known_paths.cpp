/*
 * Decides whether a path text may be read and reads the file behind it. Membership in a PathSet is
 * decided on the text key from path_key(), so no lookup touches the disk. read_opened_file() asks
 * the process-wide set here and the one in opened_files, first with the path as given and then
 * with its canonical form. After a successful read it adds the canonical path to the known set,
 * which widens what later calls accept.
 */
#include "app/known_paths/known_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "app/opened_files/opened_files.h"

namespace known_paths {
namespace {

namespace fs = std::filesystem;

// The comparison key of a path: its root, then its components joined by "/",
// without empty and "." components (a leading "." of a relative path stays).
std::string path_key(const fs::path& path) {
  const std::string& text = path.native();
  std::string key;
  std::size_t i = 0;
  if (!text.empty() && text.front() == '/') key.push_back('/');
  bool first = true;
  // "/home//u/./a.kiv/" splits into "", "home", "", "u", ".", "a.kiv" and "", and gives
  // "/home/u/a.kiv". The bound is <= because a trailing "/" leaves i at text.size(), where the
  // last, empty part is taken.
  while (i <= text.size()) {
    std::size_t end = text.find('/', i);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + i, end - i);
    // Kept once only: "././a" gives "./a", which stays different from "a", while "/./a" gives "/a"
    // because the root is already in the key.
    bool leading_dot = part == "." && first && key.empty();
    if (!part.empty() && (part != "." || leading_dot)) {
      if (!key.empty() && key.back() != '/') key.push_back('/');
      key.append(part);
      first = false;
    }
    i = end + 1;
  }
  return key;
}

PathSet& known() {
  static PathSet set;
  return set;
}

std::string os_error(int error) { return std::strerror(error); }

commands::Result<commands::Bytes> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return commands::fail(os_error(errno));
  struct stat info {};
  std::size_t expected = 0;
  // For anything but a regular file expected stays 0 and the buffer starts at one byte. The extra
  // byte lets an unchanged file end without growing: 16 bytes get a 17-byte buffer, and the second
  // read finds the end in the spare byte.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) expected = info.st_size;
  // Read straight into the answer; grow only when the file grew meanwhile.
  commands::Bytes data(expected + 1);
  std::size_t used = 0;
  for (;;) {
    // Must come before the read: a read into zero bytes returns 0 and would pass for the end of
    // the file. The size is at least 1, so doubling always grows it.
    if (used == data.size()) data.resize(data.size() * 2);
    ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may overwrite errno.
      int error = errno;
      ::close(fd);
      return commands::fail(os_error(error));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(used);
  return data;
}

}  // namespace

void PathSet::insert(const fs::path& path) {
  std::string key = path_key(path);
  std::lock_guard lock(mutex_);
  keys_.insert(std::move(key));
}

bool PathSet::contains(const fs::path& path) const {
  std::string key = path_key(path);
  std::lock_guard lock(mutex_);
  return keys_.contains(key);
}

void remember_path(const fs::path& path) { known().insert(path); }

bool is_known_path(const fs::path& path) { return known().contains(path); }

bool safe_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the set; without it the literal would end at its first
  // character.
  return name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

bool has_openable_extension(std::string_view path) {
  static constexpr std::array<std::string_view, 14> kOpenable = {
      "kiv", "dst", "exp", "pes", "jef", "png", "jpg", "jpeg", "svg", "dxf", "tap", "lqstitch", "tessal", "loomquill"};
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  // No extension without a dot, or with only a leading dot (".kiv").
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view candidate : kOpenable)
    if (ext == candidate) return true;
  return false;
}

commands::Result<commands::Bytes> read_opened_file(const std::string& path) {
  std::error_code ec;
  // A failure is held in ec and not returned yet, so that a missing path nobody chose answers
  // kNotChosen and not the system's text.
  fs::path canonical = fs::canonical(path, ec);
  // Only files the page was told about: handed over in this run or known.
  bool chosen = opened_files::was_handed_over(path) || is_known_path(path) ||
                (!ec && (is_known_path(canonical) || opened_files::was_handed_over(canonical)));
  // The INF colours beside a DST or EXP the page was given: read, never remembered.
  const auto readable = [](const fs::path& p) { return opened_files::was_handed_over(p) || is_known_path(p); };
  // Both the given and the canonical path must be companions, so a link named rose.inf that leads
  // to some other file does not pass. This branch returns before the extension check, which would
  // refuse "inf".
  if (!chosen && !ec && opened_files::is_inf_companion(path, readable) &&
      opened_files::is_inf_companion(canonical, readable)) {
    return read_whole_file(canonical);
  }
  if (!chosen) return commands::fail(kNotChosen);
  if (ec) return commands::fail(ec.message());
  if (!has_openable_extension(canonical.native())) return commands::fail(kNotOpenable);
  auto data = read_whole_file(canonical);
  if (!data) return data.error();
  remember_path(canonical);
  return data;
}

}  // namespace known_paths
