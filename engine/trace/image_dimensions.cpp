/*
 * Reads the width and height of a PNG or JPEG from its header bytes, without decoding pixels, and
 * refuses empty or oversized pictures. The leading bytes choose the format; PNG sizes sit at fixed
 * offsets, while a JPEG is walked segment by segment up to its frame header, noting any EXIF
 * orientation on the way. The size limits are applied last, to both formats alike.
 */
#include "engine/trace/image_dimensions.h"

#include <algorithm>
#include <array>

namespace engine::trace {

namespace {

// Both caps bound the work per file, but differently: too many JPEG segments is an error, while
// surplus directory entries are just not looked at.
constexpr int kMaxSegments = 4096;
constexpr int kMaxIfdEntries = 1024;
constexpr std::uint16_t kOrientationTag = 274;

// Neither reader checks bounds, so callers must first make sure the bytes exist.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

Error invalid(const char* detail) { return makeError("image.invalid", detail); }

// The orientation of an EXIF block ("Exif\0\0" then a TIFF header), or 1.
int exifOrientation(std::span<const std::uint8_t> exif) {
  // Sixteen bytes leave ten after the six-byte prefix, enough for the eight-byte TIFF header read
  // below.
  if (exif.size() < 16) return 1;
  const std::span<const std::uint8_t> tiff = exif.subspan(6);
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  const auto u16 = [&](std::size_t at) -> std::uint16_t {
    return little ? static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8) : be16(tiff, at);
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? static_cast<std::uint32_t>(tiff[at] | tiff[at + 1] << 8 | tiff[at + 2] << 16 |
                                               static_cast<std::uint32_t>(tiff[at + 3]) << 24)
                  : be32(tiff, at);
  };
  const std::uint32_t ifd = u32(4);
  // The offset is compared first so that the subtraction cannot wrap below zero.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const int entries = std::min<int>(u16(ifd), kMaxIfdEntries);
  for (int k = 0; k < entries; ++k) {
    // Entries are 12 bytes long and follow a two-byte count: with the directory at 8, entry 1
    // starts at 8 + 2 + 12 = 22.
    const std::size_t at = ifd + 2 + static_cast<std::size_t>(k) * 12;
    if (at + 12 > tiff.size()) break;
    // Type 3 is a 16-bit number; a single one is stored in the entry itself, at byte 8.
    if (u16(at) == kOrientationTag && u16(at + 2) == 3 && u32(at + 4) == 1) {
      const int v = u16(at + 8);
      return v >= 1 && v <= 8 ? v : 1;
    }
  }
  return 1;
}

bool startOfFrame(std::uint8_t m) {
  // C4, C8 and CC are left out because they do not start a frame.
  constexpr std::array<std::uint8_t, 13> kFrames = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7,
                                                    0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF};
  return std::find(kFrames.begin(), kFrames.end(), m) != kFrames.end();
}

Result<ImageDimensions> jpegDimensions(std::span<const std::uint8_t> b) {
  ImageDimensions d;
  std::size_t at = 2;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    if (at >= b.size() || b[at] != 0xFF) return invalid("invalid JPEG marker");
    while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) return invalid("invalid JPEG marker");
    const std::uint8_t marker = b[at++];
    // Scan data or the end of the image before any frame header means there is no size to report.
    if (marker == 0xDA || marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    if (at + 2 > b.size()) return invalid("invalid JPEG segment");
    const std::size_t length = be16(b, at);
    // The length counts its own two bytes, so 17 means a body of 15 and anything below 2 is
    // impossible.
    if (length < 2 || at + length > b.size()) return invalid("invalid JPEG segment");
    const std::span<const std::uint8_t> body = b.subspan(at + 2, length - 2);
    if (marker == 0xE1 && length >= 16 && body[0] == 'E' && body[1] == 'x' && body[2] == 'i' && body[3] == 'f') {
      d.orientation = exifOrientation(body);
    }
    if (startOfFrame(marker)) {
      if (body.size() < 5) return invalid("invalid JPEG segment");
      d.height = be16(body, 1);
      d.width = be16(body, 3);
      // Orientations 5 to 8 turn the picture on its side: 4000 x 3000 stored is reported as 3000 x
      // 4000. This needs the EXIF segment to come before the frame header.
      if (d.orientation >= 5) std::swap(d.width, d.height);
      return d;
    }
    at += length;
  }
  return invalid("missing image dimensions");
}

}  // namespace

Result<ImageDimensions> readImageDimensions(std::span<const std::uint8_t> b) {
  Result<ImageDimensions> d = invalid("unsupported image");
  if (b.size() >= 24 && b[0] == 137 && b[1] == 80 && b[2] == 78 && b[3] == 71) {
    d = ImageDimensions{be32(b, 16), be32(b, 20), 1};
  } else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
    d = jpegDimensions(b);
  }
  if (!d) return d;
  // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
  if (d->width == 0 || d->height == 0 || d->width > kMaxImageSide || d->height > kMaxImageSide ||
      static_cast<std::uint64_t>(d->width) * d->height > kMaxImagePixels) {
    return makeError("image.dimensionsLimit", "image dimensions limit");
  }
  return d;
}

}  // namespace engine::trace
