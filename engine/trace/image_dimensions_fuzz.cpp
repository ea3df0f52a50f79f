// libFuzzer target: reading a picture's size from PNG or JPEG header bytes;
// whatever reads stays within the limits.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/trace/image_dimensions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto d = engine::trace::readImageDimensions(std::span<const std::uint8_t>(data, size));
  if (d && (d->width == 0 || d->height == 0 || d->width > engine::trace::kMaxImageSide ||
            d->height > engine::trace::kMaxImageSide)) {
    std::abort();
  }
  return 0;
}
