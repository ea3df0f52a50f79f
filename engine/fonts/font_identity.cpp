/*
 * Gives a font an id that follows from its content. identityText writes the font as JSON with a
 * fixed order of keys and glyphs, and assignIdentity hashes that text and derives the id from the
 * hash. A change to the text's layout, order or number format therefore changes the ids of fonts
 * that are otherwise the same.
 */
#include "engine/fonts/font_identity.h"

#include <algorithm>
#include <vector>

#include "engine/fonts/font_names.h"
#include "engine/fonts/sha256.h"
#include "engine/formats/text_bytes.h"
#include "engine/geometry/number_text.h"

namespace engine::fonts {

namespace {

// The UTF-16 code units of a code point, as comparable numbers.
void appendUnits(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Above U+FFFF two units are needed: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::u16string utf16Of(std::string_view text) {
  std::u16string out;
  formats::forEachCodePoint(text, [&](char32_t cp) { appendUnits(out, cp); });
  return out;
}

std::string number(double v) { return num::numberToText(v); }

void appendGlyph(std::string& out, const StitchGlyph& g) {
  out += "{\"advanceMm\":" + number(g.advanceMm);
  out += ",\"baselineMm\":" + number(g.baselineMm);
  out += ",\"character\":" + jsonStringLiteral(g.character);
  out += ",\"offsetXMm\":" + number(g.offsetXMm);
  out += ",\"stitches\":[";
  for (std::size_t i = 0; i < g.stitches.size(); ++i) {
    const plan::Stitch& s = g.stitches[i];
    if (i > 0) out += ',';
    out += "{\"cmd\":\"";
    out += plan::commandName(s.cmd);
    out += "\",\"x\":" + number(s.x) + ",\"y\":" + number(s.y) + "}";
  }
  out += "],\"threads\":[";
  for (std::size_t i = 0; i < g.threads.size(); ++i) {
    if (i > 0) out += ',';
    // Lower case makes #FF0000 and #ff0000 count as the same colour.
    out += "{\"hex\":" + jsonStringLiteral(lowerAscii(g.threads[i].hex)) + "}";
  }
  out += "]}";
}

}  // namespace

// Differs from byte order above U+FFFF: U+1F600 starts with unit 0xD83D and so sorts before
// U+FF01, though its UTF-8 bytes sort after.
bool codeUnitLess(std::string_view a, std::string_view b) { return utf16Of(a) < utf16Of(b); }

std::string jsonStringLiteral(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and be escaped as a control
    // character; unsigned, it is copied unchanged.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string identityText(const StitchFont& font) {
  std::vector<const std::pair<const std::string, StitchGlyph>*> glyphs;
  for (const auto& entry : font.glyphs) glyphs.push_back(&entry);
  // Sorts pointers, so no glyph is copied and the font's own map keeps its order.
  std::stable_sort(glyphs.begin(), glyphs.end(), [](auto* a, auto* b) { return codeUnitLess(a->first, b->first); });

  std::string out = "{";
  // An unset cap height leaves its key out altogether.
  if (font.capHeightMm) out += "\"capHeightMm\":" + number(*font.capHeightMm) + ",";
  out += "\"glyphs\":{";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonStringLiteral(glyphs[i]->first) + ":";
    appendGlyph(out, glyphs[i]->second);
  }
  out += "},\"letterSpacingMm\":" + number(font.letterSpacingMm);
  out += ",\"multicolor\":";
  // Worked out afresh, so an outdated font.multicolor cannot affect the hash.
  out += usesSeveralColours(font) ? "true" : "false";
  out += ",\"nominalHeightMm\":" + number(font.nominalHeightMm);
  out += ",\"wordSpacingMm\":" + number(font.wordSpacingMm) + "}";
  return out;
}

// Must be called again after a change to anything in the identity text, such as a baselineMm, or
// the id still describes the earlier content.
void assignIdentity(StitchFont& font) {
  font.multicolor = usesSeveralColours(font);
  font.contentVersion = sha256Hex(identityText(font));
  font.id = std::string(kFontIdPrefix) + font.contentVersion;
}

}  // namespace engine::fonts
