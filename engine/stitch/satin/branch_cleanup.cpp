/*
 * Turns centre-line branches, lines with a width at each point, into the columns to be sewn: it
 * cuts them at turns and junctions, joins what runs straight through, drops spurs and doubles,
 * lengthens ends and orders the result. centreLineBranches picks the path: doubled, lone and
 * junction-free inputs can leave early, the rest pass through the whole chain. Each step takes a
 * list of branches and returns a new one, so no state is shared. Their order matters: lengthened
 * ends can overlap and are trimmed afterwards, and withLostParts compares the outcome with a copy
 * taken before anything was dropped.
 */
#include "engine/stitch/satin/branch_cleanup.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/centre_column.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kResampleMm = 0.3;
// Sharp turns.
constexpr std::size_t kSharpMinPoints = 5;
constexpr double kSharpArmMm = 0.5;
constexpr double kSharpDeg = 120;
constexpr double kSharpApartMm = 1;
// Bends.
constexpr double kBendNearMm = 0.5;
// Also the margin around a zone within which cutAtZones takes the widths that decide which branch
// passes through it.
constexpr double kBendFarMm = 2.6;
constexpr double kBendStraightDeg = 20;
constexpr double kBendDeg = 75;
constexpr double kBendApartMm = 2;
// Parallel duplicates.
constexpr double kDuplicateMm = 0.4;
// Equals an angle of about 26 degrees. The test takes the absolute value of the cosine, so lines
// running in opposite directions count as parallel too.
constexpr double kParallelCos = 0.9;
constexpr double kMinStretchMm = 1.5;
// Zones.
constexpr double kJoinDeg = 140;
constexpr double kGapSampleMm = 0.3;
constexpr double kZoneStepMm = 0.2;
// More than half of the 0.2 mm growing step: an end that crosses the through branch has a point
// within 0.1 mm of the crossing, so it cannot step over the branch without being stopped.
constexpr double kMeetMm = 0.15;
// Cutting keeps the points outside a zone's radius, so the ends it leaves are found only with some
// margin around the zone.
constexpr double kNearZoneMm = 0.3;
// Short spurs.
constexpr double kSpurMm = 6;
constexpr double kSpurShare = 0.6;
constexpr double kSpurLonger = 1.5;
constexpr double kBandMarginMm = 0.1;
// End extension.
constexpr double kEndLookMm = 3.5;
constexpr double kCurveMinWidthMm = 1.3;
constexpr double kCurveStepMm = 0.5;
constexpr double kCurveMaxMm = 8;
constexpr double kCurveFreeMm = 0.9;
constexpr double kCurveClearMm = 0.35;
constexpr double kCurveTurnDeg = 75;
constexpr double kCurveTurnStepDeg = 15;
// At 0.5 mm a step this asks for a curve of at least 2 mm; shorter ones are thrown away.
constexpr std::size_t kCurveMinPoints = 4;
constexpr double kShortHitMm = 1;
constexpr double kMinHitMm = 0.25;
constexpr double kShortOfOutlineMm = 0.15;
// Overlapping ends.
constexpr double kOverlapDeg = 25;
constexpr double kOverlapLookMm = 6;
constexpr double kOverlapMm = 1.2;
constexpr double kOverlapKeepMm = 0.8;
// Covered branches and lost parts.
constexpr double kCoveredShare = 0.8;
constexpr double kLostReach = 0.9;
constexpr double kLostMinMm = 0.4;
// Branches doubling each other, and wide enough to have their ends extended.
constexpr double kDoubledShare = 0.05;
constexpr double kExtendWidthMm = 1.15;
// A lone branch whose ends come nearer than this many median widths is
// nearly a loop, no open stroke.
constexpr double kLoneEndsApart = 2;
// Sewing order.
constexpr double kShortMm = 6.5;
constexpr double kShortShare = 0.55;

// The distance of each point from the first. The closing segment of a closed branch is not
// counted, unlike in branchLength, so such branches go through opened() first where the whole loop
// matters.
std::vector<double> arcs(const Branch& b) {
  std::vector<double> s(b.points.size(), 0);
  for (std::size_t i = 1; i < b.points.size(); ++i) s[i] = s[i - 1] + geometry::distance(b.points[i - 1], b.points[i]);
  return s;
}

// Both `from` and `to` are included. Only points and widths are copied, not the closed flag, so a
// piece of a loop does not become a loop itself.
Branch slice(const Branch& b, std::size_t from, std::size_t to) {
  Branch out;
  out.points.assign(b.points.begin() + static_cast<std::ptrdiff_t>(from),
                    b.points.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  out.widths.assign(b.widths.begin() + static_cast<std::ptrdiff_t>(from),
                    b.widths.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  return out;
}

// The branch cut at the given point indices (each cut point ends one
// piece and starts the next).
std::vector<Branch> splitAtPoints(const Branch& b, std::vector<std::size_t> at) {
  std::sort(at.begin(), at.end());
  std::vector<Branch> out;
  std::size_t from = 0;
  for (std::size_t i : at) {
    // With the indices sorted, this skips repeated cuts and cuts at the first or last point, so no
    // piece is left with a single point. Ten points cut at 4 and 7 give 0 to 4, 4 to 7 and 7 to 9.
    // The branch must not be empty.
    if (i <= from || i + 1 >= b.points.size()) continue;
    out.push_back(slice(b, from, i));
    from = i;
  }
  out.push_back(slice(b, from, b.points.size() - 1));
  return out;
}

double angleDeg(Point a, Point b) { return turnDeg(a, b); }

// Split points chosen strongest first, at least `apart` of arc from each other.
std::vector<std::size_t> strongestApart(std::vector<std::pair<double, std::size_t>> candidates,
                                        const std::vector<double>& s, double apart) {
  // Taking the strongest first keeps one cut per corner, at its sharpest point: with 1 mm apart,
  // turns of 130 degrees at 2.0 mm and 150 at 2.6 mm leave just the second. The stable sort lets
  // the earlier of two equal turns win. The result is in order of strength, which splitAtPoints
  // sorts again.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<std::size_t> chosen;
  for (const auto& candidate : candidates) {
    const std::size_t i = candidate.second;
    const bool far =
        std::all_of(chosen.begin(), chosen.end(), [&](std::size_t c) { return std::abs(s[c] - s[i]) >= apart; });
    if (far) chosen.push_back(i);
  }
  return chosen;
}

// The distance from p to the branch, with the unit direction of its
// nearest segment and the width there.
struct Nearest {
  double distance = INFINITY;
  Point direction{1, 0};
  double width = 0;
};

Nearest nearestOn(const Branch& b, Point p) {
  Nearest n;
  const std::size_t count = b.points.size();
  // One point makes no segment, so the direction falls back to +x.
  if (count == 1) return {geometry::distance(p, b.points[0]), {1, 0}, b.widths[0]};
  // A closed branch has one segment more, from its last point back to the first; the modulo below
  // reaches it.
  const std::size_t segments = b.closed ? count : count - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Point a = b.points[i], c = b.points[(i + 1) % count];
    const double d = geometry::distanceToSegment(p, a, c);
    if (d < n.distance) {
      const double t = geometry::projectOnSegment(p, a, c);
      // The width is interpolated along the segment: between widths 1.0 and 2.0, a quarter of the
      // way along, it is 1.25. Of equally near segments the first one stays.
      n = {d, geometry::normalized(c - a), b.widths[i] + (b.widths[(i + 1) % count] - b.widths[i]) * t};
    }
  }
  return n;
}

// The branch's start (or end) carried on along dir in 0.2 mm steps at its
// end width while `more` accepts the next point (at most 40 mm).
template <class More>
void growEnd(Branch& b, bool atEnd, Point dir, const More& more) {
  const double w = atEnd ? b.widths.back() : b.widths.front();
  Point at = atEnd ? b.points.back() : b.points.front();
  for (int k = 0; k < 200; ++k) {
    const Point next = at + dir * kZoneStepMm;
    // The point is tested before it is added, so a `more` that looks at the branch still sees the
    // previous tip. cutAtZones relies on this to stop once the tip has met the through branch.
    if (!more(next)) break;
    if (atEnd) {
      b.points.push_back(next);
      b.widths.push_back(w);
    } else {
      b.points.insert(b.points.begin(), next);
      b.widths.insert(b.widths.begin(), w);
    }
    at = next;
  }
}

// Runs of kept points of at least minLen as open branches.
std::vector<Branch> keptStretches(const Branch& b, const std::vector<bool>& keep, double minLen) {
  std::vector<Branch> out;
  const std::vector<double> s = arcs(b);
  std::size_t i = 0;
  while (i < keep.size()) {
    if (!keep[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < keep.size() && keep[j + 1]) ++j;
    // A run needs two points even when minLen is 0, so a single kept point between two dropped
    // ones disappears.
    if (j > i && s[j] - s[i] >= minLen) out.push_back(slice(b, i, j));
    i = j + 1;
  }
  return out;
}

// A closed branch opened into a line that repeats its first point at the end.
Branch opened(const Branch& b) {
  Branch out = b;
  if (b.closed && !b.points.empty()) {
    out.points.push_back(b.points.front());
    out.widths.push_back(b.widths.front());
  }
  out.closed = false;
  return out;
}

// Widths of the open branch measured by rays square to it at distance s
// from its start; nothing when either side misses.
struct Span {
  double left, right;
};

std::optional<Span> spanAcross(const geometry::RegionIndex& shape, Point c, Point dir, double reach) {
  const Point n = geometry::leftNormal(dir);
  const auto l = outlineRay(shape, c, n, reach), r = outlineRay(shape, c, n * -1, reach);
  if (!l || !r) return std::nullopt;
  return Span{*l, *r};
}

// The end (start when atEnd is false) of the branch carried on, widths
// measured first.
void extendEnd(Branch& b, bool atEnd, const std::vector<Branch>& others, const geometry::RegionIndex& shape) {
  // The work below is written for the start only; the far end is handled by turning the branch
  // round here and back again at the end.
  if (atEnd) b = reversedBranch(std::move(b));
  const std::vector<double> s = arcs(b);
  double l = 0;
  // The widest place near the end serves as the measure for everything below, since the widths
  // right at a tip tend to be too small to go by.
  for (std::size_t i = 0; i < b.points.size() && s[i] <= kEndLookMm; ++i) l = std::max(l, b.widths[i]);
  if (l > 0) {
    const double over = std::max(1.5, 0.75 * l);
    for (std::size_t i = 0; i < b.points.size() && s[i] <= over; ++i) {
      const auto span = spanAcross(shape, b.points[i], directionAt(b, i), 1.5 * l + 0.8);
      if (!span) continue;
      const double total = span->left + span->right;
      const bool balanced = std::abs(span->left - span->right) <= 0.4 * total + 0.2;
      // Widths only ever grow here. An even span may exceed l, a lopsided one may not, as it
      // probably looks sideways into another stroke. With l = 2, sides of 1.5 and 2.5 differ by 1,
      // under 0.4 x 4 + 0.2 = 1.8, so the width may reach 1.7 x 2 + 0.5 = 3.9; sides of 1 and 3
      // differ by 2 and are held to 2.
      b.widths[i] = std::max(b.widths[i], std::min(total, balanced ? 1.7 * l + 0.5 : l));
    }
  }
  // Outwards from the start: the direction from 1.5 mm inside.
  std::size_t inner = 0;
  while (inner + 1 < b.points.size() && s[inner] < 1.5) ++inner;
  const Point tip = b.points.front();
  Point dir = geometry::normalized(tip - b.points[inner]);
  const double h = b.widths.front();
  const double reach = std::max(1.2, 1.5 * h + 0.5);
  // `inner` stays 0 only when the branch has a single point, which gives no direction to look in.
  // The reach grows with the end width: 1.2 mm at least, 2 mm for a width of 1.
  const std::optional<double> hit = inner > 0 ? outlineRay(shape, tip, dir, reach) : std::nullopt;
  Line added;
  std::vector<double> addedWidths;
  // An outline met more than 1 mm ahead is approached in one straight step further down. When it
  // is nearer, or not met within reach, a wide enough end feels its way along the shape instead,
  // as a stroke that curves away would need.
  if (inner > 0 && (!hit || *hit <= kShortHitMm)) {
    if (h >= kCurveMinWidthMm) {
      const auto inOtherBand = [&](Point p) {
        return std::any_of(others.begin(), others.end(), [&](const Branch& o) {
          const Nearest n = nearestOn(o, p);
          return n.distance <= n.width / 2 + kBandMarginMm;
        });
      };
      Point at = tip;
      // Up to 16 steps of 0.5 mm. The small tolerance keeps rounding from losing the last one.
      for (double walked = 0; walked + kCurveStepMm <= kCurveMaxMm + 1e-9; walked += kCurveStepMm) {
        double bestFree = -1;
        Point bestDir = dir;
        for (double turn = -kCurveTurnDeg; turn <= kCurveTurnDeg + 1e-9; turn += kCurveTurnStepDeg) {
          const double a = turn * kPi / 180;
          const Point d{dir.x * std::cos(a) - dir.y * std::sin(a), dir.x * std::sin(a) + dir.y * std::cos(a)};
          // Eleven rays, from 75 degrees on one side to 75 on the other, look for the way with the
          // most room. A ray that meets nothing counts as the full 8 mm. The fan is centred on the
          // direction of the previous step, so the walk can follow a bend but not turn back.
          const double free = outlineRay(shape, at, d, kCurveMaxMm).value_or(kCurveMaxMm);
          if (free > bestFree) {
            bestFree = free;
            bestDir = d;
          }
        }
        if (bestFree < kCurveFreeMm) break;
        const Point next = at + bestDir * kCurveStepMm;
        // The walk ends before it leaves the shape, comes within 0.35 mm of the outline or enters
        // the band of another branch, which already covers that part.
        if (!shape.contains(next) || shape.distance(next) < kCurveClearMm || inOtherBand(next)) break;
        added.push_back(next);
        addedWidths.push_back(h);
        at = next;
        dir = bestDir;
      }
      if (added.size() < kCurveMinPoints) {
        added.clear();
        addedWidths.clear();
      }
    }
  } else if (hit && *hit >= kMinHitMm) {
    // Stops 0.15 mm short of the outline: a hit at 1.4 mm puts the new end 1.25 mm beyond the tip.
    // Its width is at most that of the old end, and less where the shape is narrower.
    const Point end = tip + dir * (*hit - kShortOfOutlineMm);
    const auto span = spanAcross(shape, end, dir, 1.5 * h + 0.8);
    added.push_back(end);
    addedWidths.push_back(span ? std::min(h, span->left + span->right) : h);
  }
  if (!added.empty()) {
    // The points were collected from the tip outwards, but the branch has to begin with the
    // outermost one.
    std::reverse(added.begin(), added.end());
    std::reverse(addedWidths.begin(), addedWidths.end());
    b.points.insert(b.points.begin(), added.begin(), added.end());
    b.widths.insert(b.widths.begin(), addedWidths.begin(), addedWidths.end());
    // The added points lie further apart than the rest of the branch; resampling evens them out
    // for the steps that count points or compare them one by one.
    b = resampledBranch(b, kResampleMm);
  }
  if (atEnd) b = reversedBranch(std::move(b));
}

}  // namespace

double branchLength(const Branch& b) { return geometry::polylineLength(b.points, b.closed); }

std::vector<Branch> splitAtSharpTurns(const std::vector<Branch>& branches) {
  std::vector<Branch> out;
  for (const Branch& b : branches) {
    if (b.closed || b.points.size() < kSharpMinPoints) {
      out.push_back(b);
      continue;
    }
    const ArcLine line(b.points, false);
    std::vector<std::pair<double, std::size_t>> candidates;
    for (std::size_t i = 1; i + 1 < b.points.size(); ++i) {
      const double s = line.at(i);
      // The turn is taken between chords of 0.5 mm on both sides, not between neighbouring
      // segments, so a corner spread over several points still shows. Close to the ends pointAt
      // clamps, and the arm becomes shorter.
      const Point in = b.points[i] - line.pointAt(s - kSharpArmMm),
                  outDir = line.pointAt(s + kSharpArmMm) - b.points[i];
      const double turn = angleDeg(in, outDir);
      if (turn >= kSharpDeg) candidates.push_back({turn, i});
    }
    std::vector<double> s(b.points.size());
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = line.at(i);
    for (Branch& piece : splitAtPoints(b, strongestApart(candidates, s, kSharpApartMm)))
      out.push_back(std::move(piece));
  }
  return out;
}

// Cuts where two straight stretches of about 2 mm meet at 75 degrees or more. The 0.5 mm on either
// side of the point is left out, so a rounded corner counts as well, while a steady curve fails
// the straightness test. `split`, when given, tells whether anything was cut.
std::vector<Branch> splitAtBends(const std::vector<Branch>& branches, bool* split) {
  std::vector<Branch> out;
  if (split) *split = false;
  for (const Branch& b : branches) {
    if (b.closed || b.points.size() < 3) {
      out.push_back(b);
      continue;
    }
    const ArcLine line(b.points, false);
    const std::vector<double> s = arcs(b);
    // The chord of the stretch [from, to] of arc, when the branch keeps
    // within 20 degrees of it there.
    const auto straightChord = [&](double from, double to) -> std::optional<Point> {
      const Point chord = line.pointAt(to) - line.pointAt(from);
      for (std::size_t i = 0; i + 1 < b.points.size(); ++i) {
        // Segments that lie wholly outside the stretch are skipped; one that reaches into it
        // counts with its full direction.
        if (s[i + 1] <= from || s[i] >= to) continue;
        if (angleDeg(chord, b.points[i + 1] - b.points[i]) > kBendStraightDeg) return std::nullopt;
      }
      return chord;
    };
    std::vector<std::pair<double, std::size_t>> candidates;
    for (std::size_t i = 1; i + 1 < b.points.size(); ++i) {
      // Both stretches must fit on the branch, so nothing shorter than 5.2 mm is ever cut here.
      if (s[i] < kBendFarMm || s[i] > line.length() - kBendFarMm) continue;
      const auto before = straightChord(s[i] - kBendFarMm, s[i] - kBendNearMm);
      const auto after = straightChord(s[i] + kBendNearMm, s[i] + kBendFarMm);
      if (!before || !after) continue;
      const double turn = angleDeg(*before, *after);
      if (turn >= kBendDeg) candidates.push_back({turn, i});
    }
    const std::vector<std::size_t> at = strongestApart(candidates, s, kBendApartMm);
    if (split && !at.empty()) *split = true;
    for (Branch& piece : splitAtPoints(b, at)) out.push_back(std::move(piece));
  }
  return out;
}

std::vector<Branch> withoutParallelDuplicates(const std::vector<Branch>& branches,
                                              const std::vector<JunctionZone>& zones) {
  std::vector<std::size_t> order(branches.size());
  std::vector<double> lengths;
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    lengths.push_back(branchLength(branches[i]));
  }
  // Longest first: a branch is compared only with those already kept, so of two that run side by
  // side the longer one survives.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return lengths[x] > lengths[y]; });
  const auto inZone = [&](Point p) {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const JunctionZone& z) { return geometry::distance(p, z.center) <= z.r; });
  };
  std::vector<Branch> kept;
  for (std::size_t k : order) {
    const Branch& b = branches[k];
    std::vector<bool> keep(b.points.size(), true);
    bool dropped = false;
    for (std::size_t i = 0; i < b.points.size(); ++i) {
      // With zones given, only points inside one can be dropped; without zones the whole branch is
      // compared.
      if (!zones.empty() && !inZone(b.points[i])) continue;
      const Point d = directionAt(b, i);
      for (const Branch& o : kept) {
        const Nearest n = nearestOn(o, b.points[i]);
        if (n.distance <= kDuplicateMm && std::abs(geometry::dot(d, n.direction)) > kParallelCos) {
          keep[i] = false;
          dropped = true;
          break;
        }
      }
    }
    // An untouched branch is passed on as it is, which also keeps a closed one closed. Once points
    // are dropped, the rest comes out as open pieces.
    if (!dropped) {
      kept.push_back(b);
      continue;
    }
    const Branch line = opened(b);
    // An opened loop has one point more than `keep`; that point repeats the first and takes over
    // its flag.
    keep.resize(line.points.size(), keep.empty() ? true : keep.front());
    for (Branch& piece : keptStretches(line, keep, kMinStretchMm)) kept.push_back(std::move(piece));
  }
  return kept;
}

std::vector<Branch> cutAtZones(const std::vector<Branch>& branches, const std::vector<JunctionZone>& zones,
                               const geometry::RegionIndex& shape) {
  if (zones.empty()) return branches;
  // The index of the first zone that holds p, or -1. Where zones overlap, the lower index has the
  // point to itself, so an end is handled for one zone only.
  const auto zoneOf = [&](Point p, double margin) -> int {
    for (std::size_t z = 0; z < zones.size(); ++z) {
      if (geometry::distance(p, zones[z].center) <= zones[z].r + margin) return static_cast<int>(z);
    }
    return -1;
  };
  std::vector<Branch> pieces;
  for (const Branch& b : branches) {
    const Branch line = opened(b);
    std::vector<bool> keep(line.points.size());
    bool cut = false;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      keep[i] = zoneOf(line.points[i], 0) < 0;
      cut = cut || !keep[i];
    }
    if (!cut) {
      pieces.push_back(b);
      continue;
    }
    for (Branch& piece : keptStretches(line, keep, 0)) pieces.push_back(std::move(piece));
  }
  const auto outward = [&](const Branch& b, bool atEnd) {
    const std::size_t n = b.points.size();
    const std::vector<double> s = arcs(b);
    std::size_t k = atEnd ? n - 1 : 0;
    const Point tip = b.points[k];
    while (atEnd ? (k > 0 && s.back() - s[k] < 1.5) : (k + 1 < n && s[k] < 1.5)) atEnd ? --k : ++k;
    return geometry::normalized(tip - b.points[k]);
  };
  const auto gapInside = [&](Point a, Point c) {
    // The samples are at most 0.3 mm apart and include both ends: a gap of 1 mm gives n = 4 and
    // five samples. The minimum of 1 avoids dividing by zero when the ends coincide.
    const int n = std::max(1, static_cast<int>(std::ceil(geometry::distance(a, c) / kGapSampleMm)));
    for (int k = 0; k <= n; ++k) {
      if (!shape.contains(geometry::lerp(a, c, static_cast<double>(k) / n))) return false;
    }
    return true;
  };
  for (std::size_t z = 0; z < zones.size(); ++z) {
    struct End {
      std::size_t piece;
      bool atEnd;
    };
    // Ends refer to pieces by index, and joining or growing changes the pieces, so this is called
    // again after each such change.
    const auto endsHere = [&] {
      std::vector<End> ends;
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].closed || pieces[k].points.size() < 2) continue;
        if (zoneOf(pieces[k].points.front(), kNearZoneMm) == static_cast<int>(z)) ends.push_back({k, false});
        if (zoneOf(pieces[k].points.back(), kNearZoneMm) == static_cast<int>(z)) ends.push_back({k, true});
      }
      return ends;
    };
    // Ends running on straight through the zone are joined, most opposite first.
    std::vector<End> ends = endsHere();
    struct Join {
      double angle;
      std::size_t e1, e2;
    };
    std::vector<Join> joins;
    for (std::size_t e1 = 0; e1 < ends.size(); ++e1) {
      for (std::size_t e2 = e1 + 1; e2 < ends.size(); ++e2) {
        if (ends[e1].piece == ends[e2].piece) continue;
        // Both directions point out of their piece into the zone, so two ends facing each other
        // give 180 degrees. The limit of 140 allows a bend of up to 40 degrees on the way through.
        const double angle =
            angleDeg(outward(pieces[ends[e1].piece], ends[e1].atEnd), outward(pieces[ends[e2].piece], ends[e2].atEnd));
        const Point a = ends[e1].atEnd ? pieces[ends[e1].piece].points.back() : pieces[ends[e1].piece].points.front();
        const Point c = ends[e2].atEnd ? pieces[ends[e2].piece].points.back() : pieces[ends[e2].piece].points.front();
        if (angle >= kJoinDeg && gapInside(a, c)) joins.push_back({angle, e1, e2});
      }
    }
    std::stable_sort(joins.begin(), joins.end(), [](const Join& x, const Join& y) { return x.angle > y.angle; });
    std::vector<bool> endUsed(ends.size(), false);
    std::vector<std::size_t> through;
    std::vector<bool> removed(pieces.size(), false), joined(pieces.size(), false);
    for (const Join& j : joins) {
      if (endUsed[j.e1] || endUsed[j.e2]) continue;
      const End a = ends[j.e1], c = ends[j.e2];
      // A piece joined once has new ends: it joins no more here.
      if (removed[a.piece] || removed[c.piece] || joined[a.piece] || joined[c.piece]) continue;
      joined[a.piece] = true;
      endUsed[j.e1] = endUsed[j.e2] = true;
      // The first piece is turned so that it ends at the zone and the second so that it starts
      // there. Resampling then fills the gap between them with points.
      Branch first = a.atEnd ? pieces[a.piece] : reversedBranch(pieces[a.piece]);
      const Branch second = c.atEnd ? reversedBranch(pieces[c.piece]) : pieces[c.piece];
      first.points.insert(first.points.end(), second.points.begin(), second.points.end());
      first.widths.insert(first.widths.end(), second.widths.begin(), second.widths.end());
      pieces[a.piece] = resampledBranch(first, kResampleMm);
      // Only marked here; erasing it now would shift the indices that the remaining joins and
      // `through` still use.
      removed[c.piece] = true;
      through.push_back(a.piece);
    }
    std::vector<Branch> left;
    std::vector<std::size_t> remap(pieces.size(), 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The new index is the number of pieces kept so far: when piece 1 of four is removed, pieces
      // 2 and 3 become 1 and 2. The entries in `through` are joined pieces, which are never
      // removed in the same zone.
      remap[k] = left.size();
      if (!removed[k]) left.push_back(std::move(pieces[k]));
    }
    pieces = std::move(left);
    for (std::size_t& t : through) t = remap[t];
    // The widest near the zone passes through it.
    const auto widthNear = [&](const Branch& b) {
      Branch near;
      for (std::size_t i = 0; i < b.points.size(); ++i) {
        if (geometry::distance(b.points[i], zones[z].center) <= zones[z].r + kBendFarMm)
          near.widths.push_back(b.widths[i]);
      }
      return medianWidth(near);
    };
    std::optional<std::size_t> main;
    for (std::size_t t : through) {
      // The comparison is strict and `through` starts with the straightest join, so that one wins
      // when widths are equal.
      if (!main || widthNear(pieces[t]) > widthNear(pieces[*main])) main = t;
    }
    ends = endsHere();
    if (!main) {
      // The longest piece reaching the zone goes into it while inside.
      std::optional<End> longest;
      for (const End& e : ends) {
        if (!longest || branchLength(pieces[e.piece]) > branchLength(pieces[longest->piece])) longest = e;
      }
      if (!longest) continue;
      Branch& b = pieces[longest->piece];
      growEnd(b, longest->atEnd, outward(b, longest->atEnd), [&](Point next) {
        return shape.contains(next) && geometry::distance(next, zones[z].center) <= zones[z].r;
      });
      main = longest->piece;
      ends = endsHere();
    }
    // The others reach the through branch.
    for (const End& e : ends) {
      if (e.piece == *main) continue;
      Branch& b = pieces[e.piece];
      const Branch& through = pieces[*main];
      growEnd(b, e.atEnd, outward(b, e.atEnd), [&](Point next) {
        // The distance is taken from the branch's current tip, so the step that brings it within
        // 0.15 mm is still added and growing stops after it. The extra 0.2 mm of radius lets ends
        // that start just outside the zone step into it.
        return nearestOn(through, b.points[e.atEnd ? b.points.size() - 1 : 0]).distance > kMeetMm &&
               shape.contains(next) && geometry::distance(next, zones[z].center) <= zones[z].r + kZoneStepMm;
      });
    }
  }
  std::vector<Branch> out;
  for (Branch& b : pieces) {
    if (b.points.size() >= 2) out.push_back(std::move(b));
  }
  return out;
}

std::vector<Branch> withoutShortSpurs(const std::vector<Branch>& branches) {
  std::vector<double> lengths, medians;
  for (const Branch& b : branches) {
    lengths.push_back(branchLength(b));
    medians.push_back(medianWidth(b));
  }
  std::vector<Branch> out;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const Branch& b = branches[i];
    const double len = lengths[i];
    bool spur = false;
    for (std::size_t j = 0; j < branches.size() && !spur && len <= kSpurMm && !b.points.empty(); ++j) {
      const Branch& o = branches[j];
      // The other branch must be at least 1.5 times as long and no shorter than 6 mm: a spur of 5
      // mm needs a neighbour of 7.5 mm, one of 3 mm a neighbour of 6 mm. Two branches can
      // therefore never remove each other, and as all are compared with the input, their order
      // does not matter.
      if (j == i || lengths[j] < std::max(kSpurLonger * len, kSpurMm)) continue;
      const double band = medians[j] / 2 + kBandMarginMm;
      const auto within =
          std::count_if(b.points.begin(), b.points.end(), [&](Point p) { return nearestOn(o, p).distance <= band; });
      spur = static_cast<double>(within) >= kSpurShare * static_cast<double>(b.points.size());
    }
    if (!spur) out.push_back(b);
  }
  return out;
}

Branch extendedEnds(const Branch& input, const std::vector<Branch>& others, const geometry::RegionIndex& shape) {
  Branch b = input;
  // Closed branches have no ends, and a single point has no direction to extend in.
  if (b.closed || b.points.size() < 2) return b;
  extendEnd(b, false, others, shape);
  extendEnd(b, true, others, shape);
  return b;
}

std::vector<Branch> withExtendedEnds(std::vector<Branch> branches, const geometry::RegionIndex& shape,
                                     double minMedianWidth) {
  if (branches.empty()) return branches;
  // Every branch extends against the others as they were: `others` holds all
  // unextended branches but the i-th, kept so by putting back one per step
  // instead of copying them all for each branch.
  const std::vector<Branch> unextended = branches;
  std::vector<Branch> others(unextended.begin() + 1, unextended.end());
  for (std::size_t i = 0; i < branches.size(); ++i) {
    // This has to come before the width check below, or a skipped branch would leave `others`
    // wrong for the next one. With three branches it holds 1 and 2, then 0 and 2, then 0 and 1.
    if (i > 0) others[i - 1] = unextended[i - 1];
    if (medianWidth(branches[i]) <= minMedianWidth) continue;
    branches[i] = extendedEnds(branches[i], others, shape);
  }
  return branches;
}

// Shortens ends that run across another branch, so that the two don't pile up stitches there.
// Trimmed branches are written back at once, so later ends are compared with what is already
// shortened.
std::vector<Branch> withoutOverlappingEnds(const std::vector<Branch>& branches) {
  std::vector<Branch> out = branches;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].closed || out[i].points.size() < 3) continue;
    for (const bool atEnd : {false, true}) {
      Branch b = atEnd ? reversedBranch(out[i]) : out[i];
      const std::vector<double> s = arcs(b);
      // At most half the branch is examined from each end: 6 mm for one of 20 mm, 4 mm for one of
      // 8 mm.
      const double look = std::min(kOverlapLookMm, s.back() / 2);
      // The branch's own part well away from this end counts as another
      // branch: a loop's end that reaches back across its own stroke (the
      // bowl of a "6" into its stem) overlaps it the same way.
      std::size_t far = 0;
      while (far < s.size() && s[far] <= 2 * look + kOverlapLookMm) ++far;
      // Two points are needed to make a segment. As the part begins more than 2 x look + 6 mm from
      // this end, only branches longer than 18 mm have one.
      const std::optional<Branch> own =
          far + 2 <= b.points.size() ? std::optional<Branch>(slice(b, far, b.points.size() - 1)) : std::nullopt;
      // The stretch from the start that runs across another branch's band.
      std::size_t last = 0;
      double band = 0;
      bool any = false;
      for (std::size_t k = 0; k < b.points.size() && s[k] <= look; ++k) {
        bool across = false;
        // The index one past the last branch stands for the branch's own far part.
        for (std::size_t j = 0; j <= out.size() && !across; ++j) {
          if (j == i || (j == out.size() && !own)) continue;
          const Nearest n = nearestOn(j == out.size() ? *own : out[j], b.points[k]);
          // Held to 1 because rounding could push it above, where acos gives no number. The
          // absolute value keeps the angle between 0 and 90 degrees whichever way the lines run.
          const double c = std::min(1.0, std::abs(geometry::dot(directionAt(b, k), n.direction)));
          if (n.distance <= n.width / 2 + kBandMarginMm && std::acos(c) * 180 / kPi > kOverlapDeg) {
            across = true;
            band = std::max(band, n.width / 2 + kBandMarginMm);
          }
        }
        // Only an unbroken overlap that begins at the very end counts; a crossing further along
        // the branch is left alone.
        if (!across) break;
        last = k;
        any = true;
      }
      if (!any || s[last] <= kOverlapMm) continue;
      // Keep max(0.8, band) of the overlapping part.
      const double keep = std::max(kOverlapKeepMm, band);
      std::size_t from = 0;
      while (from < last && s[last] - s[from] > keep) ++from;
      b = slice(b, from, b.points.size() - 1);
      out[i] = atEnd ? reversedBranch(b) : b;
    }
  }
  return out;
}

std::vector<Branch> withoutCoveredBranches(std::vector<Branch> branches) {
  // The share of a's points inside b's width discs.
  const auto covered = [](const Branch& a, const Branch& b) {
    if (a.points.empty()) return 0.0;
    std::size_t in = 0;
    for (Point p : a.points) {
      for (std::size_t k = 0; k < b.points.size(); ++k) {
        if (geometry::distance(p, b.points[k]) <= b.widths[k] / 2) {
          ++in;
          break;
        }
      }
    }
    return static_cast<double>(in) / static_cast<double>(a.points.size());
  };
  // One branch goes per round, the most covered first, and everything is measured again, because a
  // dropped branch may have been the one covering another. At least one branch stays.
  while (branches.size() > 1) {
    double most = -1;
    std::size_t drop = 0;
    for (std::size_t i = 0; i < branches.size(); ++i) {
      for (std::size_t j = 0; j < branches.size(); ++j) {
        if (i == j) continue;
        const double c = covered(branches[i], branches[j]);
        if (c < kCoveredShare || c <= most) continue;
        most = c;
        // Of two that cover each other, the shorter goes.
        const bool mutual = covered(branches[j], branches[i]) >= kCoveredShare;
        drop = mutual && branchLength(branches[i]) > branchLength(branches[j]) ? j : i;
      }
    }
    if (most < 0) break;
    branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  return branches;
}

std::vector<Branch> withLostParts(std::vector<Branch> kept, const std::vector<Branch>& before) {
  // Coverage is judged against the branches as they came in, so parts added back along the way do
  // not hide other lost parts.
  const std::vector<Branch> now = kept;
  for (const Branch& b : before) {
    const Branch line = opened(b);
    std::vector<bool> lost(line.points.size());
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      bool covered = false;
      for (const Branch& k : now) {
        for (std::size_t m = 0; m < k.points.size() && !covered; ++m) {
          // The reach is slightly inside the edge of the column: 0.9 mm for a width of 2 mm. For a
          // width of 0.6 mm it would be 0.27 mm, so the minimum of 0.4 mm applies.
          covered =
              geometry::distance(line.points[i], k.points[m]) <= std::max(kLostReach * k.widths[m] / 2, kLostMinMm);
        }
        if (covered) break;
      }
      lost[i] = !covered;
    }
    for (Branch& piece : keptStretches(line, lost, kMinStretchMm)) kept.push_back(std::move(piece));
  }
  return kept;
}

std::vector<Branch> sewingOrder(const std::vector<Branch>& branches) {
  std::vector<Branch> chained = chainOrder(branches);
  double longest = 0;
  for (const Branch& b : chained) longest = std::max(longest, branchLength(b));
  // If the longest branch has 10 mm, those below 5.5 mm count as short; if it has 20 mm, those
  // below 6.5 mm. The longest itself is never short, so there are no long ones only when the input
  // is empty.
  const double limit = std::min(kShortMm, kShortShare * longest);
  std::vector<Branch> longOnes, shortOnes;
  for (Branch& b : chained) (branchLength(b) < limit ? shortOnes : longOnes).push_back(std::move(b));
  if (longOnes.empty()) return shortOnes;
  std::vector<std::vector<Branch>> before(longOnes.size());
  for (Branch& b : shortOnes) {
    const Point middle = ArcLine(b.points, false).pointAt(branchLength(b) / 2);
    std::size_t nearest = 0;
    double best = INFINITY;
    for (std::size_t k = 0; k < longOnes.size(); ++k) {
      const double d = nearestOn(longOnes[k], middle).distance;
      if (d < best) {
        best = d;
        nearest = k;
      }
    }
    // Short branches are sewn just before the long one nearest to their middle and keep their
    // chained order among themselves.
    before[nearest].push_back(std::move(b));
  }
  std::vector<Branch> out;
  for (std::size_t k = 0; k < longOnes.size(); ++k) {
    for (Branch& b : before[k]) out.push_back(std::move(b));
    out.push_back(std::move(longOnes[k]));
  }
  return out;
}

CentreLines centreLineBranches(const std::vector<Branch>& branches, const geometry::Rings& rings,
                               const geometry::RegionIndex& shape) {
  // Where branches double each other, they are not cut or joined at all, just extended, trimmed
  // and thinned out.
  if (parallelShare(branches) > kDoubledShare) {
    return {.branches =
                withoutCoveredBranches(withoutOverlappingEnds(withExtendedEnds(branches, shape, kExtendWidthMm)))};
  }
  // A lone open branch is returned unchanged. With a median width of 1.5 mm, its ends must be more
  // than 3 mm apart for the robust underlay.
  if (branches.size() == 1 && !branches[0].closed) {
    const Branch& lone = branches[0];
    const bool apart = !lone.points.empty() &&
                       geometry::distance(lone.points.front(), lone.points.back()) > kLoneEndsApart * medianWidth(lone);
    return {.branches = branches, .robustUnderlay = apart};
  }
  const std::vector<JunctionZone> zones = junctionZones(rings);
  std::vector<Branch> b = branches;
  if (zones.empty()) {
    bool split = false;
    b = splitAtBends(branches, &split);
    // With neither junctions nor bends there is nothing to take apart, so extending the ends is
    // enough.
    if (!split) return {.branches = withExtendedEnds(branches, shape, kExtendWidthMm)};
  }
  // Taken after the cuts at bends but before anything is dropped, so that withLostParts can find
  // what the steps below remove by mistake or leave uncovered.
  const std::vector<Branch> before = b;
  b = splitAtSharpTurns(b);
  if (branches.size() > 1) {
    b = withoutParallelDuplicates(b, zones);
    b = cutAtZones(b, zones, shape);
  }
  // Spurs go first, while they still have their own length; extended, they could pass the 6 mm
  // limit and stay. Extending comes before trimming because a lengthened end may run across
  // another branch.
  b = withExtendedEnds(withoutShortSpurs(b), shape);
  b = withoutOverlappingEnds(b);
  b = withoutCoveredBranches(std::move(b));
  b = withLostParts(std::move(b), before);
  return {.branches = sewingOrder(b)};
}

}  // namespace engine::stitch::satin
