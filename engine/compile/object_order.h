// The object-order tools of the editor: how much a plan travels, sorting a
// design's objects by colour, and the order optimiser that lowers trims and
// travel without changing what the design looks like (objects that overlap,
// stops and fixed objects keep their order).
//
//   TravelMeasure m = planTravel(plan);                  // {travelMm, trims}
//   ColorOrder c = sortObjectsByColor(project);          // {order, changed}
//   auto r = optimizeObjectOrder(project, snap);         // {order, changed, repaired, before, after}
#pragma once

#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"
#include "engine/plan/stitch_plan.h"

namespace engine::compile {

struct TravelMeasure {
  double travelMm = 0;  // the length of every jump, from the command before it
  int trims = 0;
};

TravelMeasure planTravel(const plan::StitchPlan& plan);

struct ColorOrder {
  std::vector<std::string> order;  // object ids
  bool changed = false;
};

// Objects grouped by colour (stably, groups in the order of their first
// member); consecutive members of one group id move as a unit, grouped by
// colour inside; registration marks and grouped patches keep their places;
// then each appliqué moves in front of earlier objects lying on it and
// basting frames go first. A design with an in-the-hoop object keeps its order.
ColorOrder sortObjectsByColor(const model::Project& project);

struct OrderResult {
  std::vector<std::string> order;
  bool changed = false;   // differs from the order given
  bool repaired = false;  // the appliqué repair or the basting frames changed it
  TravelMeasure before;   // the order given
  TravelMeasure after;    // the order answered
};

struct OrderBudgets {
  std::size_t pairTests = 2'000'000;  // overlap tests while finding the pairs that must keep their order
  std::size_t pairs = 200'000;
  std::size_t fixerChecks = 2'000'000;
};

// The order with the fewest trims, then the least travel, among candidate
// orders of the objects of each colour, never moving hidden, locked,
// registration, basting, in-the-hoop objects, grouped patches or objects of
// mode "none", never moving an object across a stop, and keeping the order
// of every two objects whose reach overlaps. Compile failures pass through.
CalcResult<OrderResult> optimizeObjectOrder(const model::Project& project, const model::Snap& snap,
                                            const OrderBudgets& budgets = {});

}  // namespace engine::compile
