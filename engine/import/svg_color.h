// SVG paint values: colour keywords, hexadecimal forms, rgb() and hsl().
//
//   SvgPaint p = parsePaint("#ABC");       // {Color, 0xaabbcc}
//   parsePaint("none").kind;               // SvgPaint::None
//   parsePaint("url(#grad)").kind;         // SvgPaint::Unknown (taken as black)
#pragma once

#include <cstdint>
#include <string_view>

namespace engine::import {

struct SvgPaint {
  enum Kind { None, Color, Unknown };
  Kind kind = None;
  std::uint32_t rgb = 0;  // 0xRRGGBB; black for Unknown
};

// "none" and "transparent" paint nothing; "currentcolor" is black; the
// seventeen basic keywords (and grey, magenta, cyan, orange); "#" with 3, 4,
// 6 or 8 digits (alpha dropped); rgb()/rgba() with numbers or percentages of
// 255; hsl()/hsla(). Case does not matter.
SvgPaint parsePaint(std::string_view value);

}  // namespace engine::import
