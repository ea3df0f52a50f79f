// BMP: the 8-bit picture companion of an EXP export, with a fixed
// 256-colour palette.
//
//   Result<Bytes> picture = writeBmp(rgba, 100, 100);
#pragma once

#include <cstdint>
#include <span>

#include "engine/formats/byte_io.h"
#include "engine/result.h"

namespace engine::formats {

// rgba: 4 bytes per pixel (red, green, blue, alpha; alpha ignored), rows top
// to bottom, as a canvas gives them. Each pixel becomes the nearest palette
// colour. Fails with "format.invalid" when the pixel count does not match
// the size or the size is not positive.
Result<Bytes> writeBmp(std::span<const std::uint8_t> rgba, int width, int height);

}  // namespace engine::formats
