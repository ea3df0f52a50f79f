// The size of a PNG or JPEG picture read from its header, without decoding
// it, so that a picture too large to decode is refused before any memory is
// spent on it. JPEG pictures report their EXIF orientation, and those that
// stand on their side (orientations 5 to 8) their sides swapped.
//
//   Result<ImageDimensions> d = readImageDimensions(bytes);
//   if (!d) show(d.error().detail);   // "unsupported image", "image dimensions limit", ...
#pragma once

#include <cstdint>
#include <span>

#include "engine/result.h"

namespace engine::trace {

struct ImageDimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int orientation = 1;  // EXIF orientation 1..8 (1 when absent)
};

inline constexpr std::uint32_t kMaxImageSide = 100000;
inline constexpr std::uint64_t kMaxImagePixels = 250000000;

// Fails with "image.invalid" and the detail "unsupported image",
// "invalid JPEG marker", "invalid JPEG segment" or "missing image
// dimensions", and with "image.dimensionsLimit" ("image dimensions limit")
// beyond kMaxImageSide a side or kMaxImagePixels in all.
Result<ImageDimensions> readImageDimensions(std::span<const std::uint8_t> bytes);

}  // namespace engine::trace
