/*
 * Lists, previews, renames, deletes and picks documents, with the known_paths register deciding
 * what may be touched. Listing, picking and renaming add paths to it, and previewing, renaming and
 * deleting refuse a path that is not in it, so one of the former, or another part that registers
 * paths, has to come first. Previews take one of two routes, chosen by the file's first bytes:
 * sealed containers go through the codec, and anything else is scanned as plain JSON text.
 */
#include "app/documents_folder/documents_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/known_paths/known_paths.h"
#include "app/util/base64.h"
#include "app/util/utf8.h"
#include "document-codec/container.h"

namespace documents_folder {
namespace {

using engine::Error;

constexpr std::uint64_t kMaxPlainDocument = std::uint64_t{1} << 29;  // 512 MiB
// The Base64 length of a 4 MiB preview plus its data-URL prefix.
constexpr std::size_t kMaxPreviewValue = 5'592'470;
constexpr std::string_view kPreviewKey = "\"preview\":\"";

Error io_error(std::string detail) { return Error{document_codec::codes::io, std::move(detail)}; }
Error not_chosen() { return Error{known_paths::kNotChosen, ""}; }

// Times before 1970 become 0, since a negative second count cast to unsigned would turn huge and
// sort as the newest. For example, 1 s and 500,000,000 ns give 1500.
std::uint64_t modified_millis(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

// The older extensions loomquill and lqstitch are left out here, though the open dialog admits
// them and a rename may upgrade them.
bool is_listed_extension(const fs::path& path) {
  const std::string ext = lower_extension(path);
  return ext == "kiv" || ext == "tessal";
}

// The preview of a sealed document, checked to be a PNG the page can show.
engine::Result<std::optional<std::string>> sealed_preview(const fs::path& path, document_codec::Keyring (*keyring)()) {
  // The file is opened afresh because the caller has already read from its own descriptor and
  // closed it.
  std::ifstream file(path, std::ios::binary);
  if (!file) return io_error("could not open " + path.string());
  auto preview = document_codec::read_preview(keyring(), file);
  if (!preview) return preview.error();
  if (!*preview) return std::optional<std::string>{};
  // The check runs on the decoded bytes before they become a data URL. A picture that fails it is
  // an error, unlike a missing preview.
  if (!is_preview_png(**preview)) return Error{document_codec::codes::invalid, "the preview is no plain PNG"};
  return std::optional<std::string>(std::string(kPngDataUrlPrefix) + util::base64_encode(**preview));
}

// The "preview" member of a plain JSON document, found by scanning for the
// key followed directly by its opening quote, without parsing the document.
engine::Result<std::optional<std::string>> plain_preview(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    return io_error("could not open " + path.string());
  }
  // The size comes from the open descriptor, so it belongs to the file being read even if another
  // one takes over the path meanwhile.
  if (static_cast<std::uint64_t>(info.st_size) > kMaxPlainDocument) {
    ::close(fd);
    return Error{document_codec::codes::tooLarge, "document above 512 MiB"};
  }
  std::vector<char> buffer(65536);
  // The match state and the value live outside the read loop, because the key or the value may
  // straddle two 64 KiB reads.
  std::size_t matched = 0;
  bool in_value = false;
  std::string value;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal can interrupt the read before any data arrives; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return io_error("could not read " + path.string());
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (in_value) {
        if (c != '"') {
          // The limit is tested before appending: a value of exactly 5,592,470 characters passes
          // and one more is refused. This bounds the memory used when a large file never closes
          // the quote.
          if (value.size() == kMaxPreviewValue) {
            ::close(fd);
            return Error{document_codec::codes::tooLarge, "preview value too long"};
          }
          value.push_back(c);
          continue;
        }
        ::close(fd);
        // The text ends up in a JSON answer, which must be UTF-8, so bad bytes are refused here.
        if (!util::valid_utf8(value)) return Error{document_codec::codes::invalid, "preview is not UTF-8"};
        // A preview of another type, such as a JPEG data URL, counts as no preview and not as an
        // error.
        if (!value.starts_with(kPngDataUrlPrefix)) return std::optional<std::string>{};
        return std::optional<std::string>(std::move(value));
      }
      if (c == kPreviewKey[matched]) {
        if (++matched == kPreviewKey.size()) in_value = true;
      } else {
        // A quote that breaks a match may itself open the key, so it counts as the first matched
        // character. In "a":"""preview":" the quote right before the word preview is the one that
        // starts the match.
        matched = c == '"' ? 1 : 0;
      }
    }
  }
  ::close(fd);
  // Reached at the end of the file, either without the key or inside a value whose closing quote
  // never came; both mean no preview.
  return std::optional<std::string>{};
}

// Renames without ever replacing what is at `to`: a file that appears there
// between the caller's check and the rename is kept.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  // The kernel checks and renames in one step, failing with EEXIST if the target exists. A plain
  // rename() would silently replace it.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

}  // namespace

nlohmann::json to_json(const DocEntry& entry) {
  return {{"name", entry.name}, {"path", entry.path}, {"size", entry.size}, {"modified", entry.modified}};
}

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string path_text(const fs::path& path) {
  const std::string& text = path.native();
  if (util::valid_utf8(text)) return text;
  // Replace each maximal ill-formed subsequence by one U+FFFD.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The second byte has narrower limits after some lead bytes: E0 and F0 exclude overlong forms,
    // ED excludes surrogates, and F4 excludes values above U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      low = lead == 0xe0 ? 0xa0 : 0x80;
      high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      low = lead == 0xf0 ? 0x90 : 0x80;
      high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    // Counts the bytes that fit so far; it stays 0 for a byte that cannot begin a sequence.
    std::size_t good = length == 0 ? 0 : 1;
    while (good < length && i + good < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + good]);
      const bool fits = good == 1 ? next >= low && next <= high : (next & 0xc0) == 0x80;
      if (!fits) break;
      ++good;
    }
    if (length > 0 && good == length) {
      out.append(text, i, length);
    } else {
      out.append("\xef\xbf\xbd");
    }
    // Moves past the bytes that fitted, but at least one, so the loop always advances. The cut
    // sequence E2 82 fits for two bytes and gives one U+FFFD; in ED A0 80 the A0 exceeds 9F, so
    // each of the three bytes is replaced on its own.
    i += std::max<std::size_t>(1, good);
  }
  return out;
}

std::string lower_extension(const fs::path& path) {
  std::string ext = path.filename().extension().native();
  // A name whose only dot is its first character, such as ".kiv", has no extension by the rules of
  // std::filesystem and ends here.
  if (ext.empty() || !util::valid_utf8(ext)) return "";
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return ext;
}

bool is_preview_png(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  // More than 32 bytes means that the 8-byte signature and the whole 25-byte IHDR chunk are
  // present, which keeps the fixed offsets read below within the data.
  if (png.size() <= 32 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) return false;
  if (std::memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
  const auto be32 = [&](std::size_t at) {
    // Each byte is widened to 32 unsigned bits before the shift, since shifting a promoted int by
    // 24 could reach its sign bit.
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
           png[at + 3];
  };
  const std::uint32_t width = be32(16), height = be32(20);
  return width >= 1 && width <= 2048 && height >= 1 && height <= 2048;
}

engine::Result<std::vector<DocEntry>> list_documents(const engine::Result<fs::path>& folder) {
  if (!folder) return folder.error();
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return Error{os_error_text(ec.value()), "could not create " + folder->string()};
  fs::directory_iterator it(*folder, ec);
  if (ec) return Error{os_error_text(ec.value()), "could not read " + folder->string()};
  std::vector<DocEntry> entries;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    // An error partway through the folder ends the listing but keeps the entries gathered so far.
    if (ec) break;
    const fs::path& path = it->path();
    if (!is_listed_extension(path)) continue;
    struct stat info {};
    // A link is described by itself and not by its target. A file that vanished since the folder
    // was read is skipped.
    if (::lstat(path.c_str(), &info) != 0) continue;
    known_paths::remember_path(path);
    entries.push_back(
        {path_text(path.filename()), path_text(path), static_cast<std::uint64_t>(info.st_size), modified_millis(info)});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DocEntry& a, const DocEntry& b) { return a.modified > b.modified; });
  return entries;
}

engine::Result<std::optional<std::string>> read_document_preview(const fs::path& path,
                                                                 document_codec::Keyring (*keyring)()) {
  if (!known_paths::is_known_path(path)) return not_chosen();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_error("could not open " + path.string());
  std::array<std::uint8_t, 8> start{};
  ssize_t n;
  do {
    n = ::read(fd, start.data(), start.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return io_error("could not read " + path.string());
  // Only the bytes actually read are passed on, so a file shorter than eight bytes is not judged
  // by the zero padding of the array.
  if (document_codec::is_protected(std::span(start.data(), static_cast<std::size_t>(n)))) {
    return sealed_preview(path, keyring);
  }
  return plain_preview(path);
}

engine::Result<std::string> rename_known_file(const fs::path& path, std::string_view new_name) {
  if (!known_paths::is_known_path(path)) return not_chosen();
  // Keeps the target in the same folder. Two dots are refused anywhere in the name, so "i..kiv"
  // fails too, and so does a backslash, although Linux allows it in names.
  if (new_name.find_first_of("/\\") != std::string_view::npos || new_name.find("..") != std::string_view::npos) {
    return Error{kInvalidFileName, ""};
  }
  const fs::path target = path.parent_path() / fs::path(std::string(new_name));
  // Both extensions are compared in lower case, so "a.kiv" may become "b.KIV".
  const std::string from = lower_extension(path), to = lower_extension(target);
  const bool upgrade = (from == "lqstitch" && to == "tessal") || (from == "loomquill" && to == "kiv");
  if (from != to && !upgrade) return Error{kPublicationInvalid, "the extension may not change that way"};
  if (target == path) return path_text(path);

  std::error_code ec;
  // The status is that of the entry itself, so a dangling link also counts as taken. If the status
  // cannot be read, the branch that never replaces handles the rename.
  const bool target_exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found && !ec;
  if (target_exists) {
    // Only another spelling of the same file may be renamed onto itself, as
    // when the letter case changes on a case-insensitive volume.
    std::error_code a, b;
    // Links are ruled out first, because canonical() resolves them and a link to the file would
    // pass for another spelling of it.
    const bool links = fs::is_symlink(fs::symlink_status(path, a)) || fs::is_symlink(fs::symlink_status(target, b));
    const bool same = !links && !a && !b && fs::canonical(path, a) == fs::canonical(target, b) && !a && !b;
    if (!same) return Error{kNameTaken, ""};
    // The target exists in this case, which the no-replace rename would refuse, so a plain rename
    // is needed.
    if (::rename(path.c_str(), target.c_str()) != 0) return Error{os_error_text(errno), "rename failed"};
  } else if (rename_no_replace(path, target) != 0) {
    if (errno == EEXIST) return Error{kNameTaken, "the name was taken meanwhile"};
    return Error{os_error_text(errno), "rename failed"};
  }
  known_paths::remember_path(target);
  return path_text(target);
}

engine::Status delete_known_file(const fs::path& path) {
  if (!known_paths::is_known_path(path)) return not_chosen();
  // Removes a link itself and not its target. The path stays known, so deleting it again reports
  // the system's error.
  if (::unlink(path.c_str()) != 0) return Error{os_error_text(errno), "delete failed"};
  return engine::Ok{};
}

namespace {

// The files each kind of choice admits; documents and machine files unless the
// page asks for a drawing or a picture to import.
engine::Result<FileFilter> filter_for(const std::optional<std::string>& kind) {
  if (!kind)
    return FileFilter{"Tessaline", {"kiv", "loomquill", "tessal", "lqstitch", "exp", "dst", "pes", "jef", "tap"}};
  if (*kind == "svg") return FileFilter{"SVG", {"svg"}};
  if (*kind == "dxf") return FileFilter{"DXF", {"dxf"}};
  if (*kind == "picture") return FileFilter{"PNG, JPEG", {"png", "jpg", "jpeg"}};
  return Error{"documents.access", "unknown kind of file to choose"};
}

}  // namespace

engine::Result<std::optional<std::string>> pick_document(const OpenDialog& dialog,
                                                         const std::optional<std::string>& kind) {
  // Settled before the dialog is called, so an unknown kind fails without showing one.
  const auto filter = filter_for(kind);
  if (!filter) return filter.error();
  const DialogChoice choice = dialog(*filter);
  switch (choice.outcome) {
    case DialogChoice::Outcome::cancelled:
      return std::optional<std::string>{};
    case DialogChoice::Outcome::notAPath:
      return Error{"documents.access", "the chosen item is no file path"};
    case DialogChoice::Outcome::path:
      break;
  }
  // Only the path outcome gets this far; a cancelled or unusable choice registers nothing.
  known_paths::remember_path(choice.path);
  return std::optional<std::string>(path_text(choice.path));
}

}  // namespace documents_folder
