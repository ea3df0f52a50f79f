/*
 * Turns the bytes of a BX file into a StitchFont, or into an error at the first rule the file
 * breaks. readBxFont reads the font's metadata block, asks the caller about the declared size,
 * unpacks the bzip2 payload and hands it to glyphsOf, which runs one GlyphReader over it. The
 * glyphs have no index: each starts where the one before ended, so a single offset is carried
 * through and a glyph that fails ends the whole read.
 */
#include "engine/fonts/bx_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/fonts/bzip2.h"
#include "engine/fonts/font_names.h"
#include "engine/formats/byte_io.h"

namespace engine::fonts {

namespace {

using formats::ByteView;

constexpr std::string_view kVersion = "BX001";
constexpr std::string_view kMarker = "BRITONLEAPDIG003";
constexpr std::string_view kBlockTag = "IDMDTL";
constexpr std::size_t kMaxFields = 1024;
constexpr std::size_t kMaxBzipBlocks = 1024;
constexpr std::size_t kMaxGlyphsInFile = 4096;
constexpr std::size_t kMaxTransforms = 4096;
constexpr std::size_t kMaxThreadName = 4096;
constexpr std::size_t kGlyphMetadataReach = 1u << 20;
constexpr double kStepsPerMm = 40;

Error bx(std::string message) { return makeError(kBxError, std::move(message)); }

// "#rrggbb" of a colour word 0x00BBGGRR.
std::string hexOfBgr(std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#";
  for (int shift : {0, 8, 16}) {
    // Red is the lowest byte, so 0x00332211 becomes "#112233".
    const unsigned byte = (colour >> shift) & 0xFF;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

// The value is a view into the file or payload bytes, which must outlive the field.
struct Field {
  std::uint16_t key;
  std::span<const std::uint8_t> value;
};

struct Block {
  std::vector<Field> fields;  // in file order
  // The offset just past the last field, where the caller goes on reading.
  std::size_t end = 0;
};

// Where `text` next occurs in `v` at or after `from`.
std::optional<std::size_t> find(const ByteView& v, std::string_view text, std::size_t from) {
  const auto all = v.all();
  for (std::size_t at = from; at + text.size() <= all.size(); ++at) {
    if (std::memcmp(all.data() + at, text.data(), text.size()) == 0) return at;
  }
  return std::nullopt;
}

Result<Block> readBlock(const ByteView& v, std::size_t at) {
  const auto tag = v.span(at, kBlockTag.size());
  if (tag.empty() || std::memcmp(tag.data(), kBlockTag.data(), kBlockTag.size()) != 0) return bx("BX metadata");
  const auto count = v.u32le(at + 6);
  if (!count) return bx("BX truncated metadata");
  if (*count > kMaxFields) return bx("BX metadata limit");
  Block block;
  // The tag and count take 10 bytes, and each field 10 more plus its value: a block at 0 with one
  // 4-byte value ends at 24.
  std::size_t p = at + 10;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto key = v.u16le(p + 4);
    const auto length = v.u32le(p + 6);
    if (!key || !length) return bx("BX truncated metadata");
    if (!v.has(p + 10, *length)) return bx("BX metadata length");
    // Keys must be unique within a block, so that fieldOf has one answer.
    for (const Field& f : block.fields) {
      if (f.key == *key) return bx("BX metadata length");
    }
    block.fields.push_back({*key, v.span(p + 10, *length)});
    p += 10 + *length;
  }
  block.end = p;
  return block;
}

// The result points into the block and is valid only while the block lives.
const Field* fieldOf(const Block& block, std::uint16_t key) {
  for (const Field& f : block.fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// Only zeros at the end are padding to drop; one inside the text stays.
std::string textOf(std::span<const std::uint8_t> value) {
  std::size_t n = value.size();
  while (n > 0 && value[n - 1] == 0) --n;
  return windows1252ToUtf8(value.first(n));
}

// A metric of the font block: a 4-byte float in tenths of a millimetre.
Result<std::optional<double>> metricOf(const Block& block, std::uint16_t key) {
  const Field* f = fieldOf(block, key);
  // A missing metric is no error: the empty optional leaves the default to the caller.
  if (!f) return std::optional<double>();
  if (f->value.size() != 4) return bx("BX font metrics");
  float value;
  std::memcpy(&value, f->value.data(), 4);
  if (!std::isfinite(value) || std::fabs(value) > kFontNumberLimit) return bx("BX font metrics");
  return std::optional<double>(value);
}

struct FontMetrics {
  std::string name;
  std::optional<double> letterSpacing, wordSpacing, capHeight;
};

Result<FontMetrics> fontMetricsOf(const Block& block) {
  FontMetrics m;
  if (const Field* name = fieldOf(block, 1)) m.name = textOf(name->value);
  // Indexed by field key, so slots 0 and 1 stay unused.
  std::optional<double> values[7];
  for (std::uint16_t key = 2; key <= 6; ++key) {
    auto v = metricOf(block, key);
    if (!v) return v.error();
    values[key] = *v;
  }
  // The kerning fields may be present as long as they are zero.
  if ((values[4] && *values[4] != 0) || (values[5] && *values[5] != 0)) return bx("BX unsupported kerning variant");
  m.letterSpacing = values[2];
  m.wordSpacing = values[3];
  m.capHeight = values[6];
  return m;
}

// The character a "normal" block assigns: the value after "normal", one
// trailing tab removed, a capital letter followed by "U" read as the letter.
std::optional<std::string> assignedCharacter(std::string text) {
  // The tab goes first, so "AU" followed by a tab still ends as "A". In "aU" the first letter is
  // no capital, so both letters stay.
  if (!text.empty() && text.back() == '\t') text.pop_back();
  if (text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == 'U') text.pop_back();
  if (!isOneCharacter(text)) return std::nullopt;
  return text;
}

// Keeps a reference to the payload view, which must outlive the reader.
class GlyphReader {
 public:
  explicit GlyphReader(const ByteView& payload) : v_(payload) {}

  // Reads the glyph at `at` and moves `at` past it on success only; an error leaves the offset as
  // it was.
  Result<StitchGlyph> read(std::size_t& at) {
    if (v_.u32le(at) != 2u || v_.u32le(at + 4) != 2u) return bx("BX unsupported glyph representation");
    const auto count = v_.u32le(at + 8);
    // A stitch takes 14 bytes: 4 of attributes, 4 of command and 2 each for dx, dy and dz. This
    // one check covers all five arrays, which is why the loop below can dereference its reads
    // without testing them.
    if (!count || *count < 1 || *count > kMaxGlyphStitches || !v_.has(at + 12, std::size_t(*count) * 14)) {
      return bx("BX stitch limit");
    }
    const std::size_t n = *count;
    // The arrays lie one after another rather than stitch by stitch. With at = 0 and n = 2 they
    // start at 12, 20, 28, 32 and 36, and the points end at 40.
    const std::size_t attributes = at + 12, commands = attributes + 4 * n, dxs = commands + 4 * n, dys = dxs + 2 * n,
                      dzs = dys + 2 * n;
    StitchGlyph glyph;
    glyph.stitches.reserve(n);
    double x = 0, y = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (*v_.u32le(attributes + 4 * i) != 0) return bx("BX unsupported point attributes");
      // Only the low 16 bits hold the command; the high half is ignored.
      const std::uint32_t command = *v_.u32le(commands + 4 * i) & 0xFFFF;
      if (command != 0 && command != 2) return bx("BX unsupported command " + std::to_string(command));
      if (*v_.u16le(dzs + 2 * i) != 0) return bx("BX unsupported Z coordinate");
      // The deltas are signed and add up to absolute positions: a dx of 40 moves 1 mm right, and
      // 0xFFD8, which is -40, moves 1 mm left. The file's dy points up, so y is subtracted.
      x += static_cast<std::int16_t>(*v_.u16le(dxs + 2 * i)) / kStepsPerMm;
      y -= static_cast<std::int16_t>(*v_.u16le(dys + 2 * i)) / kStepsPerMm;
      glyph.stitches.push_back({x, y, command == 2 ? plan::Command::Jump : plan::Command::Stitch});
    }
    const std::size_t pointsEnd = dzs + 2 * n;

    auto first = readBlock(v_, pointsEnd);
    if (!first) return first.error();
    // The transforms are not used, but their count must be right, because the second block is
    // found by stepping over 14 bytes for each.
    const auto transforms = v_.u32le(first->end);
    if (!transforms || *transforms > kMaxTransforms || !v_.has(first->end + 4, std::size_t(*transforms) * 14)) {
      return bx("BX transform limit");
    }
    auto second = readBlock(v_, first->end + 4 + std::size_t(*transforms) * 14);
    if (!second) return second.error();

    std::size_t p = second->end;
    const auto threads = v_.u32le(p);
    if (!threads || *threads < 1 || *threads > kMaxGlyphThreads) return bx("BX thread limit");
    p += 4;
    for (std::uint32_t t = 0; t < *threads; ++t) {
      const auto tag = v_.span(p, 2);
      if (tag.size() != 2 || tag[0] != 'v' || tag[1] != '1') return bx("BX unsupported thread");
      const auto colour = v_.u32le(p + 2);
      const auto nameLength = v_.u32le(p + 6);
      if (!colour || !nameLength) return bx("BX unsupported thread");
      if (*nameLength > kMaxThreadName || !v_.has(p + 10, *nameLength)) return bx("BX thread name limit");
      glyph.threads.push_back({"bx-" + std::to_string(t), hexOfBgr(*colour), textOf(v_.span(p + 10, *nameLength)), {}});
      auto block = readBlock(v_, p + 10 + *nameLength);
      if (!block) return block.error();
      p = block->end;
    }
    // Checked after the loop, so a malformed second thread gets its own message and a well-formed
    // one gets this.
    if (glyph.threads.size() != 1) return bx("BX unsupported multicolor glyph layout");

    std::optional<double> baseline;
    std::optional<std::string> character;
    // Measured from the end of the points, not of the threads. It bounds how far a glyph without
    // an assignment can search into the bytes after it.
    const std::size_t reach = pointsEnd + kGlyphMetadataReach;
    while (!character) {
      const auto tag = find(v_, kBlockTag, p);
      if (!tag) break;
      if (*tag > reach) return bx("BX glyph metadata limit");
      auto block = readBlock(v_, *tag);
      // The tag's letters can also occur inside other data, so a block that does not read is no
      // error here: the search goes on just behind the tag.
      if (!block) {
        p = *tag + kBlockTag.size();
        continue;
      }
      p = block->end;
      bool stitchFont = false;
      const std::string* afterNormal = nullptr;
      std::vector<std::string> texts;
      // The list is complete before the next loop takes a pointer into it, as a later push_back
      // could move the strings.
      for (const Field& f : block->fields) texts.push_back(textOf(f.value));
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // The baseline is the float at bytes 16 to 19 of a 24-byte value, in tenths of a
        // millimetre with the sign turned: -75 gives 7.5 mm. A later outline before the assignment
        // replaces an earlier one.
        if (texts[i] == "outline") {
          for (const Field& f : block->fields) {
            if (f.value.size() != 24) continue;
            float lift;
            std::memcpy(&lift, f.value.data() + 16, 4);
            baseline = -static_cast<double>(lift) / 10;
          }
        }
        if (texts[i].find("Stitch-based font") != std::string::npos) stitchFont = true;
        if (texts[i] == "normal" && i + 1 < texts.size()) afterNormal = &texts[i + 1];
      }
      // Tested apart from afterNormal: a "normal" that is the last text still counts as an
      // assignment, but one without a character, and is refused below.
      const bool assigns = std::find(texts.begin(), texts.end(), "normal") != texts.end();
      if (!assigns) continue;
      // The flag is reset for each block, so the stitch font text must stand in the same block as
      // "normal".
      if (!stitchFont) return bx("BX contains no stitch font");
      character = afterNormal ? assignedCharacter(*afterNormal) : std::nullopt;
      if (!character) return bx("BX unsupported character assignment");
    }
    // The loop stops at the assigning block, so an outline after it comes too late to give this
    // glyph its baseline.
    if (!character || !baseline || !std::isfinite(*baseline)) return bx("BX ambiguous character or baseline");

    const auto box = stitchBox(glyph);
    if (!box) return bx("BX glyph has no needle stitches");
    glyph.character = *character;
    // The advance is the width of the box, and the offset moves its left edge to 0: a box from 2
    // to 12 gives an advance of 10 and an offset of -2.
    glyph.advanceMm = box->maxX - box->minX;
    glyph.baselineMm = *baseline;
    glyph.offsetXMm = 0.0 - box->minX;  // never -0, which JSON would keep
    at = p;
    return glyph;
  }

 private:
  const ByteView& v_;
};

Result<std::map<std::string, StitchGlyph>> glyphsOf(const ByteView& payload) {
  const auto count = payload.u32le(0);
  if (!count || *count < 1 || *count > kMaxGlyphsInFile) return bx("BX glyph limit");
  std::map<std::string, StitchGlyph> glyphs;
  GlyphReader reader(payload);
  std::size_t at = 4;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto glyph = reader.read(at);
    if (!glyph) return glyph.error();
    // A second glyph for the same character is refused, not dropped or overwritten.
    if (glyphs.count(glyph->character)) return bx("BX ambiguous character or baseline");
    // Copied first, because the move below takes the character along with the glyph.
    std::string key = glyph->character;
    glyphs.emplace(std::move(key), std::move(*glyph));
  }
  // The glyphs must use up the payload exactly; a leftover byte means the layout was not the
  // expected one.
  if (at != payload.size()) return bx("BX unsupported trailing glyph data");
  return glyphs;
}

}  // namespace

Result<StitchFont> readBxFont(std::span<const std::uint8_t> bytes, std::string_view fileName,
                              const ExpansionCheck& expand) {
  const ByteView v(bytes);
  const auto head = v.span(0, kVersion.size());
  if (head.empty() || std::memcmp(head.data(), kVersion.data(), kVersion.size()) != 0) {
    return bx("BX unsupported installer version");
  }
  const auto marker = find(v, kMarker, kVersion.size());
  if (!marker) return bx("BX contains no supported stitch font");
  auto block = readBlock(v, *marker + kMarker.size());
  if (!block) return block.error();
  auto metrics = fontMetricsOf(*block);
  if (!metrics) return metrics.error();

  // Room for the 4-byte length and at least 6 bytes of stream, so the read and the subtraction
  // below stay in range.
  if (!v.has(block->end, 10)) return bx("BX missing stitch payload");
  const std::uint32_t declared = *v.u32le(block->end);
  if (declared < 1 || declared > kMaxBxPayload) return bx("BX output limit");
  // Asked before decompression, so a refusal costs no unpacking; the caller's error goes back
  // unchanged.
  if (auto allowed = expand(declared); !allowed) return allowed.error();
  const auto stream = v.span(block->end + 4, bytes.size() - block->end - 4);
  auto payload = decodeBzip2(stream, {declared, kMaxBzipBlocks});
  if (!payload) {
    switch (payload.error().failure) {
      case Bzip2Failure::blockLimit:
        return bx("BX block limit");
      case Bzip2Failure::checksum:
        return bx("BX payload checksum");
      case Bzip2Failure::lengthMismatch:
        return bx("BX output length");
      case Bzip2Failure::damaged:
        return bx("BX damaged payload: " + payload.error().detail);
    }
  }
  auto glyphs = glyphsOf(ByteView(*payload));
  if (!glyphs) return glyphs.error();

  StitchFont font;
  const std::string stem = withoutExtension(lastPathSegment(fileName), ".bx");
  font.name = metrics->name.empty() ? stem : metrics->name;
  font.family = withoutSizeSuffix(font.name);
  // The file counts in tenths, so 100 becomes 10 mm. A missing cap height stays empty, while
  // missing spacings become 0.
  font.capHeightMm = metrics->capHeight ? std::optional<double>(*metrics->capHeight / 10) : std::nullopt;
  font.letterSpacingMm = metrics->letterSpacing.value_or(0) / 10;
  font.wordSpacingMm = metrics->wordSpacing.value_or(0) / 10;
  font.glyphs = std::move(*glyphs);
  font.source = "bx";
  // The size in the font's own name wins over the one in the file name. Without either, the stem
  // is the label and the cap height the size.
  if (auto size = bxSizeOf(font.name + ".bx")) {
    font.nominalHeightMm = size->heightMm;
    font.sizeLabel = size->label;
  } else if (auto fromFile = bxSizeOf(lastPathSegment(fileName))) {
    font.nominalHeightMm = fromFile->heightMm;
    font.sizeLabel = fromFile->label;
  } else {
    font.sizeLabel = stem;
    font.nominalHeightMm = font.capHeightMm.value_or(0);
  }
  // Without a size or cap height, the font is as tall as its tallest glyph,
  // as a lettering set without a size folder is.
  if (!(font.nominalHeightMm > 0)) font.nominalHeightMm = tallestGlyphMm(font);
  return font;
}

}  // namespace engine::fonts
