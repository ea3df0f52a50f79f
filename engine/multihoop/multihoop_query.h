// Multi-hoop planning over JSON text: the one front through which the page
// (by the binding) and the parity corpus ask for frames, marks and splits.
//
//   multiHoopQuery("plannedFrames", R"({"project": {...}, "settings": {"mode": "grid", "hoopOverlapMm": 12}})");
//
// Queries and their arguments (bounds as {minX, minY, maxX, maxY}, points as
// {x, y}, frames as {x, y, w, h, col?, row?, rot?}, sizes as {w, h}):
//   "plannedFrames"      {project, settings}            -> {frames, limit: {x, y}, notInOneFrame}
//                        settings {enabled?, mode?, hoopOverlapMm?, offsetMm?}; manual frames are the project's
//                        manualHoops
//   "fitFrameSize"       {bounds, sizes, margin?}       -> {w, h}
//   "centredFrame"       {bounds, w, h, col?}           -> frame
//   "clusterFrames"      {project, sizes, margin?}      -> frames
//   "registrationPoints" {frames, objectBounds, marks, markSize?, perFrame?} -> {points, unresolved, tight}
//   "singleMarkPoint"    {frames, marks, designBounds, overlapMm, markSize?} -> point or null
//   "registrationMark"   {point, colorId, id, size?}    -> object record
//   "splitDesign"        {project, frames, frameOverlapMm?, stitchOverlapMm?, keepWhole?, keepGroups?}
//                                                       -> [{cell, objects, cut}]
//   "frameProjects"      {project, settings}            -> {cells, frames: [{cell, project}]}
//                        settings as plannedFrames' plus stitchOverlapMm? and keepWhole?
// A split that fails (a stitch-font letter no frame holds) answers its
// CalculationError; malformed arguments fail with "multihoop.invalid" (or the
// model's codes for a project that does not read).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/compile/calculation_error.h"

namespace engine::multihoop {

compile::CalcResult<nlohmann::json> multiHoopQuery(std::string_view query, std::string_view argsJson);

}  // namespace engine::multihoop
