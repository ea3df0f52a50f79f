// libFuzzer target: the redwork graph, its lines and the centre lines of
// arbitrary drawings. Bytes: the gap (in 1/128 mm), flags (closed sub-paths,
// curved segments, centre lines), then points as signed byte pairs in 0.5 mm
// (0x80 starts a new sub-path).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "engine/stitch/redwork/center_lines.h"
#include "engine/stitch/redwork/redwork_graph.h"
#include "engine/stitch/redwork/redwork_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  if (size < 2) return 0;
  const double gap = data[0] / 128.0;
  const bool closed = data[1] & 1, curved = data[1] & 2, centre = data[1] & 4;
  model::Path path;
  path.subpaths.push_back({{}, closed});
  for (std::size_t i = 2; i + 1 < size && i < 2 + 2 * 512; i += 2) {
    if (data[i] == 0x80) {
      path.subpaths.push_back({{}, closed});
      continue;
    }
    const geometry::Point p{static_cast<std::int8_t>(data[i]) * 0.5, static_cast<std::int8_t>(data[i + 1]) * 0.5};
    model::Anchor a{p, std::nullopt, std::nullopt, false};
    if (curved) {
      a.hIn = p - geometry::Point{1, 0.5};
      a.hOut = p + geometry::Point{1, 0.5};
    }
    path.subpaths.back().anchors.push_back(a);
  }
  const stitch::redwork::RedworkSummary g = stitch::redwork::redworkGraph(path, gap);
  // Every section is sewn once each way and every route ends where it starts.
  std::map<std::pair<int, bool>, int> uses;
  for (const auto& r : g.components) {
    if (r.points.empty() || geometry::distance(r.points.front(), r.points.back()) > 1e-9) std::abort();
    for (const auto& s : r.steps) ++uses[{s.section, s.reversed}];
  }
  for (std::size_t s = 0; s < g.sections.size(); ++s) {
    if (uses[{static_cast<int>(s), false}] != 1 || uses[{static_cast<int>(s), true}] != 1) std::abort();
  }
  for (const auto& line : stitch::redwork::redworkLines(path, 2.5, gap, INFINITY)) {
    for (const auto& q : line) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
    }
  }
  if (centre) {
    for (const auto& line : stitch::redwork::centerLines(path)) {
      for (const auto& q : line.points) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
      }
    }
  }
  return 0;
}
