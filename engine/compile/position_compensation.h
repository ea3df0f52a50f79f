// Position compensation: dense stitching pulls the fabric together along
// its stitches, so objects sewn later would land off their drawn place.
// Walking the design in sewing order, the pull of the fill and satin areas
// sewn so far (resisted by the stitches already in the fabric) is estimated
// as pull elements, and every later needle point is moved to where it must
// be sewn for the result to match the drawing.
//
//   auto settings = validatePositionSettings(project.positionCompensation);
//   auto report = compensatePositions(project, blocks, options.multiHoop, snap);
//   if (!report) return report.error();       // blocks unchanged
//   plan.positionCompensationJson = report->dump();
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/design_compile.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::compile {

struct PositionSettings {
  int modelVersion = 1;
  bool enabled = false;
  double strengthPct = 0;  // 0 ... 10: the shrinkage left to compensate
  double rangeMm = 10;     // 1 ... 100: how far the pull reaches outside an area
  double maxShiftMm = 1;   // 0.1 ... 3: the largest total shift of a point
};

// Fails with "position.error.settings" for anything but a record of model
// version 1 with every field present and within its range.
CalcResult<PositionSettings> validatePositionSettings(const nlohmann::json& value);

// Work, moved points and pull elements one compensation may use; past any
// of them it fails with "position.error.tooLarge".
inline constexpr double kMaxCompensationWork = 8e7;
inline constexpr std::size_t kMaxMovedPoints = 2000000;
inline constexpr std::size_t kMaxPullElements = 2048;

// Nothing when the project's compensation is not enabled. Otherwise moves
// the needle points of the blocks' runs (appliqué and in-the-hoop objects
// stay) and answers the report {modelVersion, settings, objects: [{objectId,
// maxShiftMm, from, to, bounds}]}. The blocks change only on success.
// Failures are calculation errors of stage "position-compensation" naming
// the object being moved.
CalcResult<std::optional<nlohmann::json>> compensatePositions(const model::Project& project,
                                                              std::vector<ColorBlock>& blocks, bool multiHoop,
                                                              const model::Snap& snap);

}  // namespace engine::compile
