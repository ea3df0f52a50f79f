/*
 * Lists fonts and reads their bytes, both confined to a set of folders. Each side resolves a path
 * with canonical() and asks inside() whether it lies in one of the resolved folders. The listing
 * also filters by extension and size, then entry_of takes the names through FreeType; reading
 * repeats the folder check on the file it has opened. Nothing is kept between calls, so a listed
 * path is judged afresh when it is read.
 */
#include "app/system_fonts/system_fonts.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/platform/font_folders.h"
#include "app/publication/file_guard.h"
#include "app/util/utf8.h"
#include "engine/formats/text_bytes.h"

namespace system_fonts {

namespace {

namespace fs = std::filesystem;
using commands::fail;

// A folder that cannot be resolved, such as a missing one, drops out. If none is left, inside()
// refuses every path.
std::vector<fs::path> canonical_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const fs::path& f : folders) {
    std::error_code ec;
    fs::path c = fs::canonical(f, ec);
    if (!ec) out.push_back(std::move(c));
  }
  return out;
}

// Compares whole components: "/a/fonts" holds "/a/fonts/x.ttf" but not "/a/fonts-old/x.ttf", which
// a plain text prefix would let in. Both arguments must be canonical already, since ".." and links
// are not resolved here.
bool inside(const fs::path& path, const std::vector<fs::path>& canonicalFolders) {
  for (const fs::path& folder : canonicalFolders) {
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end() && p != path.end() && *f == *p; ++f, ++p) {
    }
    if (f == folder.end()) return true;
  }
  return false;
}

bool font_extension(const fs::path& path) {
  const std::string ext = publication::extension(path.filename().string());
  return ext == "ttf" || ext == "otf";
}

// A UTF-16BE name record as UTF-8; nullopt when it does not decode.
std::optional<std::string> utf16be(const FT_Byte* bytes, FT_UInt length) {
  if (length % 2) return std::nullopt;
  std::string out;
  for (FT_UInt i = 0; i < length; i += 2) {
    char32_t cp = (char32_t(bytes[i]) << 8) | bytes[i + 1];
    if (cp >= 0xD800 && cp < 0xDC00) {
      // A high surrogate needs the two bytes after its own; a record that ends here is cut off.
      if (i + 3 >= length) return std::nullopt;
      const char32_t low = (char32_t(bytes[i + 2]) << 8) | bytes[i + 3];
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low half; the loop's own step then passes the high one.
      i += 2;
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      return std::nullopt;
    }
    engine::formats::appendUtf8(out, cp);
  }
  return out;
}

// The first record of `nameId` in table order that is Unicode text.
std::optional<std::string> name_record(FT_Face face, FT_UShort nameId) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName record;
    if (FT_Get_Sfnt_Name(face, i, &record) != 0 || record.name_id != nameId) continue;
    // Records of these platforms and encodings hold UTF-16BE. Others, such as Macintosh Roman, use
    // different encodings and would decode to wrong characters.
    const bool unicode = record.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                         (record.platform_id == TT_PLATFORM_MICROSOFT &&
                          (record.encoding_id == TT_MS_ID_SYMBOL_CS || record.encoding_id == TT_MS_ID_UNICODE_CS ||
                           record.encoding_id == TT_MS_ID_UCS_4));
    if (!unicode) continue;
    // A record that does not decode does not end the search; a later one may.
    if (auto text = utf16be(record.string, record.string_len)) return text;
  }
  return std::nullopt;
}

// `library` may be null, and the entry is then named after its file. The path is kept as found,
// not resolved, with invalid UTF-8 replaced.
FontEntry entry_of(FT_Library library, const fs::path& path) {
  FontEntry entry;
  entry.path = util::make_valid_utf8(path.native());
  FT_Face face = nullptr;
  if (library && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    std::optional<std::string> family = name_record(face, 16);
    if (!family) family = name_record(face, 1);
    if (family) {
      entry.family = *family;
      entry.name = name_record(face, 4).value_or(*family);
    }
    FT_Done_Face(face);
  }
  // Both names are still empty when there is no library, the file did not parse or it has no
  // family record. "Broken Face.otf" then becomes "Broken Face".
  if (entry.family.empty() && entry.name.empty()) {
    entry.name = entry.family = util::make_valid_utf8(path.stem().native());
  }
  return entry;
}

}  // namespace

commands::Json to_json(const FontEntry& e) { return {{"name", e.name}, {"family", e.family}, {"path", e.path}}; }

std::vector<FontEntry> list_fonts(const std::vector<fs::path>& folders) {
  const std::vector<fs::path> allowed = canonical_folders(folders);
  FT_Library library = nullptr;
  // Without FreeType the fonts are still listed, under their file names.
  if (FT_Init_FreeType(&library) != 0) library = nullptr;
  std::vector<FontEntry> out;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // A folder that cannot be opened sets ec, which skips the loop and goes on to the next folder.
    // Links to folders are not descended into.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (!font_extension(path)) continue;
      // Separate from ec, so that one bad file does not end the walk of its folder.
      std::error_code fileError;
      const fs::path real = fs::canonical(path, fileError);
      // The link's target is what counts here, so a link inside the folders to a font outside them
      // is left out. The extension above was that of the link's own name.
      if (fileError || !fs::is_regular_file(real, fileError) || !inside(real, allowed)) continue;
      const std::uintmax_t size = fs::file_size(real, fileError);
      if (fileError || size > kMaxFontBytes) continue;
      out.push_back(entry_of(library, path));
    }
  }
  // Each face was released in entry_of, before the library goes.
  if (library) FT_Done_FreeType(library);
  return out;
}

std::vector<FontEntry> list_system_fonts() { return list_fonts(platform::font_folders()); }

commands::Result<commands::Bytes> read_font(const std::string& path, const std::vector<fs::path>& folders) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  // canonical() needs an existing file, so an absent one ends here with the system's text.
  if (ec) return fail(ec.message());
  const std::vector<fs::path> allowed = canonical_folders(folders);
  if (!inside(real, allowed)) return fail(kOutside);

  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // Closes the descriptor on each return below, errors included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The path may have changed between resolving and opening: the file that
  // was opened must lie inside the folders too.
  std::error_code linkError;
  const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), linkError);
  if (linkError || !inside(opened, allowed)) return fail(kOutside);
  struct stat st {};
  // Asks the descriptor and not the path, so type and size belong to the file that was opened.
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::strerror(EISDIR));
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxFontBytes) return fail(kSizeLimit);
  commands::Bytes bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    // The file became shorter than its measured size; the resize below cuts the unread tail off.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

commands::Result<commands::Bytes> read_system_font(const std::string& path) {
  return read_font(path, platform::font_folders());
}

}  // namespace system_fonts
