// Stroke pieces: a closed letter-like shape cut into the strokes a hand
// digitiser would sew one by one, each simple enough for a column along
// its length. Cuts run between inward corners that face each other at a
// junction (the stem and bar of a "T"), from an inward corner along the
// edge it continues (the foot of an "L"), and a hole next to a junction is
// joined into the outline there.
//
//   for (const StrokePiece& piece : strokePieces(rings)) sew(piece.path);
#pragma once

#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::satin {

struct StrokePiece {
  geometry::Rings rings;  // the outer ring, then the holes inside it
  model::Path path;       // the rings as closed straight sub-paths
  double areaMm2 = 0;
  int butts = 0;         // squared ends made by the cuts
  bool bridged = false;  // a hole joined into the outline
  bool rayCut = false;   // cut along an edge's continuation
  bool first = false;    // a crossing bar, sewn before the stem it crosses
};

// The shape's pieces, most squared ends first, then the smallest. Junction
// zones (turn limit 120 degrees) of exactly two corners, one on the outline
// and one on a hole, with a straight inside line between, join the hole
// into the outline. In the other zones the corners of one ring pair up (two;
// the closest of three with an inside chord; the shortest non-crossing two
// pairs of four) and each inside chord splits its ring, unless a part keeps
// less than 4 % of the area, both parts are capped at both ends (the cut
// turns less than 32 degrees there) or a part is nearly round around a
// hole. Then at each inward corner (70 degrees over +-0.25 mm, not within
// 1.2 mm of a corner used so far; on a piece that is a consistent band only
// corners of 80 degrees or more, where its column would fan), a ray
// continuing one of its edges may cut the piece when both parts are large
// enough, one gets a squared end, and the parts are elongated bands (see
// the .cpp for the limits); a hole joined into the outline no longer keeps
// rays away. Two repairs follow: two bars either side
// of a stem become one bar across it, sewn first (the stem stays whole);
// the widened end of a tall stem moves to the stroke beside it. Nothing
// when no cut is made, and for outlines of more than 20,000 points or 256
// inward corners.
std::vector<StrokePiece> strokePieces(const geometry::Rings& rings);

// A thin, long ring: its perimeter squared is at least 20 times its area.
bool elongatedRing(const geometry::Ring& ring);

// The rings as a path of closed sub-paths through their points.
model::Path ringsPath(const geometry::Rings& rings);

}  // namespace engine::stitch::satin
