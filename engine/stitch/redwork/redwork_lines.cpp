/*
 * Stitches each section once, then builds each route by copying those points forward or reversed,
 * so both passes share their needle holes. Routes refer to sections by index, so both steps must
 * use the same graph.
 */
#include "engine/stitch/redwork/redwork_lines.h"

#include <algorithm>

#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch::redwork {

namespace {
constexpr double kMinStitchMm = 0.1;
}

std::vector<std::vector<Point>> sectionStitches(const RedworkSummary& graph, double L, double maxDeviation) {
  const double step = std::max(kMinStitchMm, L);
  std::vector<std::vector<Point>> out;
  out.reserve(graph.sections.size());
  for (const RedworkSection& s : graph.sections) {
    // Gives a small ring at least three steps: a 3 mm perimeter with L = 2.5 is stepped at 1 mm.
    const double sectionStep = s.closed() ? std::min(step, geometry::polylineLength(s.points, false) / 3) : step;
    std::vector<Point> pts = geometry::stitchLine(s.points, s.corners, sectionStep, false, maxDeviation);
    if (!pts.empty()) {
      pts.front() = s.points.front();
      pts.back() = s.points.back();
    }
    // Empty results are kept too, since routes look sections up by position.
    out.push_back(std::move(pts));
  }
  return out;
}

std::vector<Point> routeStitches(const RedworkRoute& route, const std::vector<std::vector<Point>>& sections) {
  std::vector<Point> line;
  for (const RouteStep& step : route.steps) {
    const auto& pts = sections[static_cast<std::size_t>(step.section)];
    if (pts.empty()) continue;
    // Drops the point shared with the previous section: 4 and 3 points join into 6.
    const std::size_t skip = line.empty() ? 0 : 1;
    if (step.reversed) line.insert(line.end(), pts.rbegin() + static_cast<std::ptrdiff_t>(skip), pts.rend());
    else line.insert(line.end(), pts.begin() + static_cast<std::ptrdiff_t>(skip), pts.end());
  }
  return line;
}

std::vector<std::vector<Point>> redworkLines(const model::Path& path, double L, double gapMm, double maxDeviation) {
  // Holding the pointer keeps the graph alive while the reference below is used.
  const std::shared_ptr<const RedworkSummary> shared = sharedRedworkGraph(path, gapMm);
  const RedworkSummary& graph = *shared;
  const auto sections = sectionStitches(graph, L, maxDeviation);
  std::vector<std::vector<Point>> lines;
  for (const RedworkRoute& route : graph.components) {
    std::vector<Point> line = routeStitches(route, sections);
    if (line.size() >= 2) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace engine::stitch::redwork
