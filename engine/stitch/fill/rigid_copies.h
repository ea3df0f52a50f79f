// Rigid pattern copies: the copies of one part of a pattern generator sew
// alike, so the part's fill is computed once, in the part's own frame, and
// each copy takes those runs turned and moved by its pose.
//
//   if (auto runs = rigidCopyRuns(object, snap.maxSatinStitchMm)) use(**runs);
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/affine.h"
#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/result.h"

namespace engine::stitch::fill {

// The pose of a rigid copy: its part's frame turned by `angle` degrees and
// moved to (x, y); nothing for an object that is no rigid copy (no `genId`,
// no pose with `rigid` true and numeric part, angle, x and y).
struct RigidPose {
  int part = 0;
  geometry::Affine placement = geometry::kIdentity;
  std::string revision;                  // the part's source revision
  std::optional<double> sourceAngleDeg;  // the part's own fill angle
};
std::optional<RigidPose> rigidPoseOf(const model::DesignObject& object);

// The fill runs of a rigid copy: its part's runs (computed once per
// generator part and source revision) mapped by the copy's pose; nothing
// for an object that is no rigid copy.
std::optional<Result<std::vector<geometry::Line>>> rigidCopyRuns(const model::DesignObject& object,
                                                                 double maxSatinStitchMm);

// The page's record of a pattern generator's motif part. Storing the same
// path, params and revision again changes nothing; storing anything else
// drops the runs computed for that part.
void storeMotifPart(const std::string& genId, int part, const model::Path& path, const nlohmann::json& params,
                    const std::string& revision);
// Forgets every part of the generator and the runs computed for them.
void clearMotifParts(const std::string& genId);

}  // namespace engine::stitch::fill
