// Ordering: a general order optimiser over items with a two-part cost
// [trims, distance], and the order of a fill's islands.
//
//   auto order = orderItems(n, [&](int from, int to) { return cost(from, to); });
//   // from = kNone before the first item, to = kNone after the last
//   std::vector<FillPart> parts = orderFillIslands(parts, {.startNear = needle}, regenerate);
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;

// [trims, distance], compared lexicographically; distances within 1e-7
// count as equal.
struct CostPair {
  double trims = 0;
  double distance = 0;
};
inline CostPair operator+(CostPair a, CostPair b) { return {a.trims + b.trims, a.distance + b.distance}; }
inline CostPair operator-(CostPair a, CostPair b) { return {a.trims - b.trims, a.distance - b.distance}; }
bool lower(const CostPair& a, const CostPair& b);

// The item index that stands for the start and the end of the sequence.
inline constexpr int kNone = -1;
// The most cost evaluations one orderItems call makes.
inline constexpr long kOrderCostBudget = 250000;

using CostFn = std::function<CostPair(int from, int to)>;

// A permutation of 0 ... count - 1 with a low total cost (from kNone to the
// first item, between consecutive items, from the last to kNone): greedy
// nearest-neighbour orders from a few start items, then 2-opt block
// reversals, all within kOrderCostBudget. With lockFirst item 0 stays first.
std::vector<int> orderItems(int count, const CostFn& cost, bool lockFirst = false);

// One island of a fill: its path and its runs in sewing order.
struct FillPart {
  model::Path path;
  std::vector<Line> runs;
};

struct IslandOrderOptions {
  std::optional<Point> startNear;
  std::optional<Point> endNear;
  double trimMm = 8;
  bool lockFirst = false;
};

// The parts with runs ordered by the moves between their runs.
std::vector<FillPart> orderFillParts(std::vector<FillPart> parts, const IslandOrderOptions& o);

// Regenerates one part so that it starts near and ends near the given points.
using RegeneratePart =
    std::function<std::vector<Line>(const FillPart&, std::optional<Point> startNear, std::optional<Point> endNear)>;

// Beyond this many islands the order by the outlines (a distance between
// every two outlines the optimiser asks for) is not tried.
inline constexpr std::size_t kOutlineOrderMaxIslands = 64;
// Islands beyond these are ordered without regenerating them.
inline constexpr std::size_t kRegenerateMaxIslands = 64;
inline constexpr std::size_t kRegenerateMaxPoints = 100000;

// The parts ordered with the fewest trims, then the least travel: the order
// by the runs, the order by the outlines, and both again with every part
// regenerated to start where the previous part ended and end facing the next.
std::vector<FillPart> orderFillIslands(std::vector<FillPart> parts, const IslandOrderOptions& o,
                                       const RegeneratePart& regenerate);

}  // namespace engine::stitch::fill
