// Registration marks ("Passmarke"): small crosses sewn in the overlap of two
// hoop frames, so that the operator can line the fabric up again after
// re-hooping. Every frame after the first wants two marks it shares with an
// earlier frame, placed clear of the design and as far apart as they can be.
//
//   MarkPlacement placed = registrationPoints(frames, objectBoxes, markCentres);
//   for (Point p : placed.points) project.objects.push_back(registrationMark(p, colorId, newId()));
//   std::optional<Point> one = singleMarkPoint(frames, markCentres, designBounds, 12);
#pragma once

#include <optional>
#include <vector>

#include "engine/multihoop/frame_planning.h"

namespace engine::multihoop {

inline constexpr double kMarkSizeMm = 6;

struct MarkPlacement {
  std::vector<Point> points;    // new mark centres, in the order they were chosen
  std::vector<int> unresolved;  // frames (0-based) still short of marks
  std::vector<int> tight;       // frames (0-based) whose marks lie less than 40 mm apart
};

// New mark centres so that every frame after the first shares perFrame marks
// with an earlier frame. A mark's square (+-markSize / 2) lies in both
// frames and keeps markSize / 2 from every object's bounds.
MarkPlacement registrationPoints(const std::vector<Frame>& frames, const std::vector<Bounds>& objectBounds,
                                 const std::vector<Point>& existingMarks, double markSize = kMarkSizeMm,
                                 int perFrame = 2);

// One mark centre in the overlap of a frame and its right or lower
// neighbour, just outside the design; nothing when no frame has one.
std::optional<Point> singleMarkPoint(const std::vector<Frame>& frames, const std::vector<Point>& existingMarks,
                                     const Bounds& designBounds, double overlapMm, double markSize = kMarkSizeMm);

// The mark object as a design record: one open sub-path through the four
// ends of a cross of `size` at the point, sewn as a 2 mm running stitch.
json registrationMark(Point point, const std::string& colorId, const std::string& id, double size = kMarkSizeMm);

}  // namespace engine::multihoop
