// The centre lines of a closed satin shape: its skeleton branches (at
// 8 pixels per mm) merged where they continue straight through a
// junction, resampled so that no step exceeds 0.3 mm, and the small round
// rings that have no skeleton (dots).
//
//   for (const Branch& b : skeletonBranches(rings)) sew(centreColumn(b, ...));
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/skeleton.h"

namespace engine::stitch::satin {

using Branch = geometry::SkeletonBranch;
using geometry::Point;
using geometry::Rings;

inline constexpr double kBranchPxPerMm = 8;
inline constexpr double kBranchPruneMm = 1.5;

// The merged branches of the rings' skeleton, in chain order: from the
// first branch on, each next one is the branch with the nearest free end
// (an open branch joined at its end is reversed). Ends within 0.7 mm form a
// node; pairs of ends there whose directions (over 1.5 mm) differ by at
// least 100 degrees are matched greedily, most opposite first, and linked.
// The skeleton is traced at pxPerMm and pruned of spurs below pruneMm.
std::vector<Branch> skeletonBranches(const Rings& rings, double pxPerMm = kBranchPxPerMm,
                                     double pruneMm = kBranchPruneMm);

// Outer rings (not holes) whose bounding box is at most 12 mm and that
// hold no point of the branches.
std::vector<geometry::Ring> smallRings(const Rings& rings, const std::vector<Branch>& branches);

// Where the branch comes back within 0.7 mm of itself after at least 8 mm
// of its own length (a figure eight traced as one loop): the angle in
// degrees (0 ... 90) between its directions there. Nothing when it does not.
std::optional<double> selfCrossingDeg(const Branch& b);

// The share (0 ... 1) of the branches' points that have a point of another
// branch within 0.55 x their width running parallel (|cos| > 0.9): the
// branches then double each other.
double parallelShare(const std::vector<Branch>& branches);

// Greedy chain order: from the first branch on, each next one is the
// branch with an end nearest the current end; an open branch met at its
// last point is reversed.
std::vector<Branch> chainOrder(std::vector<Branch> branches);

Branch reversedBranch(Branch b);

// The unit direction of the branch at point i (from its neighbours).
Point directionAt(const Branch& b, std::size_t i);

// The middle value of the branch's widths (the upper one of an even count).
double medianWidth(const Branch& b);

// The branch with points inserted so that no step exceeds maxStep (widths
// interpolated).
Branch resampledBranch(const Branch& b, double maxStep);

}  // namespace engine::stitch::satin
