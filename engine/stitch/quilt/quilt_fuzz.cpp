// libFuzzer target: quilt routes over arbitrary shapes. Bytes: the pattern,
// its size (1 + byte / 4 mm), angle, stitch length, style and whether a start
// point is wanted, then points as signed byte pairs in 0.5 mm (0x80 starts a
// new sub-path).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/stitch/quilt/quilt_patterns.h"
#include "engine/stitch/quilt/quilt_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  static const char* const styles[] = {"plain", "bean", "double"};
  if (size < 5) return 0;
  stitch::quilt::QuiltParams p;
  p.pattern = std::string(stitch::quilt::kQuiltPatterns[data[0] % 13]);
  p.sizeMm = 1 + data[1] / 4.0;
  p.angleDeg = data[2] * (360.0 / 256);
  p.stitchLenMm = 0.5 + (data[3] & 15) / 4.0;
  p.style = styles[(data[3] >> 4) % 3];
  const bool start = data[4] & 1;
  model::Path path;
  path.subpaths.push_back({{}, true});
  for (std::size_t i = 5; i + 1 < size && i < 5 + 2 * 128; i += 2) {
    if (data[i] == 0x80) {
      path.subpaths.push_back({{}, true});
      continue;
    }
    const geometry::Point q{static_cast<std::int8_t>(data[i]) * 0.5, static_cast<std::int8_t>(data[i + 1]) * 0.5};
    path.subpaths.back().anchors.push_back({q, std::nullopt, std::nullopt, false});
  }
  auto routes = stitch::quilt::quiltRoutes(path, p, start ? std::optional(geometry::Point{0, 0}) : std::nullopt);
  if (!routes) {
    const std::string& c = routes.error().code;
    if (c != "quilt.error.shapeRequired" && c != "quilt.error.tooLarge" && c != "quilt.error.disconnected")
      std::abort();
    return 0;
  }
  for (const auto& r : *routes) {
    if (r.points.size() < 2) std::abort();
    if (start && geometry::distance(r.points.front(), r.points.back()) > 1e-7) std::abort();
    for (const auto& q : r.points) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
    }
  }
  if (!routes->empty()) {
    auto joined = stitch::quilt::quiltJoin(routes->front().points, routes->front().points.front(), path, 0.8, 2.5);
    if (joined && joined->size() < 2) std::abort();
  }
  return 0;
}
