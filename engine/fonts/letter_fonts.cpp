/*
 * Builds stitch fonts from packs that hold one machine file per character, and merges them into BX
 * fonts of the same lettering. letterFonts ranks the files by format, asks letterNameOf for the
 * family, size and character behind each path, groups the files by family and size, and reads them
 * through letterGlyph. The file-name rules are tried before the folder rule, and a file whose
 * character stays unknown is kept under a key starting with "?". mergeIntoBxFonts is a separate
 * step that recognises matching fonts by comparing stitch shapes, and changes the BX fonts in
 * place.
 */
#include "engine/fonts/letter_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/fonts/descender_rule.h"
#include "engine/fonts/font_names.h"
#include "engine/formats/machine_file.h"
#include "engine/geometry/number_text.h"

namespace engine::fonts {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr std::string_view kUnnamedFamily = "Embroidery font";
// The position in this list is the rank of a format, lower being preferred; reordering it changes
// which file supplies a letter that comes in several formats.
constexpr std::array<std::string_view, 5> kFormatPreference = {"pes", "jef", "exp", "dst", "tap"};

// The names are lower case because markerRule lower-cases the text of a file name before comparing
// it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kSymbols = {{
    {"amp", "&"},    {"ast", "*"},    {"at", "@"},     {"colon", ":"},   {"comma", ","}, {"exclam", "!"},
    {"slash", "/"},  {"dash", "-"},   {"dollar", "$"}, {"dquote", "\""}, {"equal", "="}, {"euro", "€"},
    {"hash", "#"},   {"squote", "'"}, {"lparen", "("}, {"period", "."},  {"plus", "+"},  {"quest", "?"},
    {"rparen", ")"}, {"scolon", ";"}, {"uscore", "_"},
}};

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSeparator(char c) { return c == '-' || c == '_'; }

enum class Case { asIs, upper, lower };

// One character in the case asked for: ASCII and the Latin-1 letters.
std::string cased(std::string text, Case c) {
  if (c == Case::asIs) return text;
  if (text.size() == 1) {
    char& ch = text[0];
    if (c == Case::upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (c == Case::lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  } else if (text.size() == 2 && static_cast<unsigned char>(text[0]) == 0xC3) {
    // U+00C0..U+00DE and U+00E0..U+00FE are one case step of 0x20 apart
    // (except × and ÷, and ß, which has no capital of one character).
    unsigned char second = static_cast<unsigned char>(text[1]);
    // For example "é" is C3 A9, and A9 - 20 = 89 gives C3 89, "É". The upper bound BE leaves out
    // "ÿ" (BF), whose capital lies outside Latin-1.
    if (c == Case::upper && second >= 0xA0 && second <= 0xBE && second != 0xB7) second -= 0x20;
    if (c == Case::lower && second >= 0x80 && second <= 0x9E && second != 0x97) second += 0x20;
    text[1] = static_cast<char>(second);
  }
  return text;
}

std::string_view baseNameOf(std::string_view path) {
  std::string_view name = lastPathSegment(path);
  // Cutting at the last dot keeps a decimal point in the name: "A 1.5 inch.dst" gives "A 1.5
  // inch".
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// Lists the folders from the outermost inwards, without the file name and without the empty pieces
// of doubled slashes. The views point into path, which must outlive them.
std::vector<std::string_view> foldersOf(std::string_view path) {
  std::vector<std::string_view> folders;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    if (slash > start) folders.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return folders;
}

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string replaced(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

// a: "<family> <uc|lc|num|sym> <text><3 digits>".
std::optional<LetterName> markerRule(std::string_view base) {
  // The three digits are hundredths of an inch: "Swirl lc a075" gives family "Swirl", character
  // "a" and 75 / 100 * 25.4 = 19.05 mm. The size label stays "075".
  if (base.size() < 3 || trailingNumberLength(base.substr(base.size() - 3), "") != 3) return std::nullopt;
  const std::string_view digits = base.substr(base.size() - 3);
  const std::string_view rest = base.substr(0, base.size() - 3);
  // The last marker standing between white space, with a family before it.
  for (std::size_t at = rest.size(); at-- > 1;) {
    // The scan runs from the end so that the last marker wins, and a family name may itself
    // contain one: "My uc Font uc A100" has the family "My uc Font". Stopping at 1 keeps rest[at -
    // 1] in range.
    if (!isSpace(rest[at - 1])) continue;
    for (std::string_view marker : {"uc", "lc", "num", "sym"}) {
      const std::size_t end = at + marker.size();
      // The length test has to come first, since it guards the read of rest[end].
      if (end >= rest.size() || !isSpace(rest[end]) || lowerAscii(rest.substr(at, marker.size())) != marker) continue;
      const std::string_view family = trimEnd(rest.substr(0, at));
      if (family.empty()) continue;
      std::size_t textAt = end;
      while (textAt < rest.size() && isSpace(rest[textAt])) ++textAt;
      const std::string text(rest.substr(textAt));
      LetterName name{std::string(family), std::string(digits), *parseDecimal(digits) / 100 * kMmPerInch, std::nullopt};
      // Text that is no known symbol, or not exactly one character, still returns the family and
      // size; only the character stays empty, and letterFonts then files the glyph under a "?"
      // key.
      if (marker == "sym") {
        for (const auto& [symbol, character] : kSymbols) {
          if (lowerAscii(text) == symbol) name.character = std::string(character);
        }
      } else if (isOneCharacter(text)) {
        name.character = cased(text, marker == "uc" ? Case::upper : marker == "lc" ? Case::lower : Case::asIs);
      }
      return name;
    }
  }
  return std::nullopt;
}

// b: "<character><family><digits[x digits]>in".
std::optional<LetterName> inchesRule(std::string_view base) {
  if (!endsWithIgnoreCase(base, "in")) return std::nullopt;
  const std::string_view rest = base.substr(0, base.size() - 2);
  const std::size_t n = trailingNumberLength(rest, "xX");
  // At least two characters must stand before the number, one for the letter and one or more for
  // the family.
  if (n == 0 || rest.size() < n + 2 || !isAsciiAlnum(rest[0])) return std::nullopt;
  // The x stands for the decimal point: "ABlock1x5in" gives character "A", family "Block", label
  // "1.5in" and 1.5 * 25.4 = 38.1 mm.
  const std::string size = replaced(replaced(rest.substr(rest.size() - n), 'X', '.'), 'x', '.');
  return LetterName{std::string(rest.substr(1, rest.size() - n - 1)), size + "in", *parseDecimal(size) * kMmPerInch,
                    std::string(1, rest[0])};
}

// c: "[Lower|Upper|Number]<character> <number> inch".
std::optional<LetterName> inchWordRule(std::string_view base, std::string_view path) {
  if (!endsWithIgnoreCase(base, "inch")) return std::nullopt;
  const std::string_view rest = trimEnd(base.substr(0, base.size() - 4));
  const std::size_t n = trailingNumberLength(rest, ".,");
  if (n == 0) return std::nullopt;
  const std::string_view number = rest.substr(rest.size() - n);
  const std::string_view head = rest.substr(0, rest.size() - n);
  const std::string_view lead = trimEnd(head);
  // Equal lengths mean that no white space was trimmed, so a number that touches the character is
  // refused.
  if (lead.size() == head.size() || lead.empty() || !isAsciiAlnum(lead.back())) return std::nullopt;
  const std::string_view prefix = lead.substr(0, lead.size() - 1);
  const std::string lowered = lowerAscii(prefix);
  // A longer word before the number, as in "Rose 2 inch", is not a letter name and is left to the
  // folder rule.
  if (!prefix.empty() && lowered != "lower" && lowered != "upper" && lowered != "number") return std::nullopt;
  const std::vector<std::string_view> folders = foldersOf(path);
  // The innermost folder serves as the family. "Block/LowerA 2 inch.dst" gives family "Block",
  // label "2 in", 50.8 mm and, through the Lower prefix, the character "a".
  LetterName name{folders.empty() ? std::string(kUnnamedFamily) : std::string(folders.back()),
                  std::string(number) + " in", *parseDecimal(number) * kMmPerInch, std::nullopt};
  name.character = cased(std::string(1, lead.back()), lowered == "lower"   ? Case::lower
                                                      : lowered == "upper" ? Case::upper
                                                                           : Case::asIs);
  return name;
}

// d: case, size and family folders.
LetterName folderRule(std::string_view base, std::string_view path) {
  LetterName name{std::string(kUnnamedFamily), "Original", 0, std::nullopt};
  Case letterCase = Case::asIs;
  // Every folder is classed as case, size, format or family, and a deeper folder overrides an
  // outer one of the same kind. "Block/10 mm/Upper/a.dst" gives family "Block", label "10 mm",
  // height 10 and character "A".
  for (std::string_view folder : foldersOf(path)) {
    const std::string lower = lowerAscii(folder);
    if (lower == "upper" || lower == "uc") {
      letterCase = Case::upper;
      continue;
    }
    if (lower == "lower" || lower == "lc") {
      letterCase = Case::lower;
      continue;
    }
    bool sized = false;
    for (std::string_view unit : {"inch", "in", "mm"}) {
      if (sized || !endsWithIgnoreCase(folder, unit)) continue;
      const std::string_view number = trimEnd(folder.substr(0, folder.size() - unit.size()));
      // The whole rest of the folder name must be a number, so "Latin", which ends in "in",
      // remains a family name.
      if (trailingNumberLength(number, ".xX") != number.size() || number.empty()) continue;
      const std::string decimal = replaced(replaced(number, 'X', '.'), 'x', '.');
      name.sizeLabel = decimal + " " + std::string(unit);
      name.heightMm = *parseDecimal(decimal) * (unit == "mm" ? 1 : kMmPerInch);
      sized = true;
    }
    // Folders that merely sort the files by format say nothing about the family and must not
    // replace it.
    const bool format =
        std::find(kFormatPreference.begin(), kFormatPreference.end(), lower) != kFormatPreference.end() ||
        lower == "inf";
    if (!sized && !format) name.family = std::string(folder);
  }
  if (isOneCharacter(base)) name.character = cased(std::string(base), letterCase);
  return name;
}

std::size_t formatRank(std::string_view path) {
  const std::string ext = formats::extensionOf(path);
  // An extension that is not listed gets the size of the list as its rank, which letterFonts uses
  // to filter out other files.
  return static_cast<std::size_t>(std::find(kFormatPreference.begin(), kFormatPreference.end(), ext) -
                                  kFormatPreference.begin());
}

// The glyph of one machine file, or the reason it cannot be one.
Result<StitchGlyph> letterGlyph(const PackItem& item, const std::vector<PackItem>& items, const std::string& key) {
  const std::string stem = item.name.substr(0, item.name.rfind('.'));
  std::optional<std::span<const std::uint8_t>> inf;
  for (const PackItem& other : items) {
    // The companion file has the same path and stem plus four characters, ".inf" in either case.
    // The stem itself is compared case-sensitively.
    if (other.name.size() == stem.size() + 4 && other.name.starts_with(stem) &&
        endsWithIgnoreCase(other.name, ".inf")) {
      inf = std::span<const std::uint8_t>(other.bytes);
    }
  }
  auto plan = formats::readMachineFile(item.name, item.bytes, inf);
  if (!plan) return plan.error();
  StitchGlyph glyph;
  glyph.character = key;
  for (const plan::Stitch& s : plan->stitches) {
    // End commands are dropped, so a glyph holds only its own run of stitches and a file with
    // nothing but an end counts as empty below.
    if (s.cmd != plan::Command::End) glyph.stitches.push_back(s);
  }
  if (glyph.stitches.empty() || glyph.stitches.size() > kMaxGlyphStitches)
    return makeError("format.invalid", "Font stitch count");
  const auto box = stitchBox(glyph);
  if (!box) return makeError("format.invalid", "Font has no stitches");
  for (const plan::Thread& t : plan->threadOrder) glyph.threads.push_back({t.id, t.hex, t.name.substr(0, 512), {}});
  // The metrics come from the sewn box: edges at x = 2 and x = 8 give an advance of 6 and an
  // offset of -2, and the baseline starts at the lowest stitch because y points down.
  glyph.advanceMm = box->maxX - box->minX;
  glyph.baselineMm = box->maxY;
  glyph.offsetXMm = 0.0 - box->minX;  // never -0, which JSON would keep
  return glyph;
}

using Shape = std::vector<std::pair<long long, long long>>;

// The stitch positions relative to the first stitch, to 0.001 mm.
Shape shapeOf(const StitchGlyph& glyph) {
  Shape shape;
  const plan::Stitch* first = nullptr;
  for (const plan::Stitch& s : glyph.stitches) {
    if (s.cmd != plan::Command::Stitch) continue;
    if (!first) first = &s;
    // Subtracting the first stitch makes the shape independent of where the letter lies, and
    // rounding to whole thousandths lets shapes be compared exactly: 1.25 mm becomes 1250. The
    // order of the stitches counts too.
    shape.emplace_back(static_cast<long long>(std::floor((s.x - first->x) * 1000 + 0.5)),
                       static_cast<long long>(std::floor((s.y - first->y) * 1000 + 0.5)));
  }
  return shape;
}

bool resembles(const StitchFont& bx, const StitchFont& letters) {
  std::size_t shared = 0, same = 0;
  for (const auto& [key, glyph] : letters.glyphs) {
    auto it = bx.glyphs.find(key);
    if (it == bx.glyphs.end()) continue;
    ++shared;
    same += shapeOf(it->second) == shapeOf(glyph);
  }
  // At least five glyphs must match, and at least 80 % of the shared ones: 5 of 5, 5 of 6, or 8 of
  // 10. A few chance matches therefore do not join two fonts.
  return shared >= 5 && static_cast<double>(same) >= std::max(5.0, 0.8 * static_cast<double>(shared));
}

void mergeLetters(StitchFont& bx, const StitchFont& letters) {
  for (const auto& [key, glyph] : letters.glyphs) {
    // A character the BX font already has keeps its BX glyph.
    if (bx.glyphs.count(key)) continue;
    const Shape shape = shapeOf(glyph);
    // The same shape under another key means the two sources disagree about the character. Keys
    // starting with "?" are left out of the search.
    auto twin = std::find_if(bx.glyphs.begin(), bx.glyphs.end(), [&](const auto& entry) {
      return !entry.first.starts_with("?") && shapeOf(entry.second) == shape;
    });
    if (twin != bx.glyphs.end()) {
      StitchGlyph moved = std::move(twin->second);
      // The key is copied before erase, which destroys the map entry that twin points to.
      const std::string bxKey = twin->first;
      bx.glyphs.erase(twin);
      moved.character = bxKey + " / " + key;
      // The one glyph is moved to a key naming both candidates instead of being stored twice: BX
      // "l" and letter "I" become key "?l|I" with the character text "l / I".
      bx.glyphs["?" + bxKey + "|" + key] = std::move(moved);
    } else if (bx.glyphs.size() < kMaxFontGlyphs) {
      bx.glyphs[key] = glyph;
    }
  }
}

}  // namespace

LetterName letterNameOf(std::string_view path) {
  const std::string_view base = baseNameOf(path);
  // The first three rules can decline a name, while folderRule accepts any path, so it has to come
  // last.
  if (auto a = markerRule(base)) return *a;
  if (auto b = inchesRule(base)) return *b;
  if (auto c = inchWordRule(base, path)) return *c;
  return folderRule(base, path);
}

std::string archiveBaseName(std::string_view fileName) {
  std::string name = withoutExtension(lastPathSegment(fileName), ".zip");
  // The words of the name between separators, matched from its end.
  auto words = [](const std::string& text) {
    // Each start is the index just after a separator, so starts[i] - 1 is the separator before
    // word i. Two separators in a row yield an empty word.
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (isSeparator(text[i])) starts.push_back(i + 1);
    }
    return starts;
  };
  auto word = [](const std::string& text, const std::vector<std::size_t>& starts, std::size_t i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
    return lowerAscii(std::string_view(text).substr(starts[i], end - starts[i]));
  };

  // "-[font[s]-]embroidery[-design]-<digits>" at the end.
  {
    const auto starts = words(name);
    std::size_t i = starts.size();
    const std::string last = i > 0 ? word(name, starts, i - 1) : "";
    // The test for an empty word matters because a name ending in a separator would otherwise pass
    // as all digits, with 0 equal to 0.
    if (i >= 2 && !last.empty() && trailingNumberLength(last, "") == last.size()) {
      --i;
      // Here i counts the words still kept. For "block-font-embroidery-design-12345" it falls from
      // 5 to 4, 3, 2 and 1, leaving "block". The tests for i >= 2 make sure the first word
      // survives.
      if (i >= 2 && word(name, starts, i - 1) == "design" && word(name, starts, i - 2) == "embroidery") --i;
      if (i >= 2 && word(name, starts, i - 1) == "embroidery") {
        --i;
        const std::string before = i >= 2 ? word(name, starts, i - 1) : "";
        if (i >= 2 && (before == "font" || before == "fonts")) --i;
        name.resize(starts[i] - 1);
      }
    }
  }
  // "-embroidery-font-small" at the end.
  {
    // The words are split again because the step above may have shortened the name.
    const auto starts = words(name);
    const std::size_t n = starts.size();
    if (n >= 4 && word(name, starts, n - 3) == "embroidery" && word(name, starts, n - 2) == "font" &&
        word(name, starts, n - 1) == "small") {
      name.resize(starts[n - 3] - 1);
    }
  }
  return replaced(replaced(name, '-', ' '), '_', ' ');
}

std::vector<StitchFont> letterFonts(const std::vector<PackItem>& items, std::string_view packName,
                                    std::vector<std::string>& warnings) {
  std::vector<const PackItem*> files;
  for (const PackItem& item : items) {
    if (formatRank(item.name) < kFormatPreference.size()) files.push_back(&item);
  }
  // Preferred formats come first and paths are ordered within a format, so the result does not
  // depend on the order of the archive, and the first readable file for a character wins below.
  std::stable_sort(files.begin(), files.end(), [](const PackItem* a, const PackItem* b) {
    const std::size_t ra = formatRank(a->name), rb = formatRank(b->name);
    return ra != rb ? ra < rb : a->name < b->name;
  });

  std::vector<StitchFont> fonts;
  std::map<std::string, std::size_t> byKey;
  std::vector<bool> sized;
  for (const PackItem* item : files) {
    LetterName name = letterNameOf(item->name);
    if (name.family == kUnnamedFamily) name.family = archiveBaseName(packName);
    // The line break keeps family and size label apart, and lower-casing joins folders that differ
    // only in ASCII case. The label is compared as written.
    const std::string fontKey = lowerAscii(name.family) + "\n" + name.sizeLabel;
    // The stored value is the index the new font will get, so it has to be taken before the
    // push_back.
    auto [slot, added] = byKey.try_emplace(fontKey, fonts.size());
    if (added) {
      StitchFont font;
      font.name = font.family = name.family;
      font.sizeLabel = name.sizeLabel;
      font.nominalHeightMm = name.heightMm > 0 ? name.heightMm : 1;
      // Word spacing is 30 % of the height, and an unknown height counts as 10 mm here, which
      // gives 3 mm.
      font.wordSpacingMm = (name.heightMm > 0 ? name.heightMm : 10) * 0.3;
      font.source = "letters";
      fonts.push_back(std::move(font));
      sized.push_back(name.heightMm > 0);
    }
    // The reference is taken only after the push_back, which may move the fonts to new storage.
    StitchFont& font = fonts[slot->second];
    // The full path in the "?" key keeps unmapped files apart, even when their base names are
    // equal.
    const std::string key = name.character.value_or("?" + item->name);
    if (font.glyphs.count(key)) continue;
    auto glyph = letterGlyph(*item, items, key);
    if (!glyph) {
      // A file that cannot be read is reported by name and leaves its key free, so the same letter
      // in a less preferred format can still fill it.
      warnings.push_back(item->name);
      continue;
    }
    font.glyphs.emplace(key, std::move(*glyph));
  }

  std::vector<StitchFont> out;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i].glyphs.empty()) continue;
    // Only a font whose names gave no size takes its height from the stitches, and never less than
    // the placeholder of 1. This needs all glyphs in place, as does the descender rule after it.
    if (!sized[i]) fonts[i].nominalHeightMm = std::max(fonts[i].nominalHeightMm, tallestGlyphMm(fonts[i]));
    applyDescenderRule(fonts[i]);
    out.push_back(std::move(fonts[i]));
  }
  return out;
}

std::vector<StitchFont> mergeIntoBxFonts(std::vector<StitchFont>& bxFonts, std::vector<StitchFont> letters) {
  std::vector<StitchFont> left;
  for (StitchFont& font : letters) {
    // The first BX font that resembles the letters takes them, and several letter fonts may end up
    // in the same one. Fonts without a match are returned for the caller to keep as fonts of their
    // own.
    auto bx = std::find_if(bxFonts.begin(), bxFonts.end(), [&](const StitchFont& b) { return resembles(b, font); });
    if (bx == bxFonts.end()) {
      left.push_back(std::move(font));
    } else {
      mergeLetters(*bx, font);
    }
  }
  return left;
}

}  // namespace engine::fonts
