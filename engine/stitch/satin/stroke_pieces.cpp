#include "engine/stitch/satin/stroke_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/junction_zones.h"
#include "engine/stitch/satin/ribbon_band.h"

namespace engine::stitch::satin {

namespace {

using geometry::Ring;
using geometry::Rings;

constexpr double kPi = 3.14159265358979323846;
// Junction corners turn at most this much: the legs of an "A" meet its bar
// a little beyond a right angle.
constexpr double kTurnLimitDeg = 120;
constexpr double kMinAreaShare = 0.04;
constexpr double kCappedTurnDeg = 180 - 148;
constexpr double kSquaredTurnDeg = 45;
constexpr double kEndArmMm = 0.4;
constexpr double kRoundRatio = 0.7;
constexpr double kRoundAspect = 1.75;
constexpr double kChordSampleMm = 0.1;
// Ray cuts.
constexpr double kRayCornerDeg = 70;
constexpr double kRayArmMm = 0.25;
// A band's column fans round an inward corner this sharp: such a corner
// cuts the band, so its strokes meet there square.
constexpr double kJunctionCornerDeg = 80;
constexpr double kRayMergeMm = 1.5;
constexpr double kUsedMm = 1.2;
constexpr double kHoleNearMm = 6;
constexpr double kEdgeProbeMm = 1.5;
constexpr double kEdgeBentDeg = 45;
constexpr double kEdgeStraightDeg = 8;
constexpr double kRayReachMm = 6;
constexpr double kMinRayMm = 0.6;
constexpr double kMinCutAreaMm2 = 2;
constexpr double kLengthPerRay = 2.4;
constexpr double kElongated = 20;  // perimeter squared over area
constexpr std::size_t kMaxPieces = 64;
constexpr std::size_t kCacheEntries = 256;
constexpr std::size_t kCacheBytes = 16000000;
// Beyond these the shape is no letter-like stroke: it is not cut (its
// centre lines or the contour style sew it), which bounds the pairing work.
constexpr std::size_t kMaxOutlinePoints = 20000;
constexpr std::size_t kMaxCorners = 256;
// Crossing bars: two bars either side of a stem become one stroke across it.
constexpr double kBarAspect = 0.9;
constexpr double kStemAspect = 1.5;
constexpr double kBarReachMm = 0.3;
constexpr double kBarTouchMm = 0.2;
constexpr double kBarGrowMm = 0.02;
// Feet: a stem's widened end moves to the stroke beside it.
constexpr double kFootStemAspect = 1.8;
constexpr int kFootHeights = 32;
constexpr int kFootMiddle = 12;
constexpr int kFootMinWidths = 4;
constexpr double kFootMinWidthMm = 0.4;
constexpr double kFootSkipMm = 0.3;
constexpr double kFootCancel = 3.2;
constexpr double kFootWide = 1.35;
constexpr double kFootMinMm = 0.4;
constexpr double kFootMaxShare = 0.35;
constexpr double kFootOverlapMm = 0.3;
constexpr double kFootBesideMm = 0.6;
constexpr double kFootGrowXMm = 0.05;
constexpr double kFootGrowYMm = 0.04;
constexpr double kFootKeepShare = 0.45;

struct Piece {
  Ring ring;
  int butts = 0;
  bool bridged = false;
  bool rayCut = false;
  bool first = false;  // sewn before all others
};

double area(const Ring& r) { return std::abs(geometry::signedArea(r)); }

double perimeter(const Ring& r) { return geometry::polylineLength(r, true); }

// Twice the area over the perimeter: the width of a band.
double thickness(const Ring& r) {
  const double p = perimeter(r);
  return p > 0 ? 2 * area(r) / p : 0;
}

// The length of a band of that perimeter and thickness.
double bandLength(const Ring& r) { return perimeter(r) / 2 - thickness(r); }

// The straight line from a to b runs inside the shape between its ends.
bool chordInside(const geometry::RegionIndex& shape, Point a, Point b) {
  const double len = geometry::distance(a, b);
  if (!(len > 2 * kChordSampleMm)) return false;
  const double eps = 0.02 / len;
  for (double t : shape.segmentCuts(a, b)) {
    if (t > eps && t < 1 - eps) return false;
  }
  const int n = static_cast<int>(std::ceil(len / kChordSampleMm));
  for (int k = 1; k < n; ++k) {
    if (!shape.contains(geometry::lerp(a, b, static_cast<double>(k) / n))) return false;
  }
  return true;
}

// The ring from point i to point j (both kept), wrapping.
Ring ringSpan(const Ring& ring, std::size_t i, std::size_t j) {
  Ring out;
  const std::size_t n = ring.size();
  for (std::size_t k = i;; k = (k + 1) % n) {
    out.push_back(ring[k]);
    if (k == j) break;
  }
  return out;
}

// How far the part's outline turns at its point i (over +-0.4 mm).
double turnAt(const Ring& ring, std::size_t i) {
  const ArcLine line(ring, true);
  const double s = line.at(i);
  const Point in = geometry::normalized(ring[i] - line.pointAt(s - kEndArmMm));
  const Point out = geometry::normalized(line.pointAt(s + kEndArmMm) - ring[i]);
  return turnDeg(in, out);
}

struct Split {
  Piece first, second;
  bool firstCapped = false, secondCapped = false;  // the cut turns little at both its ends
  bool squared = false;                            // one part turns sharply at an end of the cut
};

// The ring cut along the chord between its points i and j; each part's
// squared ends counted.
Split splitAt(const Piece& piece, std::size_t i, std::size_t j) {
  Split s;
  s.first.ring = ringSpan(piece.ring, i, j);
  s.second.ring = ringSpan(piece.ring, j, i);
  for (Piece* part : {&s.first, &s.second}) {
    part->butts = piece.butts;
    part->bridged = piece.bridged;
    part->rayCut = piece.rayCut;
    const double t0 = turnAt(part->ring, 0), t1 = turnAt(part->ring, part->ring.size() - 1);
    if (t0 > kSquaredTurnDeg || t1 > kSquaredTurnDeg) {
      ++part->butts;
      s.squared = true;
    }
    (part == &s.first ? s.firstCapped : s.secondCapped) = t0 < kCappedTurnDeg && t1 < kCappedTurnDeg;
  }
  return s;
}

bool nearlyRoundAroundHole(const Ring& r, const Rings& holes) {
  const double p = perimeter(r);
  if (!(p > 0) || 4 * kPi * area(r) / (p * p) < kRoundRatio) return false;
  const geometry::Bounds box = geometry::pointsBounds(r);
  const double lo = std::min(box.maxX - box.minX, box.maxY - box.minY),
               hi = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (!(lo > 0) || hi / lo > kRoundAspect) return false;
  return std::any_of(holes.begin(), holes.end(),
                     [&](const Ring& h) { return !h.empty() && geometry::pointInRing(h[0], r); });
}

// The piece and point index holding p.
std::optional<std::pair<std::size_t, std::size_t>> locate(const std::vector<Piece>& pieces, Point p) {
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    for (std::size_t i = 0; i < pieces[k].ring.size(); ++i) {
      if (geometry::distance(pieces[k].ring[i], p) < 1e-9) return std::make_pair(k, i);
    }
  }
  return std::nullopt;
}

// The hole joined into the outline at their points k and m, along a slit
// of no width; the hole runs against the outline.
Ring bridged(const Ring& outer, Ring hole, std::size_t k, std::size_t m) {
  if ((geometry::signedArea(outer) >= 0) == (geometry::signedArea(hole) >= 0)) {
    std::reverse(hole.begin(), hole.end());
    m = hole.size() - 1 - m;
  }
  Ring out(outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  for (std::size_t q = 0; q <= hole.size(); ++q) out.push_back(hole[(m + q) % hole.size()]);
  out.insert(out.end(), outer.begin() + static_cast<std::ptrdiff_t>(k), outer.end());
  return out;
}

// The segments a-b and c-d cross at a point inside both.
bool crosses(Point a, Point b, Point c, Point d) {
  const double d1 = geometry::cross(b - a, c - a), d2 = geometry::cross(b - a, d - a);
  const double d3 = geometry::cross(d - c, a - c), d4 = geometry::cross(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The zone's corners on one ring, paired for cutting.
std::vector<std::pair<Point, Point>> cornerPairs(const std::vector<Point>& pts, const geometry::RegionIndex& shape) {
  std::vector<std::pair<Point, Point>> out;
  if (pts.size() == 2) {
    out.push_back({pts[0], pts[1]});
  } else if (pts.size() == 3) {
    double best = INFINITY;
    for (std::size_t a = 0; a < 3; ++a) {
      const std::size_t b = (a + 1) % 3;
      const double d = geometry::distance(pts[a], pts[b]);
      if (d < best && chordInside(shape, pts[a], pts[b])) {
        best = d;
        out = {{pts[a], pts[b]}};
      }
    }
  } else if (pts.size() == 4) {
    static constexpr int kPairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    double best = INFINITY;
    for (const auto& q : kPairings) {
      const Point a = pts[q[0]], b = pts[q[1]], c = pts[q[2]], d = pts[q[3]];
      if (crosses(a, b, c, d) || !chordInside(shape, a, b) || !chordInside(shape, c, d)) continue;
      const double total = geometry::distance(a, b) + geometry::distance(c, d);
      if (total < best) {
        best = total;
        out = {{a, b}, {c, d}};
      }
    }
  }
  return out;
}

struct Ray {
  Point hit;
  std::size_t edge;  // the piece's edge from point edge to edge + 1
  double length;
  bool straight;  // the edge it continues bends at most 8 degrees
};

// The edge through the corner continued beyond it (away from the point
// `back` of arc before it), to where it meets the piece's outline.
std::optional<Ray> edgeRay(const Ring& ring, const ArcLine& line, double s, int way,
                           const geometry::RegionIndex& pieceIndex) {
  const Point p = line.pointAt(s);
  const Point dir = geometry::normalized(p - line.pointAt(s - way * kRayArmMm));
  const Point far = geometry::normalized(p - line.pointAt(s - way * kEdgeProbeMm));
  const double bend = turnDeg(dir, far);
  if (bend > kEdgeBentDeg) return std::nullopt;
  const bool straight = bend <= kEdgeStraightDeg;
  const geometry::Bounds box = geometry::pointsBounds(ring);
  const double reach =
      straight ? std::max(kRayReachMm, geometry::distance({box.minX, box.minY}, {box.maxX, box.maxY})) : kRayReachMm;
  const Point end = p + dir * reach;
  const std::vector<double> cuts = pieceIndex.segmentCuts(p, end);
  const double eps = 1e-6 / reach;
  double first = -1;
  for (double t : cuts) {
    if (t > eps && t < 1) {
      first = t;
      break;
    }
  }
  if (first < 0 || first * reach < kMinRayMm) return std::nullopt;
  if (!pieceIndex.contains(geometry::lerp(p, end, first / 2))) return std::nullopt;
  const Point hit = geometry::lerp(p, end, first);
  std::size_t edge = 0;
  double nearest = INFINITY;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double d = geometry::distanceToSegment(hit, ring[i], ring[(i + 1) % ring.size()]);
    if (d < nearest) {
      nearest = d;
      edge = i;
    }
  }
  return Ray{hit, edge, first * reach, straight};
}

struct CutContext {
  const geometry::RegionIndex& shape;
  const Rings& holes;
  double totalArea;
};

bool consistentBandRing(const Ring& r) { return consistentBand(ringsPath({r})).has_value(); }

// The ray cut of the piece at one of its inward corners, when it makes two
// elongated strokes.
std::optional<Split> rayCut(const Piece& piece, const OutlineCorner& corner, const CutContext& c) {
  const Ring& ring = piece.ring;
  const ArcLine line(ring, true);
  const geometry::RegionIndex pieceIndex(Rings{ring});
  std::optional<Ray> rays[2] = {edgeRay(ring, line, corner.along, 1, pieceIndex),
                                edgeRay(ring, line, corner.along, -1, pieceIndex)};
  // The straighter edge first.
  if (rays[1] && (!rays[0] || (rays[1]->straight && !rays[0]->straight))) std::swap(rays[0], rays[1]);
  double holeDistance = INFINITY;
  for (const Ring& h : c.holes) {
    for (std::size_t i = 0; i < h.size(); ++i) {
      holeDistance = std::min(holeDistance, geometry::distanceToSegment(corner.p, h[i], h[(i + 1) % h.size()]));
    }
  }
  for (const std::optional<Ray>& ray : rays) {
    if (!ray) continue;
    if (holeDistance <= kHoleNearMm && holeDistance < ray->length) continue;
    if (!chordInside(c.shape, corner.p, ray->hit)) continue;
    // The hit becomes a point of the ring.
    Piece withHit = piece;
    withHit.ring.insert(withHit.ring.begin() + static_cast<std::ptrdiff_t>(ray->edge) + 1, ray->hit);
    const std::size_t hitAt = ray->edge + 1;
    const std::size_t cornerAt = corner.vertex > ray->edge ? corner.vertex + 1 : corner.vertex;
    Split s = splitAt(withHit, cornerAt, hitAt);
    s.first.rayCut = s.second.rayCut = true;
    const Ring &a = s.first.ring, &b = s.second.ring;
    const double minArea = std::max(kMinAreaShare * c.totalArea, kMinCutAreaMm2);
    if (area(a) < minArea || area(b) < minArea) continue;
    if ((s.firstCapped && s.secondCapped) || !s.squared) continue;
    const Ring& smaller = area(a) <= area(b) ? a : b;
    if (bandLength(smaller) < kLengthPerRay * ray->length) continue;
    const bool smallerElongated = bandLength(smaller) >= 2 * thickness(smaller);
    bool ok = false;
    for (const Ring* part : {&a, &b}) {
      if (ok) break;
      if (auto band = consistentBand(ringsPath({*part}))) {
        ok = smallerElongated && (ray->straight || ray->length <= 2 * band->bandWidthMm);
      }
    }
    if (!ok && elongatedRing(a) && elongatedRing(b) && smallerElongated) {
      const double t = thickness(smaller);
      ok = ray->straight || ray->length <= std::max(1.9 * t, t + 1.5);
    }
    if (ok) return s;
  }
  return std::nullopt;
}

Ring boxRing(const geometry::Bounds& b) {
  return {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
}

// The region's only outline, when it is one polygon without holes of at
// least 4 points.
std::optional<Ring> singleRing(const geometry::Region& region) {
  if (region.size() != 1 || !region[0].holes.empty() || region[0].outline.size() < 4) return std::nullopt;
  return region[0].outline;
}

// Two squared bars either side of a stem that passes between them (the
// bar of a "t" or a "+", cut apart at the stem) become one stroke sewn
// first across the stem, which stays whole and is sewn after.
void joinCrossingBar(std::vector<Piece>& pieces) {
  std::vector<std::size_t> stems, bars;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].rayCut) continue;
    (pieces[k].butts == 0 ? stems : bars).push_back(k);
  }
  if (stems.size() != 1 || bars.size() != 2) return;
  const geometry::Bounds stem = geometry::pointsBounds(pieces[stems[0]].ring);
  geometry::Bounds left = geometry::pointsBounds(pieces[bars[0]].ring),
                   right = geometry::pointsBounds(pieces[bars[1]].ring);
  if (left.minX > right.minX) std::swap(left, right);
  for (const geometry::Bounds& bar : {left, right}) {
    if (bar.width() < kBarAspect * bar.height()) return;
  }
  if (!(stem.height() > kStemAspect * stem.width())) return;
  const double top = std::max(left.minY, right.minY), bottom = std::min(left.maxY, right.maxY);
  if (stem.minY > top + kBarReachMm || stem.maxY < bottom - kBarReachMm) return;
  if (!(left.maxX < right.minX)) return;
  if (stem.minX > left.maxX + kBarTouchMm || stem.maxX < right.minX - kBarTouchMm) return;
  geometry::Bounds span = left;
  span.add(right);
  span.minX -= kBarGrowMm;
  span.minY -= kBarGrowMm;
  span.maxX += kBarGrowMm;
  span.maxY += kBarGrowMm;
  const geometry::Region crossing = geometry::regionIntersection(geometry::regionFromRings({pieces[stems[0]].ring}),
                                                                 geometry::regionFromRings({boxRing(span)}));
  const geometry::Region joined =
      geometry::regionUnion(crossing, geometry::unionOfRings({pieces[bars[0]].ring, pieces[bars[1]].ring}));
  const std::optional<Ring> ring = singleRing(joined);
  if (!ring) return;
  Piece bar;
  bar.ring = *ring;
  bar.butts = 1;
  bar.first = true;
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(std::max(bars[0], bars[1])));
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(std::min(bars[0], bars[1])));
  pieces.insert(pieces.begin(), std::move(bar));
}

// The outermost crossings of the ring with the horizontal line at y: their
// span, 0 when it misses.
double widthAtHeight(const Ring& ring, double y) {
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    if ((a.y <= y) == (b.y <= y)) continue;
    const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi > lo ? hi - lo : 0;
}

// The end of a tall stem that widens into the stroke beside it (the
// corner of an "L" or a "1"'s base left on the stem) moves to that stroke,
// so the stem is sewn at its own width to its end.
void moveFoot(std::vector<Piece>& pieces) {
  std::size_t stemAt = pieces.size();
  double tallest = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const geometry::Bounds b = geometry::pointsBounds(pieces[k].ring);
    if (b.height() > tallest && b.height() > kFootStemAspect * b.width()) {
      tallest = b.height();
      stemAt = k;
    }
  }
  if (stemAt == pieces.size()) return;
  const Ring& stemRing = pieces[stemAt].ring;
  const geometry::Bounds stem = geometry::pointsBounds(stemRing);
  const double step = stem.height() / kFootHeights;
  std::vector<double> widths(kFootHeights);
  for (int k = 0; k < kFootHeights; ++k)
    widths[static_cast<std::size_t>(k)] = widthAtHeight(stemRing, stem.minY + (k + 0.5) * step);
  std::vector<double> middle;
  for (int k = (kFootHeights - kFootMiddle) / 2; k < (kFootHeights + kFootMiddle) / 2; ++k) {
    if (widths[static_cast<std::size_t>(k)] > kFootMinWidthMm) middle.push_back(widths[static_cast<std::size_t>(k)]);
  }
  if (static_cast<int>(middle.size()) < kFootMinWidths) return;
  std::sort(middle.begin(), middle.end());
  const double m =
      middle.size() % 2 ? middle[middle.size() / 2] : (middle[middle.size() / 2 - 1] + middle[middle.size() / 2]) / 2;
  for (const int way : {1, -1}) {
    // From the top end (way 1) or the bottom end: how many heights the foot covers.
    int covered = 0;
    bool cancelled = false, wide = false;
    for (int i = 0; i < kFootHeights; ++i) {
      const double w = widths[static_cast<std::size_t>(way > 0 ? i : kFootHeights - 1 - i)];
      if (w < kFootSkipMm && !wide) continue;
      if (w > kFootCancel * m) {
        cancelled = true;
        break;
      }
      if (w < kFootWide * m) break;
      wide = true;
      covered = i + 1;
    }
    const double length = covered * step;
    if (cancelled || !wide || length < kFootMinMm || length > kFootMaxShare * stem.height()) continue;
    const double footMin = way > 0 ? stem.minY : stem.maxY - length, footMax = way > 0 ? stem.minY + length : stem.maxY;
    std::size_t best = pieces.size();
    double bestOverlap = kFootOverlapMm;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k == stemAt) continue;
      const geometry::Bounds b = geometry::pointsBounds(pieces[k].ring);
      const double overlap = std::min(b.maxY, footMax) - std::max(b.minY, footMin);
      const double beside = std::max(b.minX - stem.maxX, stem.minX - b.maxX);
      if (overlap >= bestOverlap && beside <= kFootBesideMm && b.width() >= m) {
        bestOverlap = overlap;
        best = k;
      }
    }
    if (best == pieces.size()) continue;
    geometry::Bounds cut{stem.minX - kFootGrowXMm, footMin - kFootGrowYMm, stem.maxX + kFootGrowXMm,
                         footMax + kFootGrowYMm};
    const geometry::Region stemRegion = geometry::regionFromRings({stemRing}),
                           box = geometry::regionFromRings({boxRing(cut)});
    const std::optional<Ring> rest = singleRing(geometry::regionDifference(stemRegion, box));
    const std::optional<Ring> grown = singleRing(geometry::regionUnion(geometry::regionFromRings({pieces[best].ring}),
                                                                       geometry::regionIntersection(stemRegion, box)));
    if (!rest || !grown || area(*rest) < kFootKeepShare * area(stemRing)) continue;
    pieces[stemAt].ring = *rest;
    pieces[best].ring = *grown;
    return;
  }
}

}  // namespace

bool elongatedRing(const Ring& ring) {
  const double a = area(ring);
  return a > 0 && perimeter(ring) * perimeter(ring) / a >= kElongated;
}

model::Path ringsPath(const Rings& rings) {
  model::Path path;
  for (const Ring& r : rings) {
    model::Subpath sub;
    sub.closed = true;
    for (Point p : r) sub.anchors.push_back({p, std::nullopt, std::nullopt, false});
    path.subpaths.push_back(std::move(sub));
  }
  return path;
}

namespace {

std::vector<StrokePiece> cutPieces(const Rings& rings) {
  const std::vector<bool> holeFlag = geometry::holeFlags(rings);
  std::vector<Piece> pieces;
  Rings holes;
  std::vector<bool> holeJoined;
  double totalArea = 0;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].size() < 3) return {};
    if (holeFlag[i]) {
      holes.push_back(rings[i]);
      holeJoined.push_back(false);
      totalArea -= area(rings[i]);
    } else {
      pieces.push_back({rings[i]});
      totalArea += area(rings[i]);
    }
  }
  if (!(totalArea > 0)) return {};
  std::size_t points = 0;
  for (const Ring& r : rings) points += r.size();
  if (points > kMaxOutlinePoints) return {};
  if (outlineCorners(rings, kRayCornerDeg, kRayArmMm, kRayMergeMm, true).size() > kMaxCorners) return {};
  const geometry::RegionIndex shape(rings);
  const std::vector<JunctionZone> zones = junctionZones(rings, kTurnLimitDeg);
  std::vector<Point> used;
  bool split = false;
  std::vector<bool> zoneDone(zones.size(), false);

  // A hole beside a junction joins the outline there.
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const std::vector<OutlineCorner>& m = zones[z].members;
    if (m.size() != 2 || holeFlag[m[0].ring] == holeFlag[m[1].ring]) continue;
    const OutlineCorner& outerCorner = holeFlag[m[0].ring] ? m[1] : m[0];
    const OutlineCorner& holeCorner = holeFlag[m[0].ring] ? m[0] : m[1];
    if (!chordInside(shape, outerCorner.p, holeCorner.p)) continue;
    const auto at = locate(pieces, outerCorner.p);
    std::size_t h = 0;
    while (h < holes.size() &&
           !(holes[h].size() == rings[holeCorner.ring].size() && holes[h][0] == rings[holeCorner.ring][0]))
      ++h;
    if (!at || h == holes.size() || holeJoined[h]) continue;
    Piece& piece = pieces[at->first];
    piece.ring = bridged(piece.ring, holes[h], at->second, holeCorner.vertex);
    piece.bridged = true;
    holeJoined[h] = true;
    zoneDone[z] = true;
    used.push_back(outerCorner.p);
    used.push_back(holeCorner.p);
  }
  // Corners facing each other across a junction cut their ring there.
  for (std::size_t z = 0; z < zones.size(); ++z) {
    if (zoneDone[z]) continue;
    // The zone's corners grouped by the piece that holds them.
    std::vector<std::pair<std::size_t, Point>> held;
    for (const OutlineCorner& c : zones[z].members) {
      if (auto at = locate(pieces, c.p)) held.push_back({at->first, c.p});
    }
    std::vector<std::size_t> ringsHere;
    for (const auto& h : held) {
      if (std::find(ringsHere.begin(), ringsHere.end(), h.first) == ringsHere.end()) ringsHere.push_back(h.first);
    }
    std::vector<std::pair<Point, Point>> pairs;
    for (std::size_t k : ringsHere) {
      std::vector<Point> pts;
      for (const auto& h : held) {
        if (h.first == k) pts.push_back(h.second);
      }
      for (const auto& pr : cornerPairs(pts, shape)) pairs.push_back(pr);
    }
    for (const auto& [a, b] : pairs) {
      const auto at = locate(pieces, a), bt = locate(pieces, b);
      if (!at || !bt || at->first != bt->first || !chordInside(shape, a, b)) continue;
      const Piece& piece = pieces[at->first];
      Split s = splitAt(piece, at->second, bt->second);
      const double minArea = kMinAreaShare * totalArea;
      if (area(s.first.ring) < minArea || area(s.second.ring) < minArea) continue;
      if (s.firstCapped && s.secondCapped) continue;
      if (nearlyRoundAroundHole(s.first.ring, holes) || nearlyRoundAroundHole(s.second.ring, holes)) continue;
      pieces[at->first] = std::move(s.first);
      pieces.push_back(std::move(s.second));
      used.push_back(a);
      used.push_back(b);
      split = true;
    }
  }
  // Inward corners left over cut along the edges they continue; a hole
  // joined into the outline is part of it now.
  Rings openHoles;
  for (std::size_t h = 0; h < holes.size(); ++h) {
    if (!holeJoined[h]) openHoles.push_back(holes[h]);
  }
  const CutContext context{shape, openHoles, totalArea};
  for (std::size_t k = 0; k < pieces.size() && pieces.size() < kMaxPieces; ++k) {
    const bool band = consistentBandRing(pieces[k].ring);
    for (const OutlineCorner& corner : outlineCorners({pieces[k].ring}, kRayCornerDeg, kRayArmMm, kRayMergeMm, true)) {
      if (band && corner.turnDeg < kJunctionCornerDeg) continue;
      const bool nearUsed =
          std::any_of(used.begin(), used.end(), [&](Point u) { return geometry::distance(u, corner.p) < kUsedMm; });
      if (nearUsed) continue;
      if (auto s = rayCut(pieces[k], corner, context)) {
        used.push_back(corner.p);
        pieces[k] = std::move(s->first);
        pieces.push_back(std::move(s->second));
        split = true;
        --k;  // the piece is looked at again in its new form
        break;
      }
    }
  }
  if (!split) return {};
  joinCrossingBar(pieces);
  moveFoot(pieces);

  std::vector<StrokePiece> out;
  for (Piece& piece : pieces) {
    StrokePiece sp;
    sp.rings.push_back(piece.ring);
    sp.areaMm2 = area(piece.ring);
    for (std::size_t h = 0; h < holes.size(); ++h) {
      if (!holeJoined[h] && geometry::pointInRing(holes[h][0], piece.ring)) {
        sp.rings.push_back(holes[h]);
        sp.areaMm2 -= area(holes[h]);
      }
    }
    sp.path = ringsPath(sp.rings);
    sp.butts = piece.butts;
    sp.bridged = piece.bridged;
    sp.rayCut = piece.rayCut;
    sp.first = piece.first;
    out.push_back(std::move(sp));
  }
  std::stable_sort(out.begin(), out.end(), [](const StrokePiece& a, const StrokePiece& b) {
    if (a.first != b.first) return a.first;
    return a.butts != b.butts ? a.butts > b.butts : a.areaMm2 < b.areaMm2;
  });
  return out;
}

}  // namespace

std::vector<StrokePiece> strokePieces(const Rings& rings) {
  // The closed-outline columns ask whether a shape cuts into pieces, and the
  // centre-line style then sews those pieces: both ask with the same rings.
  static geometry::SharedWeightedCache<std::vector<StrokePiece>> cache(kCacheEntries, kCacheBytes);
  std::string key;
  geometry::appendRingBits(key, rings);
  if (const std::vector<StrokePiece>* hit = cache.find(key)) return *hit;
  std::vector<StrokePiece> out = cutPieces(rings);
  std::size_t bytes = 0;
  for (const StrokePiece& piece : out) {
    for (const Ring& r : piece.rings) bytes += 48 * r.size();
  }
  cache.insert(key, out, bytes);
  return out;
}

}  // namespace engine::stitch::satin
