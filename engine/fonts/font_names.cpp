/*
 * Reads sizes, family names and text out of the file names and stored bytes of font packs. Size
 * parsing works from the end of a name backwards: a helper cuts off a trailing inch or three-digit
 * suffix, and bxSizeOf turns the number into millimetres while withoutSizeSuffix keeps what stands
 * before it. The helpers pass views into the caller's text, so that text must outlive them.
 */
#include "engine/fonts/font_names.h"

#include <array>

#include "engine/formats/text_bytes.h"
#include "engine/geometry/number_text.h"
#include "engine/model/stitch_font.h"

namespace engine::fonts {

namespace {

constexpr double kMmPerInch = 25.4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '.' || c == ' ' || c == '_' || c == '-'; }

std::string_view trimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The text before a trailing "<number> *in" (any case), or nullopt.
std::optional<std::pair<std::string_view, std::string_view>> splitInches(std::string_view text) {
  // "Block 1.5 in" loses "in" and the space, then splits into "Block " and "1.5". A word such as
  // "Cabin" also ends in "in", but "Cab" has no trailing number, so it yields nullopt.
  if (!endsWithIgnoreCase(text, "in")) return std::nullopt;
  const std::string_view before = trimTrailingSpaces(text.substr(0, text.size() - 2));
  const std::size_t n = trailingNumberLength(before);
  if (n == 0) return std::nullopt;
  return std::pair(before.substr(0, before.size() - n), before.substr(before.size() - n));
}

// The text before three trailing digits, or nullopt.
std::optional<std::string_view> beforeThreeDigits(std::string_view text) {
  // A fourth digit is not looked at: "1234" gives "1". Both callers therefore check the character
  // before the digits themselves.
  if (text.size() < 3) return std::nullopt;
  for (std::size_t i = text.size() - 3; i < text.size(); ++i) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  return text.substr(0, text.size() - 3);
}

}  // namespace

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && lowerAscii(text.substr(text.size() - suffix.size())) == lowerAscii(suffix);
}

std::string_view lastPathSegment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(std::string_view name, std::string_view extension) {
  return std::string(endsWithIgnoreCase(name, extension) ? name.substr(0, name.size() - extension.size()) : name);
}

std::string windows1252ToUtf8(std::span<const std::uint8_t> bytes) {
  // U+0080..U+009F of Windows-1252; 0 marks the unassigned bytes.
  static constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    char32_t cp = b;
    // 0x80 becomes U+20AC through the table, 0x81 has no entry and stays U+0081, and bytes from
    // 0xA0 up already equal their code points.
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) cp = kHigh[b - 0x80];
    formats::appendUtf8(out, cp);
  }
  return out;
}

bool isOneCharacter(std::string_view text) { return model::isStitchFontCharacter(text); }

std::size_t trailingNumberLength(std::string_view text, std::string_view decimalMarks) {
  std::size_t i = text.size();
  while (i > 0 && isDigit(text[i - 1])) --i;
  if (i == text.size()) return 0;
  // A mark belongs to the number only with a digit before it: "1.5" gives 3, but ".5" gives 1 and
  // "Block.150" gives 3, leaving the dot to the name.
  if (i >= 2 && decimalMarks.find(text[i - 1]) != std::string_view::npos && isDigit(text[i - 2])) {
    --i;
    while (i > 0 && isDigit(text[i - 1])) --i;
  }
  return text.size() - i;
}

std::optional<NamedSize> bxSizeOf(std::string_view name) {
  if (!endsWithIgnoreCase(name, ".bx")) return std::nullopt;
  const std::string_view stem = name.substr(0, name.size() - 3);
  // A stem ending in "in" cannot end in three digits, so at most one of the two forms matches.
  if (auto inches = splitInches(stem)) {
    const std::string number(inches->second);
    return NamedSize{*parseDecimal(number) * kMmPerInch, number + " in"};
  }
  if (auto before = beforeThreeDigits(stem); before && !before->empty() && before->back() == '.') {
    // "Block.050.bx" gives 050 / 100 = 0.5 inch, so 12.7 mm and the label "0.5 in".
    const double hundredths = *parseDecimal(stem.substr(stem.size() - 3)) / 100;
    return NamedSize{hundredths * kMmPerInch, num::numberToText(hundredths) + " in"};
  }
  return std::nullopt;
}

std::string withoutSizeSuffix(std::string_view name) {
  std::optional<std::string_view> rest = beforeThreeDigits(name);
  // The digits count as a size only after a separator: "Block_150" leaves "Block_" and passes,
  // while "Block150" falls through to the inch form and, failing that, comes back whole.
  if (!rest || rest->empty() || !isSeparator(rest->back())) {
    auto inches = splitInches(name);
    rest = inches ? std::optional(inches->first) : std::nullopt;
  }
  if (!rest || rest->empty() || !isSeparator(rest->back())) return std::string(name);
  while (!rest->empty() && isSeparator(rest->back())) rest->remove_suffix(1);
  return std::string(*rest);
}

std::optional<double> parseDecimal(std::string_view text) {
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool mark = false;
  for (char c : text) {
    if (isDigit(c)) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      // Adds one for each digit after the mark, as mark converts to 0 or 1: "1.25" ends with
      // mantissa 125, two decimals and scale 100. A mark needs a digit on both sides, so ".5" and
      // "5." are refused.
      decimals += mark;
    } else if ((c == '.' || c == ',') && !mark && digits > 0) {
      mark = true;
    } else {
      return std::nullopt;
    }
  }
  // Up to 15 digits the mantissa and the power of ten are exact doubles, so
  // their quotient is the correctly rounded value.
  if (digits == 0 || digits > 15 || (mark && decimals == 0)) return std::nullopt;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return static_cast<double>(mantissa) / scale;
}

}  // namespace engine::fonts
