/*
 * Checks imported stitch fonts from the inside out and builds a new record from the fields it
 * knows, so unknown fields never reach the result. validateStitchFont passes each glyph to
 * validateStitchGlyph, which in turn checks each stitch and thread; the first failure ends the
 * whole check and its error is passed up unchanged. Required fields fail the font when they are
 * wrong, while a few optional ones are left out or replaced. The order of the checks decides which
 * detail is reported for a record with several faults.
 */
#include "engine/model/stitch_font.h"

#include <string>

#include "engine/model/internal/record_rules.h"
#include "engine/model/stitch_params.h"
#include "engine/model/thread_color.h"

namespace engine::model {

using namespace internal;

namespace {

constexpr double kNumberLimit = 100'000;
constexpr std::size_t kMaxTextLength = 512;
constexpr std::size_t kMaxGlyphStitches = 2'000'000;
constexpr std::size_t kMaxThreads = 256;
constexpr std::size_t kMaxGlyphs = 4096;
// The glyph limits alone would allow 4,096 × 2,000,000, over 8 billion stitches, so the font needs
// a total of its own.
constexpr std::size_t kMaxFontStitches = 8'000'000;

Error invalid(const char* message) { return makeError(kModelInvalid, message); }

template <class J>
bool fontNumber(const J* v) {
  return inRange(v, -kNumberLimit, kNumberLimit);
}

template <class J>
bool fontText(const J* v, std::size_t max = kMaxTextLength) {
  return isTextUpTo(v, max);
}

template <class J>
Result<J> stitchOf(const J& s) {
  if (!s.is_object()) return invalid("Invalid stitch font object");
  // A "cmd" that is no string is reported as a text error; only a string outside the known
  // commands reaches the command error below.
  if (!fontText(field(s, "cmd"))) return invalid("Invalid stitch font text");
  if (!fontNumber(field(s, "x")) || !fontNumber(field(s, "y"))) return invalid("Invalid stitch font number");
  if (!isOneOf(field(s, "cmd"), {"stitch", "jump", "trim", "stop", "colorChange", "end"}))
    return invalid("Invalid stitch font command");
  J out = J::object();
  for (const char* k : {"cmd", "x", "y"}) out[k] = s[k];
  return out;
}

template <class J>
Result<J> threadOf(const J& t) {
  if (!t.is_object()) return invalid("Invalid stitch font object");
  for (const char* k : {"id", "name", "hex"}) {
    if (!fontText(field(t, k))) return invalid("Invalid stitch font text");
  }
  // get_ref needs a string, which the loop above has established for "hex".
  const std::string& hex = t["hex"].template get_ref<const std::string&>();
  // The length is pinned to 7, a "#" and six digits, so a shorter colour form is refused whatever
  // isHexColor accepts.
  if (hex.size() != 7 || !isHexColor(hex)) return invalid("Invalid stitch font colour");
  J out = J::object();
  for (const char* k : {"id", "name", "hex"}) out[k] = t[k];
  return out;
}

}  // namespace

bool isStitchFontCharacter(std::string_view text) {
  if (text.empty()) return false;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  // The lead byte tells how many bytes its code point takes, and that must be the whole text. "é"
  // is C3 A9: the lead C3 gives 2, which equals the size. "ab" gives 1 against a size of 2 and
  // fails, as does a letter followed by a combining accent. A byte that cannot lead gives 0, which
  // no non-empty text matches.
  const std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
  return length == text.size() && lead >= 0x20;
}

template <class J>
Result<J> validateStitchGlyph(const J& glyph) {
  if (!glyph.is_object()) return invalid("Invalid stitch font object");
  const J* character = field(glyph, "character");
  // Comes before the code point check, so an overlong text is reported as a text error rather than
  // a character error.
  if (!character || !character->is_string() || textLength(character->template get_ref<const std::string&>()) > 4) {
    return invalid("Invalid stitch font text");
  }
  for (const char* k : {"advanceMm", "baselineMm", "offsetXMm"}) {
    if (!fontNumber(field(glyph, k))) return invalid("Invalid stitch font number");
  }
  if (!isStitchFontCharacter(character->template get_ref<const std::string&>()))
    return invalid("Invalid stitch font character");

  const J* stitches = field(glyph, "stitches");
  if (!stitches || !stitches->is_array() || stitches->empty() || stitches->size() > kMaxGlyphStitches) {
    return invalid("Invalid stitch font command count");
  }
  J outStitches = J::array();
  std::size_t colorChanges = 0;
  bool needle = false;
  for (const J& s : *stitches) {
    auto stitch = stitchOf(s);
    if (!stitch) return stitch.error();
    // Refers into the checked stitch, so it must be read before the stitch is moved into the
    // output below.
    const auto& cmd = (*stitch)["cmd"].template get_ref<const std::string&>();
    colorChanges += cmd == "colorChange";
    needle = needle || cmd == "stitch";
    outStitches.push_back(std::move(*stitch));
  }
  const J* threads = field(glyph, "threads");
  if (!threads || !threads->is_array() || threads->empty() || threads->size() > kMaxThreads) {
    return invalid("Invalid stitch font threads");
  }
  J outThreads = J::array();
  for (const J& t : *threads) {
    auto thread = threadOf(t);
    if (!thread) return thread.error();
    outThreads.push_back(std::move(*thread));
  }
  // Each colour change moves on to the next thread, and the first thread needs no change: 2
  // changes go with exactly 3 threads, none with 1.
  if (colorChanges + 1 != threads->size()) return invalid("Stitch font colour sequence mismatch");
  if (!needle) return invalid("Stitch glyph has no needle commands");
  // The loop over the three measures has shown this to be a number; only its sign is left to
  // check. The baseline and the offset may be negative.
  if (glyph["advanceMm"].template get<double>() < 0) return invalid("Invalid stitch font advance");

  J out = J::object();
  out["character"] = *character;
  out["stitches"] = std::move(outStitches);
  out["threads"] = std::move(outThreads);
  for (const char* k : {"advanceMm", "baselineMm", "offsetXMm"}) out[k] = glyph[k];
  return out;
}

template <class J>
Result<J> validateStitchFont(const J& font) {
  const J* glyphs = field(font, "glyphs");
  if (!glyphs || !glyphs->is_object() || glyphs->empty() || glyphs->size() > kMaxGlyphs) {
    return invalid("Invalid stitch font glyph count");
  }
  J outGlyphs = J::object();
  std::size_t total = 0;
  for (auto it = glyphs->begin(); it != glyphs->end(); ++it) {
    auto glyph = validateStitchGlyph(it.value());
    if (!glyph) return glyph.error();
    total += (*glyph)["stitches"].size();
    // The key and the glyph's own character must agree: a glyph for "B" filed under "A" fails.
    // Testing the total inside the loop stops the work at the first glyph that exceeds it, before
    // the rest are copied.
    if ((*glyph)["character"] != it.key() || total > kMaxFontStitches)
      return invalid("Invalid stitch font mapping or size");
    outGlyphs[it.key()] = std::move(*glyph);
  }
  const J* height = field(font, "nominalHeightMm");
  if (!fontNumber(height) || height->template get<double>() <= 0) return invalid("Invalid stitch font nominal size");
  for (const char* k : {"id", "contentVersion", "name", "family", "sizeLabel"}) {
    if (!fontText(field(font, k))) return invalid("Invalid stitch font text");
  }
  for (const char* k : {"letterSpacingMm", "wordSpacingMm"}) {
    if (!fontNumber(field(font, k))) return invalid("Invalid stitch font number");
  }
  J out = J::object();
  for (const char* k : {"id", "contentVersion", "name", "family", "sizeLabel", "nominalHeightMm"}) out[k] = font[k];
  // From here a wrong type no longer fails the font: "multicolor" and "capHeightMm" are simply
  // left out, and an unknown source becomes "backup".
  if (isBool(field(font, "multicolor"))) out["multicolor"] = font["multicolor"];
  if (fontNumber(field(font, "capHeightMm"))) out["capHeightMm"] = font["capHeightMm"];
  out["letterSpacingMm"] = font["letterSpacingMm"];
  out["wordSpacingMm"] = font["wordSpacingMm"];
  out["glyphs"] = std::move(outGlyphs);
  out["source"] = isOneOf(field(font, "source"), {"bx", "letters"}) ? font["source"] : J("backup");
  // Written only when true, so a missing "favorite" stands for false.
  if (isTrue(field(font, "favorite"))) out["favorite"] = true;
  return out;
}

// The template bodies live in this source file, so callers can link only against the JSON types
// instantiated here. A further type needs its own pair of lines.
template Result<nlohmann::json> validateStitchGlyph<nlohmann::json>(const nlohmann::json&);
template Result<nlohmann::ordered_json> validateStitchGlyph<nlohmann::ordered_json>(const nlohmann::ordered_json&);
template Result<nlohmann::json> validateStitchFont<nlohmann::json>(const nlohmann::json&);
template Result<nlohmann::ordered_json> validateStitchFont<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace engine::model
