// print_file: a PDF handed to the system print command.
//
// The file goes into a temporary folder of its own (mkdtemp: mode 0700, a
// name nobody can predict), so no other user can read the document or plant
// a file or link under its name in the shared temporary folder; the folder
// is removed once the print command has ended.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "app/known_paths/known_paths.h"
#include "app/platform/print_command.h"
#include "app/publication/exports.h"

namespace publication {
namespace {

namespace fs = std::filesystem;

engine::Error os_error(int error, const std::string& what) {
  std::string message = std::system_category().message(error);
  return engine::Error{message, what + ": " + message};
}

void remove_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Creates `path` (which must not exist) holding exactly `data`; 0 or errno.
int write_new_file(const fs::path& path, ByteView data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const std::uint8_t* at = data.data();
  std::size_t left = data.size();
  int error = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

engine::Status print_file(const std::string& name, ByteView data) {
  const bool is_pdf = std::string_view(reinterpret_cast<const char*>(data.data()), data.size()).starts_with("%PDF-");
  if (!known_paths::safe_name(name) || extension(name) != "pdf" || !is_pdf)
    return engine::Error{kInvalid, "not a PDF file with a safe name"};

  std::error_code ec;
  fs::path temporary = fs::temp_directory_path(ec);
  if (ec) return engine::Error{ec.message(), "no temporary folder"};
  std::string pattern = (temporary / "tessaline-print-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return os_error(errno, "creating the print folder");
  const fs::path folder = pattern;
  const fs::path file = folder / name;
  if (int error = write_new_file(file, data)) {
    remove_folder(folder);
    return os_error(error, "writing " + file.string());
  }
  auto started = platform::start_print_command(file, [folder] { remove_folder(folder); });
  if (!started) remove_folder(folder);
  return started;
}

}  // namespace publication
