// The redwork graph of a drawing: its lines cut at every crossing into a
// planar network, short gaps between line ends bridged by connectors, the
// network split into sections (chains between junctions) and routed so that
// every section is sewn twice, once each way, and every route ends where it
// began.
//
//   RedworkSummary g = redworkGraph(path, 0.8);
//   for (const RedworkRoute& r : g.components) sew(r.points);   // no trims inside a route
//   g.jumpCount;   // routes - 1
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::redwork {

using geometry::Point;

// A maximal chain of edges between break nodes; closed when from == to.
struct RedworkSection {
  int from = 0;
  int to = 0;
  std::vector<Point> points;   // from the from node to the to node
  std::vector<int> nodePath;   // the nodes of points, in the same order
  bool connector = false;      // a bridged gap, not part of the drawing
  std::vector<Point> corners;  // corner nodes the stitches must keep
  bool closed() const { return from == to; }
};

struct RouteStep {
  int section = 0;
  bool reversed = false;
};

struct RedworkRoute {
  int start = 0;  // node
  std::vector<RouteStep> steps;
  std::vector<Point> points;  // the steps' section points, joints once
};

struct RedworkSummary {
  std::vector<Point> nodes;
  std::vector<RedworkSection> sections;
  std::vector<RedworkRoute> components;  // one route per connected figure
  std::vector<std::vector<Point>> connectors;
  std::vector<Point> starts;  // each route's start point
  // Per drawn sub-path that added segments (in drawing order), the nodes it
  // runs through from its first point to its last (closed ones back to the
  // first): how a drawn line lies over the sections.
  std::vector<std::vector<int>> lineNodes;
  int jumpCount = 0;          // routes - 1, at least 0
  double sourceLengthMm = 0;  // the drawing's sections, once
  double routeLengthMm = 0;   // every section twice
  // True when the drawing had more crossings to find than the search
  // budget allows: each sub-path is then routed alone, out and back.
  bool crossingBudgetExhausted = false;
};

struct RedworkGraphOptions {
  // Segment pairs whose boxes meet that may be tested for crossings.
  std::size_t crossingBudget = 4'000'000;
};

// The redwork graph of the path with gaps up to gapMm bridged (clamped to
// [0, 1] mm; not finite: 0). Sub-paths with fewer than 2 anchors or
// non-finite points add nothing.
RedworkSummary redworkGraph(const model::Path& path, double gapMm = 0, const RedworkGraphOptions& options = {});

// The same graph, kept in a shared cache by the path's text, the gap and
// the budget (64 graphs, 32 MiB), so that a preview and the compile that
// follows build it once.
std::shared_ptr<const RedworkSummary> sharedRedworkGraph(const model::Path& path, double gapMm = 0,
                                                         const RedworkGraphOptions& options = {});

// The graph of plain point lists (each a sub-path of straight segments,
// closed ones joined back to their start), used for drawings that are
// already flat, such as quilt patterns.
RedworkSummary redworkGraphOfLines(const std::vector<geometry::Polyline>& lines,
                                   const RedworkGraphOptions& options = {});

}  // namespace engine::stitch::redwork
