// The job kinds of in-the-hoop objects: the seam runs, the envelope folds,
// the front and cut outlines an editor draws on a selected article, and the
// package of hoop frames. Each reads its fields from the job payload and
// answers its result record with its arrays in the table; the job protocol
// (engine/compile/job_dispatch.h) runs them after its prelude.
//
//   {path, params, sourceKey}              -> packed polylines of every seam step's runs   ("ith-seam")
//   {path, params {envelope, allowanceMm}}  -> packed polylines of the folds, [] on any error ("ith-envelope")
//   {path, params {allowanceMm}, sourceKey?} -> {error?: "invalid" | "limit", rings}      ("ith-front", "ith-cut")
//   {project}                               -> {frames: [{index, rootId?, quantity, project, plan, objectIds, pieces}]}
//
// "ith-seam", "ith-front" and "ith-cut" share a memory of the last 4 paths
// by their sourceKey: a known key stands for its path, an unknown one
// remembers the request's path.
#pragma once

#include "engine/compile/calculation_error.h"
#include "engine/compile/flat_arrays.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::ith {

using compile::CalcResult;
using compile::FlatArrays;
using nlohmann::json;

CalcResult<json> ithSeamJob(const json& payload, FlatArrays& arrays);
CalcResult<json> ithEnvelopeJob(const json& payload, FlatArrays& arrays);
// "ith-front" and "ith-cut": the allowance outline at the params' allowanceMm.
CalcResult<json> ithOutlineJob(const json& payload, FlatArrays& arrays);
CalcResult<json> ithPackageJob(const model::Project& project, const model::Snap& snap, FlatArrays& arrays);

}  // namespace engine::ith
