/*
 * Turns a path into clean rings with hole flags, and splits a path with separate outlines into one
 * path per island. The split flattens the sub-paths only to decide which ring lies in which; the
 * parts it returns carry the original sub-paths, curves included. Nesting follows parity: a ring
 * inside an even number of others is an outline, otherwise a hole. The split is all or nothing,
 * and a case it cannot settle returns the path whole.
 */
#include "engine/stitch/fill/fill_shape.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"

namespace engine::stitch::fill {

namespace {

using geometry::Point;
using geometry::Ring;
using geometry::Rings;

constexpr double kShapeToleranceMm = 0.1;
constexpr double kIslandToleranceMm = 0.2;

bool segmentsCrossOrTouch(Point a, Point b, Point c, Point d) {
  const geometry::SegmentSides s = geometry::segmentSides(a, b, c, d);
  if (s.properCrossing()) return true;
  // Touching and collinear overlaps count as crossings too: the rings would
  // not separate cleanly into islands.
  const auto onSegment = [](Point p, Point q, Point r, double side) {
    // A side of exactly 0 puts r on the line through p and q, and the box test then tells whether
    // it lies between them: for (0, 0) to (10, 0), the point (12, 0) is on the line but not on the
    // segment.
    return side == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return onSegment(a, b, c, s.c) || onSegment(a, b, d, s.d) || onSegment(c, d, a, s.a) || onSegment(c, d, b, s.b);
}

geometry::Bounds ringBounds(const Ring& ring) {
  geometry::Bounds b;
  for (const Point& p : ring) b.add(p);
  return b;
}

// True when two rings with overlapping boxes cross; spends the pairs it
// tests from the budget, and an exhausted budget counts as a crossing.
bool anyRingsCross(const Rings& rings, long& budget) {
  std::vector<geometry::Bounds> boxes;
  for (const Ring& r : rings) boxes.push_back(ringBounds(r));
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t j = i + 1; j < rings.size(); ++j) {
      // Pairs of rings with separate boxes cost nothing from the budget.
      if (!boxes[i].overlaps(boxes[j])) continue;
      const Ring& a = rings[i];
      const Ring& b = rings[j];
      for (std::size_t p = 0; p < a.size(); ++p) {
        for (std::size_t q = 0; q < b.size(); ++q) {
          // The budget is shared by all ring pairs. Two overlapping rings of 800 edges each need
          // 640,000 tests, more than kIslandCrossingBudget, and so count as crossing.
          if (--budget < 0) return true;
          if (segmentsCrossOrTouch(a[p], a[(p + 1) % a.size()], b[q], b[(q + 1) % b.size()])) return true;
        }
      }
    }
  }
  return false;
}

// One point can stand for its whole ring only while no rings cross; splitFillIslands tests for
// that before it builds any parts from the counts.
int containingCount(Point p, const Rings& rings, std::size_t self) {
  int count = 0;
  for (std::size_t o = 0; o < rings.size(); ++o) {
    if (o != self && geometry::pointInRing(p, rings[o])) ++count;
  }
  return count;
}

}  // namespace

FillShape prepareFillShape(const model::Path& path) {
  FillShape shape;
  for (const model::Subpath& sub : path.subpaths) {
    Ring ring;
    for (const Point& p : geometry::flattenSubpath(sub, kShapeToleranceMm)) {
      if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    if (ring.size() < 3) continue;
    for (const Point& p : ring) shape.bounds.add(p);
    shape.rings.push_back(std::move(ring));
  }
  // Needs the complete list, since a ring is a hole only in relation to the others; the flags
  // share the indices of rings.
  shape.holes = geometry::holeFlags(shape.rings);
  return shape;
}

std::vector<model::Path> splitFillIslands(const model::Path& path) {
  if (path.subpaths.size() < 2) return {path};
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed) return {path};
  }
  Rings rings;
  for (const model::Subpath& sub : path.subpaths) rings.push_back(geometry::flattenSubpath(sub, kIslandToleranceMm));
  std::vector<std::size_t> outers;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (!rings[r].empty() && containingCount(rings[r].front(), rings, r) % 2 == 0) outers.push_back(r);
  }
  if (outers.size() < 2) return {path};
  long budget = kIslandCrossingBudget;
  if (anyRingsCross(rings, budget)) return {path};

  std::vector<std::vector<std::size_t>> holesOf(outers.size());
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (std::find(outers.begin(), outers.end(), r) != outers.end()) continue;
    std::size_t owner = 0;
    double ownerArea = INFINITY;
    for (std::size_t k = 0; k < outers.size(); ++k) {
      const Ring& outer = rings[outers[k]];
      // An empty ring finds no outline and stays with owner 0, so its sub-path is kept in the
      // first part.
      if (rings[r].empty() || !geometry::pointInRing(rings[r].front(), outer)) continue;
      const double area = std::fabs(geometry::signedArea(outer));
      // The smallest outline around a hole owns it. With nested squares of sides 30, 20, 10 and 4,
      // those of 30 and 10 are outlines; the one of 4 lies in both and goes to the area of 100,
      // not 900.
      if (area < ownerArea) {
        ownerArea = area;
        owner = k;
      }
    }
    holesOf[owner].push_back(r);
  }
  std::vector<model::Path> parts;
  for (std::size_t k = 0; k < outers.size(); ++k) {
    model::Path part;
    part.subpaths.push_back(path.subpaths[outers[k]]);
    for (std::size_t h : holesOf[k]) part.subpaths.push_back(path.subpaths[h]);
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace engine::stitch::fill
