// Skeleton branches cleaned up before they are sewn as centre columns: a
// raw skeleton splits at the wrong places, doubles itself at junctions,
// sprouts spurs and stops short of the stroke ends. Each step here mends one
// of those, as a hand digitiser would place the columns.
//
//   std::vector<Branch> columns = centreLineBranches(skeletonBranches(rings), rings, index);
#pragma once

#include <vector>

#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/junction_zones.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

// Open branches of at least 5 points split where they turn by at least 120
// degrees (directions over 0.5 mm each side), strongest first, splits at
// least 1 mm apart.
std::vector<Branch> splitAtSharpTurns(const std::vector<Branch>& branches);

// Open branches split where the straight stretches [-2.6, -0.5] and
// [0.5, 2.6] mm around a point (each straight within 20 degrees) differ by
// at least 75 degrees, not within 2.6 mm of the ends, strongest first, at
// least 2 mm apart. `split` tells whether any was.
std::vector<Branch> splitAtBends(const std::vector<Branch>& branches, bool* split = nullptr);

// Longest first, the points of a branch within 0.4 mm of a kept branch and
// parallel to it (|cos| > 0.9) are removed, only inside the zones when
// zones are given; stretches of at least 1.5 mm that remain are kept.
std::vector<Branch> withoutParallelDuplicates(const std::vector<Branch>& branches,
                                              const std::vector<JunctionZone>& zones);

// Branches cut where they enter a zone; piece ends in a zone joined across
// it when they run on straight (directions differ by 140 degrees or more)
// and the gap is inside; the widest piece passes through the zone (or the
// longest is extended into it), and the others are extended to meet it.
std::vector<Branch> cutAtZones(const std::vector<Branch>& branches, const std::vector<JunctionZone>& zones,
                               const geometry::RegionIndex& shape);

// Branches of at most 6 mm lying mostly (60 %) within the band of a branch
// at least max(1.5 x their length, 6 mm) long are dropped.
std::vector<Branch> withoutShortSpurs(const std::vector<Branch>& branches);

// Each open end widened to the span measured square to it, then carried on
// towards the outline: straight up to 0.15 mm short of it, or along a curve
// where the stroke bends away right at the end.
Branch extendedEnds(const Branch& b, const std::vector<Branch>& others, const geometry::RegionIndex& shape);

// Every open branch whose median width exceeds minMedianWidth with its ends
// extended, the other branches (as given) bounding each extension.
std::vector<Branch> withExtendedEnds(std::vector<Branch> branches, const geometry::RegionIndex& shape,
                                     double minMedianWidth = -1);

// An end that runs across another branch's band (more than 25 degrees off
// it) for more than 1.2 mm is trimmed back to reach max(0.8 mm, the band)
// into it. The branch's own part more than 18 mm (at most three times its
// half length) from the end counts as another branch.
std::vector<Branch> withoutOverlappingEnds(const std::vector<Branch>& branches);

// Branches lying for at least 80 % inside another branch's width discs are
// removed, the most covered first; of two that cover each other the longer
// stays.
std::vector<Branch> withoutCoveredBranches(std::vector<Branch> branches);

// Stretches of at least 1.5 mm of the branches before the clean-up that no
// kept branch covers, added back.
std::vector<Branch> withLostParts(std::vector<Branch> kept, const std::vector<Branch>& before);

// Chain order, with branches shorter than min(6.5 mm, 0.55 x the longest)
// moved just before the long branch nearest their middle.
std::vector<Branch> sewingOrder(const std::vector<Branch>& branches);

// The branches a centre-line satin sews, in their order. A lone open
// branch is sewn as it is; branches without junction zones or bends, wide
// ones with extended ends. Branches that double each other (parallelShare
// above 5 %) are sewn with extended ends (wide ones), then overlapping ends
// are trimmed and covered branches left out: an end carried on across a
// stroke would sew rungs aslant through the junction. Otherwise they are
// split at bends (without zones) and go through the clean-up: sharp turns,
// parallel duplicates and zone cuts (when there is more than one branch),
// short spurs, end extension, overlapping ends, covered branches, lost
// parts, sewing order.
struct CentreLines {
  std::vector<Branch> branches;
  // Whether the underlay columns limit how fast their rungs turn: a lone
  // open stroke whose ends lie more than two median widths apart. Its
  // cover follows the centre line, whose turns its rays measure well; the
  // limit there sews longer diagonal stitches at the hooked ends. Branches
  // that double each other keep their own directions too: limited, the
  // underlay leaves the shape where they cross (the 8's waist).
  bool robustUnderlay = false;
};
CentreLines centreLineBranches(const std::vector<Branch>& branches, const geometry::Rings& rings,
                               const geometry::RegionIndex& shape);

// The branch's length along its points.
double branchLength(const Branch& b);

}  // namespace engine::stitch::satin
