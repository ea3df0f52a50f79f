// Thread heat: how much thread a plan lays per square millimetre, on a grid
// of 1 mm cells. Every stitch-to-stitch move is walked in steps of at most
// half a cell; each step adds its length to the cell of its midpoint
// (rounded cell indices). A cell's density is the thread in its 3 x 3
// neighbourhood divided by the neighbourhood's 9 mm².
//
//   std::vector<HeatCell> cells = planHeat(plan.stitches);        // density > 0
//   for (const HeatCell& c : cells) paint(c.x, c.y, c.density);   // key "x|y"
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/numeric.h"
#include "engine/plan/stitch_plan.h"

namespace engine::checks {

struct HeatCell {
  int x = 0;
  int y = 0;
  double density = 0;  // mm of thread per mm²
  // "x|y", the key the page's heat maps use.
  std::string key() const;
};

// A 1 mm cell as (y, x), so that a map of cells runs in (y, x) order.
using HeatKey = std::pair<int, int>;

inline constexpr double kHeatStepMm = 0.5;
inline constexpr double kHeatNeighbourhoodMm2 = 9;

// Walks every stitch-to-stitch move of the stitches in steps of at most
// kHeatStepMm and calls onStep(cell, mm, move) for each step, move being the
// index of the move's end stitch.
template <typename OnStep>
void walkLaidThread(const std::vector<plan::Stitch>& stitches, OnStep&& onStep) {
  const auto cellIndex = [](double v) { return static_cast<int>(num::jsRound(v)); };
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    const plan::Stitch& a = stitches[i - 1];
    const plan::Stitch& b = stitches[i];
    if (a.cmd != plan::Command::Stitch || b.cmd != plan::Command::Stitch) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0) || !std::isfinite(length)) continue;
    const int steps = static_cast<int>(std::ceil(length / kHeatStepMm));
    const double step = length / steps;
    for (int k = 0; k < steps; ++k) {
      const double t = (k + 0.5) / steps;
      onStep(HeatKey{cellIndex(a.y + dy * t), cellIndex(a.x + dx * t)}, step, i);
    }
  }
}

// The thread of each cell's 3 x 3 neighbourhood, for every cell next to a
// laid one.
std::map<HeatKey, double> neighbourhoodThread(const std::map<HeatKey, double>& laid);

// The cells whose density is above the threshold, ordered by (y, x). A plan
// without stitch-to-stitch moves has none.
std::vector<HeatCell> planHeat(const std::vector<plan::Stitch>& stitches, double threshold = 0);

}  // namespace engine::checks
