// The analysis behind centre-line tracing and the line-art detector: the
// picture's background, each pixel's contrast against it, the mask of ink
// pixels and their hue bins.
//
//   LineAnalysis a = analyseLines(image, /*bias=*/0);
//   bool drawing = isLineArt(a);
//   bool same = detectLineArt(image);   // the two steps at once
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/trace/trace_input.h"

namespace engine::trace {

// 48 hue bins, then the grey bin and (transparent pictures only) light grey.
inline constexpr int kHueBins = 48;
inline constexpr int kGreyBin = 48;
inline constexpr int kLightGreyBin = 49;

// 0 for equal bins, 48 between a grey bin and any other, else the circular
// difference of the hue bins (at most 24).
int binDistance(int a, int b);

struct LineAnalysis {
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, 3> background{255, 255, 255};
  bool transparent = false;            // more than 25 % of the pixels nearly transparent
  double weak = 14;                    // the contrast a pixel needs to be ink
  std::vector<std::uint8_t> contrast;  // 0..255 per pixel
  std::vector<std::uint8_t> mask;      // 1 for ink
  std::vector<std::uint8_t> bin;       // hue bin of ink pixels
  std::size_t maskCount = 0;
};

// bias is the dialog's line-art bias (0 for the detector).
LineAnalysis analyseLines(const RgbaImage& image, double bias);

// Line art: between 3 pixels and 20 % of the picture is ink, and fewer than
// 12 % of the ink pixels lie inside solid ink (a window of side 2o + 1,
// o = clamp(ceil(longest side / 240), 2, 6), at least 90 % ink).
bool isLineArt(const LineAnalysis& analysis);

// False for pictures under 3 x 3 or with a wrong data length.
bool detectLineArt(const RgbaImage& image);

// The highest contrast among the 3 x 3 neighbours of (x, y) that are ink
// within 2 bins of its own, or among all of them with anyNeighbour.
int strongestNeighbour(const LineAnalysis& a, int x, int y, bool anyNeighbour);

// The RGB channels of pixel i, and their largest minus smallest.
inline const std::uint8_t* rgbAt(const RgbaImage& img, std::size_t i) { return &img.data[i * 4]; }
int chromaOf(const std::uint8_t* rgb);

}  // namespace engine::trace
