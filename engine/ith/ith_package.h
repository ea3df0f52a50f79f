// The in-the-hoop package: a design of in-the-hoop articles split into one
// hoop frame per prepared part and one for the main design, each centred on
// the hoop's middle, with the fabric pieces its operator cuts beforehand.
//
//   CalcResult<std::vector<PackageFrame>> frames = ithPackage(project, snap);
//   for (const PackageFrame& f : *frames) write(f.plan);   // parts first, the main design last
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/ith/ith_record.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"
#include "engine/plan/stitch_plan.h"

namespace engine::ith {

// A fabric piece to cut: a layer's outline (the placement outline, or an
// envelope's front and backs) with its hem folds.
struct PackagePiece {
  std::string ownerId;  // the in-the-hoop object
  std::string name;     // the layer's name
  geometry::Rings path;
  std::vector<geometry::Line> folds;
  int quantity = 1;
  bool mirrored = false;  // cut with the fabric's other side up
};

struct PackageFrame {
  int index = 1;                       // from 1, in sewing order
  std::optional<std::string> rootId;   // the prepared part; none for the main design
  int quantity = 1;                    // how many of the part the main design needs
  json project;                        // the design moved so the frame's stitches are centred on the origin
  plan::StitchPlan plan;               // the frame's plan, moved the same way
  std::vector<std::string> objectIds;  // objects that produced runs, in sewing order
  std::vector<PackagePiece> pieces;
};

// One frame per prepared part (in project order) and one for the main
// design, each compiled with tie stitches; frames without stitches are left
// out. Validates the workflow first; a part listed by no in-the-hoop object
// or needed through a chain of more than 10,000 listings fails with
// "ith.error.references", more than 128 frames with "ith.error.package",
// and a frame whose stitches exceed the hoop by more than 0.05 mm with
// "ith.error.split" naming its part.
CalcResult<std::vector<PackageFrame>> ithPackage(const model::Project& project, const model::Snap& snap);

// The frame as the package job answers it, with its plan in the given
// (packed) form; pieces' outlines as paths of corner anchors.
json packageFrameJson(const PackageFrame& frame, json plan);

}  // namespace engine::ith
