// Rungs into stitches: the needle alternates between the two ends of the
// cross lines of a column, and stretches too narrow for a zigzag become a
// walk along their centres.
//
//   std::vector<Rung> rungs = ...;   // from a rail, ring or centre column
//   Line run = rungsToStitches(rungs, false, {.underlay = false});
#pragma once

#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch::satin {

using geometry::Line;
using geometry::Point;

// A cross line between the two rails of a column.
struct Rung {
  Point a;
  Point b;
  Point c;         // its centre
  double widthMm;  // usable width (may be less than |ab| where the shape narrows)
  // 0 ... 1: how much the rung belongs to a hooked column, whose inner
  // edge turns sharply (its stagger moves less, its angle may change more).
  double innerMix = 0;
};

// A rung from a to b, its usable width its length.
Rung rungBetween(Point a, Point b);
// The rung shortened by `inset` at both ends (an underlay inside the cover).
Rung insetRung(const Rung& r, double inset);

struct RungStitching {
  bool closed = false;
  bool underlay = false;
  // Move a needle point that falls within 0.25 mm of the previous needle
  // point on its side inwards along its rung (ring and centre columns).
  bool stagger = false;
  // A needle at least this far from its rung's centre stays that far when
  // staggered, so a narrow column keeps its width (0: no floor).
  double staggerKeepHalfMm = 0;
  // Sew narrow stretches of a column that also has wide rungs forward,
  // back and forward again, so the thin part holds as well as the satin.
  bool tripleNarrow = false;
};

// Rungs at least 1 mm wide alternate their a end (even index) and b end
// (odd index). A stretch of narrower rungs becomes a centre walk: the
// transition where the width crosses 1 mm, the narrow rungs' centres
// (simplified with 0.03 mm, cut into steps of at most 2 mm) and the next
// transition. Without any wide rung: nothing for underlay, else the centre
// walk. Closed columns end at their first point.
Line rungsToStitches(const std::vector<Rung>& rungs, const RungStitching& o);

// The needle point moved inwards along the rung from `side` (its a or b
// end) by the stagger rule, given the previous needle point on that side
// and the number of moves made so far (odd moves add 0.4 mm): at most half
// way to the rung's centre, and never nearer to it than keepHalfMm when it
// started at least that far.
Point staggered(const Rung& rung, Point side, Point previousSameSide, int& moves, double keepHalfMm = 0);

}  // namespace engine::stitch::satin
