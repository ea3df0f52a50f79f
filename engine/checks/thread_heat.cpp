#include "engine/checks/thread_heat.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/geometry/numeric.h"

namespace engine::checks {

namespace {

constexpr double kStepMm = 0.5;
constexpr double kNeighbourhoodMm2 = 9;

using Cell = std::pair<int, int>;  // (y, x): the map's order is the answer's order

int cellIndex(double v) { return static_cast<int>(num::jsRound(v)); }

}  // namespace

std::string HeatCell::key() const { return std::to_string(x) + "|" + std::to_string(y); }

std::vector<HeatCell> planHeat(const std::vector<plan::Stitch>& stitches, double threshold) {
  std::map<Cell, double> laid;
  for (std::size_t i = 1; i < stitches.size(); ++i) {
    const plan::Stitch& a = stitches[i - 1];
    const plan::Stitch& b = stitches[i];
    if (a.cmd != plan::Command::Stitch || b.cmd != plan::Command::Stitch) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0) || !std::isfinite(length)) continue;
    const int steps = static_cast<int>(std::ceil(length / kStepMm));
    const double step = length / steps;
    for (int k = 0; k < steps; ++k) {
      const double t = (k + 0.5) / steps;
      laid[{cellIndex(a.y + dy * t), cellIndex(a.x + dx * t)}] += step;
    }
  }
  std::map<Cell, double> around;
  for (const auto& [cell, mm] : laid) {
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) around[{cell.first + oy, cell.second + ox}] += mm;
  }
  std::vector<HeatCell> cells;
  for (const auto& [cell, mm] : around) {
    const double density = mm / kNeighbourhoodMm2;
    if (density > threshold) cells.push_back({cell.second, cell.first, density});
  }
  return cells;
}

}  // namespace engine::checks
