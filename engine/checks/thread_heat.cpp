/*
 * Sums thread length per cell, then spreads each sum over its neighbours and divides by the area,
 * giving densities in key order.
 */
#include "engine/checks/thread_heat.h"

namespace engine::checks {

std::string HeatCell::key() const { return std::to_string(x) + "|" + std::to_string(y); }

std::map<HeatKey, double> neighbourhoodThread(const std::map<HeatKey, double>& laid) {
  std::map<HeatKey, double> around;
  for (const auto& [cell, mm] : laid) {
    // A lone cell holding 9 mm gives all of it to nine cells, so each reaches density 1.
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) around[{cell.first + oy, cell.second + ox}] += mm;
  }
  return around;
}

std::vector<HeatCell> planHeat(const std::vector<plan::Stitch>& stitches, double threshold) {
  std::map<HeatKey, double> laid;
  walkLaidThread(stitches, [&](HeatKey cell, double mm, std::size_t) { laid[cell] += mm; });
  std::vector<HeatCell> cells;
  for (const auto& [cell, mm] : neighbourhoodThread(laid)) {
    const double density = mm / kHeatNeighbourhoodMm2;
    // Keys hold y first, hence the swap.
    if (density > threshold) cells.push_back({cell.second, cell.first, density});
  }
  return cells;
}

}  // namespace engine::checks
