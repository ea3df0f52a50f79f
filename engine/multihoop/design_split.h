// Splitting a design among its hoop frames and moving each frame's share
// into hoop coordinates, so that every frame compiles as a design of its own.
//
// Objects that a frame's keep box holds go whole; others are cut at the keep
// box (the frame less half the part of the overlap that is not sewn twice),
// so the pieces of two neighbouring frames overlap by the stitch overlap.
//
//   CalcResult<std::vector<FrameShare>> shares = splitDesign(project.objects, frames, {12, 4});
//   std::vector<json> placed = placeInFrame(shares->front().objects, shares->front().cell);
//   CalcResult<json> exportList = frameProjects(project, settings);   // one project per frame
#pragma once

#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/multihoop/frame_planning.h"

namespace engine::multihoop {

struct SplitOptions {
  double frameOverlapMm = 12;
  double stitchOverlapMm = 4;
  bool keepWhole = false;   // an object one frame holds whole is not cut
  bool keepGroups = false;  // a group that one frame holds goes to that frame whole
};

// A frame and the object records it sews: whole objects as given, cut
// pieces as copies with a new id and the cut path.
struct FrameShare {
  Frame cell;
  std::vector<json> objects;
  std::vector<bool> cut;  // per object: a new piece rather than a design object
};

// Nothing for a design with a visible in-the-hoop object. Fails with
// "fonts.hoopWhole" (naming the object) when a stitch-font letter fits no
// single frame. Frames come in the order of the first object each sews;
// frames without objects last.
compile::CalcResult<std::vector<FrameShare>> splitDesign(const std::vector<model::DesignObject>& objects,
                                                         const std::vector<Frame>& frames, const SplitOptions& options);

// The records moved so that the frame's centre is the origin, then turned by
// the frame's rot: points, handles, the stitch frame, the rotation and the
// fill and quilt directions with their guide points.
std::vector<json> placeInFrame(const std::vector<json>& objects, const Frame& frame);

// How many framed objects no single frame holds whole (0 with at most one frame).
int objectsNotInOneFrame(const std::vector<model::DesignObject>& objects, const std::vector<Frame>& frames);

struct ExportSettings {
  MultiHoopSettings frames;
  double stitchOverlapMm = 4;
  bool keepWhole = true;
};

// The designs a multi-hoop export writes: the planned frames (the project's
// manual frames in manual mode), split with keepWhole (always in manual mode)
// and keepGroups in manual mode, each frame's objects placed in a copy of
// the project without background image and patch bundling.
// {cells: number of planned frames, frames: [{cell, project}]}.
compile::CalcResult<json> frameProjects(const model::Project& project, const ExportSettings& settings);

}  // namespace engine::multihoop
