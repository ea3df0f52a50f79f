/*
 * Turns the text of an SVG paint value into no paint, a 24-bit colour or an unknown mark.
 * parsePaint lower-cases and trims the text once, tries the keywords, then picks hexPaint,
 * rgbPaint or hslPaint by prefix. The two functional forms share functionArguments for splitting
 * and packRgb for rounding. A form that can't be read answers nothing, which parsePaint reports as
 * Unknown instead of failing.
 */
#include "engine/import/svg_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/numeric.h"
#include "engine/import/number_scan.h"

namespace engine::import {

namespace {

// Keys must be lower case, since parsePaint compares them with lower-cased text. Keep the array
// size equal to the entry count: a spare slot would hold an empty name, and an empty paint value
// would then match it as black.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 21> kNamed = {{
    {"black", 0x000000},        {"silver", 0xc0c0c0},  {"gray", 0x808080},  {"grey", 0x808080},
    {"white", 0xffffff},        {"maroon", 0x800000},  {"red", 0xff0000},   {"purple", 0x800080},
    {"fuchsia", 0xff00ff},      {"magenta", 0xff00ff}, {"green", 0x008000}, {"lime", 0x00ff00},
    {"olive", 0x808000},        {"yellow", 0xffff00},  {"navy", 0x000080},  {"blue", 0x0000ff},
    {"teal", 0x008080},         {"aqua", 0x00ffff},    {"cyan", 0x00ffff},  {"orange", 0xffa500},
    {"currentcolor", 0x000000},
}};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint32_t> hexPaint(std::string_view digits) {
  std::string six;
  if (digits.size() == 6 || digits.size() == 8) {
    six = digits.substr(0, 6);
  } else if (digits.size() == 3 || digits.size() == 4) {
    for (char c : digits.substr(0, 3)) six += std::string(2, c);
  } else {
    return std::nullopt;
  }
  std::uint32_t rgb = 0;
  // Checks the alpha digits too, although they are dropped, so "#112233zz" is refused. It also
  // keeps the -1 of hexDigit out of the shifts below.
  for (char c : digits) {
    if (hexDigit(c) < 0) return std::nullopt;
  }
  for (char c : six) rgb = rgb << 4 | static_cast<std::uint32_t>(hexDigit(c));
  return rgb;
}

struct Component {
  double value;
  bool percent;
};

// The comma- or space-separated components inside "name(...)".
std::optional<std::vector<Component>> functionArguments(std::string_view v, std::string_view name) {
  if (v.substr(0, name.size()) != name) return std::nullopt;
  std::size_t i = name.size();
  while (i < v.size() && v[i] == ' ') ++i;
  // Requiring "(" right after the name and any spaces stops "rgb" from accepting "rgba(...)"; the
  // caller tries the longer name first.
  if (i >= v.size() || v[i] != '(' || v.back() != ')') return std::nullopt;
  const std::string_view body = v.substr(i + 1, v.size() - i - 2);
  std::vector<Component> out;
  std::size_t k = 0;
  for (;;) {
    while (k < body.size() && (body[k] == ' ' || body[k] == ',' || body[k] == '/' || body[k] == '\t')) ++k;
    if (k >= body.size()) break;
    const auto n = scanNumber(body, k);
    if (!n || !n->valid) return std::nullopt;
    k = n->end;
    bool percent = false;
    if (k < body.size() && body[k] == '%') {
      percent = true;
      ++k;
    } else if (body.substr(k, 3) == "deg") {
      k += 3;
    }
    out.push_back({n->value, percent});
  }
  return out;
}

// Out-of-range components saturate instead of spilling into the neighbouring channel: 300 becomes
// 255 and -5 becomes 0.
std::uint32_t channel(double v) { return static_cast<std::uint32_t>(std::clamp(num::jsRound(v), 0.0, 255.0)); }

std::uint32_t packRgb(double r, double g, double b) { return channel(r) << 16 | channel(g) << 8 | channel(b); }

std::optional<std::uint32_t> rgbPaint(std::string_view v) {
  auto args = functionArguments(v, "rgba");
  if (!args) args = functionArguments(v, "rgb");
  // A fourth component, the alpha, must still be a readable number but is otherwise ignored.
  if (!args || args->size() < 3) return std::nullopt;
  const auto component = [](const Component& c) { return c.percent ? c.value * 255 / 100 : c.value; };
  return packRgb(component((*args)[0]), component((*args)[1]), component((*args)[2]));
}

std::optional<std::uint32_t> hslPaint(std::string_view v) {
  auto args = functionArguments(v, "hsla");
  if (!args) args = functionArguments(v, "hsl");
  if (!args || args->size() < 3) return std::nullopt;
  // fmod keeps the sign, so a hue of -120 stays -120 here and becomes 240 on the next line.
  double h = std::fmod((*args)[0].value, 360.0);
  if (h < 0) h += 360;
  const double s = std::clamp((*args)[1].value / 100, 0.0, 1.0), l = std::clamp((*args)[2].value / 100, 0.0, 1.0);
  // For hsl(120, 100%, 50%) c is 1, x is 0 and m is 0; the third sector sets g to c, giving
  // 0x00ff00.
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
  const double m = l - c / 2;
  double r = 0, g = 0, b = 0;
  if (h < 60) r = c, g = x;
  else if (h < 120) r = x, g = c;
  else if (h < 180) g = c, b = x;
  else if (h < 240) g = x, b = c;
  else if (h < 300) r = x, b = c;
  else r = c, b = x;
  return packRgb((r + m) * 255, (g + m) * 255, (b + m) * 255);
}

}  // namespace

SvgPaint parsePaint(std::string_view raw) {
  std::string v;
  for (char c : raw) v += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  // For text without a non-blank character the search answers npos, which min turns into the whole
  // length.
  v.erase(0, std::min(v.size(), v.find_first_not_of(" \t")));
  if (v == "none" || v == "transparent") return {SvgPaint::None, 0};
  for (const auto& [name, rgb] : kNamed) {
    if (v == name) return {SvgPaint::Color, rgb};
  }
  std::optional<std::uint32_t> rgb;
  if (!v.empty() && v[0] == '#') rgb = hexPaint(std::string_view(v).substr(1));
  else if (v.starts_with("rgb")) rgb = rgbPaint(v);
  else if (v.starts_with("hsl")) rgb = hslPaint(v);
  if (rgb) return {SvgPaint::Color, *rgb};
  return {SvgPaint::Unknown, 0};
}

}  // namespace engine::import
