/*
 * Bends straight fill rows into waves and keeps the result inside the shape. waveFill lays the
 * rows, waveRows shifts their points sideways, and clipped cuts each shifted run at the outline,
 * walking along a ring where the run leaves and returns through it. The pieces are then joined
 * along that same outline and cleaned. The wave depends on a point's place in the plane, not on
 * its distance along the run, so where a row starts doesn't change its phase.
 */
#include "engine/stitch/fill/wave_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/geometry/affine.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/stitch/fill/outline_join.h"
#include "engine/stitch/fill/run_cleanup.h"
#include "engine/stitch/fill/serpentine.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

constexpr double kMeanderShare = 0.42;
constexpr double kMeanderRowsPerWave = 2.4;
constexpr double kMeanderMinWaveMm = 4;
constexpr double kMeanderMinStepMm = 0.8;
constexpr double kCornerDeg = 45;
constexpr double kFlatCross = 1e-9;
constexpr double kShortInsideMm = 0.2;
constexpr double kRingSkipMm = 0.3;
constexpr double kKeepTurnDeg = 20;
constexpr double kLongStitchShare = 1.001;

// Floor keeps the result in [0, 1) for negative x too: -0.25 gives 0.75, so waves run on unbroken
// across the origin.
double frac(double x) { return x - std::floor(x); }

// A number in [0, 1) per row and salt, on the engine's own sine so that
// every build waves alike.
double waveHash(double k, double m) { return frac(num::sin(127.1 * k + 311.7 * m) * 43758.5453); }

// Period 1: v = 0 gives -1, 0.25 gives 0, 0.5 gives 1. The corners fall on multiples of 0.5, which
// is where withCornerPoints adds points.
double triangle(double v) {
  const double f = frac(v);
  return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
}

// The run without points on the straight line between their neighbours.
Line withoutFlatPoints(const Line& run) {
  if (run.size() < 3) return run;
  Line out{run.front()};
  for (std::size_t k = 1; k + 1 < run.size(); ++k) {
    const Point a = out.back(), b = run[k], c = run[k + 1];
    // Measured from the last point kept. The dot product saves a point where the run doubles
    // straight back: for (0,0), (5,0), (2,0) the cross product is 0 but the dot product is -15.
    if (std::fabs(geometry::cross(b - a, c - b)) > kFlatCross || geometry::dot(b - a, c - b) < 0) out.push_back(b);
  }
  out.push_back(run.back());
  return out;
}

// Extra points wherever the position along d crosses a multiple of half a
// wavelength: the zig-zag's corners.
Line withCornerPoints(const Line& run, Point d, double halfWave) {
  Line out{run.front()};
  for (std::size_t k = 1; k < run.size(); ++k) {
    const Point a = run[k - 1], b = run[k];
    const double xa = geometry::dot(a, d) / halfWave, xb = geometry::dot(b, d) / halfWave;
    if (xa != xb) {
      const bool up = xb > xa;
      // Starts at the first multiple strictly past a and stops short of b, so an end already on a
      // corner isn't doubled: from 0.5 to 3 it adds 1 and 2.
      double m = up ? std::floor(xa) + 1 : std::ceil(xa) - 1;
      while (up ? m < xb : m > xb) {
        out.push_back(geometry::lerp(a, b, (m - xa) / (xb - xa)));
        m += up ? 1 : -1;
      }
    }
    out.push_back(b);
  }
  return out;
}

// The run resampled at the step, each stretch between its turns alone so
// that the rows' ends and turns stay needle points.
Line resampledKeepingTurns(const Line& run, double step) {
  std::vector<Point> turns;
  for (const auto& c : geometry::corners(run, false, kCornerDeg)) turns.push_back(run[c.index]);
  return geometry::stitchLine(run, turns, step, false);
}

struct Crossing {
  double t = 0;  // along the stitch
  OutlinePlace place;
};

// The stitch's proper crossings with the ring edges, sorted along it.
std::vector<Crossing> crossings(Point a, Point b, const Rings& rings, const geometry::RegionIndex& index) {
  std::vector<Crossing> out;
  if (index.segmentCuts(a, b).size() <= 2) return out;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const auto& ring = rings[r];
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point c = ring[k], d = ring[(k + 1) % ring.size()];
      const geometry::SegmentSides s = geometry::segmentSides(a, b, c, d);
      if (!s.properCrossing()) continue;
      out.push_back({s.alongAb(), {static_cast<int>(r), k, s.alongCd()}});
    }
  }
  // Edges were visited in ring order, but clipped needs the cuts in ascending t to form
  // consecutive pieces.
  std::sort(out.begin(), out.end(), [](const Crossing& x, const Crossing& y) { return x.t < y.t; });
  return out;
}

// The clip shape, indexed once for all the runs clipped to it.
struct ClipShape {
  explicit ClipShape(const Rings& rings) : rings(rings), index(rings), outline(rings) {}
  // Held by reference, so the rings must outlive this object.
  const Rings& rings;
  geometry::RegionIndex index;
  OutlineRings outline;
};

Line clipped(const Line& polyline, const ClipShape& shape, double stitchLen);

}  // namespace

double waveAmplitude(const std::string& pattern, double spacing, double stitchLen) {
  if (pattern == "meander") return std::fabs(spacing) * kMeanderShare;
  // With waveRows' wavelength of stitchLen x sqrt 2, each side of the zig-zag is one stitch at 45
  // degrees: for 4 mm, half a wave is 2.83 mm long and swings 2.83 mm across, a slant of 4 mm.
  if (pattern == "chevron") return std::max(0.5, stitchLen) / (2 * std::numbers::sqrt2);
  return 0;
}

Line clipToShape(const Line& polyline, const Rings& clipRings, double stitchLen) {
  return clipped(polyline, ClipShape(clipRings), stitchLen);
}

namespace {

// Works in three passes: split the polyline at its ring crossings, string the inside pieces
// together with ring walks between them, then cut long stitches. stitchLen must be above 0, as it
// divides the lengths.
Line clipped(const Line& polyline, const ClipShape& shape, double stitchLen) {
  if (polyline.size() < 2) return {};
  const geometry::RegionIndex& index = shape.index;
  // Pieces between crossings, in order along the polyline.
  struct Piece {
    Point from, to;
    std::optional<OutlinePlace> enter, leave;  // crossings at its ends
    bool inside = false;
  };
  std::vector<Piece> pieces;
  for (std::size_t k = 1; k < polyline.size(); ++k) {
    const Point a = polyline[k - 1], b = polyline[k];
    const std::vector<Crossing> cuts = crossings(a, b, shape.rings, index);
    for (std::size_t c = 0; c <= cuts.size(); ++c) {
      Piece piece;
      piece.from = c == 0 ? a : geometry::lerp(a, b, cuts[c - 1].t);
      piece.to = c == cuts.size() ? b : geometry::lerp(a, b, cuts[c].t);
      if (c > 0) piece.enter = cuts[c - 1].place;
      if (c < cuts.size()) piece.leave = cuts[c].place;
      // No edge is properly crossed within a piece, so its midpoint speaks for all of it; its ends
      // may lie on the outline itself.
      piece.inside = index.contains(geometry::lerp(piece.from, piece.to, 0.5));
      if (piece.inside && piece.enter && piece.leave && distance(piece.from, piece.to) < kShortInsideMm) {
        piece.inside = false;
      }
      pieces.push_back(piece);
    }
  }
  Line out;
  std::optional<OutlinePlace> exit;
  bool wasInside = false;
  for (const Piece& piece : pieces) {
    if (!piece.inside) {
      // Only the first outside piece after an inside one sets the exit. Later ones, including
      // short pieces demoted above, leave it alone, so the walk starts where the run really left.
      if (wasInside) exit = piece.enter;
      wasInside = false;
      continue;
    }
    if (!wasInside) {
      if (!out.empty() && exit && piece.enter && exit->ring == piece.enter->ring) {
        // Back through the ring it left by: follow the ring there.
        // Ring points close to the last point are skipped, but not the
        // ring's corners: a chord past one would cut across the outside.
        std::vector<Point> walk{out.back()};
        for (const Point q : shape.outline.between(*exit, *piece.enter)) walk.push_back(q);
        walk.push_back(piece.from);
        bool lastIsCorner = false;
        for (std::size_t w = 1; w + 1 < walk.size(); ++w) {
          const bool corner = geometry::turnDegrees(walk[w] - walk[w - 1], walk[w + 1] - walk[w]) >= kKeepTurnDeg;
          // On a gentle curve with points 0.2 mm apart, every second one is kept.
          if (corner || distance(walk[w], out.back()) > kRingSkipMm) {
            out.push_back(walk[w]);
            lastIsCorner = corner;
          }
        }
        // A last point this close to the re-entry is moved onto it, which avoids a tiny stitch; a
        // corner stays, since moving it would cut the corner off.
        if (!lastIsCorner && distance(out.back(), piece.from) <= kRingSkipMm) out.back() = piece.from;
      }
      if (out.empty() || !(out.back() == piece.from)) out.push_back(piece.from);
    }
    out.push_back(piece.to);
    wasInside = true;
  }
  if (out.size() < 2) return {};
  Line cut{out.front()};
  for (std::size_t k = 1; k < out.size(); ++k) {
    const double len = distance(out[k - 1], out[k]);
    // The tolerance stops a stitch of 4.003 mm at a 4 mm limit from being halved. A 9 mm stitch
    // becomes three of 3 mm.
    if (len > kLongStitchShare * stitchLen) {
      const int n = static_cast<int>(std::ceil(len / stitchLen));
      for (int s = 1; s < n; ++s) cut.push_back(geometry::lerp(out[k - 1], out[k], double(s) / n));
    }
    cut.push_back(out[k]);
  }
  return cut;
}

}  // namespace

std::vector<Line> waveRows(const std::vector<Line>& runs, const Rings& clipRings, double angleDeg, double spacing,
                           const std::string& pattern, double stitchLen) {
  const double r = std::fabs(spacing);
  const double rad = geometry::degToRad(angleDeg);
  const Point d{num::cos(rad), -num::sin(rad)}, n{num::sin(rad), num::cos(rad)};
  const double A = waveAmplitude(pattern, spacing, stitchLen);
  const bool chevron = pattern == "chevron";
  const bool random = !chevron && kMeanderRowsPerWave * r < kMeanderMinWaveMm;
  const double W =
      chevron ? std::max(0.5, stitchLen) * std::numbers::sqrt2 : std::max(kMeanderRowsPerWave * r, kMeanderMinWaveMm);
  // Random rows always have W = 4, hence a step of 1 mm. Otherwise there are six points per wave,
  // fewer when W is below 4.8 and the 0.8 mm floor applies.
  const double step = std::max(kMeanderMinStepMm, random ? W / 4 : W / 6);
  const double twoPi = 2 * std::numbers::pi;
  const ClipShape clip(clipRings);
  std::vector<Line> out;
  for (const Line& run : runs) {
    // A chevron is straight between corners, so flat points go first and only real corners become
    // needle points; a sine needs evenly spaced points to show its curve.
    Line pts = chevron ? withCornerPoints(withoutFlatPoints(run), d, W / 2) : resampledKeepingTurns(run, step);
    for (Point& p : pts) {
      const double x = geometry::dot(p, d);
      // The row number comes from the position across the rows, not from the order of the runs: at
      // 0.5 mm spacing a point 1 mm across is in row 2.
      const double k = r > 0 ? num::jsRound(geometry::dot(p, n) / r) : 0;
      double shift = 0;
      if (chevron) {
        shift = A * triangle(x / W);
      } else if (random) {
        const double period = 4 + 4 * waveHash(k, 7);
        shift = A * num::sin(twoPi * (x / period + waveHash(k, 13)));
      } else {
        // Odd rows run half a wave later and so swing against their neighbours. The fabs is needed
        // because fmod of a negative row number is negative.
        const bool odd = std::fmod(std::fabs(k), 2) == 1;
        shift = A * num::sin(twoPi * (x / W + (odd ? 0.5 : 0)));
      }
      p = p + n * shift;
    }
    Line inside = clipped(pts, clip, stitchLen);
    if (inside.size() >= 2) out.push_back(std::move(inside));
  }
  return out;
}

std::vector<Line> waveFill(const Rings& rings, const std::vector<bool>& holes, const FillParams& p,
                           const geometry::RegionIndex& index) {
  const double L = p.pattern == "meander" ? kMeanderStitchMm : p.maxStitchLenMm;
  const double A = waveAmplitude(p.pattern, p.spacingMm, L);
  Rings clip = p.pullCompMm > 0 ? geometry::offsetRings(rings, holes, p.pullCompMm) : rings;
  if (clip.empty()) clip = rings;
  RowFillParams rp;
  rp.angleDeg = p.angleDeg;
  rp.spacingMm = p.spacingMm;
  rp.stitchMm = L;
  rp.offsetRule.kind = OffsetRule::Kind::None;
  rp.extendPct = p.pullCompPct;
  std::vector<Line> base;
  // Meander passes this limit at spacings above about 1.19 mm (0.5 / 0.42).
  if (A > kGrowRowsAboveMm) {
    // Rows reach past the outline by the amplitude, so the waves' crests
    // meet the outline instead of stopping short of it.
    const Rings grown = geometry::offsetRings(rings, holes, p.pullCompMm + A);
    base = rowFill(grown.empty() ? rings : grown, rp);
  } else {
    // Small waves need no grown outline, so the rows themselves are lengthened by the pull
    // compensation; the other branch has it in the offset.
    rp.extendMm = p.pullCompMm;
    base = rowFill(rings, rp);
    SerpentineOptions o;
    o.shortenTravel = false;
    std::vector<Line> serp =
        serpentineFill(rings, FillRows{p.angleDeg, p.spacingMm, L, rp.offsetRule, p.pullCompMm, p.pullCompPct}, o);
    // The serpentine replaces the plain rows only when it gives fewer separate runs.
    if (!serp.empty() && serp.size() < base.size()) base = std::move(serp);
  }
  // Joining uses the same rings that clipped the waves, because the cut ends lie on them.
  std::vector<Line> runs = joinAlongOutline(waveRows(base, clip, p.angleDeg, p.spacingMm, p.pattern, L), clip, L);
  const CleanupParams cp{L, p.pullCompMm};
  for (Line& run : runs) run = cleanFillRun(run, cp, index);
  return runs;
}

}  // namespace engine::stitch::fill
