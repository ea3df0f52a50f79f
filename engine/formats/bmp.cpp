/*
 * Turns RGBA pixels into an uncompressed 8-bit BMP. writeBmp checks the dimensions, writes the
 * headers and the colour table, then one palette index per pixel. The table in the file and the
 * one nearestColor searches both come from palette(), so the indices fit the colours a viewer
 * looks up.
 */
#include "engine/formats/bmp.h"

#include <array>
#include <unordered_map>

#include "engine/formats/thread_colors.h"

namespace engine::formats {

namespace {

// 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes: 14 + 40 + 1024 =
// 1078.
constexpr std::uint32_t kPixelOffset = 1078;
// Keeps the sizes within 32 bits: 16384 x 16384 makes 268,435,456 pixel bytes.
constexpr int kMaxSide = 16384;

// The cube of 8 x 8 x 4 colours with the twenty fixed system colours over it.
const std::array<Rgb, 256>& palette() {
  static const std::array<Rgb, 256> colors = [] {
    std::array<Rgb, 256> p{};
    for (int i = 0; i < 256; ++i) {
      // Index 100 gives red 4 * 32 = 128, green 4 * 32 = 128 and blue 1 * 64 = 64.
      p[i] = {static_cast<std::uint8_t>((i % 8) * 32), static_cast<std::uint8_t>(((i / 8) % 8) * 32),
              static_cast<std::uint8_t>((i / 64) * 64)};
    }
    const std::pair<int, Rgb> fixed[] = {
        {0, {0, 0, 0}},         {1, {128, 0, 0}},     {2, {0, 128, 0}},       {3, {128, 128, 0}},
        {4, {0, 0, 128}},       {5, {128, 0, 128}},   {6, {0, 128, 128}},     {7, {192, 192, 192}},
        {8, {192, 220, 192}},   {9, {166, 202, 240}}, {246, {255, 251, 240}}, {247, {160, 160, 164}},
        {248, {128, 128, 128}}, {249, {255, 0, 0}},   {250, {0, 255, 0}},     {251, {255, 255, 0}},
        {252, {0, 0, 255}},     {253, {255, 0, 255}}, {254, {0, 255, 255}},   {255, {255, 255, 255}},
    };
    for (const auto& [i, c] : fixed) p[i] = c;
    return p;
  }();
  return colors;
}

}  // namespace

Result<Bytes> writeBmp(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return makeError("format.invalid", "BMP: the pixels do not match a picture of the given size");
  }
  // BMP rows fill multiples of four bytes: width 101 gives 104 / 4 * 4 = 104, so three bytes of
  // padding.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(height);
  ByteWriter out;
  out.text("BM");
  out.u32le(kPixelOffset + pixelBytes);
  out.u32le(0);
  out.u32le(kPixelOffset);
  out.u32le(40);
  out.u32le(static_cast<std::uint32_t>(width));
  out.u32le(static_cast<std::uint32_t>(height));
  out.u16le(1);
  out.u16le(8);
  out.u32le(0);
  out.u32le(pixelBytes);
  // Two resolutions and two colour counts; a count of zero stands for the full 256 entries.
  out.repeat(0, 16);
  for (const Rgb& c : palette()) {
    out.u8(c.b);
    out.u8(c.g);
    out.u8(c.r);
    out.u8(0);
  }
  // Palette index by packed RGB, so the palette is searched once per distinct colour, not per
  // pixel.
  std::unordered_map<std::uint32_t, std::uint8_t> remembered;
  // A positive height in the header means the bottom row is stored first.
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(row) * width + x) * 4;
      const Rgb c{rgba[at], rgba[at + 1], rgba[at + 2]};
      const std::uint32_t key = (c.r << 16) | (c.g << 8) | c.b;
      auto found = remembered.find(key);
      if (found == remembered.end()) {
        found = remembered.emplace(key, static_cast<std::uint8_t>(nearestColor(palette(), c))).first;
      }
      out.u8(found->second);
    }
    out.repeat(0, stride - static_cast<std::uint32_t>(width));
  }
  return std::move(out).take();
}

}  // namespace engine::formats
