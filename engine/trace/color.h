// Colour helpers of the tracers: sRGB to CIELAB and back, luminance, and
// the mulberry32 generator that seeds the colour clustering reproducibly.
//
//   Lab c = labOf(200, 30, 30);
//   std::string hex = hexOfLab(c);          // "#c81e1e"
//   Mulberry32 random;                      // state 0x9E3779B9
//   double u = random.next();               // in [0, 1)
#pragma once

#include <cstdint>
#include <string>

namespace engine::trace {

struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

inline double labDistanceSquared(const Lab& p, const Lab& q) {
  const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// sRGB channel (0..255) to linear light, from a 256-entry table.
double linearOf(std::uint8_t channel);

// sRGB (D65) to CIELAB with white (0.95047, 1, 1.08883).
Lab labOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// CIELAB back to sRGB, each channel rounded and clamped to 0..255, as 0xRRGGBB.
std::uint32_t rgbOfLab(const Lab& c);
// rgbOfLab as "#" and six lower-case hexadecimal digits.
std::string hexOfLab(const Lab& c);

inline double luminance(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// JavaScript's mulberry32 over 32-bit integers: each draw adds 0x6D2B79F5 to
// the state and mixes it (the "1 or s" and "61 or t" of its formula are
// bitwise ORs).
class Mulberry32 {
 public:
  explicit Mulberry32(std::uint32_t state = 0x9E3779B9u) : state_(state) {}
  double next();

 private:
  std::uint32_t state_;
};

}  // namespace engine::trace
