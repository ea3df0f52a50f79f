// Design checks: the problems the checks panel lists, each with the object
// it concerns and the spot in the design to point at. The checks read the
// project, the stitches each object sews and the whole plan:
//   - overlapping symmetry copies of different variants;
//   - per object: too dense a spacing, stitches outside the hoop, no
//     stitches, stitches mostly on top of earlier objects;
//   - the plan's own notices;
//   - thread piles (more than 12 mm of thread per mm² around a 1 mm cell)
//     and long series of tiny stitches, both on the plan;
//   - stitch directions in the user's bad-angle range, manual stitches that
//     are too long, gradients with too few rows or their parts out of order,
//     appliqué sewn after something that lies on it.
// Issues come out in that order, objects in sewing order within each check,
// so the same design always lists the same problems the same way.
//
//   CalcResult<std::vector<Issue>> issues = analyzeDesign(project, badAngle, nullptr, snap);
//   json value = issuesJson(*issues);   // [{objectId, severity, messageKey, messageParams, at}]
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"
#include "engine/plan/stitch_plan.h"

namespace engine::checks {

using compile::CalcResult;
using geometry::Point;
using nlohmann::json;

struct Issue {
  std::string objectId;  // "" for a problem of no object
  std::string severity;  // "warn" or "error"
  std::string messageKey;
  json messageParams = json::object();  // strings only
  Point at;                             // design millimetres
};

// The user's bad-angle setting: stitch directions from fromDeg to toDeg
// (modulo 180, wrapping when fromDeg > toDeg) are reported when enabled.
struct BadAngleSetting {
  bool enabled = false;
  double fromDeg = 55;
  double toDeg = 75;
};
// Absent or mistyped fields keep their defaults; null is the default setting.
BadAngleSetting badAngleFromJson(const json& j);

// The design's problems. `plan` is the design's plan when the caller has
// it (the preview's, compiled with tie stitches); without it the design is
// compiled here. Fails only where the design does not compile.
CalcResult<std::vector<Issue>> analyzeDesign(const model::Project& project, const BadAngleSetting& badAngle,
                                             const plan::StitchPlan* plan, const model::Snap& snap);

json issuesJson(const std::vector<Issue>& issues);

// v with exactly `decimals` digits after the point, rounded half up as the
// page's number fields round ("0.12", "13", "-2.5").
std::string fixedText(double v, int decimals);

}  // namespace engine::checks
