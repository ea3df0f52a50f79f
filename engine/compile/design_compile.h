// The design compile: a whole project into one stitch plan.
//
// First the objects are compiled in sewing order into colour blocks of
// compile items (assembleBlocks): each object plans its start toward the
// needle and its end toward the next object of the same colour, looking one
// object ahead for the pair that needs the fewest trims. Then the blocks are
// emitted as machine commands (compileDesign): jumps, trims by the trim
// threshold, tie stitches, colour changes, stops and the final "end", with
// the owner ranges and the statistics.
//
//   Result<Project> project = model::projectFromJson(j);
//   CalcResult<StitchPlan> plan = compileDesign(*project, CompileOptions{}, snap);
//
// A compile is a pure function of the project, the options and the settings;
// only the run caches carry per-object results from one call to the next.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/plan_item.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"
#include "engine/plan/stitch_plan.h"

namespace engine::compile {

struct CompileOptions {
  bool tieStitches = false;    // tie in and off around every trim and colour change
  std::string ithFrameRootId;  // compile only this in-the-hoop object and its workflow
  bool stopAfterRegistration = false;
  bool multiHoop = false;  // read by position compensation only
  // Called with each object's items as they join a block (tests, previews).
  std::function<void(const model::DesignObject&, const Items&)> onObjectRuns;
};

// The options of a job's `options` record; absent or mistyped fields keep
// their defaults.
CompileOptions compileOptionsFromJson(const nlohmann::json& j);

struct ColorBlock {
  std::string colorId;
  Items items;
  std::vector<std::string> owners;  // per item, the id of the object that produced it
};

// The colour blocks of the project in sewing order; notices gathered on the
// way are appended.
CalcResult<std::vector<ColorBlock>> assembleBlocks(const model::Project& project, const CompileOptions& options,
                                                   const model::Snap& snap, std::vector<plan::Notice>& notices);

// The machine commands of colour blocks (palette entries from the project).
CalcResult<plan::StitchPlan> emitPlan(const std::vector<ColorBlock>& blocks, const model::Project& project,
                                      const CompileOptions& options, const model::Snap& snap);

// The stitch plan of the project with its owner list. Failures are
// CalculationErrors of stage "stitch-plan" unless an inner stage is named,
// naming the object that failed.
CalcResult<plan::StitchPlan> compileDesign(const model::Project& project, const CompileOptions& options,
                                           const model::Snap& snap);

// The project of one object alone: no design name, the object, a palette of
// its colour id as "#000000" without a name, the first built-in hoop.
model::Project oneObjectDesign(const model::DesignObject& object);

// The object's stitches compiled alone (in a 100 m hoop, hidden objects as
// visible) as polylines: the stitches between jumps, trims and stops.
// Cached in the solo cache under the object key.
CalcResult<std::vector<std::vector<Point>>> compileAlone(const model::DesignObject& object, const model::Snap& snap);

}  // namespace engine::compile
