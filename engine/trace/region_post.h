// What a traced region becomes: a circle recognised as a disc or a ring
// (a round fill, a running or satin circle, or a filled ring), and the fill
// angle that leaves the fewest separate row pieces.
//
//   RegionStitch s = postProcessRegion(region.path, {.circles = true, .autoAngle = true});
//   // s.kind == StitchKind::Satin for a 5 mm ring; s.fillAngleDeg for fills
#pragma once

#include <optional>

#include "engine/import/import_result.h"
#include "engine/model/path.h"

namespace engine::trace {

struct RegionPostOptions {
  bool circles = false;
  bool autoAngle = true;
};

struct RegionStitch {
  import::StitchKind kind = import::StitchKind::Fill;
  model::Path path;
  std::optional<double> widthMm;       // satin circles
  std::optional<double> fillAngleDeg;  // fills, with autoAngle
};

struct Circle {
  geometry::Point centre;
  double radius = 0;
};

// The least-squares circle of the points (centre from their second- and
// third-order moments, radius their mean distance), when none deviates from
// it by more than max(0.25 mm, 1 % of the radius).
std::optional<Circle> fitCircle(const std::vector<geometry::Point>& points);

// The fill angle (0 to 168.75 degrees in steps of 11.25) whose rows across
// the rings break into the fewest extra pieces, from 45 degrees.
double autoFillAngle(const model::Path& path);

RegionStitch postProcessRegion(const model::Path& path, const RegionPostOptions& options);

}  // namespace engine::trace
