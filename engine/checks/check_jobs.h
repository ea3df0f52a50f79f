// The job kinds of the editor's cheaper answers: the design checks
// ("analyze"), per-object extents ("footprints") and stitch counts
// ("counts"), the instance set of a list of objects ("instances"), the
// preview runs of the objects a canvas lacks ("instance-misses") and the
// thread heat of a plan ("plan-heat"). Each reads its fields from the job
// payload and answers its result record with its arrays in the table; the
// job protocol (engine/compile/job_dispatch.h) runs them after its prelude.
//
//   payload {project, badAngle?, plan?: {xy, commands, meta, owners}} -> {value: [issue]}
//   payload {objects}                       -> [{minX, minY, maxX, maxY}] or [count]
//   payload {objects, colors | palette}     -> {segs, cols, depth, count, ranges: [[id, start, count]]}
//   payload {objects, missIdx, palette}     -> {value: [packed runs per miss], hexes: [[hex per run]]}
//   payload {plan: {xy, commands}, threshold?} -> {cells: [["x|y", density]]}
// Plans travel as plain number lists: the payload reaches the engine as JSON text.
#pragma once

#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/flat_arrays.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::checks {

using compile::CalcResult;
using compile::FlatArrays;
using nlohmann::json;

CalcResult<json> analyzeJob(const json& payload, const model::Project& project, const model::Snap& snap);
CalcResult<json> footprintsJob(const std::vector<model::DesignObject>& objects, const model::Snap& snap);
CalcResult<json> countsJob(const std::vector<model::DesignObject>& objects, const model::Snap& snap);
CalcResult<json> instancesJob(const json& payload, const std::vector<model::DesignObject>& objects,
                              const model::Snap& snap, FlatArrays& arrays);
CalcResult<json> instanceMissesJob(const json& payload, const std::vector<model::DesignObject>& objects,
                                   const model::Snap& snap, FlatArrays& arrays);
CalcResult<json> planHeatJob(const json& payload);

}  // namespace engine::checks
