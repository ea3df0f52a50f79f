// The in-the-hoop parameter record: the project type, its seam settings and
// the construction lists (openings, fabric layers, workflow steps, prepared
// parts, envelope, zipper and attachments).
//
// The check is strict: any violation fails the record with the code
// "model.invalid" and the detail "invalid ITH parameters", because a
// half-read construction would sew a different item. The normalised record
// holds exactly the kept fields, in the order mode, kind, stitchLenMm,
// passes, frontSeamOffsetMm, allowanceMm, openings, layers, steps,
// preparedPartIds, envelope, zip, attachments.
//
//   Result<json> ith = validateIthParams(object["params"]);
#pragma once

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace engine::model {

template <class J>
Result<J> validateIthParams(const J& record);

}  // namespace engine::model
