// Thread heat: how much thread a plan lays per square millimetre, on a grid
// of 1 mm cells. Every stitch-to-stitch move is walked in steps of at most
// half a cell; each step adds its length to the cell of its midpoint
// (rounded cell indices). A cell's density is the thread in its 3 x 3
// neighbourhood divided by the neighbourhood's 9 mm².
//
//   std::vector<HeatCell> cells = planHeat(plan.stitches);        // density > 0
//   for (const HeatCell& c : cells) paint(c.x, c.y, c.density);   // key "x|y"
#pragma once

#include <string>
#include <vector>

#include "engine/plan/stitch_plan.h"

namespace engine::checks {

struct HeatCell {
  int x = 0;
  int y = 0;
  double density = 0;  // mm of thread per mm²
  // "x|y", the key the page's heat maps use.
  std::string key() const;
};

// The cells whose density is above the threshold, ordered by (y, x). A plan
// without stitch-to-stitch moves has none.
std::vector<HeatCell> planHeat(const std::vector<plan::Stitch>& stitches, double threshold = 0);

}  // namespace engine::checks
