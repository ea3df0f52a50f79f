/*
 * Decides whether bytes may be saved under a given name by comparing the content with what the
 * extension promises. helper is the gate: it tests the name, then the size, then hands the
 * lower-cased extension and the data to content_fits. A zip goes on to font_backup, which walks
 * the archive through the bounds-checked Fields reader, inflates the entry if needed, verifies its
 * CRC and passes the text to backup_document; the other listed types are judged by a signature or
 * by required text. No state is kept between calls.
 */
#include "app/publication/file_guard.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "app/known_paths/known_paths.h"
#include "app/util/utf8.h"

namespace publication {
namespace {

engine::Error refused(std::string detail) { return engine::Error{kInvalid, std::move(detail)}; }

std::string_view as_text(ByteView data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

bool begins_with(ByteView data, std::initializer_list<std::uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool begins_with(ByteView data, std::string_view prefix) { return as_text(data).starts_with(prefix); }

bool utf8_containing(ByteView data, std::initializer_list<std::string_view> needles) {
  std::string_view text = as_text(data);
  // The whole buffer must be UTF-8, not just the part around a match. The needles may then stand
  // anywhere and in any order.
  if (!util::valid_utf8(text)) return false;
  return std::ranges::all_of(needles, [&](std::string_view n) { return text.find(n) != text.npos; });
}

// Whether `data` fits the extension `ext`; nullopt for an extension outside the list.
std::optional<bool> content_fits(std::string_view ext, ByteView data) {
  if (ext == "pdf") return begins_with(data, "%PDF-");
  if (ext == "png") return begins_with(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  if (ext == "jpg" || ext == "jpeg") return begins_with(data, {0xFF, 0xD8, 0xFF});
  if (ext == "bmp") return begins_with(data, "BM");
  if (ext == "svg") return utf8_containing(data, {"<svg"});
  if (ext == "dxf") return utf8_containing(data, {"SECTION", "EOF"});
  if (ext == "zip") return font_backup(data);
  // The size test has to come first: substr throws when its start lies past the end, as it would
  // for 3 bytes.
  if (ext == "mp4") return data.size() >= 12 && as_text(data).substr(4, 4) == "ftyp";
  if (ext == "webm") return begins_with(data, {0x1A, 0x45, 0xDF, 0xA3});
  return std::nullopt;
}

// --- the font-library backup archive -------------------------------------

constexpr std::string_view kBackupEntry = "tessa-line-font-library.json";
constexpr std::string_view kBackupKind = "tessa-line-font-library";
constexpr std::size_t kMaxBackupFonts = 4096;

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::size_t kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;

// Little-endian fields of an archive, read with bounds checks: a read past
// the end marks the reader as failed and answers 0.
class Fields {
 public:
  explicit Fields(ByteView data) : data_(data) {}

  std::uint32_t u16(std::uint64_t at) { return read(at, 2); }
  std::uint32_t u32(std::uint64_t at) { return read(at, 4); }
  // Whether the `n` bytes at `at` spell `text`.
  bool text_at(std::uint64_t at, std::string_view text) {
    if (!holds(at, text.size())) return false;
    return as_text(data_).substr(at, text.size()) == text;
  }
  bool holds(std::uint64_t at, std::uint64_t n) {
    // Comparing n with the bytes left avoids the sum at + n, which could wrap. With 100 bytes, at
    // 98 and n 4, only 2 are left and the check fails. The failure sticks, so a caller may do
    // several reads and ask failed() once.
    if (at > data_.size() || n > data_.size() - at) failed_ = true;
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  std::uint32_t read(std::uint64_t at, unsigned n) {
    if (!holds(at, n)) return 0;
    std::uint32_t v = 0;
    // The lowest byte comes first: 50 4B 03 04 becomes 0x04034B50.
    for (unsigned i = 0; i < n; ++i) v |= std::uint32_t(data_[at + i]) << (8 * i);
    return v;
  }
  ByteView data_;
  bool failed_ = false;
};

// Raw deflate (no zlib or gzip wrapper) of `in`, producing at most `limit`
// bytes; nullopt when the stream is malformed or ends early. Output at the
// limit is answered as it stands, so the caller sees that it is too long.
std::optional<std::vector<std::uint8_t>> inflate_raw(ByteView in, std::size_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::nullopt;
  zs.next_in = const_cast<Bytef*>(in.data());
  std::size_t unread = in.size();
  std::vector<std::uint8_t> out;
  constexpr std::size_t kChunk = 1 << 16;
  std::optional<std::vector<std::uint8_t>> result;
  for (;;) {
    // out grows by at most room, so the subtraction cannot wrap. With a limit of 70000 the first
    // round offers 65536 bytes and, once those are filled, the next offers 4464.
    std::size_t room = std::min(kChunk, limit - out.size());
    if (room == 0) {
      result = std::move(out);
      break;
    }
    // avail_in can be narrower than size_t, so input is handed over in pieces of at most 1 GiB.
    // inflate advances next_in itself; just the count is refilled.
    if (zs.avail_in == 0) {
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(unread, 1u << 30));
      unread -= zs.avail_in;
    }
    std::size_t before = out.size();
    out.resize(before + room);
    // Set again each round, since resize may move the buffer.
    zs.next_out = out.data() + before;
    zs.avail_out = static_cast<uInt>(room);
    int status = inflate(&zs, Z_NO_FLUSH);
    out.resize(before + room - zs.avail_out);
    if (status == Z_STREAM_END) {
      result = std::move(out);
      break;
    }
    // Z_BUF_ERROR with nothing left to read: the stream is truncated.
    if (status != Z_OK && !(status == Z_BUF_ERROR && (zs.avail_in > 0 || unread > 0))) break;
  }
  inflateEnd(&zs);
  return result;
}

std::uint32_t crc32_of(ByteView data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < data.size();) {
    uInt n = static_cast<uInt>(std::min<std::size_t>(data.size() - at, 1u << 30));
    crc = crc32(crc, data.data() + at, n);
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

bool backup_document(ByteView json_text) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line
  // refuses.
  nlohmann::json doc = nlohmann::json::parse(json_text.begin(), json_text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  auto kind = doc.find("kind"), version = doc.find("version"), fonts = doc.find("fonts");
  if (kind == doc.end() || version == doc.end() || fonts == doc.end()) return false;
  // is_string is tested before get, which would throw for another type. The fonts are counted
  // here, not inspected.
  return kind->is_string() && kind->get<std::string>() == kBackupKind && version->is_number() && *version == 1 &&
         fonts->is_array() && fonts->size() <= kMaxBackupFonts;
}

}  // namespace

std::string extension(std::string_view name) {
  if (!util::valid_utf8(name)) return {};
  std::size_t slash = name.rfind('/');
  std::string_view component = slash == name.npos ? name : name.substr(slash + 1);
  // For dir/a.Png the component is a.Png, its last dot is at 1 and the result is png. A trailing
  // dot, as in "a.", gives an empty extension through substr.
  std::size_t dot = component.rfind('.');
  if (dot == component.npos || dot == 0 || component == "..") return {};
  return lower_ascii(component.substr(dot + 1));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  // Bytes outside A to Z stay as they are, so multi-byte UTF-8 characters survive and the locale
  // plays no part.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

engine::Status helper(std::string_view name, ByteView data) {
  if (!known_paths::safe_name(name)) return refused("unsafe file name");
  if (data.empty() || data.size() > kMaxFileBytes) return refused("file size outside 1 byte to 512 MiB");
  std::string ext = extension(name);
  std::optional<bool> fits = content_fits(ext, data);
  if (!fits) return refused("extension '" + ext + "' is not exported here");
  if (!*fits) return refused("content is not a ." + ext + " file");
  return engine::Ok{};
}

bool font_backup(ByteView data) {
  Fields f(data);
  const std::size_t n = kBackupEntry.size();
  if (data.size() < 52) return false;

  // The local header and where its data lies.
  if (f.u32(0) != kLocalSignature) return false;
  std::uint32_t flags = f.u16(6), method = f.u16(8), crc = f.u32(14);
  std::uint64_t packed = f.u32(18), size = f.u32(22);
  // The one flag bit accepted is 0x0800; another set bit, such as 0x0008 for a data descriptor,
  // refuses the archive.
  if ((flags & ~std::uint32_t(kUtf8NameFlag)) != 0) return false;
  if (method != kStored && method != kDeflated) return false;
  if (size > kMaxFileBytes) return false;
  if (f.u16(26) != n || !f.text_at(kLocalHeader, kBackupEntry)) return false;
  std::uint64_t data_start = kLocalHeader + n + f.u16(28);
  // Asks for 4 bytes beyond the data, enough for the signature read next. The sums are 64-bit, so
  // the 32-bit fields cannot make them wrap.
  if (!f.holds(data_start, packed + 4)) return false;

  // The central directory's one header, directly after the data.
  std::uint64_t central = data_start + packed;
  if (f.u32(central) != kCentralSignature) return false;
  std::uint64_t name_length = f.u16(central + 28);
  // With the 28-byte entry name and no extra field or comment this is 46 + 28 = 74.
  std::uint64_t header_length = kCentralHeader + name_length + f.u16(central + 30) + f.u16(central + 32);
  if (name_length != n || !f.text_at(central + kCentralHeader, kBackupEntry)) return false;
  if (f.u32(central + 16) != crc || f.u32(central + 20) != packed || f.u32(central + 24) != size ||
      f.u32(central + 42) != 0)
    return false;

  // The end record, directly after it, and nothing after its comment.
  std::uint64_t end = central + header_length;
  if (f.u32(end) != kEndSignature || f.u16(end + 8) != 1 || f.u16(end + 10) != 1 || f.u32(end + 12) != header_length ||
      f.u32(end + 16) != central)
    return false;
  std::uint64_t comment = f.u16(end + 20);
  // Reads past the end gave 0 above, so failed() has to be asked before the fields are relied on.
  if (f.failed() || data.size() != end + kEndRecord + comment) return false;

  // The entry itself.
  ByteView stored = data.subspan(data_start, packed);
  // Declared outside the block because stored becomes a view of it and is used afterwards.
  std::vector<std::uint8_t> inflated;
  if (method == kDeflated) {
    // The extra byte exposes a stream longer than declared: with size 47 and 57 real bytes,
    // inflating stops at 48, which differs from 47 below.
    auto out = inflate_raw(stored, size + 1);
    if (!out) return false;
    inflated = std::move(*out);
    stored = inflated;
  }
  if (stored.size() != size || crc32_of(stored) != crc) return false;
  return backup_document(stored);
}

}  // namespace publication
