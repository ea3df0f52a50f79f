/*
 * Converts 8-bit sRGB to CIELAB and back by way of linear light and XYZ, and draws repeatable
 * pseudo-random numbers. The way back undoes the steps in reverse order and ends by clamping,
 * because a Lab value may lie outside what sRGB can show.
 */
#include "engine/trace/color.h"

#include <algorithm>
#include <array>

#include "engine/geometry/numeric.h"
#include "engine/model/thread_color.h"

namespace engine::trace {

namespace {

constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

const std::array<double, 256>& linearTable() {
  // Built once on the first call and only read afterwards.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<std::size_t>(i)] = c <= 0.04045 ? c / 12.92 : num::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// The cube root through the engine's pow: std::cbrt differs between C libraries.
double cubeRoot(double t) { return t > 0 ? num::pow(t, 1.0 / 3.0) : 0; }

// Both pieces meet at f = 6/29, whose cube is kEpsilon; the inverse can therefore choose its piece
// by testing the cube.
double labF(double t) { return t > kEpsilon ? cubeRoot(t) : (kKappa * t + 16) / 116; }
double labFInverse(double f) {
  const double cube = f * f * f;
  return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

std::uint32_t srgbChannel(double v) {
  const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * num::pow(v, 1 / 2.4) - 0.055;
  // Clamping comes before the cast because converting a negative double to an unsigned type is
  // undefined. A negative v takes the linear piece above, so pow never gets a negative base.
  return static_cast<std::uint32_t>(std::clamp(num::jsRound(s * 255), 0.0, 255.0));
}

}  // namespace

double linearOf(std::uint8_t channel) { return linearTable()[channel]; }

Lab labOf(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
  const double r = linearOf(r8), g = linearOf(g8), b = linearOf(b8);
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
  const double z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
  const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::uint32_t rgbOfLab(const Lab& c) {
  const double fy = (c.l + 16) / 116, fx = fy + c.a / 500, fz = fy - c.b / 200;
  // kKappa * kEpsilon is 8, so lightness above 8 uses the cube and darker values the straight
  // piece.
  const double yr = c.l > kKappa * kEpsilon ? fy * fy * fy : c.l / kKappa;
  const double x = labFInverse(fx) * kWhiteX, y = yr * kWhiteY, z = labFInverse(fz) * kWhiteZ;
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.969266 * x + 1.8760108 * y + 0.041556 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return srgbChannel(r) << 16 | srgbChannel(g) << 8 | srgbChannel(b);
}

std::string hexOfLab(const Lab& c) { return model::hexColor(rgbOfLab(c)); }

double Mulberry32::next() {
  // The sums and products rely on unsigned wrap-around at 32 bits.
  state_ += 0x6D2B79F5u;
  std::uint32_t t = state_;
  t = (t ^ (t >> 15)) * (t | 1u);
  t = (t + (t ^ (t >> 7)) * (t | 61u)) ^ t;
  // Dividing by 2^32 keeps the result below 1 even for the largest value, 4294967295.
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

}  // namespace engine::trace
