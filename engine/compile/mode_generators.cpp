#include "engine/compile/mode_generators.h"

#include "engine/stitch/running.h"

namespace engine::compile {

namespace {

struct ModeRow {
  std::string_view mode;
  ModeGenerator generate;  // nullptr: not available yet
};

// One row per stitch mode the design model knows.
constexpr ModeRow kModes[] = {
    {"running", runningItems},
    {"fill", nullptr},
    {"satin", nullptr},
    {"applique", nullptr},
    {"quilt", nullptr},
    {"manual", nullptr},
    {"ith", nullptr},
};

constexpr double kLineClosesMm = 1e-9;

bool flag(const json& params, const char* key) {
  return params.contains(key) && params[key].is_boolean() && params[key].get<bool>();
}

}  // namespace

ModeGenerator generatorOf(std::string_view mode) {
  for (const ModeRow& row : kModes) {
    if (row.mode == mode) return row.generate;
  }
  return nullptr;
}

bool modeAvailable(std::string_view mode) { return generatorOf(mode) != nullptr; }

CalcResult<Items> runningItems(const ModeInput& in) {
  const model::DesignObject& o = in.object;
  const stitch::RunningParams params = stitch::readRunningParams(o.params, in.snap);
  auto lines = stitch::runningLines(o.path, params);
  if (!lines) {
    if (lines.error().code == "running.routeUnavailable") return unavailable("the " + params.route + " route");
    return fromError(lines.error());
  }
  const bool basting = flag(o.params, "basting") && params.route != "redwork";
  Items items;
  for (auto& line : *lines) {
    if (line.size() < 2) continue;
    PlanItem run = PlanItem::run(std::move(line));
    if (!o.startLocked) {
      run.orient = geometry::distance(run.points.front(), run.points.back()) <= kLineClosesMm ? "ring" : "open";
    }
    if (basting) {
      run.noTie = true;
      run.trimBefore = true;
      run.trimAfter = "trim";
    }
    items.push_back(std::move(run));
  }
  return items;
}

}  // namespace engine::compile
