// The walks of a quilt network: which sections a quilt route runs over, in
// which direction, and which of them are travel (a section sewn again to
// get somewhere) rather than sewing. Two walks: one that follows the
// pattern's strokes (whole lines, rings and the outline, each sewn from end
// to end where the needle is), and a postman walk that sews every section
// and pairs the odd nodes with travel, used when the stroke walk cannot
// finish within its budget.
//
//   std::vector<Stroke> strokes = quiltStrokes(graph, lines, ringCount);
//   auto steps = strokeWalk(graph, strokes, twice, returnToStart, budget);
//   if (!steps) steps = postmanWalk(graph, twice, returnToStart, budget);
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::quilt {

struct WalkStep {
  int section = 0;
  bool reversed = false;
  bool travel = false;  // sewn over again on the way, not part of the pattern's sewing
  bool seam = false;    // a stroke traversal or a travel stretch begins here
};

// One drawn line (a pattern line or ring, or an outline ring) as the
// network sections it runs over, end to start.
struct Stroke {
  std::vector<redwork::RouteStep> steps;
  bool closed = false;
  bool boundary = false;  // an outline or hole ring of the shape
};

// The strokes of the network built from lines, the first ringCount of
// which are the shape's rings: a line becomes a stroke when it runs over
// whole sections one after another; a line that covers part of a section
// only is dropped, and every section no stroke covers becomes a stroke of
// its own.
std::vector<Stroke> quiltStrokes(const redwork::RedworkSummary& graph, std::size_t ringCount);

// The stroke-following walk. It starts at the stroke nearest the middle of
// the network (closed pattern strokes first, then open ones), sews at each
// node a pattern stroke through it that still has unsewn sections, the
// rings last, and otherwise travels over sewn or ring sections to the
// nearest node that has one. Twice: every section sewn twice, the strokes
// first as long as they chain, the rest by an Euler walk back to the start.
// With returnToStart it ends where it began. Nothing when the budget (steps
// and relaxations) runs out or a section cannot be reached.
std::optional<std::vector<WalkStep>> strokeWalk(const redwork::RedworkSummary& graph,
                                                const std::vector<Stroke>& strokes, bool twice, bool returnToStart,
                                                std::size_t budget);

// Every section once (twice), the odd nodes paired greedily by shortest
// path within the budget and then along a spanning tree. Without
// returnToStart the longest pairing way is left out so that the walk may
// end elsewhere.
std::vector<WalkStep> postmanWalk(const redwork::RedworkSummary& graph, bool twice, bool returnToStart,
                                  std::size_t budget);

}  // namespace engine::stitch::quilt
