/*
 * scanNumber reads a number from the front of a text and reports where it stopped, and parseNumber
 * builds on it to demand that the whole text is one number.
 */
#include "engine/import/number_scan.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace engine::import {

// "12.5e-1,3" gives the digits "125", a point shift of -1 and an exponent of -1, so strtod reads
// "125e-2", which is 1.25, and end is 7.
std::optional<ScannedNumber> scanNumber(std::string_view s, std::size_t pos) {
  std::size_t i = pos;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The digits without the point, and where the point stood, so that the
  // text strtod reads is "digits" "e" exponent: no locale's separator.
  std::string digits;
  long pointShift = 0;
  bool any = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    digits += s[i++];
    any = true;
  }
  // A point needs a digit on at least one side: ".5" and "5." are numbers, "." is not.
  if (i < s.size() && s[i] == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      digits += s[i++];
      --pointShift;
      any = true;
    }
  } else if (any && i < s.size() && s[i] == '.') {
    ++i;  // "5." is 5
  }
  if (!any) return std::nullopt;
  ScannedNumber out;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    const bool letterAfter = j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'));
    bool expNegative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
        // Further exponent digits are consumed but not added, so a long run of them cannot
        // overflow the long.
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
      i = j;
    } else if (!letterAfter) {
      out.valid = false;  // "1e", "1e-": an exponent without digits
      i = j;
    }  // "1em": the number ends before the unit
  }
  const std::string text = digits + "e" + std::to_string(exponent + pointShift);
  const double magnitude = std::strtod(text.c_str(), nullptr);
  out.value = negative ? -magnitude : magnitude;
  out.end = i;
  // "1e999" becomes infinity; it keeps its value and end but is marked invalid.
  if (!std::isfinite(out.value)) out.valid = false;
  return out;
}

std::optional<double> parseNumber(std::string_view text) {
  std::size_t a = 0, b = text.size();
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (a < b && space(text[a])) ++a;
  while (b > a && space(text[b - 1])) --b;
  // Only the end is cut off, so positions still match text and end can be compared with b. "12mm"
  // stops at 2 and is refused.
  const auto n = scanNumber(text.substr(0, b), a);
  if (!n || !n->valid || n->end != b) return std::nullopt;
  return n->value;
}

}  // namespace engine::import
