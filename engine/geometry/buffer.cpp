/*
 * Grows, shrinks and closes regions by assembling simple overlapping pieces and uniting them.
 * Growing adds bands and round fans outside each ring, while open lines become strokes of circles
 * and rectangles. Shrinking subtracts the strokes of the outlines from the region, and closing
 * grows first and then shrinks by the same radius. Results of shrinking are kept in a cache shared
 * between calls.
 */
#include "engine/geometry/buffer.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/saturating_cast.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::geometry {

namespace {

constexpr double kMaxArcStepDeg = 15;

// Turns the ring so that its signed area is not negative, giving the pieces one common orientation
// before the union.
Region piece(Ring ring) {
  if (signedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  return {RegionPolygon{std::move(ring), {}}};
}

void addSegmentRectangle(std::vector<Region>& pieces, Point a, Point b, double d) {
  const Point t = normalized(b - a);
  // Coinciding points have no direction to build on; the circles of addStrokes already cover that
  // spot.
  if (t.x == 0 && t.y == 0) return;
  const Point n = leftNormal(t) * d;
  pieces.push_back(piece({a + n, b + n, b - n, a - n}));
}

// The ring grown by d: the ring itself, a band of width d outside each edge
// and a round fan at each convex corner.
void addGrownRing(std::vector<Region>& pieces, const Ring& input, double d) {
  const Ring ring = dedupeRing(input, 1e-9);
  const std::size_t n = ring.size();
  if (n < 3) return;
  pieces.push_back(piece(ring));
  const int s = signedArea(ring) >= 0 ? 1 : -1;
  for (std::size_t i = 0; i < n; ++i) {
    // Each pass handles the edge from a to b and the corner at b, so the wrapping indices cover
    // each edge and corner once.
    const Point a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
    const Point n1 = outwardNormal(a, b, s), n2 = outwardNormal(b, c, s);
    pieces.push_back(piece({a, b, b + n1 * d, a + n1 * d}));
    // Convex at b when the outline turns the ring's way there.
    if (cross(b - a, c - b) * s <= 0) continue;
    const double from = num::atan2(n1.y, n1.x);
    // The signed turn from one edge normal to the next, so the fan fills just the wedge between
    // the two bands.
    double sweep = num::atan2(cross(n1, n2), dot(n1, n2));
    // Rounding up keeps each step within 15 degrees: a 40 degree turn takes 3 steps and 4 arc
    // points.
    const int steps = std::max(1, num::saturatingCast<int>(std::ceil(std::fabs(radToDeg(sweep)) / kMaxArcStepDeg)));
    Ring fan{b};
    for (int k = 0; k <= steps; ++k) {
      const double angle = from + sweep * k / steps;
      fan.push_back({b.x + d * num::cos(angle), b.y + d * num::sin(angle)});
    }
    pieces.push_back(piece(std::move(fan)));
  }
}

void addStrokes(std::vector<Region>& pieces, const Ring& ring, double d, bool closed) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    pieces.push_back(piece(circleRing(ring[i], d)));
    if (i + 1 < ring.size()) addSegmentRectangle(pieces, ring[i], ring[i + 1], d);
  }
  // With two points the closing edge would repeat the only rectangle.
  if (closed && ring.size() > 2) addSegmentRectangle(pieces, ring.back(), ring.front(), d);
}

}  // namespace

// The points lie on the circle, so the polygon is inscribed and its edges run slightly inside
// radius r.
Ring circleRing(Point centre, double r, int points) {
  Ring ring;
  ring.reserve(static_cast<std::size_t>(points));
  for (int k = 0; k < points; ++k) {
    const double angle = 2 * kPi * k / points;
    ring.push_back({centre.x + r * num::cos(angle), centre.y + r * num::sin(angle)});
  }
  return ring;
}

Result<Region> bufferShapes(const Rings& rings, const std::vector<Line>& lines, double d, bool chunked) {
  std::vector<Region> pieces;
  for (const Ring& r : rings) {
    if (d > 0) {
      addGrownRing(pieces, r, d);
    } else if (r.size() >= 3) {
      pieces.push_back(piece(dedupeRing(r, 1e-9)));
    }
  }
  // Without a positive width a line covers no area and adds nothing.
  if (d > 0) {
    for (const Line& l : lines) addStrokes(pieces, l, d, false);
  }
  return chunked ? chunkedUnion(pieces) : robustUnion(pieces);
}

Result<Region> erodeRegion(const Region& region, double d) {
  // Written as a negation so that NaN also returns the region unchanged.
  if (!(d > 0) || region.empty()) return region;
  // Fills erode the same shapes by the same widths many times over.
  static SharedWeightedCache<Region> cache(256);
  const Rings rings = regionRings(region);
  // The key holds both the distance and the outlines, as either one changes the result.
  const std::string key = num::numberToText(d) + "|" + ringKey(rings);
  if (const Region* hit = cache.find(key)) return *hit;
  std::vector<Region> strokes;
  std::size_t points = 0;
  for (const Ring& r : rings) {
    // A stroke reaches d to both sides of the outline, but only its inner half removes anything
    // from the region.
    addStrokes(strokes, r, d, true);
    points += r.size();
  }
  auto cut = chunkedUnion(strokes);
  if (!cut) return cut.error();
  Region eroded = regionDifference(region, *cut);
  // Reached only after a successful union, so failures are not stored. The weight follows the
  // input's point count, not the result's.
  cache.insert(key, eroded, 16 * points);
  return eroded;
}

Result<Region> closeRegion(const Region& region, double r) {
  if (!(r > 0) || region.empty()) return region;
  // Grown by r: the region with the strokes of its outlines and holes.
  std::vector<Region> pieces{region};
  for (const Ring& ring : regionRings(region)) addStrokes(pieces, ring, r, true);
  auto grown = chunkedUnion(pieces);
  if (!grown) return grown.error();
  // Gaps that the growth filled stay filled: with r = 1, a long slit 1.5 wide is covered from both
  // sides, and shrinking does not reopen it.
  return erodeRegion(*grown, r);
}

}  // namespace engine::geometry
