/*
 * Runs the export check on passing and refused inputs and compares each verdict with the expected
 * one. The helpers come first: zip turns Entry values into an archive whose headers can misstate
 * the size or CRC while still agreeing with each other, and fonts_json makes a backup document
 * with a given number of fonts. The tests then cover names and content through helper, the size
 * limits, extension alone, font_backup on built archives and their shortened copies, and finally
 * archives made by the engine's own writer.
 */
#include "app/publication/file_guard.h"

#include <sys/mman.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/fonts/font_backup.h"
#include "engine/fonts/font_identity.h"

namespace publication {
namespace {

using namespace std::literals;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes bytes(std::initializer_list<std::uint8_t> list) { return Bytes(list); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- a small ZIP writer, so each case can break one thing ----------------

struct Entry {
  // The defaults describe an entry that font_backup accepts; a test changes just the fields it is
  // about.
  std::string name = "tessa-line-font-library.json";
  std::string content = R"({"kind":"tessa-line-font-library","version":1,"fonts":[]})";
  bool deflate = false;
  std::uint16_t flags = 0;
  std::int64_t declared_size_delta = 0;  // added to the sizes the headers declare
  std::uint32_t crc_xor = 0;             // flips bits of the stored CRC
};

void put16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
// The low half goes first, so 0x04034B50 is written as the bytes 50 4B 03 04.
void put32(Bytes& b, std::uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

Bytes raw_deflate(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
  // complete; the unused tail is cut afterwards.
  Bytes out(deflateBound(&zs, text.size()));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

// Local headers and data go straight into archive while the central headers collect in central, to
// be appended after the last entry. trailing lands behind the end record, whose comment length of
// 0 does not account for it.
Bytes zip(const std::vector<Entry>& entries, const Bytes& trailing = {}) {
  Bytes archive, central;
  for (const Entry& e : entries) {
    Bytes data = e.deflate ? raw_deflate(e.content) : bytes(e.content);
    std::uint32_t crc =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), uInt(e.content.size())));
    // The declared size moves while the packed size stays true: the default content has 57 bytes,
    // so a delta of -10 declares 47.
    std::uint32_t size = std::uint32_t(e.content.size() + e.declared_size_delta);
    std::uint32_t offset = std::uint32_t(archive.size());
    // Both headers take these fields from one place, so a forged size or CRC agrees between them
    // and the refusal has to come from checking the entry's data.
    auto header_fields = [&](Bytes& b) {
      put16(b, e.flags), put16(b, e.deflate ? 8 : 0), put16(b, 0), put16(b, 0);
      put32(b, crc ^ e.crc_xor), put32(b, std::uint32_t(data.size())), put32(b, size);
      put16(b, std::uint16_t(e.name.size())), put16(b, 0);
    };
    put32(archive, 0x04034B50), put16(archive, 20), header_fields(archive);
    archive = archive + bytes(e.name) + data;
    put32(central, 0x02014B50), put16(central, 20), put16(central, 20), header_fields(central);
    // offset is 0 for the first entry, as font_backup requires of its single one.
    put16(central, 0), put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
    central = central + bytes(e.name);
  }
  std::uint32_t central_at = std::uint32_t(archive.size());
  archive = archive + central;
  put32(archive, 0x06054B50), put16(archive, 0), put16(archive, 0);
  put16(archive, std::uint16_t(entries.size())), put16(archive, std::uint16_t(entries.size()));
  put32(archive, std::uint32_t(central.size())), put32(archive, central_at), put16(archive, 0);
  return archive + trailing;
}

std::string fonts_json(std::size_t count, int version = 1) {
  std::string fonts;
  // A count of 3 gives {},{},{}. Empty objects are enough because font_backup does not look inside
  // the fonts.
  for (std::size_t i = 0; i < count; ++i) fonts += i ? ",{}" : "{}";
  return R"({"kind":"tessa-line-font-library","version":)" + std::to_string(version) + R"(,"fonts":[)" + fonts + "]}";
}

struct Case {
  const char* label;
  std::string name;
  Bytes data;
  bool passes;
};

TEST(FileGuard, ExtensionsNamesAndContent) {
  const Bytes png = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0});
  // The sv suffix keeps the NUL bytes, at which a plain literal would end. The literal is split
  // after \x18 because a hex escape runs on over hex digits and would take in the f of ftyp. The
  // result is 4 + 8 + 4 = 16 bytes.
  const Bytes mp4 = bytes(
      "\0\0\0\x18"
      "ftypisom"
      "\0\0\0\0"sv);
  const Bytes webm = bytes({0x1A, 0x45, 0xDF, 0xA3, 0x9F});
  const std::vector<Case> cases = {
      {"pdf", "a.pdf", bytes("%PDF-1.4\n"), true},
      {"pdf in capitals", "a.PDF", bytes("%PDF-1.7"), true},
      {"pdf of four bytes", "a.pdf", bytes("%PDF"), false},
      {"pdf with png content", "a.pdf", png, false},
      {"png", "shot.png", png, true},
      {"png with one byte wrong", "shot.png", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}), false},
      {"jpg", "p.jpg", bytes({0xFF, 0xD8, 0xFF, 0xE0}), true},
      {"jpeg", "p.JPEG", bytes({0xFF, 0xD8, 0xFF}), true},
      {"jpg of two bytes", "p.jpg", bytes({0xFF, 0xD8}), false},
      {"bmp", "i.bmp", bytes("BM\x10"), true},
      {"bmp in lower case", "i.bmp", bytes("bm\x10"), false},
      {"svg", "drawing.svg", bytes("<?xml version='1.0'?><svg xmlns='x'/>"), true},
      {"svg tag in capitals", "drawing.svg", bytes("<SVG/>"), false},
      {"svg not UTF-8", "drawing.svg", bytes("<svg>\xC3\x28</svg>"), false},
      {"dxf", "o.dxf", bytes("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"), true},
      {"dxf without EOF", "o.dxf", bytes("0\nSECTION\n0\nENDSEC\n"), false},
      {"dxf not UTF-8", "o.dxf", bytes("SECTION \xFF EOF"), false},
      {"mp4", "clip.mp4", mp4, true},
      {"mp4 of 11 bytes", "clip.mp4",
       bytes("\0\0\0\x18"
             "ftypiso"sv),
       false},
      {"mp4 without ftyp", "clip.mp4",
       bytes("\0\0\0\x18"
             "moovisom"
             "\0\0\0\0"sv),
       false},
      {"webm", "clip.webm", webm, true},
      {"webm with mp4 content", "clip.webm", mp4, false},
      {"zip backup", "fonts.zip", zip({Entry{}}), true},
      {"zip of another shape", "fonts.zip", bytes("PK\x03\x04 not a backup"), false},
      {"machine file", "design.dst", bytes("LA:design"), false},
      {"companion", "design.inf", bytes("\x01\x02"), false},
      {"no extension", "README", bytes("%PDF-1.4"), false},
      {"only a leading dot", ".pdf", bytes("%PDF-1.4"), false},
      {"empty extension", "a.", bytes("%PDF-1.4"), false},
      {"one byte", "i.bmp", bytes("B"), false},
      {"empty data", "a.pdf", {}, false},
      {"empty name", "", bytes("%PDF-1.4"), false},
      {"dot", ".", bytes("%PDF-1.4"), false},
      {"dot dot", "..", bytes("%PDF-1.4"), false},
      {"climbs out", "../x.png", png, false},
      {"a folder", "sub/x.png", png, false},
      {"a backslash", "sub\\x.png", png, false},
      {"a NUL", std::string("x\0.png", 6), png, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto checked = helper(c.name, c.data);
    EXPECT_EQ(checked.ok(), c.passes);
    // Every refusal must carry the same code, whichever check made it.
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().code, kInvalid);
    }
  }
}

TEST(FileGuard, SizeLimits) {
  // The size is judged before any content, so the large cases map address
  // space that is never written (reads see the zero page). The detail tells
  // which check refused: every type needs more than one byte of content.
  const std::size_t limit = kMaxFileBytes;
  // One byte more than the limit is mapped, so that the view of limit + 1 bytes stays inside the
  // region.
  void* region = mmap(nullptr, limit + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const auto* zeros = static_cast<const std::uint8_t*>(region);
  const std::vector<std::tuple<const char*, std::size_t, const char*>> cases = {
      {"empty", 0, "file size outside 1 byte to 512 MiB"},
      {"one byte", 1, "content is not a .bmp file"},
      {"512 MiB", limit, "content is not a .bmp file"},
      {"512 MiB and one byte", limit + 1, "file size outside 1 byte to 512 MiB"},
  };
  // Zero bytes do not begin with BM, so even the sizes within the limits end in a refusal.
  for (const auto& [label, size, detail] : cases) {
    SCOPED_TRACE(label);
    auto checked = helper("a.bmp", ByteView(zeros, size));
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().detail, detail);
  }
  munmap(region, limit + 1);
}

TEST(FileGuard, Extension) {
  // Among the rows are a name with several dots, a dot in a folder name, and C3 84, a capital
  // letter that keeps its case because only ASCII is lowered.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.PDF", "pdf"}, {"a.tar.GZ", "gz"}, {"dir/a.Png", "png"},       {"dir.d/a", ""}, {".hidden", ""},
      {"a.", ""},       {"..", ""},         {"a.\xC3\x84", "\xC3\x84"}, {"a.p\xFF", ""}, {"", ""},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(extension(name), ext) << name;
}

TEST(FileGuard, FontBackupArchives) {
  Entry deflated;
  deflated.deflate = true;
  Entry utf8_flag;
  utf8_flag.flags = 0x0800;
  Entry descriptor;
  descriptor.flags = 0x0008;
  Entry other_name;
  other_name.name = "fonts.json";
  Entry bad_crc;
  // Flips the lowest CRC bit in both headers, so they agree and the mismatch shows when the
  // content is summed.
  bad_crc.crc_xor = 1;
  Entry version_two;
  // The CRC is computed from this content, so the archive checks pass and the refusal comes from
  // backup_document. The same holds for too_many, no_fonts and not_json.
  version_two.content = fonts_json(0, 2);
  Entry at_limit;
  // 4096 is still allowed and 4097 is not, so at_limit and too_many pin both sides of the limit.
  at_limit.content = fonts_json(4096);
  at_limit.deflate = true;
  Entry too_many;
  too_many.content = fonts_json(4097);
  too_many.deflate = true;
  Entry no_fonts;
  no_fonts.content = R"({"kind":"tessa-line-font-library","version":1})";
  Entry not_json;
  not_json.content = "{\"kind\":";
  Entry forged_larger;  // declares more than the stream holds
  forged_larger.deflate = true;
  // 57 + 1000 = 1057 bytes are declared, but the stream ends after 57 and the sizes differ.
  forged_larger.declared_size_delta = 1000;
  Entry forged_smaller;  // declares less: inflating stops one byte past it
  forged_smaller.deflate = true;
  // 57 - 10 = 47 bytes are declared, so the output limit is 48, and the 48 bytes produced do not
  // match 47.
  forged_smaller.declared_size_delta = -10;

  const std::vector<std::tuple<const char*, Bytes, bool>> cases = {
      {"stored", zip({Entry{}}), true},
      {"deflated", zip({deflated}), true},
      {"UTF-8 name flag", zip({utf8_flag}), true},
      {"4096 fonts", zip({at_limit}), true},
      {"a second entry", zip({Entry{}, other_name}), false},
      {"a data descriptor", zip({descriptor}), false},
      {"another entry name", zip({other_name}), false},
      {"CRC mismatch", zip({bad_crc}), false},
      {"trailing bytes", zip({Entry{}}, bytes("x")), false},
      {"version 2", zip({version_two}), false},
      {"4097 fonts", zip({too_many}), false},
      {"no fonts member", zip({no_fonts}), false},
      {"not JSON", zip({not_json}), false},
      {"declared size larger", zip({forged_larger}), false},
      {"declared size smaller", zip({forged_smaller}), false},
  };
  for (const auto& [label, archive, passes] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(font_backup(archive), passes);
    // Every shortened archive is refused without reading past its end.
    if (passes) {
      // The stored archive has 58 + 57 + 74 + 22 = 211 bytes. Cut to 210, the end record's comment
      // length cannot be read; cut to 105, the data, which should end at 115, does not fit; 51 is
      // below the 52-byte minimum.
      for (std::size_t keep : {archive.size() - 1, archive.size() / 2, std::size_t(51)})
        EXPECT_FALSE(font_backup(ByteView(archive.data(), keep))) << keep;
    }
  }
}

// What the engine's backup writer makes is what export_file lets through.
TEST(FileGuard, PassesTheEnginesFontBackups) {
  engine::fonts::StitchFont font;
  font.name = font.family = "Block";
  font.sizeLabel = "1.5 in";
  font.nominalHeightMm = 38.1;
  for (const char* c : {"A", "ä"}) {
    engine::fonts::StitchGlyph& g = font.glyphs[c];
    g.character = c;
    g.stitches = {{0, 0, engine::plan::Command::Stitch}, {1.5, -2, engine::plan::Command::Stitch}};
    g.threads = {{"t", "#123456", "Blue", {}}};
    g.advanceMm = 1.5;
  }
  engine::fonts::assignIdentity(font);
  // The count of 300 repeats one font under the same identity; font_backup looks at the number of
  // fonts, not at duplicates.
  for (std::size_t count : {1u, 300u}) {
    auto archive = engine::fonts::writeFontBackup(std::vector<engine::fonts::StitchFont>(count, font));
    ASSERT_TRUE(archive);
    EXPECT_TRUE(font_backup(*archive)) << count;
    // The name holds two dots; the last one decides, so the extension is zip.
    EXPECT_TRUE(helper("Block 1.5 in-fonts.zip", *archive)) << count;
  }
}

}  // namespace
}  // namespace publication
