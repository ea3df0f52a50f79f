// Run joining: stringing many short runs together into few long ones, so
// that a shape sews with fewer jumps and trims.
//
//   chainRuns       walks runs whose ends meet (an open network of lines)
//                   as few continuous runs as possible
//   joinRunsInside  links run ends through a router inside the shape and
//                   splices chains of linked runs into each other
//
//   std::vector<Line> walked = chainRuns(lines);
//   InShapeRouter router(rings);
//   std::vector<Line> joined = joinRunsInside(runs, rings, JoinParams{.step = 2.5, .maxLen = 6, .router = {}});
//
// Both searches carry budgets (in the constants below); when one runs out,
// the runs joined so far are kept and the rest stay as they are.
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/routing/in_shape_routers.h"

namespace engine::stitch {

// chainRuns: how many times a walk that is stuck may walk back over sewn
// runs to the nearest unused one; past it, the next run starts a new walk.
inline constexpr std::size_t kMaxChainWalkBacks = 2000;
// joinRunsInside: the most router queries, and the most chains for which
// every insertion position is tried (more chains try their 16 nearest).
inline constexpr std::size_t kMaxJoinRouterCalls = 20000;
inline constexpr std::size_t kMaxExhaustiveChains = 120;
inline constexpr std::size_t kNearestInsertions = 16;
// joinRunsInside: the most insertion positions looked at in all; past it the
// chains stay as they are.
inline constexpr std::size_t kMaxSpliceProbes = 400000;

// Runs that close on themselves (ends within `tolerance`) or have fewer than
// 2 points stay apart and come last; the others form a graph whose nodes
// are their ends merged within the tolerance, and each connected piece is
// walked as one run from an odd node (else its first), walking back over
// sewn runs to the nearest unused one when stuck.
std::vector<Line> chainRuns(const std::vector<Line>& runs, double tolerance = 0.6);

struct JoinParams {
  double step = 2.5;       // links are divided into steps of at most this
  double maxLen = 6;       // the longest link, straight and routed
  RouteFn router;          // the router links follow; an InShapeRouter of the rings when empty
  bool keepOrder = false;  // only link consecutive runs; never splice chains
};

// Consecutive runs whose ends link form chains; unless keepOrder, a chain
// is spliced whole (as it is or reversed) into another chain wherever both
// new junctions link (one at either end of the target). Each chain becomes
// one run.
std::vector<Line> joinRunsInside(const std::vector<Line>& runs, const Rings& rings, const JoinParams& params);

}  // namespace engine::stitch
