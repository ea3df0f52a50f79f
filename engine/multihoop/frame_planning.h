// Hoop frames over a design larger than the hoop: a regular grid with
// overlap, frames fitted to object clusters, or frames placed by hand.
// A frame is a hoop rectangle in design coordinates (mm, y down).
//
//   Bounds design = stitchedBounds(project.objects);
//   std::vector<Frame> frames = gridFrames(design, 200, 200, 12);   // 250 x 150 mm: 2 x 1
//   Frame part = centredFrame(partBounds, 100, 100);
//   FrameSize size = fitFrameSize(selection, hoopSizes, 6);
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/result.h"

namespace engine::multihoop {

using geometry::Bounds;
using geometry::Point;
using json = nlohmann::json;

struct Frame {
  double x = 0, y = 0, w = 0, h = 0;
  int col = 0, row = 0;
  std::optional<double> rot;  // degrees; frames placed by hand may be turned by 90

  double right() const { return x + w; }
  double bottom() const { return y + h; }
  Point centre() const { return {x + w / 2, y + h / 2}; }
  Bounds box() const { return {x, y, x + w, y + h}; }
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct FrameSize {
  double w = 0, h = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// How many frames of `size` with `overlap` cover `extent` along one axis:
// 1 when it fits, else ceil((extent - overlap) / max(1, size - overlap)).
int frameCount(double extent, double size, double overlap);

// How far the grid may move from the centre of the bounds along each axis:
// half the slack between the length the frames cover and the extent (>= 0).
Point gridOffsetLimit(const Bounds& bounds, double w, double h, double overlap);

// The grid of w x h frames over the bounds, centred on them and moved by the
// offset (clamped to +-gridOffsetLimit), row by row; none for empty bounds.
std::vector<Frame> gridFrames(const Bounds& bounds, double w, double h, double overlap, Point offset = {0, 0});

// A w x h frame centred on the bounds.
Frame centredFrame(const Bounds& bounds, double w, double h, int col = 0);

// The smallest-area size that holds the bounds grown by margin on every side
// (1e-6 tolerance); the largest-area size when none does; the grown bounds
// themselves (at least 1 x 1) without sizes.
FrameSize fitFrameSize(const Bounds& bounds, const std::vector<FrameSize>& sizes, double margin = 0);

// True for what the frames cover: visible, stitching, no registration mark.
bool isFramedObject(const model::DesignObject& object);
// The object's extent, as every frame test measures it.
Bounds objectBounds(const model::DesignObject& object);
// The extent of the framed objects (registration marks and hidden or
// non-stitching objects left out).
Bounds framedBounds(const std::vector<model::DesignObject>& objects);

// One centred frame per cluster of framed objects (grouped objects form one
// cluster); overlapping clusters merge while the merged bounds fit the
// largest width and height among the sizes. col is the cluster's index.
std::vector<Frame> clusterFrames(const std::vector<model::DesignObject>& objects, const std::vector<FrameSize>& sizes,
                                 double margin);

struct MultiHoopSettings {
  bool enabled = true;
  std::string mode = "grid";  // "grid" or "manual"
  double hoopOverlapMm = 12;
  Point offsetMm{0, 0};
};

// The frames the design is sewn in: none when disabled; the manual frames
// (col = index, row 0) in manual mode; else the grid of hoop-sized frames
// over the framed objects.
std::vector<Frame> plannedFrames(const std::vector<model::DesignObject>& objects, const model::Hoop& hoop,
                                 const std::vector<Frame>& manualFrames, const MultiHoopSettings& settings);

// {x, y, w, h, col, row, rot?}
json frameToJson(const Frame& f);
// Reads {x, y, w, h} with finite numbers and w, h > 0; col, row and rot are
// optional. Fails with "multihoop.invalid".
Result<Frame> frameFromJson(const json& j);
Result<std::vector<Frame>> framesFromJson(const json& j);
// Reads {enabled?, mode?, hoopOverlapMm?, offsetMm?}; fails with "multihoop.invalid".
Result<MultiHoopSettings> multiHoopSettingsFromJson(const json& j);

}  // namespace engine::multihoop
