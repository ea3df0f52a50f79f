/*
 * Finds the stitch generator of a mode in a fixed table, and holds the running and manual
 * generators and the pass that pulls apart stitches lying on one spot. The object compile asks
 * generatorOf for a function and calls it with a ModeInput. It then applies spreadTinySteps to the
 * runs of modes whose row asks for it. Failures travel back as values in CalcResult.
 */
#include "engine/compile/mode_generators.h"

#include "engine/ith/ith_items.h"
#include "engine/stitch/applique/applique_items.h"
#include "engine/stitch/fill/fill_items.h"
#include "engine/stitch/manual.h"
#include "engine/stitch/quilt/quilt_items.h"
#include "engine/stitch/redwork/center_lines.h"
#include "engine/stitch/redwork/redwork_lines.h"
#include "engine/stitch/running.h"
#include "engine/stitch/satin/satin_items.h"

namespace engine::compile {

namespace {

// A row that leaves out spread gets Spread::No, so spreading has to be asked for.
struct ModeRow {
  std::string_view mode;
  ModeGenerator generate;  // nullptr: not available yet
  Spread spread = Spread::No;
};

// One row per stitch mode the design model knows.
constexpr ModeRow kModes[] = {
    {"running", runningItems},
    {"fill", stitch::fill::fillItems, Spread::Yes},
    {"satin", stitch::satin::satinItems},
    {"applique", stitch::applique::appliqueItems},
    {"quilt", stitch::quilt::quiltItems},
    {"manual", manualItems},
    {"ith", ith::ithItems},
};

constexpr double kTinyStepMm = 0.05;
constexpr double kSpreadMm = 0.3;

// Answers nullptr for a mode without a row, such as "none", so callers test the pointer before
// use.
const ModeRow* rowOf(std::string_view mode) {
  for (const ModeRow& row : kModes) {
    if (row.mode == mode) return &row;
  }
  return nullptr;
}

constexpr double kLineClosesMm = 1e-9;

// A missing key or a value that is not a boolean counts as false. The order of the tests matters:
// the key must exist before it is indexed, and the type must fit before get.
bool flag(const json& params, const char* key) {
  return params.contains(key) && params[key].is_boolean() && params[key].get<bool>();
}

}  // namespace

ModeGenerator generatorOf(std::string_view mode) {
  const ModeRow* row = rowOf(mode);
  return row ? row->generate : nullptr;
}

bool modeSpreads(std::string_view mode) {
  const ModeRow* row = rowOf(mode);
  return row && row->spread == Spread::Yes;
}

// Steps are measured on the untouched input, so a moved point never affects a later decision. In
// (0,0) (1,0) (1,0) (1,0) (2,0) the middle of the triple is i = 2; the direction is +x, so it goes
// to 1.3 and the next point to 0.7. The first point never moves, but the last one can.
std::vector<Point> spreadTinySteps(const std::vector<Point>& run) {
  const std::size_t n = run.size();
  std::vector<Point> out = run;
  const auto tiny = [&](std::size_t i) { return geometry::distance(run[i], run[i + 1]) <= kTinyStepMm; };
  // The direction of the step nearest before point i (else after it) that is not tiny.
  const auto direction = [&](std::size_t i) -> Point {
    // Step k runs from point k to k + 1, so the search starts at step i - 1. Decrementing inside
    // the test stops it at step 0 without unsigned wrap-around.
    for (std::size_t k = i; k-- > 0;) {
      if (!tiny(k)) return geometry::normalized(run[k + 1] - run[k]);
    }
    for (std::size_t k = i; k + 1 < n; ++k) {
      if (!tiny(k)) return geometry::normalized(run[k + 1] - run[k]);
    }
    return {1, 0};
  };
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (!tiny(i - 1) || !tiny(i)) continue;
    const Point dir = direction(i);
    out[i] = run[i] + dir * kSpreadMm;
    out[i + 1] = run[i + 1] - dir * kSpreadMm;
    ++i;  // the moved point starts no second triple
  }
  return out;
}

bool modeAvailable(std::string_view mode) { return generatorOf(mode) != nullptr; }

CalcResult<Items> runningItems(const ModeInput& in) {
  const model::DesignObject& o = in.object;
  const stitch::RunningParams params = stitch::readRunningParams(o.params, in.snap);
  const stitch::RunningRoutes routes{stitch::redwork::centerLines, stitch::redwork::redworkLines};
  auto lines = stitch::runningLines(o.path, params, routes);
  if (!lines) {
    // Only a missing route is reported as unavailable; other errors keep their own code.
    if (lines.error().code == "running.routeUnavailable") return unavailable("the " + params.route + " route");
    return fromError(lines.error());
  }
  const bool basting = flag(o.params, "basting") && params.route != "redwork";
  Items items;
  for (auto& line : *lines) {
    // A line needs two points to make a stitch, and front() and back() below need at least one.
    if (line.size() < 2) continue;
    PlanItem run = PlanItem::run(std::move(line));
    // A line whose ends meet within 1e-9 mm is marked a ring, others open. With a locked start no
    // orientation is set here.
    if (!o.startLocked) {
      run.orient = geometry::distance(run.points.front(), run.points.back()) <= kLineClosesMm ? "ring" : "open";
    }
    // Each basting line stands on its own, with a trim on both sides and no tie stitches.
    if (basting) {
      run.noTie = true;
      run.trimBefore = true;
      run.trimAfter = "trim";
    }
    items.push_back(std::move(run));
  }
  return items;
}

CalcResult<Items> manualItems(const ModeInput& in) {
  const stitch::ManualParams params = stitch::readManualParams(in.object.params);
  Items items;
  // Short runs are not filtered here; objectRuns drops those with fewer than two points.
  for (auto& run : stitch::manualRuns(in.object.path, params, in.snap.maxSatinStitchMm)) {
    PlanItem item = PlanItem::run(std::move(run));
    item.noTie = !params.tie;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace engine::compile
