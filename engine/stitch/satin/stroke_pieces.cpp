#include "engine/stitch/satin/stroke_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/junction_zones.h"
#include "engine/stitch/satin/ribbon_band.h"

namespace engine::stitch::satin {

namespace {

using geometry::Ring;
using geometry::Rings;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnLimitDeg = 110;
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
// Beyond these the shape is no letter-like stroke: it is not cut (its
// centre lines or the contour style sew it), which bounds the pairing work.
constexpr std::size_t kMaxOutlinePoints = 20000;
constexpr std::size_t kMaxCorners = 256;

struct Piece {
  Ring ring;
  int butts = 0;
  bool bridged = false;
  bool rayCut = false;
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
  return std::abs(num::atan2(geometry::cross(in, out), geometry::dot(in, out))) * 180 / kPi;
}

struct Split {
  Piece first, second;
  bool firstCapped = false, secondCapped = false;  // the cut turns little at both its ends
  bool squared = false;                             // one part turns sharply at an end of the cut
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
  const double lo = std::min(box.maxX - box.minX, box.maxY - box.minY), hi = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (!(lo > 0) || hi / lo > kRoundAspect) return false;
  return std::any_of(holes.begin(), holes.end(), [&](const Ring& h) { return !h.empty() && geometry::pointInRing(h[0], r); });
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
  bool straight;     // the edge it continues bends at most 8 degrees
};

// The edge through the corner continued beyond it (away from the point
// `back` of arc before it), to where it meets the piece's outline.
std::optional<Ray> edgeRay(const Ring& ring, const ArcLine& line, double s, int way, const geometry::RegionIndex& pieceIndex) {
  const Point p = line.pointAt(s);
  const Point dir = geometry::normalized(p - line.pointAt(s - way * kRayArmMm));
  const Point far = geometry::normalized(p - line.pointAt(s - way * kEdgeProbeMm));
  const double bend = std::acos(std::clamp(geometry::dot(dir, far), -1.0, 1.0)) * 180 / kPi;
  if (bend > kEdgeBentDeg) return std::nullopt;
  const bool straight = bend <= kEdgeStraightDeg;
  const geometry::Bounds box = geometry::pointsBounds(ring);
  const double reach = straight ? std::max(kRayReachMm, std::hypot(box.maxX - box.minX, box.maxY - box.minY)) : kRayReachMm;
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
  std::optional<Ray> rays[2] = {edgeRay(ring, line, corner.along, 1, pieceIndex), edgeRay(ring, line, corner.along, -1, pieceIndex)};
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

std::vector<StrokePiece> strokePieces(const Rings& rings) {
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
    while (h < holes.size() && !(holes[h].size() == rings[holeCorner.ring].size() && holes[h][0] == rings[holeCorner.ring][0])) ++h;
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
  // Inward corners left over cut along the edges they continue.
  const CutContext context{shape, holes, totalArea};
  for (std::size_t k = 0; k < pieces.size() && pieces.size() < kMaxPieces; ++k) {
    if (consistentBandRing(pieces[k].ring)) continue;
    for (const OutlineCorner& corner : outlineCorners({pieces[k].ring}, kRayCornerDeg, kRayArmMm, kRayMergeMm, true)) {
      const bool nearUsed = std::any_of(used.begin(), used.end(), [&](Point u) { return geometry::distance(u, corner.p) < kUsedMm; });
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
    out.push_back(std::move(sp));
  }
  std::stable_sort(out.begin(), out.end(), [](const StrokePiece& a, const StrokePiece& b) {
    return a.butts != b.butts ? a.butts > b.butts : a.areaMm2 < b.areaMm2;
  });
  return out;
}

}  // namespace engine::stitch::satin
