/*
 * Clips a source path to one wedge of a mirror axis and supplies the transforms that repeat the
 * wedge around the centre. An axis is read from JSON, a sector number picks two neighbouring rays,
 * and each segment, taken as a cubic, is cut where it crosses their lines. Pieces inside are kept
 * as curves, while pieces outside are replaced by straight runs along the rays, so a closed
 * contour stays closed. The pieces are then chained into anchors, and closed contours that left
 * the sector go through a region union, with a polygon intersection as the last resort. Later
 * steps recognise boundary edges by a tiny tolerance, so points are put back on the side lines
 * after each region step.
 */
#include "engine/model/joined_sector.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_path.h"

namespace engine::model {

namespace {

using geometry::Bounds;
using geometry::cross;
using geometry::distance;
using geometry::dot;
using geometry::Region;

constexpr double kPi = geometry::kPi;
// A distance in path units, because the side functions are built on unit vectors.
constexpr double kSideTolerance = 1e-7;
constexpr double kPointTolerance = 1e-7;
// Compared with the polynomial's value, whereas kMinPiece is a length in the curve parameter.
constexpr double kRootTolerance = 1e-10;
constexpr double kMinPiece = 1e-10;
// 48 halvings shrink an interval of length 1 to about 4e-15.
constexpr int kBisections = 48;

double radians(double deg) { return deg * kPi / 180; }

Point unitAt(double deg) { return {num::cos(radians(deg)), num::sin(radians(deg))}; }

// Removes trigonometric noise: the sine of 180 degrees comes out near 1.2e-16 and becomes exactly
// 0, so half and quarter turns map coordinates without drift.
double snapped(double v) {
  for (double target : {0.0, 1.0, -1.0}) {
    if (std::fabs(v - target) <= 1e-14) return target;
  }
  return v;
}

// The last two entries are the translation that leaves c fixed. For a half turn about (10, 0), a
// is -1 and the x shift is 10 + 10 = 20, so x = 10 maps to -10 + 20 = 10.
Affine aboutCenter(Point c, double a, double b, double cc, double d) {
  a = snapped(a);
  b = snapped(b);
  cc = snapped(cc);
  d = snapped(d);
  return {a, b, cc, d, c.x - a * c.x - cc * c.y, c.y - b * c.x - d * c.y};
}

// The value of the cubic polynomial with Bernstein coefficients k at t.
double bernstein(const std::array<double, 4>& k, double t) {
  const double u = 1 - t;
  return u * u * u * k[0] + 3 * u * u * t * k[1] + 3 * u * t * t * k[2] + t * t * t * k[3];
}

// The parameters in (0, 1) where the derivative of the polynomial vanishes.
std::vector<double> turningPoints(const std::array<double, 4>& k) {
  // The derivative's Bernstein coefficients, then the same quadratic as qa t² + qb t + qc.
  const double d0 = 3 * (k[1] - k[0]), d1 = 3 * (k[2] - k[1]), d2 = 3 * (k[3] - k[2]);
  const double qa = d0 - 2 * d1 + d2, qb = 2 * (d1 - d0), qc = d0;
  std::vector<double> roots;
  if (qa == 0) {
    if (qb != 0) roots.push_back(-qc / qb);
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double sq = std::sqrt(disc);
      // Giving the root the sign of qb avoids subtracting nearly equal numbers. The other solution
      // follows from the product of the roots, qc / qa, and a huge q / qa from a tiny qa is
      // dropped by the range filter.
      const double q = -0.5 * (qb + (qb < 0 ? -sq : sq));
      if (q != 0) {
        roots.push_back(q / qa);
        roots.push_back(qc / q);
      } else {
        roots.push_back(0);
      }
    }
  }
  std::vector<double> inside;
  for (double t : roots) {
    if (t > 0 && t < 1) inside.push_back(t);
  }
  std::stable_sort(inside.begin(), inside.end());
  return inside;
}

// The roots in [0, 1]: the parameters among 0, 1 and the turning points
// where the value is within 1e-10 of zero, plus one root by bisection in
// every interval between them where the sign changes.
std::vector<double> bernsteinRoots(const std::array<double, 4>& k) {
  // The polynomial is monotone between neighbouring stops, so each interval holds at most one sign
  // change. For a curve lying on the line every value is 0, and only 0 and 1 come back, which
  // cutsWith discards.
  std::vector<double> stops{0};
  for (double t : turningPoints(k)) stops.push_back(t);
  stops.push_back(1);
  std::vector<double> roots;
  for (double t : stops) {
    if (std::fabs(bernstein(k, t)) <= kRootTolerance) roots.push_back(t);
  }
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    double lo = stops[i], hi = stops[i + 1];
    const double vl = bernstein(k, lo), vh = bernstein(k, hi);
    // An end this close to zero was already reported above; bisecting here would report the same
    // root again.
    if (std::fabs(vl) <= kRootTolerance || std::fabs(vh) <= kRootTolerance) continue;
    if ((vl < 0) == (vh < 0)) continue;
    for (int step = 0; step < kBisections; ++step) {
      const double mid = (lo + hi) / 2;
      if ((bernstein(k, mid) < 0) == (vl < 0)) lo = mid;
      else hi = mid;
    }
    roots.push_back((lo + hi) / 2);
  }
  std::stable_sort(roots.begin(), roots.end());
  return roots;
}

// Projection is affine, so projecting the control points gives the Bernstein coefficients of the
// projected curve.
std::array<double, 4> projected(const Cubic& c, Point origin, Point direction) {
  return {dot(c.p0 - origin, direction), dot(c.p1 - origin, direction), dot(c.p2 - origin, direction),
          dot(c.p3 - origin, direction)};
}

// The cut parameters 0, the given ones in (0, 1) and 1, skipping pieces
// shorter than 1e-10.
std::vector<double> cutsWith(std::vector<double> inner) {
  std::stable_sort(inner.begin(), inner.end());
  std::vector<double> cuts{0};
  for (double t : inner) {
    // Measuring from the last accepted cut also removes duplicates and roots at the ends: {0, 0.5,
    // 0.5, 1} gives 0, 0.5, 1.
    if (t - cuts.back() >= kMinPiece && 1 - t >= kMinPiece) cuts.push_back(t);
  }
  cuts.push_back(1);
  return cuts;
}

Cubic subCubic(const Cubic& c, double t0, double t1) {
  if (t0 <= 0 && t1 >= 1) return c;
  const Cubic head = t1 >= 1 ? c : c.split(t1).first;
  if (t0 <= 0) return head;
  // The head covers 0 to t1, so t0 must be rescaled to it. For 0.25 to 0.5 the curve is split at
  // 0.5 and the head again at 0.25 / 0.5 = 0.5. Needs t1 > t0, which cutsWith guarantees.
  return head.split(t0 / t1).second;
}

// A side value is affine in the point, so these are Bernstein coefficients whose roots are the
// parameters where the curve meets the side line.
std::vector<std::array<double, 4>> sideCoefficients(const Sector& s, const Cubic& c) {
  std::vector<std::array<double, 4>> out;
  for (int i = 0; i < s.sideCount(); ++i) {
    out.push_back({s.side(i, c.p0), s.side(i, c.p1), s.side(i, c.p2), s.side(i, c.p3)});
  }
  return out;
}

// The straight pieces on the boundary that stand in for a piece outside:
// cut where the projections onto the rays turn and where the projection on
// their difference changes sign, so that every sub-piece clamps onto one ray.
void appendShadow(const Sector& s, const Cubic& piece, std::vector<Cubic>& out) {
  std::vector<double> inner;
  for (double t : turningPoints(projected(piece, s.center(), s.first()))) inner.push_back(t);
  for (double t : turningPoints(projected(piece, s.center(), s.second()))) inner.push_back(t);
  for (double t : bernsteinRoots(projected(piece, s.center(), s.first() - s.second()))) inner.push_back(t);
  const std::vector<double> cuts = cutsWith(inner);
  auto emit = [&](Point p, Point q) {
    // Skipped slivers leave gaps that chainCubics closes, either by sharing an anchor or with a
    // straight bridge.
    if (distance(p, q) >= kPointTolerance) out.push_back(straightCubic(p, q));
  };
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const Point p = s.clamp(piece.at(cuts[i])), q = s.clamp(piece.at(cuts[i + 1]));
    // When the ends clamp onto different rays, a direct line would cut across the sector, so the
    // run goes through the centre. With a count of 1 the boundary is a single straight line and
    // has no such corner.
    if (s.count() > 1 && !s.onSameBoundary(p, q)) {
      emit(p, s.center());
      emit(s.center(), q);
    } else {
      emit(p, q);
    }
  }
}

// Collinear handles are not enough: the positive dot product also requires them to point to
// opposite sides of the anchor.
bool smoothAt(Point hIn, Point p, Point hOut) {
  const Point u = p - hIn, v = hOut - p;
  return std::fabs(cross(u, v)) < 1e-7 && dot(u, v) > 0;
}

Point third(Point p, Point q, double t) { return p + (q - p) * t; }

// The side line that all four control points of the cubic lie on, or -1.
int boundaryOf(const Sector& s, const Cubic& c) {
  // A cubic stays within the hull of its control points, so testing those four is enough for the
  // whole curve.
  for (int i = 0; i < s.sideCount(); ++i) {
    bool on = true;
    for (Point p : {c.p0, c.p1, c.p2, c.p3}) on = on && std::fabs(s.side(i, p)) <= kSideTolerance;
    if (on) return i;
  }
  return -1;
}

Cubic edgeCubic(const Subpath& sub, std::size_t k) {
  return segmentAsCubic(sub.anchors[k], sub.anchors[(k + 1) % sub.anchors.size()]);
}

// Anchors whose incoming and outgoing edges run along one boundary line go;
// the anchors that become neighbours are joined by straight segments.
std::optional<Subpath> reduceBoundaryRuns(const Sector& s, const Subpath& sub) {
  const std::size_t n = sub.anchors.size();
  std::vector<int> line(n);
  // line[k] belongs to the edge leaving anchor k; the edge arriving there is line[k - 1], wrapping
  // round at 0.
  for (std::size_t k = 0; k < n; ++k) line[k] = boundaryOf(s, edgeCubic(sub, k));
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < n; ++k) {
    const int in = line[(k + n - 1) % n], out = line[k];
    // The centre survives where a contour turns from one ray to the other, since the two edges
    // then have different line numbers.
    if (!(in >= 0 && in == out)) kept.push_back(k);
  }
  if (kept.size() == n) return sub;
  if (kept.size() < 2) return std::nullopt;
  Subpath out{{}, true};
  for (std::size_t k : kept) out.anchors.push_back(sub.anchors[k]);
  const std::size_t m = kept.size();
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t j = (i + 1) % m;
    // Anchors that were already neighbours keep their edge and its curve; only the gaps left by
    // removed anchors are straightened.
    if ((kept[i] + 1) % n == kept[j]) continue;
    Anchor& a = out.anchors[i];
    Anchor& b = out.anchors[j];
    a.hOut = third(a.p, b.p, 1.0 / 3);
    b.hIn = third(a.p, b.p, 2.0 / 3);
    a.smooth = false;
    b.smooth = false;
  }
  return out;
}

// A contour with no such edge runs back and forth on the side lines and encloses nothing, for
// example the shadow of a shape wholly outside the sector.
bool hasEdgeOffBoundary(const Sector& s, const Subpath& sub) {
  for (std::size_t k = 0; k < sub.anchors.size(); ++k) {
    if (boundaryOf(s, edgeCubic(sub, k)) < 0) return true;
  }
  return false;
}

// The source region intersected with the sector's polygon, reaching four
// times past the farther of the source's box corners.
Path sourceInSector(const Sector& s, const Path& source) {
  const Bounds box = geometry::anchorBounds(source);
  // The two corners not measured are at most √2 times farther away than the farther measured one.
  // The triangle's outer edge is nearer than reach, but for a 90 degree sector still 4 · cos 45° ≈
  // 2.8 times that distance, so the box stays covered.
  const double reach =
      4 * std::max({1.0, distance(s.center(), {box.minX, box.minY}), distance(s.center(), {box.maxX, box.maxY})});
  const Point c = s.center(), a = s.first() * reach, b = s.second() * reach;
  geometry::Ring polygon;
  if (s.count() == 1) {
    // With a count of 1 the sector is a half plane, which a triangle from the centre cannot
    // describe, so a rectangle on the inner side is used.
    const Point inward = geometry::leftNormal(s.first()) * reach;
    polygon = {c + a, c + a + inward, c - a + inward, c - a};
  } else {
    polygon = {c, c + a, c + b};
  }
  const Region clipped = geometry::regionIntersection(joinedRegion(source), geometry::regionFromRings({polygon}));
  auto path = joinedRegionPath(clipped, {source});
  return path ? holdToBoundary(s, *path) : Path{};
}

// The unit normal n of side i: side(i, p) = n · (p − centre).
Point sideNormal(const Sector& s, int i) {
  return i == 0 ? Point{-s.first().y, s.first().x} : Point{s.second().y, -s.second().x};
}

}  // namespace

Path holdToBoundary(const Sector& s, const Path& path) {
  constexpr double kHold = 0.004;
  auto hold = [&](Point p) {
    for (int i = 0; i < s.sideCount(); ++i) {
      const double v = s.side(i, p);
      // The normal has unit length, so subtracting v times it puts the point on the line,
      // whichever side it was on. An edge 0.003 off would otherwise fail the 1e-7 test in
      // boundaryOf and count as a real edge.
      if (std::fabs(v) <= kHold) p = p - sideNormal(s, i) * v;
    }
    return p;
  };
  Path out;
  for (Subpath sub : path.subpaths) {
    for (Anchor& a : sub.anchors) {
      a.p = hold(a.p);
      if (a.hIn) a.hIn = hold(*a.hIn);
      if (a.hOut) a.hOut = hold(*a.hOut);
    }
    // Open sub-paths, those with fewer than three anchors and those lying wholly on the boundary
    // are dropped, so the result can be empty and callers test for that.
    if (sub.closed && sub.anchors.size() >= 3 && hasEdgeOffBoundary(s, sub)) out.subpaths.push_back(std::move(sub));
  }
  return out;
}

Result<SymmetryAxisGeometry> axisFromJson(const nlohmann::json& j) {
  auto number = [](const nlohmann::json& o, const char* key) -> std::optional<double> {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end() || !it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
    return it->get<double>();
  };
  const auto invalidAxis = makeError("symmetry.invalidAxis", "invalid symmetry axis");
  auto center = j.is_object() ? j.find("center") : j.end();
  if (center == j.end()) return invalidAxis;
  const auto x = number(*center, "x"), y = number(*center, "y"), angle = number(j, "angleDeg");
  if (!x || !y || !angle || !geometry::inEngineRange(Point{*x, *y})) return invalidAxis;
  auto count = j.find("count");
  // The count must be stored as an integer from 1 to 12; a floating-point 3.0 is refused.
  const bool counted =
      count != j.end() && count->is_number_integer() && count->get<long long>() >= 1 && count->get<long long>() <= 12;
  if (!counted) return makeError("symmetry.invalidAxis", "invalid symmetry count");
  const long long lines = count->get<long long>();
  return SymmetryAxisGeometry{{*x, *y}, *angle, static_cast<int>(lines)};
}

// Returns 2 · count transforms in a fixed order: rotation k at index k, with the identity first,
// and reflection k at count + k. For count 2 these are the identity, the half turn, and the
// mirrors at angleDeg and angleDeg + 90.
std::vector<Affine> axisTransforms(const SymmetryAxisGeometry& axis) {
  std::vector<Affine> out{geometry::kIdentity};
  const Point c = axis.center;
  for (int k = 1; k < axis.count; ++k) {
    const double phi = radians(360.0 * k / axis.count);
    const double cs = num::cos(phi), sn = num::sin(phi);
    out.push_back(aboutCenter(c, cs, sn, -sn, cs));
  }
  for (int k = 0; k < axis.count; ++k) {
    // fmod keeps the sign of angleDeg, as the page's remainder does.
    const double alpha = radians(std::fmod(axis.angleDeg, 180.0) + 180.0 * k / axis.count);
    // A reflection across a line at alpha uses the doubled angle. For a vertical line, alpha is 90
    // degrees, c2 is -1 and s2 is 0, so x is negated and y kept.
    const double c2 = num::cos(2 * alpha), s2 = num::sin(2 * alpha);
    out.push_back(aboutCenter(c, c2, s2, s2, -c2));
  }
  return out;
}

Point mirrorDirection(const SymmetryAxisGeometry& axis, int k) {
  return unitAt(axis.angleDeg + 180.0 * k / axis.count);
}

int sectorOf(const SymmetryAxisGeometry& axis, Point p) {
  const Point d = p - axis.center;
  double angle = std::fmod(num::atan2(d.y, d.x) - radians(axis.angleDeg), 2 * kPi);
  // fmod keeps the sign, so directions before the axis angle are moved up one turn. With count 2
  // and angleDeg 0, a point at -45 degrees becomes 315, and 315 / 90 gives sector 3.
  if (angle < 0) angle += 2 * kPi;
  const int n = static_cast<int>(std::floor(angle / (kPi / axis.count)));
  // Rounding can bring the angle up to a full turn, which would give the nonexistent sector 2 ·
  // count.
  return std::clamp(n, 0, 2 * axis.count - 1);
}

bool isValidSector(const SymmetryAxisGeometry& axis, int n) { return n >= 0 && n < 2 * axis.count; }

// The rays are 180 / count degrees apart: for count 3, angleDeg 0 and n = 1 they point at 60 and
// 120 degrees. The number is not checked here, so clipToSector calls isValidSector first.
Sector::Sector(const SymmetryAxisGeometry& axis, int n)
    : c_(axis.center),
      a_(unitAt(axis.angleDeg + n * 180.0 / axis.count)),
      b_(unitAt(axis.angleDeg + n * 180.0 / axis.count + 180.0 / axis.count)),
      count_(axis.count) {}

// The signed distance from a side line, positive towards the inside. The operands swap for the
// second ray because the sector lies clockwise of it.
double Sector::side(int i, Point p) const {
  const Point d = p - c_;
  return i == 0 ? cross(a_, d) : cross(d, b_);
}

bool Sector::contains(Point p) const {
  for (int i = 0; i < sideCount(); ++i) {
    if (side(i, p) < -kSideTolerance) return false;
  }
  return true;
}

// Tests the infinite side lines, so points on opposite sides of the centre can share a boundary.
bool Sector::onSameBoundary(Point p, Point q) const {
  for (int i = 0; i < sideCount(); ++i) {
    if (std::fabs(side(i, p)) <= kSideTolerance && std::fabs(side(i, q)) <= kSideTolerance) return true;
  }
  return false;
}

// Moves outside points to the nearest boundary point, and inside points too when they are within
// the tolerance of it. The max stops a projection at the centre: with rays along +x and +y, (5,
// -2) gives (5, 0) and (0, 0), and the nearer (5, 0) wins.
Point Sector::clamp(Point p, double tolerance) const {
  const Point d = p - c_;
  Point best;
  if (count_ == 1) {
    best = c_ + a_ * dot(d, a_);
  } else {
    const Point onA = c_ + a_ * std::max(0.0, dot(d, a_));
    const Point onB = c_ + b_ * std::max(0.0, dot(d, b_));
    best = distance(p, onB) < distance(p, onA) ? onB : onA;
  }
  if (contains(p) && distance(p, best) > tolerance) return p;
  return best;
}

std::vector<Point> clampPolylineToSector(const std::vector<Point>& points, const SymmetryAxisGeometry& axis, int n,
                                         double tolerance) {
  const Sector s(axis, n);
  std::vector<Point> out;
  auto add = [&](Point p) {
    if (out.empty() || distance(out.back(), p) >= kPointTolerance) out.push_back(p);
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point p = points[i];
    const Point clamped = s.clamp(p, tolerance);
    if (i > 0) {
      const Point q = points[i - 1];
      std::vector<double> crossings;
      for (int k = 0; k < s.sideCount(); ++k) {
        const double sq = s.side(k, q), sp = s.side(k, p);
        // Linear interpolation of the side values: from -1 to 3 the crossing is at -1 / (-1 - 3) =
        // 0.25. The strict signs keep the divisor away from zero.
        if ((sq < 0 && sp > 0) || (sq > 0 && sp < 0)) crossings.push_back(sq / (sq - sp));
      }
      std::stable_sort(crossings.begin(), crossings.end());
      for (double t : crossings) {
        const Point x = q + (p - q) * t;
        // A side line also extends beyond the centre, where a crossing is not on the sector's edge
        // and is ignored.
        if (s.contains(x)) add(s.clamp(x, tolerance));
      }
      // Passing from one ray to the other outside the sector must turn at the centre. A segment
      // that cut through the sector has already added its exit crossing, so the last point
      // normally shares the new point's ray and no centre is added.
      if (s.count() > 1 && !s.contains(q) && !s.contains(p) && !out.empty() && !s.onSameBoundary(out.back(), clamped)) {
        add(s.center());
      }
    }
    add(clamped);
  }
  return out;
}

Cubic straightCubic(Point p, Point q) { return {p, third(p, q, 1.0 / 3), third(p, q, 2.0 / 3), q}; }

Cubic segmentAsCubic(const Anchor& a, const Anchor& b) {
  // Only a segment with neither handle is straight by construction; with one handle, the missing
  // one collapses onto its anchor.
  if (!a.hOut && !b.hIn) return straightCubic(a.p, b.p);
  return {a.p, a.hOut.value_or(a.p), b.hIn.value_or(b.p), b.p};
}

// Joints within 1e-7 share one anchor, and wider gaps get a straight bridge. The closed flag is a
// request: if the ends do not meet, the result stays open, so callers must read sub.closed.
Subpath chainCubics(const std::vector<Cubic>& cubics, bool closed) {
  Subpath sub;
  if (cubics.empty()) return sub;
  sub.anchors.push_back({cubics[0].p0, std::nullopt, cubics[0].p1, false});
  for (std::size_t k = 1; k < cubics.size(); ++k) {
    const Cubic& prev = cubics[k - 1];
    const Cubic& cur = cubics[k];
    if (distance(prev.p3, cur.p0) <= kPointTolerance) {
      sub.anchors.push_back({prev.p3, prev.p2, cur.p1, false});
    } else {
      sub.anchors.push_back({prev.p3, prev.p2, third(prev.p3, cur.p0, 1.0 / 3), false});
      sub.anchors.push_back({cur.p0, third(prev.p3, cur.p0, 2.0 / 3), cur.p1, false});
    }
  }
  const Cubic& last = cubics.back();
  if (closed && distance(last.p3, cubics[0].p0) <= kPointTolerance) {
    // The first anchor takes over the final incoming handle, which avoids a duplicate anchor at
    // the seam.
    sub.anchors[0].hIn = last.p2;
    sub.closed = true;
  } else {
    sub.anchors.push_back({last.p3, last.p2, std::nullopt, false});
  }
  for (Anchor& a : sub.anchors) a.smooth = a.hIn && a.hOut && smoothAt(*a.hIn, a.p, *a.hOut);
  return sub;
}

Region joinedRegion(const Path& path) {
  geometry::Rings rings = geometry::pathRings(path, 0.1);
  for (auto& ring : rings) {
    // Rounding to a millionth lets points that differ only by floating-point noise coincide in
    // most cases before the region is built.
    for (Point& p : ring) p = {num::jsRound(p.x * 1e6) / 1e6, num::jsRound(p.y * 1e6) / 1e6};
  }
  return geometry::regionFromRings(rings);
}

std::optional<Path> joinedRegionPath(const Region& region, const std::vector<Path>& sources) {
  geometry::RegionToPathOptions options;
  // Hands over the original curves so that the outline need not consist only of the region's
  // straight edges.
  options.preserve = sources;
  options.minAreaMm2 = 1e-10;
  return geometry::regionToPath(region, options);
}

Result<Path> clipToSector(const Path& path, const SymmetryAxisGeometry& axis, int n) {
  if (!isValidSector(axis, n)) return makeError("symmetry.joined.invalidRegion", "the sector is outside the axis");
  const Sector s(axis, n);
  Path out;
  bool allClosed = !path.subpaths.empty();
  bool leftSector = false;
  for (const Subpath& sub : path.subpaths) {
    allClosed = allClosed && sub.closed;
    const std::size_t count = sub.anchors.size();
    // A closed sub-path has one segment per anchor, an open one has one fewer; the zero case keeps
    // the unsigned subtraction from wrapping.
    const std::size_t segments = sub.closed ? count : (count == 0 ? 0 : count - 1);
    std::vector<Cubic> pieces;
    for (std::size_t k = 0; k < segments && count > 1; ++k) {
      const Cubic c = edgeCubic(sub, k);
      std::vector<double> inner;
      for (const auto& side : sideCoefficients(s, c)) {
        for (double t : bernsteinRoots(side)) inner.push_back(t);
      }
      const std::vector<double> cuts = cutsWith(inner);
      for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const Cubic piece = subCubic(c, cuts[i], cuts[i + 1]);
        // No side changes sign between two cuts, so the midpoint decides for the whole piece,
        // while its ends may lie right on a line.
        if (s.contains(c.at((cuts[i] + cuts[i + 1]) / 2))) {
          pieces.push_back({s.clamp(piece.p0), piece.p1, piece.p2, s.clamp(piece.p3)});
        } else {
          if (sub.closed) leftSector = true;
          // For a square from (-1, -1) to (1, 1) and the upper half plane, the lower edge becomes
          // a run from (-1, 0) to (1, 0), split at (0, 0). reduceBoundaryRuns later removes that
          // middle anchor.
          appendShadow(s, piece, pieces);
        }
      }
    }
    Subpath chained = chainCubics(pieces, sub.closed);
    if (chained.anchors.size() < (chained.closed ? 3u : 2u)) continue;
    if (chained.closed) {
      auto reduced = reduceBoundaryRuns(s, chained);
      if (!reduced) continue;
      chained = std::move(*reduced);
    }
    out.subpaths.push_back(std::move(chained));
  }
  // Open or mixed sources, and closed ones that never left the sector, skip the region step and
  // keep their chained curves.
  if (!allClosed || !leftSector) return out;
  Path offBoundary;
  for (const Subpath& sub : out.subpaths) {
    if (hasEdgeOffBoundary(s, sub)) offBoundary.subpaths.push_back(sub);
  }
  if (!offBoundary.subpaths.empty()) {
    // The shadow runs of a clipped contour can overlap one another; building a region resolves
    // them into proper outlines.
    const Region region = joinedRegion(offBoundary);
    if (!region.empty()) {
      auto back = joinedRegionPath(region, {offBoundary});
      if (back) {
        Path held = holdToBoundary(s, *back);
        if (!held.subpaths.empty()) return held;
      }
    }
  }
  // Reached when no usable contour remains; it starts again from the unclipped path. The result
  // may still be an empty path, which is returned as a success.
  return sourceInSector(s, path);
}

}  // namespace engine::model
