// Number to text as JavaScript's String(number).
//
// The digits come from the C library: printf's %.*e rounds correctly (ties
// to even) and strtod reads correctly, in glibc as in musl, so the shortest
// precision whose printed digits read back as the same double gives the
// same text natively and in WebAssembly. Laying the digits out follows
// JavaScript's Number::toString.
#include "engine/geometry/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::num {

namespace {

// A positive decimal 0.d1 d2 ... dk * 10^point with k = count <= 17.
struct Digits {
  char digit[17];
  int count;
  int point;
};

// v rounded to `precision` significant digits by the C library.
Digits printedDigits(double v, int precision) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, v);
  Digits d{};
  const char* c = text;
  // Skip the decimal separator, whatever the locale makes it.
  for (; *c != 'e'; ++c) {
    if (*c >= '0' && *c <= '9') d.digit[d.count++] = *c;
  }
  d.point = std::atoi(c + 1) + 1;
  return d;
}

// d plus one unit in its last digit.
Digits nextUp(Digits d) {
  int i = d.count - 1;
  while (i >= 0 && d.digit[i] == '9') d.digit[i--] = '0';
  if (i >= 0) {
    ++d.digit[i];
  } else {
    d.digit[0] = '1';
    ++d.point;
  }
  return d;
}

// v rounded to `precision` < 17 digits, from its 17 correctly rounded digits.
// Rounding those again is exact unless the dropped digits read exactly one
// half, where v itself may lie on either side: then the C library decides.
Digits roundedDigits(const Digits& all, double v, int precision) {
  Digits d = all;
  d.count = precision;
  bool half = all.digit[precision] == '5';
  for (int i = precision + 1; i < all.count; ++i) half = half && all.digit[i] == '0';
  if (half) return printedDigits(v, precision);
  return all.digit[precision] >= '5' ? nextUp(d) : d;
}

// The double nearest to d: written as integer digits and an exponent, so
// that no locale's decimal separator is involved.
double readBack(const Digits& d) {
  char text[32];
  int n = 0;
  for (int i = 0; i < d.count; ++i) text[n++] = d.digit[i];
  std::snprintf(text + n, sizeof text - n, "e%d", d.point - d.count);
  return std::strtod(text, nullptr);
}

Digits withoutTrailingZeros(Digits d) {
  while (d.count > 1 && d.digit[d.count - 1] == '0') --d.count;
  return d;
}

// The shortest digits that read back as v (positive and finite), and of
// those the nearest to v.
Digits shortestDigits(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const int exponentField = static_cast<int>(bits >> 52);
  const Digits all = printedDigits(v, 17);
  if (exponentField == 0) {
    // Subnormals carry fewer bits, so short decimals can read back. Their
    // spacing is even, so reading back is monotone in the precision.
    int lo = 1;
    int hi = 17;
    Digits best = all;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const Digits d = roundedDigits(all, v, mid);
      if (readBack(d) == v) {
        best = d;
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return withoutTrailingZeros(best);
  }
  // Normal decimals of up to 15 digits lie further apart than the doubles,
  // so at most one of them reads back as v: if the 15-digit rounding (or,
  // just below a power of two, where the doubles lie twice as dense below
  // as above, the 15-digit decimal above v) reads back, its digits without
  // trailing zeros are the shortest. Otherwise 16 digits are tried the same
  // way, and 17 digits always read back.
  const bool powerOfTwo = (bits & ((std::uint64_t{1} << 52) - 1)) == 0 && exponentField > 1;
  for (int precision = 15; precision < 17; ++precision) {
    const Digits d = roundedDigits(all, v, precision);
    const double back = readBack(d);
    if (back == v) return withoutTrailingZeros(d);
    if (powerOfTwo && back < v) {
      const Digits up = nextUp(d);
      if (readBack(up) == v) return withoutTrailingZeros(up);
    }
  }
  return withoutTrailingZeros(all);
}

void appendZeros(std::string& out, int n) { out.append(static_cast<std::size_t>(n), '0'); }

// Lays out 0.d1...dk * 10^n as Number::toString does.
void appendLaidOut(std::string& out, const Digits& d) {
  const int k = d.count;
  const int n = d.point;
  const std::string_view s(d.digit, static_cast<std::size_t>(k));
  if (k <= n && n <= 21) {
    out += s;
    appendZeros(out, n - k);
  } else if (0 < n && n <= 21) {
    out += s.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += s.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    appendZeros(out, -n);
    out += s;
  } else {
    out += s[0];
    if (k > 1) {
      out += '.';
      out += s.substr(1);
    }
    const int e = n - 1;
    out += e < 0 ? "e-" : "e+";
    out += std::to_string(e < 0 ? -e : e);
  }
}

}  // namespace

std::string numberToText(double value) {
  if (value != value) return "NaN";
  if (value == 0) return "0";
  std::string out;
  if (value < 0) {
    out += '-';
    value = -value;
  }
  if (value > 1.7976931348623157e308) return out + "Infinity";
  if (value < 0x1p53 && std::floor(value) == value) return out + std::to_string(static_cast<std::uint64_t>(value));
  appendLaidOut(out, shortestDigits(value));
  return out;
}

}  // namespace engine::num
