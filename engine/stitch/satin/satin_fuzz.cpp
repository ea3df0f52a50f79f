// libFuzzer target: the satin generator on arbitrary paths and parameters.
// Bytes: width, spacing, underlay, style, cap, tilt, flags (foam, profile,
// first sub-path closed, a needle, smooth anchors), then points as signed
// byte pairs in 0.5 mm (0x80 starts a new sub-path, 0x81 a closed one).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/stitch/satin/generate_satin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  static const char* const underlays[] = {"none", "centerWalk", "zigzag", "centerZigzag"};
  static const char* const styles[] = {"auto", "centerline", "contour"};
  static const char* const caps[] = {"auto", "none", "start", "end", "both"};
  if (size < 7) return 0;
  nlohmann::json params = {{"mode", "satin"},
                           {"widthMm", data[0] / 16.0},
                           {"spacingMm", data[1] / 64.0},
                           {"underlay", underlays[data[2] % 4]},
                           {"style", styles[data[3] % 3]},
                           {"cap", caps[data[4] % 5]},
                           {"tiltDeg", static_cast<std::int8_t>(data[5]) * 1.0},
                           {"foam", (data[6] & 1) != 0}};
  if (data[6] & 2) {
    params["widthProfile"] = {{{"position", 0}, {"widthMm", 0.5}},
                              {{"position", 0.5}, {"widthMm", data[0] / 32.0}},
                              {{"position", 1}, {"widthMm", 2}}};
  }
  model::Path path;
  path.subpaths.push_back({{}, (data[6] & 4) != 0});
  for (std::size_t i = 7; i + 1 < size && i < 7 + 2 * 256; i += 2) {
    if (data[i] == 0x80 || data[i] == 0x81) {
      path.subpaths.push_back({{}, data[i] == 0x81});
      continue;
    }
    const double x = static_cast<std::int8_t>(data[i]) * 0.5, y = static_cast<std::int8_t>(data[i + 1]) * 0.5;
    path.subpaths.back().anchors.push_back({{x, y}, std::nullopt, std::nullopt, (data[6] & 16) != 0});
  }
  const stitch::satin::SatinParams p = stitch::satin::readSatinParams(params, 8);
  stitch::satin::SatinContext ctx;
  if (data[6] & 8) ctx.startNear = geometry::Point{0, 0};
  const auto runs = stitch::satin::generateSatin(path, p, {}, ctx);
  for (const auto& run : runs) {
    for (const auto& q : run) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
    }
  }
  return 0;
}
