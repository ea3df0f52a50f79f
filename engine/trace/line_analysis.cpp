/*
 * Separates ink from background in an RGBA picture and judges whether the result is a line
 * drawing. analyseLines settles the background colour first, because contrast is measured against
 * it, then fills the contrast, mask and hue bin of the pixels and, in pictures that are not
 * transparent, drops faint halo pixels. isLineArt only reads that result. The per-pixel arrays
 * share one layout, row by row at y * width + x.
 */
#include "engine/trace/line_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/geometry/numeric.h"

namespace engine::trace {

int binDistance(int a, int b) {
  if (a == b) return 0;
  if (a >= kHueBins || b >= kHueBins) return 48;
  const int d = std::abs(a - b);
  // Takes the shorter way round the hue circle: bins 1 and 47 are 2 apart, not 46.
  return std::min(d, kHueBins - d);
}

int strongestNeighbour(const LineAnalysis& a, int x, int y, bool anyNeighbour) {
  const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
  int strongest = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int xx = x + dx, yy = y + dy;
      if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= a.width || yy >= a.height) continue;
      const std::size_t q = static_cast<std::size_t>(yy) * a.width + xx;
      if (anyNeighbour || (a.mask[q] && binDistance(a.bin[q], a.bin[i]) <= 2))
        strongest = std::max<int>(strongest, a.contrast[q]);
    }
  }
  return strongest;
}

int chromaOf(const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); }

namespace {

// The hue bin of a colourful pixel (hue / 360 x 48, rounded, modulo 48).
int hueBin(const std::uint8_t* p) {
  const double r = p[0], g = p[1], b = p[2];
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), c = mx - mn;
  double h = 0;
  // Zero chroma is handled first because the other cases divide by c. In the red case the + 6
  // keeps the hue from going negative when blue exceeds green.
  if (c <= 0) h = 0;
  else if (mx == r) h = 60 * std::fmod((g - b) / c + 6, 6.0);
  else if (mx == g) h = 60 * ((b - r) / c + 2);
  else h = 60 * ((r - g) / c + 4);
  // A hue of 358 rounds to 48, which is the grey bin's number; the modulo wraps it to bin 0.
  return static_cast<int>(num::jsRound(h / 360 * kHueBins)) % kHueBins;
}

}  // namespace

LineAnalysis analyseLines(const RgbaImage& img, double bias) {
  LineAnalysis a;
  a.width = img.width;
  a.height = img.height;
  const std::size_t n = img.pixels();
  a.contrast.assign(n, 0);
  a.mask.assign(n, 0);
  a.bin.assign(n, 0);
  // Background: the most frequent colour at 5 bits per channel, averaged.
  std::vector<std::uint32_t> counts(1 << 15, 0);
  std::size_t clear = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = rgbAt(img, i);
    if (p[3] < 32) {
      ++clear;
      continue;
    }
    ++counts[static_cast<std::size_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3))];
  }
  // A transparent picture skips the search below and keeps the default white background.
  a.transparent = clear > 0.25 * static_cast<double>(n);
  if (!a.transparent) {
    const std::size_t top = static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    double sum[3] = {0, 0, 0};
    double count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = rgbAt(img, i);
      if (p[3] < 32 || static_cast<std::size_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)) != top) continue;
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      count += 1;
    }
    if (count > 0) {
      for (int c = 0; c < 3; ++c)
        a.background[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(num::jsRound(sum[c] / count));
    }
  }
  // A higher bias lets fainter pixels count as ink: 0 gives 14, 66 reaches the floor of 3 and -108
  // the ceiling of 32.
  a.weak = std::clamp(14 - bias / 6, 3.0, 32.0);
  std::vector<int> chroma(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = rgbAt(img, i);
    if (p[3] < 24) continue;
    double l = 0;
    for (int c = 0; c < 3; ++c)
      l = std::max(l, std::fabs(static_cast<double>(p[c]) - a.background[static_cast<std::size_t>(c)]));
    // White ink has no contrast against the assumed white background, so it gets at least 32,
    // scaled by alpha. At bias 0 a white pixel is ink from alpha 112 upwards.
    if (a.transparent) l = std::max(l, 32.0) * p[3] / 255;
    a.contrast[i] = static_cast<std::uint8_t>(std::min(255.0, num::jsRound(l)));
    if (l < a.weak) continue;
    a.mask[i] = 1;
    chroma[i] = chromaOf(p);
    if (chroma[i] <= std::max(5.0, 0.12 * l)) {
      a.bin[i] = a.transparent && std::min({p[0], p[1], p[2]}) > 192 ? kLightGreyBin : kGreyBin;
    } else {
      a.bin[i] = static_cast<std::uint8_t>(hueBin(p));
    }
  }
  if (!a.transparent) {
    // A faint pixel beside a much stronger similar one is its halo.
    std::vector<std::uint8_t> kept = a.mask;
    const int w = img.width, h = img.height;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (!a.mask[i]) continue;
        const bool neutral = chroma[i] < 0.4 * a.contrast[i];
        // Contrast 40 beside 100 is dropped, 50 stays. Results go to a copy, so pixels already
        // dropped still count as neighbours and the scan order has no effect.
        if (a.contrast[i] < strongestNeighbour(a, x, y, neutral) / 2.0) kept[i] = 0;
      }
    }
    a.mask = std::move(kept);
  }
  for (std::size_t i = 0; i < n; ++i) a.maskCount += a.mask[i];
  return a;
}

bool isLineArt(const LineAnalysis& a) {
  const std::size_t n = a.mask.size();
  if (a.maskCount < 3 || static_cast<double>(a.maskCount) > 0.2 * static_cast<double>(n)) return false;
  const int w = a.width, h = a.height;
  // A longest side of 1200 gives 5; 240 or less would give 1 and is raised to 2.
  const int o = std::clamp(static_cast<int>(std::ceil(std::max(w, h) / 240.0)), 2, 6);
  // Summed-area table of the mask, one row and column of zeros in front.
  std::vector<std::uint32_t> sat(static_cast<std::size_t>(w + 1) * (h + 1), 0);
  for (int y = 0; y < h; ++y) {
    std::uint32_t row = 0;
    for (int x = 0; x < w; ++x) {
      row += a.mask[static_cast<std::size_t>(y) * w + x];
      sat[static_cast<std::size_t>(y + 1) * (w + 1) + x + 1] = sat[static_cast<std::size_t>(y) * (w + 1) + x + 1] + row;
    }
  }
  const double need = 0.9 * (2 * o + 1) * (2 * o + 1);
  std::size_t solid = 0;
  // Only pixels whose whole window lies inside the picture are tested, so ink near the border is
  // not counted as solid.
  for (int y = o; y < h - o; ++y) {
    for (int x = o; x < w - o; ++x) {
      if (!a.mask[static_cast<std::size_t>(y) * w + x]) continue;
      // The unsigned differences below may wrap on the way, but the final sum comes out right.
      const auto at = [&](int xx, int yy) { return sat[static_cast<std::size_t>(yy) * (w + 1) + xx]; };
      const std::uint32_t inWindow =
          at(x + o + 1, y + o + 1) - at(x - o, y + o + 1) - at(x + o + 1, y - o) + at(x - o, y - o);
      if (inWindow >= need) ++solid;
    }
  }
  return static_cast<double>(solid) < 0.12 * static_cast<double>(a.maskCount);
}

bool detectLineArt(const RgbaImage& image) {
  if (image.width < 3 || image.height < 3 || !image.fits()) return false;
  return isLineArt(analyseLines(image, 0));
}

}  // namespace engine::trace
