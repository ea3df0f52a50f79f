// libFuzzer target: the recognition and re-spacing of a machine file's bare
// stitches on arbitrary stitch lists, and the grid outline of their points
// (which recognition reaches only for clouds no alpha shape outlines). Bytes: three at a time, a command
// (the low 3 bits, past "end" read as a stitch) and x, y as signed bytes in
// 0.1 mm steps; the first byte also picks the re-spacing's maximum length.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/geometry/raster_outline.h"
#include "engine/plan/fill_detection.h"
#include "engine/plan/stitch_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  if (size < 1) return 0;
  std::vector<plan::Stitch> stitches;
  std::vector<geometry::Point> points;
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    const int code = data[i] & 7;
    const auto cmd =
        code <= static_cast<int>(plan::Command::End) ? static_cast<plan::Command>(code) : plan::Command::Stitch;
    const double x = static_cast<std::int8_t>(data[i + 1]) * 0.1;
    const double y = static_cast<std::int8_t>(data[i + 2]) * 0.1;
    stitches.push_back({x, y, cmd});
    if (cmd == plan::Command::Stitch) points.push_back({x, y});
  }
  (void)plan::detectFill(stitches);
  (void)plan::detectSpine(points);
  (void)geometry::rasterOutline(points);
  (void)plan::respaceStitches(stitches, {0.5 + data[0] / 32.0, 0.6, 0.2});
  return 0;
}
