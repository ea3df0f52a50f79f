/*
 * Builds small PNG and JPEG headers byte by byte and checks what readImageDimensions reports or
 * refuses. The builders write header bytes and no picture data, so a size that comes back was read
 * from the header alone. One test checks sizes and the swapped sides under both EXIF byte orders;
 * the other runs a table of inputs against the expected error code and detail.
 */
#include "engine/trace/image_dimensions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::trace {
namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first, the order JPEG uses for lengths and sides: 17 is written as 0, 17.
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// Ends after width and height, 24 bytes in all; the rest of IHDR and its checksum are left out.
Bytes png(std::uint32_t w, std::uint32_t h) {
  Bytes b = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h}) {
    // Big-endian: 3000 becomes 0, 0, 11, 184.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  }
  return b;
}

// A JPEG header: SOI, an EXIF APP1 with the orientation (0: none), then SOF0.
Bytes jpeg(unsigned w, unsigned h, int orientation, bool littleEndian = true) {
  Bytes b = {0xFF, 0xD8};
  if (orientation > 0) {
    // Both forms are 26 bytes: a TIFF header and one entry, tag 0x0112 of type SHORT. The value's
    // low byte comes first in one form and second in the other.
    Bytes tiff = littleEndian ? Bytes{'I',
                                      'I',
                                      42,
                                      0,
                                      8,
                                      0,
                                      0,
                                      0,
                                      1,
                                      0,
                                      0x12,
                                      0x01,
                                      3,
                                      0,
                                      1,
                                      0,
                                      0,
                                      0,
                                      static_cast<std::uint8_t>(orientation),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0}
                              : Bytes{'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                                      0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation),
                                      0,    0,    0, 0,  0, 0};
    Bytes app = {'E', 'x', 'i', 'f', 0, 0};
    app.insert(app.end(), tiff.begin(), tiff.end());
    b.insert(b.end(), {0xFF, 0xE1});
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    put16(b, static_cast<unsigned>(app.size() + 2));
    b.insert(b.end(), app.begin(), app.end());
  }
  b.insert(b.end(), {0xFF, 0xFF, 0xC0});  // with a fill byte
  put16(b, 17);
  b.push_back(8);
  // A JPEG frame header stores the height before the width.
  put16(b, h);
  put16(b, w);
  b.insert(b.end(), 12, 0);
  b.insert(b.end(), {0xFF, 0xDA});
  return b;
}

TEST(ImageDimensions, PngAndJpegWithOrientation) {
  const auto p = readImageDimensions(png(3000, 2000));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 3000u);
  EXPECT_EQ(p->height, 2000u);
  const auto upright = readImageDimensions(jpeg(640, 480, 1));
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->width, 640u);
  for (bool little : {true, false}) {
    SCOPED_TRACE(little);
    const auto turned = readImageDimensions(jpeg(640, 480, 6, little));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->orientation, 6);
    EXPECT_EQ(turned->width, 480u);
    EXPECT_EQ(turned->height, 640u);
  }
}

TEST(ImageDimensions, Refusals) {
  Bytes truncated = jpeg(10, 10, 0);
  // The eight bytes left end just after the segment length of 17 and one payload byte, so the
  // segment runs past the data.
  truncated.resize(8);
  Bytes noFrame = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xD9};
  Bytes badMarker = {0xFF, 0xD8, 0x00, 0x10};
  // 40000 x 8000 keeps both sides legal but makes 320 million pixels, while 100001 x 1 breaks the
  // side limit alone.
  const struct {
    const char* name;
    Bytes bytes;
    const char* code;
    const char* detail;
  } cases[] = {
      {"gif", {'G', 'I', 'F', '8', '9', 'a'}, "image.invalid", "unsupported image"},
      {"short png", {137, 80, 78, 71}, "image.invalid", "unsupported image"},
      {"marker", badMarker, "image.invalid", "invalid JPEG marker"},
      {"segment", truncated, "image.invalid", "invalid JPEG segment"},
      {"no frame", noFrame, "image.invalid", "missing image dimensions"},
      {"too many pixels", jpeg(40000, 8000, 0), "image.dimensionsLimit", "image dimensions limit"},
      {"too wide", png(100001, 1), "image.dimensionsLimit", "image dimensions limit"},
      {"empty", png(0, 10), "image.dimensionsLimit", "image dimensions limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = readImageDimensions(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().detail, c.detail);
  }
}

}  // namespace
}  // namespace engine::trace
