/*
 * Measures closed rings by arc length and uses that to link runs end to end along the outline. The
 * ends of the runs are located on the rings once, up front. A greedy loop then measures the walk
 * from the current tail to each unplaced end on the same ring, appends the shortest one and goes
 * on from the far end of the run it joined. Places name a ring by index, so they hold only for the
 * OutlineRings that located them.
 */
#include "engine/stitch/fill/outline_join.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"
#include "engine/stitch/routing/ring_router.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

// Arc lengths this close count as equal, so that rounding does not make a walk repeat the vertex
// it starts or stops on.
constexpr double kArcEps = 1e-9;
constexpr double kMinWalkStepMm = 0.5;

}  // namespace

OutlineRings::OutlineRings(const geometry::Rings& rings) : rings_(rings) {
  for (const auto& ring : rings_) {
    std::vector<double> arcs(ring.size(), 0);
    double s = 0;
    // The closing edge counts towards the perimeter but gets no arc entry of its own: a 10 x 5
    // rectangle has arcs 0, 10, 15, 25 and perimeter 30.
    for (std::size_t k = 0; k < ring.size(); ++k) {
      arcs[k] = s;
      s += distance(ring[k], ring[(k + 1) % ring.size()]);
    }
    arcs_.push_back(std::move(arcs));
    perimeters_.push_back(s);
  }
}

std::optional<OutlinePlace> OutlineRings::locate(Point p, double within) const {
  for (std::size_t r = 0; r < rings_.size(); ++r) {
    const auto& ring = rings_[r];
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point a = ring[k], b = ring[(k + 1) % ring.size()];
      // The first match wins, not the nearest one, so a point within reach of two edges at a
      // corner goes to the edge that comes first.
      if (geometry::distanceToSegment(p, a, b) <= within) {
        return OutlinePlace{static_cast<int>(r), k, geometry::projectOnSegment(p, a, b)};
      }
    }
  }
  return std::nullopt;
}

double OutlineRings::arc(const OutlinePlace& place) const {
  const auto& ring = rings_[static_cast<std::size_t>(place.ring)];
  const Point a = ring[place.edge], b = ring[(place.edge + 1) % ring.size()];
  return arcs_[static_cast<std::size_t>(place.ring)][place.edge] + place.t * distance(a, b);
}

std::vector<Point> OutlineRings::between(const OutlinePlace& from, const OutlinePlace& to) const {
  const auto r = static_cast<std::size_t>(from.ring);
  const auto& ring = rings_[r];
  const auto& arcs = arcs_[r];
  const double P = perimeters_[r];
  const std::size_t n = ring.size();
  // A ring without length has no way round, and fmod by zero would yield NaN.
  if (!(P > 0)) return {};
  const double a = arc(from);
  // Adding 2P keeps the dividend positive when the walk passes vertex 0. With P = 30, going from
  // arc 25 to arc 5 gives fmod(40, 30) = 10 forward and so 20 backward; a tie goes forward.
  const double forward = std::fmod(arc(to) - a + 2 * P, P);
  std::vector<Point> out;
  if (forward <= P - forward) {
    for (std::size_t k = 1; k <= n; ++k) {
      const std::size_t v = (from.edge + k) % n;
      const double d = std::fmod(arcs[v] - a + 2 * P, P);
      if (d >= forward - kArcEps) break;
      if (d > kArcEps) out.push_back(ring[v]);
    }
  } else {
    const double backward = P - forward;
    // Going backward, the first vertex met is the start of the edge that `from` lies on, hence k
    // starts at 0 here and at 1 in the forward loop.
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t v = (from.edge + n - k) % n;
      const double d = std::fmod(a - arcs[v] + 2 * P, P);
      if (d >= backward - kArcEps) break;
      if (d > kArcEps) out.push_back(ring[v]);
    }
  }
  return out;
}

std::vector<Line> joinAlongOutline(const std::vector<Line>& runs, const geometry::Rings& rings, double stitchLen,
                                   double longestWalk) {
  if (runs.empty()) return {};
  const OutlineRings outline(rings);
  struct Ends {
    std::optional<OutlinePlace> first, last;
  };
  std::vector<Ends> ends;
  for (const Line& run : runs) {
    // Each run must hold at least one point, since both of its ends are read here.
    ends.push_back({outline.locate(run.front(), kOnOutlineMm), outline.locate(run.back(), kOnOutlineMm)});
  }
  const double step = std::max(kMinWalkStepMm, stitchLen);
  std::vector<bool> placed(runs.size(), false);
  std::vector<Line> out;
  std::size_t next = 0;
  while (next < runs.size()) {
    placed[next] = true;
    Line current = runs[next];
    std::optional<OutlinePlace> tail = ends[next].last;
    // A run that ends off the outline has no tail, so nothing is joined after it.
    while (tail) {
      // The unplaced run with an end on this ring nearest along the ring.
      std::size_t best = runs.size();
      bool bestReversed = false;
      Line bestWalk;
      double bestLength = INFINITY;
      for (std::size_t k = 0; k < runs.size(); ++k) {
        if (placed[k]) continue;
        for (const bool atEnd : {false, true}) {
          const auto& place = atEnd ? ends[k].last : ends[k].first;
          if (!place || place->ring != tail->ring) continue;
          Line walk{current.back()};
          for (const Point q : outline.between(*tail, *place)) walk.push_back(q);
          walk.push_back(atEnd ? runs[k].back() : runs[k].front());
          const double length = geometry::polylineLength(walk, false);
          // The strict comparison keeps the earlier candidate on a tie: the lower run index, and a
          // run's first end before its last.
          if (length <= longestWalk && length < bestLength) {
            best = k;
            bestReversed = atEnd;
            bestWalk = std::move(walk);
            bestLength = length;
          }
        }
      }
      if (best == runs.size()) break;
      placed[best] = true;
      // Each stretch of the walk cut alone, so that the ring's corners stay
      // needle points and no step cuts across a hollow of the outline.
      const Line steps = divideRoute(bestWalk, step);
      // The outer points of the walk are already the last point of `current` and the joined end of
      // the next run, so only the points between them are added.
      if (steps.size() > 2) current.insert(current.end(), steps.begin() + 1, steps.end() - 1);
      Line joined = runs[best];
      if (bestReversed) std::reverse(joined.begin(), joined.end());
      // When the two runs meet in exactly the same point, it is kept once, as a repeat would be a
      // stitch of no length.
      const bool same = joined.front() == current.back();
      current.insert(current.end(), joined.begin() + (same ? 1 : 0), joined.end());
      // The line leaves by the end that was not joined: a reversed run goes on from its original
      // first point.
      tail = bestReversed ? ends[best].first : ends[best].last;
    }
    out.push_back(std::move(current));
    while (next < runs.size() && placed[next]) ++next;
  }
  return out;
}

}  // namespace engine::stitch::fill
