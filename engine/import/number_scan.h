// Reading decimal numbers out of drawing files (SVG attributes and path
// data, DXF group values) without the C library's locale: the grammar is
// an optional sign, digits with an optional fraction (or a leading "."), and
// an optional exponent.
//
//   auto n = scanNumber("12.5e-1,3", 0);   // n->value 1.25, n->end 7
//   std::optional<double> v = parseNumber(" 42 ");
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine::import {

struct ScannedNumber {
  double value = 0;
  std::size_t end = 0;  // just past the number's text
  bool valid = true;    // false for an exponent without digits or a value beyond the doubles
};

// The number that starts at pos, or nothing when no digit follows the sign.
std::optional<ScannedNumber> scanNumber(std::string_view text, std::size_t pos);

// The whole text, white space around it allowed, as a finite number.
std::optional<double> parseNumber(std::string_view text);

}  // namespace engine::import
