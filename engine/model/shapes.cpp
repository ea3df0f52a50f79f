/*
 * Builds closed Bézier paths for named shapes, fitted to a box. generateShapePath wraps the box in
 * a Frame and hands it to the builder for the name; builders read their settings through param(),
 * which replaces unusable values and clamps the rest, so the geometry can rely on its ranges. Most
 * builders place anchors in box coordinates directly, while the drop and the cloud are made in a
 * space of their own and then scaled to the box. The y axis points down, so rising angles run
 * clockwise on screen.
 */
#include "engine/model/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/geometry/numeric.h"

namespace engine::model {

using json = nlohmann::json;
using geometry::distance;
using geometry::lerp;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kKappa = 0.5522847498;  // the cubic Bézier circle constant
constexpr double kUp = -kPi / 2;         // straight up on screen

double tan(double a) { return num::sin(a) / num::cos(a); }
double radians(double deg) { return deg * kPi / 180; }

// The numeric parameter `key`, else `fallback`, clamped to [lo, hi].
double param(const json& params, const char* key, double fallback, double lo, double hi) {
  // A missing, non-numeric or non-finite value leaves the fallback in place. The fallback is
  // clamped too, which matters where the range depends on the box, as for the trapezoid's angles.
  double v = fallback;
  if (params.is_object()) {
    auto it = params.find(key);
    if (it != params.end() && it->is_number() && std::isfinite(it->get<double>())) v = it->get<double>();
  }
  return std::clamp(v, lo, hi);
}

// Without handles the neighbouring segments have their control points on the anchors, which makes
// them straight.
Anchor corner(Point p) { return Anchor{p, std::nullopt, std::nullopt, false}; }
Anchor curved(Point p, Point in, Point out, bool smooth) { return Anchor{p, in, out, smooth}; }

Path closedPath(std::vector<Anchor> anchors) { return Path{{Subpath{std::move(anchors), true}}}; }

Path polygon(const std::vector<Point>& points) {
  std::vector<Anchor> anchors;
  for (Point p : points) anchors.push_back(corner(p));
  return closedPath(std::move(anchors));
}

// The box with its centre (cx, cy) and half sides (rx, ry) worked out once, as most builders
// measure from the centre.
struct Frame {
  double x, y, w, h, cx, cy, rx, ry;
  explicit Frame(const ShapeBox& b)
      : x(b.x), y(b.y), w(b.w), h(b.h), cx(b.x + b.w / 2), cy(b.y + b.h / 2), rx(b.w / 2), ry(b.h / 2) {}
  // The point at angle t on the ellipse of the box, scaled by f.
  Point at(double t, double f) const { return {cx + f * rx * num::cos(t), cy + f * ry * num::sin(t)}; }
};

// Four quarter arcs, clockwise from the top. Each handle lies along the tangent at kKappa times
// the half axis, which brings a cubic very close to a quarter ellipse.
Subpath ellipse(double cx, double cy, double a, double b) {
  const double ka = kKappa * a, kb = kKappa * b;
  return Subpath{{curved({cx, cy - b}, {cx - ka, cy - b}, {cx + ka, cy - b}, true),
                  curved({cx + a, cy}, {cx + a, cy - kb}, {cx + a, cy + kb}, true),
                  curved({cx, cy + b}, {cx + ka, cy + b}, {cx - ka, cy + b}, true),
                  curved({cx - a, cy}, {cx - a, cy + kb}, {cx - a, cy - kb}, true)},
                 true};
}

Path rect(const Frame& f) { return polygon({{f.x, f.y}, {f.x + f.w, f.y}, {f.x + f.w, f.y + f.h}, {f.x, f.y + f.h}}); }

Path roundRect(const Frame& f, const json& params) {
  // The radius is a share of the shorter side: 0.2 in a 40 × 20 box gives 4. The limit of 0.5 lets
  // opposite corners meet but not overlap.
  const double r = param(params, "radius", 0.2, 0, 0.5) * std::min(f.w, f.h);
  // Corners this small would only add nearly coincident anchors.
  if (r <= 0.01) return rect(f);
  const double m = kKappa * r;
  const double x = f.x, y = f.y, w = f.w, h = f.h;
  // Each corner arc runs between an outOnly and an inOnly anchor. The unused handle sits on the
  // anchor itself, so the sides between the arcs stay straight.
  auto inOnly = [](Point p, Point in) { return curved(p, in, p, false); };
  auto outOnly = [](Point p, Point out) { return curved(p, p, out, false); };
  return closedPath({inOnly({x + r, y}, {x + r - m, y}), outOnly({x + w - r, y}, {x + w - r + m, y}),
                     inOnly({x + w, y + r}, {x + w, y + r - m}), outOnly({x + w, y + h - r}, {x + w, y + h - r + m}),
                     inOnly({x + w - r, y + h}, {x + w - r + m, y + h}), outOnly({x + r, y + h}, {x + r - m, y + h}),
                     inOnly({x, y + h - r}, {x, y + h - r + m}), outOnly({x, y + r}, {x, y + r - m})});
}

Path trapezoid(const Frame& f, const ShapeBox& box, const json& params) {
  const AngleRange range = trapezoidAngleRange(box);
  // The angles are those at the bottom corners, and h / tan(angle) is how far the top corner moves
  // inwards: 70° at a height of 10 gives about 3.64. At 90° the tangent becomes huge and the
  // offset practically 0. The lower limit of the range keeps the two top corners from crossing.
  auto offset = [&](const char* key) { return f.h / tan(radians(param(params, key, 70, range.min, range.max))); };
  return polygon({{f.x + offset("leftAngle"), f.y},
                  {f.x + f.w - offset("rightAngle"), f.y},
                  {f.x + f.w, f.y + f.h},
                  {f.x, f.y + f.h}});
}

int pointCount(const json& params, double fallback) {
  // Clamping comes before rounding, so the count is a whole number from 3 to 24.
  return static_cast<int>(num::jsRound(param(params, "points", fallback, 3, 24)));
}

Path regularPolygon(const Frame& f, const json& params) {
  const int n = pointCount(params, 6);
  std::vector<Point> points;
  // The vertices lie on the ellipse of the box, starting at the top, so the polygon need not touch
  // every side. A hexagon spans only cos 30° ≈ 0.866 of the width.
  for (int k = 0; k < n; ++k) points.push_back(f.at(kUp + k * 2 * kPi / n, 1));
  return polygon(points);
}

Path pie(const Frame& f, const json& params) {
  const double sweep = radians(param(params, "sweep", 270, 1, 359));
  // Splits the sweep into equal arcs of at most a quarter turn, beyond which one cubic follows an
  // ellipse poorly. A sweep of 200° gives ceil(2.22) = 3 arcs of 66.7°.
  const int arcs = static_cast<int>(std::ceil(sweep / (kPi / 2)));
  const double p = sweep / arcs;
  // Handle length for an arc of angle p on a unit circle; for a quarter turn it is 4/3 ·
  // tan(22.5°) ≈ 0.5523, the same as kKappa.
  const double v = 4.0 / 3.0 * tan(p / 4);
  std::vector<Anchor> anchors{corner({f.cx, f.cy}), corner(f.at(kUp, 1))};
  for (int k = 0; k < arcs; ++k) {
    const double a = kUp + k * p, b = a + p;
    // The outgoing handle has to be set before the push_back below, which may reallocate and leave
    // this reference dangling.
    Anchor& previous = anchors.back();
    previous.hOut = previous.p + Point{-f.rx * num::sin(a) * v, f.ry * num::cos(a) * v};
    const Point end = f.at(b, 1);
    // Only joints between arcs are smooth. The last rim point is a corner, where the straight edge
    // back to the centre begins.
    anchors.push_back(
        Anchor{end, end + Point{f.rx * num::sin(b) * v, -f.ry * num::cos(b) * v}, std::nullopt, k + 1 < arcs});
  }
  return closedPath(std::move(anchors));
}

Path star(const Frame& f, const json& params) {
  const int n = pointCount(params, 5);
  const double inner = param(params, "inner", 0.45, 0.05, 0.95);
  std::vector<Point> points;
  // Even steps are tips on the box's ellipse, odd steps the notches at `inner` of that radius;
  // half a tip's spacing lies between them.
  for (int k = 0; k < 2 * n; ++k) points.push_back(f.at(kUp + k * kPi / n, k % 2 == 0 ? 1 : inner));
  return polygon(points);
}

Path donut(const Frame& f, const json& params) {
  const double inner = param(params, "inner", 0.55, 0.05, 0.95);
  // Both rings run the same way round, so the hole appears under an even-odd fill but not under a
  // nonzero one.
  return Path{{ellipse(f.cx, f.cy, f.rx, f.ry), ellipse(f.cx, f.cy, inner * f.rx, inner * f.ry)}};
}

Path moon(const Frame& f, const json& params) {
  // q places the inner edge: 1 − 2 · 0.25 = 0.5 puts it halfway between the centre and the right
  // side, leaving a crescent a quarter of the box wide. At phase 0.5 the edge is a straight
  // vertical line, and beyond that q is negative and the edge bulges to the left.
  const double q = 1 - 2 * param(params, "phase", 0.25, 0.01, 0.99);
  const double kx = kKappa * f.rx, ky = kKappa * f.ry;
  const double innerX = f.cx + q * f.rx;
  // The handles at the top and bottom point the same way for a crescent, which makes a sharp tip.
  // With q below 0 they point in opposite directions, so the anchor is smooth.
  return closedPath({curved({f.cx, f.y}, {f.cx + q * kx, f.y}, {f.cx + kx, f.y}, q < 0),
                     curved({f.x + f.w, f.cy}, {f.x + f.w, f.cy - ky}, {f.x + f.w, f.cy + ky}, true),
                     curved({f.cx, f.y + f.h}, {f.cx + kx, f.y + f.h}, {f.cx + q * kx, f.y + f.h}, q < 0),
                     curved({innerX, f.cy}, {innerX, f.cy + ky}, {innerX, f.cy - ky}, true)});
}

Path heart(const Frame& f, const json& params) {
  // The depth of the notch as a share of the height: 0.24 in a box 50 high puts it 12 below the
  // top of the lobes. Its handles move with it, at 5/12 of that depth.
  const double t = param(params, "notch", 0.24, 0, 0.65);
  const double x = f.x, y = f.y, w = f.w, h = f.h, cx = f.cx, rx = f.rx;
  return closedPath(
      {curved({cx, y + h}, {cx + 0.75 * rx, y + 0.72 * h}, {cx - 0.75 * rx, y + 0.72 * h}, false),
       curved({x, y + 0.34 * h}, {x, y + 0.52 * h}, {x, y + 0.14 * h}, true),
       curved({cx - 0.5 * rx, y}, {cx - 0.86 * rx, y}, {cx - 0.16 * rx, y}, true),
       curved({cx, y + t * h}, {cx - 0.16 * rx, y + t * h * 5 / 12}, {cx + 0.16 * rx, y + t * h * 5 / 12}, false),
       curved({cx + 0.5 * rx, y}, {cx + 0.16 * rx, y}, {cx + 0.86 * rx, y}, true),
       curved({x + w, y + 0.34 * h}, {x + w, y + 0.14 * h}, {x + w, y + 0.52 * h}, true)});
}

Path cross(const Frame& f, const json& params) {
  const double t = param(params, "thickness", 0.34, 0.05, 0.9);
  // The thickness is taken from each side separately, so the arms differ in a box that is not
  // square: 0.34 in 100 × 50 gives an upright 34 wide and a bar 17 high.
  const double m = f.w * t / 2, p = f.h * t / 2;
  const double x = f.x, y = f.y, w = f.w, h = f.h, cx = f.cx, cy = f.cy;
  return polygon({{cx - m, y},
                  {cx + m, y},
                  {cx + m, cy - p},
                  {x + w, cy - p},
                  {x + w, cy + p},
                  {cx + m, cy + p},
                  {cx + m, y + h},
                  {cx - m, y + h},
                  {cx - m, cy + p},
                  {x, cy + p},
                  {x, cy - p},
                  {cx - m, cy - p}});
}

Path arrow(const Frame& f, const json& params) {
  const double p = f.h * param(params, "thickness", 0.4, 0.05, 0.9) / 2;
  // `inner` is the length of the head as a share of the width; 0.45 starts the head at 55 % of the
  // box.
  const double headX = f.x + f.w * (1 - param(params, "inner", 0.45, 0.05, 0.95));
  return polygon({{f.x, f.cy - p},
                  {headX, f.cy - p},
                  {headX, f.y},
                  {f.x + f.w, f.cy},
                  {headX, f.y + f.h},
                  {headX, f.cy + p},
                  {f.x, f.cy + p}});
}

Path bubble(const Frame& f, const json& params) {
  // The share of the height left for the tail below the oval. With 0.22 and a height of 100 the
  // oval is 78 high, p is 39 and Y, the oval's centre line, lies 39 below the top.
  const double t = param(params, "thickness", 0.22, 0.05, 0.5);
  const double p = f.h * (1 - t) / 2;
  const double Y = f.y + p;
  const double cx = f.cx, rx = f.rx, kx = kKappa * rx, kp = kKappa * p;
  // The two points where the tail leaves the oval. Their handles towards the tail lie on the
  // anchors themselves, so both sides of the tail are straight.
  const Point third{cx + 0.34 * rx, Y + 0.94 * p};
  const Point fifth{cx - 0.3 * rx, Y + 0.95 * p};
  return closedPath({curved({cx, f.y}, {cx - kx, f.y}, {cx + kx, f.y}, true),
                     curved({cx + rx, Y}, {cx + rx, Y - kp}, {cx + rx, Y + kp}, true),
                     curved(third, {cx + 0.78 * rx, Y + 0.72 * p}, third, false), corner({f.x + 0.2 * f.w, f.y + f.h}),
                     curved(fifth, fifth, {cx - 0.72 * rx, Y + 0.78 * p}, false),
                     curved({cx - rx, Y}, {cx - rx, Y + kp}, {cx - rx, Y - kp}, true)});
}

Path flower(const Frame& f, const json& params) {
  const int n = pointCount(params, 6);
  const double inner = param(params, "inner", 0.42, 0.05, 0.95);
  const double s = 2 * kPi / n;
  std::vector<Anchor> anchors;
  for (int k = 0; k < n; ++k) {
    const double a = kUp + k * s;
    // A petal tip with handles 0.42 of a petal's angle to each side, pulled in to 0.94 of the
    // radius. Six petals have a step of 60°, which puts the handles 25.2° away and the valley at
    // 30°.
    anchors.push_back(curved(f.at(a, 1), f.at(a - 0.42 * s, 0.94), f.at(a + 0.42 * s, 0.94), true));
    const double m = a + s / 2;
    // The valley's handles lie slightly further out than the valley itself, which gives a crease
    // between petals; hence it is not smooth.
    anchors.push_back(
        curved(f.at(m, inner), f.at(m - 0.12 * s, 1.02 * inner), f.at(m + 0.12 * s, 1.02 * inner), false));
  }
  return closedPath(std::move(anchors));
}

// The drop ------------------------------------------------------------------

Point circlePoint(double phi) { return {0.5 + 0.5 * num::cos(phi), 1 + 0.5 * num::sin(phi)}; }

// A smooth anchor on the drop's bottom circle whose arcs span `in` and `out`.
Anchor circleAnchor(double phi, double in, double out) {
  const Point c = circlePoint(phi);
  const Point along{-num::sin(phi), num::cos(phi)};
  // The handle length 4/3 · tan(span / 4) times the radius of 0.5. Both spans must match the arcs
  // actually drawn on either side, or the outline leaves the circle.
  return Anchor{c, c - along * (2.0 / 3.0 * tan(in / 4)), c + along * (2.0 / 3.0 * tan(out / 4)), true};
}

// The drop in a space 1 wide and 1.5 high: a tip at y = 0 above a circle of radius 0.5 around
// (0.5, 1). The outline runs clockwise from the tip down the right side, around the circle and up
// the left side.
Path dropUnit(double curve, double tip) {
  const Point T{tip, 0};
  // `right` and `left` are the points where lines from the tip touch the circle, and D is the
  // squared distance from the tip to its centre. A centred tip gives D = 1, g ≈ 0.433 and the
  // points (0.933, 0.75) and (0.067, 0.75). With the tip strictly between 0 and 1 both lie above
  // the centre.
  const double d = tip - 0.5, D = d * d + 1, g = 0.5 * std::sqrt(D - 0.25) / D;
  const Point right{0.5 + 0.25 * d / D + g, 1 - 0.25 / D + g * d};
  const Point left{0.5 + 0.25 * d / D - g, 1 - 0.25 / D - g * d};
  // The curve setting works in two stages. Up to 0.3, E moves the points where the sides meet the
  // circle from its widest level up to the tangent points, where the sides become straight lines.
  // From there to 1, N only changes handles and rounds the tip.
  const double E = std::min(1.0, curve / 0.3), N = std::max(0.0, (curve - 0.3) / 0.7);
  const double phiR = E * num::atan2(right.y - 1, right.x - 0.5);
  // Adding π to the negative angle keeps phiL at π or above, so phiL − π is the positive span of
  // the arc past the circle's leftmost point: 30° for a centred tip once E is 1.
  const double phiL = kPi + E * (num::atan2(left.y - 1, left.x - 0.5) + kPi);
  const Point sR = circlePoint(phiR), sL = circlePoint(phiL);
  // Starts a third of the way along the line to s and moves towards the level of the tip as N
  // grows. At N = 1 both handles are horizontal, which is why the tip is marked smooth only when
  // curve is 1.
  auto tipHandle = [&](Point s) {
    const Point q{tip + (s.x - tip) / 3, s.y / 3};
    const double X = std::clamp(tip + (s.x - tip) * 1.2, 0.0, 1.0);
    return Point{std::clamp(q.x + (X - q.x) * N, 0.0, 1.0), q.y * (1 - N)};
  };
  // Follows the circle's tangent at s, with sigma choosing the direction towards the tip. At curve
  // 0 its length is 0, so the side is straight.
  auto sideHandle = [&](Point s, double phi, double sigma) {
    const double l = distance(s, T) / 3 * E * (1 + 0.2 * N);
    return s + Point{-num::sin(phi), num::cos(phi)} * (sigma * l);
  };
  constexpr double W = kPi / 2;
  // An extra anchor at the widest level is needed only when a side meets the circle above it; the
  // tolerance prevents an arc of zero length.
  const bool rightArc = phiR<-1e-9, leftArc = phiL> kPi + 1e-9;
  std::vector<Anchor> anchors;
  anchors.push_back(Anchor{T, tipHandle(sL), tipHandle(sR), curve == 1});
  anchors.push_back(Anchor{sR, sideHandle(sR, phiR, -1), circleAnchor(phiR, W, rightArc ? -phiR : W).hOut, false});
  if (rightArc) anchors.push_back(circleAnchor(0, -phiR, W));
  anchors.push_back(circleAnchor(W, W, W));
  if (leftArc) anchors.push_back(circleAnchor(kPi, W, phiL - kPi));
  anchors.push_back(Anchor{sL, circleAnchor(phiL, leftArc ? phiL - kPi : W, W).hIn, sideHandle(sL, phiL, 1), false});
  return closedPath(std::move(anchors));
}

Point cubicAt(const std::array<Point, 4>& c, double t) {
  const double u = 1 - t;
  return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
}

Point cubicTangent(const std::array<Point, 4>& c, double t) {
  const double u = 1 - t;
  return (c[1] - c[0]) * (3 * u * u) + (c[2] - c[1]) * (6 * u * t) + (c[3] - c[2]) * (3 * t * t);
}

// The lean of the drop's upper two thirds by `bend`; the bottom third stays.
struct Bend {
  double x, y, w, y2, bend;
  // 0 at the top of the box and 1 at y2, below which nothing moves.
  double s(double py) const { return (py - y) / (y2 - y); }
  Point move(Point p) const {
    const double t = s(p.y);
    if (!(t > 0 && t < 1)) return p;
    // The shift is zero at both sides of the box, at the top and at y2, so points stay inside the
    // box and the tip stays put. It is largest in the middle: a bend of 1 moves that point by 0.2
    // of the width. The squared sine also starts and ends flat, which avoids a kink at y2.
    const double r = (p.x - x) / w, lean = 0.2 * bend * num::sin(kPi * t) * num::sin(kPi * t);
    return {p.x + lean * 4 * r * (1 - r) * w, p.y};
  }
  Point moveTangent(Point at, Point d) const {
    const double t = s(at.y);
    if (!(t > 0 && t < 1)) return d;
    const double r = (at.x - x) / w, lean = 0.2 * bend * num::sin(kPi * t) * num::sin(kPi * t);
    // The derivative of move's shift with respect to y; any change to the formula in move has to
    // be repeated here, or the fitted handles no longer match the bent curve.
    const double shear = 0.2 * bend * kPi * num::sin(2 * kPi * t) * 4 * r * (1 - r) * w / (y2 - y);
    return {(1 + 4 * lean * (1 - 2 * r)) * d.x + shear * d.y, d.y};
  }
};

// Cubic pieces that follow the bent image of segment c over [t0, t1].
void fitBent(const std::array<Point, 4>& c, double t0, double t1, const Bend& bend, int depth,
             std::vector<std::array<Point, 4>>& out) {
  // A Bézier handle is a third of the derivative over the piece, so the tangents are scaled by a
  // third of the parameter range.
  const double third = (t1 - t0) / 3;
  const Point p0 = bend.move(cubicAt(c, t0)), p1 = bend.move(cubicAt(c, t1));
  const std::array<Point, 4> piece{p0, p0 + bend.moveTangent(cubicAt(c, t0), cubicTangent(c, t0)) * third,
                                   p1 - bend.moveTangent(cubicAt(c, t1), cubicTangent(c, t1)) * third, p1};
  // Control points inside the box guarantee that the curve is inside as well; the quarter points
  // then have to lie within 5e-4 of the bent original.
  bool fits = std::all_of(piece.begin(), piece.end(),
                          [&](Point p) { return p.x >= bend.x - 1e-10 && p.x <= bend.x + bend.w + 1e-10; });
  for (double u : {0.25, 0.5, 0.75}) {
    fits = fits && distance(cubicAt(piece, u), bend.move(cubicAt(c, t0 + u * (t1 - t0)))) < 5e-4;
  }
  // The depth limit ends the recursion even when the tolerance is not reached. Halves are fitted
  // first half first, so the pieces arrive in path order.
  if (fits || depth >= 12) {
    out.push_back(piece);
    return;
  }
  const double mid = (t0 + t1) / 2;
  fitBent(c, t0, mid, bend, depth + 1, out);
  fitBent(c, mid, t1, bend, depth + 1, out);
}

Subpath bent(const Subpath& sub, const Bend& bend) {
  const std::size_t n = sub.anchors.size();
  std::vector<Anchor> out;
  out.push_back(sub.anchors[0]);
  out[0].p = bend.move(out[0].p);
  for (std::size_t i = 0; i < n; ++i) {
    const Anchor& a = sub.anchors[i];
    const Anchor& b = sub.anchors[(i + 1) % n];
    const std::array<Point, 4> c{a.p, a.hOut.value_or(a.p), b.hIn.value_or(b.p), b.p};
    const bool last = i + 1 == n;
    // A segment entirely below the bend keeps its original handles and is not split.
    const bool below = std::all_of(c.begin(), c.end(), [&](Point p) { return p.y >= bend.y2 - 1e-10; });
    std::vector<std::array<Point, 4>> pieces;
    if (below) {
      pieces.push_back({a.p, a.hOut.value_or(a.p), b.hIn.value_or(b.p), b.p});
    } else {
      fitBent(c, 0, 1, bend, 0, pieces);
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const auto& piece = pieces[k];
      // Each piece hands its outgoing handle to the anchor pushed before it, and its incoming
      // handle to the one it ends on. Points added by splitting are smooth, since both neighbours
      // share the tangent there.
      out.back().hOut = below ? a.hOut : std::optional<Point>(piece[1]);
      const bool end = k + 1 == pieces.size();
      const std::optional<Point> in = below ? b.hIn : std::optional<Point>(piece[2]);
      if (end && last) {
        out[0].hIn = in;  // the first anchor receives the closing piece's incoming handle
      } else {
        out.push_back(Anchor{piece[3], in, std::nullopt, end ? b.smooth : true});
      }
    }
  }
  return Subpath{std::move(out), true};
}

Path drop(const Frame& f, const json& params) {
  const double curve = param(params, "curve", 0.3, 0, 1);
  const double tip = param(params, "tipPosition", 0.5, 0.05, 0.95);
  const double lean = param(params, "bend", 0, -1, 1);
  Path unit = dropUnit(curve, tip);
  // The unit drop is 1.5 high, hence the division. The circle's centre at y = 1 lands at two
  // thirds of the box, where the bend stops.
  auto toBox = [&](Point p) { return Point{f.x + p.x * f.w, f.y + p.y * f.h / 1.5}; };
  for (Anchor& a : unit.subpaths[0].anchors) {
    a.p = toBox(a.p);
    if (a.hIn) a.hIn = toBox(*a.hIn);
    if (a.hOut) a.hOut = toBox(*a.hOut);
  }
  // Bend divides by the width and by two thirds of the height, so an empty box has to leave here.
  if (lean == 0 || f.w <= 0 || f.h <= 0) return unit;
  return Path{{bent(unit.subpaths[0], Bend{f.x, f.y, f.w, f.y + 2 * f.h / 3, lean})}};
}

// The cloud -----------------------------------------------------------------

double cloudDistance(Point p) {
  // Negative inside the cloud, positive outside. The base is a flat bar with round ends, 1.815
  // wide and 0.4 high, to which three circles are joined. After blending, the value is no longer
  // an exact distance, but cloud() only uses its sign.
  const double a = std::fabs(p.x - 0.9075) - 0.7075, b = std::fabs(p.y - 0.8);
  const double ax = std::max(a, 0.0), bx = std::max(b, 0.0);
  double d = std::sqrt(ax * ax + bx * bx) + std::min(std::max(a, b), 0.0) - 0.2;
  constexpr std::array<std::array<double, 3>, 3> kCircles{
      {{0.329, 0.563, 0.213}, {0.873, 0.37, 0.38}, {1.376, 0.514, 0.266}}};
  constexpr double k = 0.104;
  for (const auto& [cx, cy, r] : kCircles) {
    const double circle = distance(p, {cx, cy}) - r;
    // A smooth minimum: far from each other the smaller value wins unchanged, while values within
    // k of each other melt together and round off the crease, by at most k / 4 = 0.026.
    const double h = std::clamp(0.5 + 0.5 * (circle - d) / k, 0.0, 1.0);
    d = circle + (d - circle) * h - k * h * (1 - h);
  }
  return d;
}

Path cloud(const Frame& f) {
  constexpr int kRays = 192, kSteps = 32, kPoints = 64;
  constexpr double kStep = 1.815 / kSteps;
  const Point center{0.9075, 0.82};
  std::vector<Point> boundary;
  // Finds one boundary point per ray from a centre inside the cloud: coarse steps outwards until
  // the first point outside, then bisection between the last two steps. Fourteen halvings shrink
  // the step of about 0.057 to roughly 3.5e-6.
  for (int i = 0; i < kRays; ++i) {
    const double angle = 2 * kPi * i / kRays;
    const Point dir{num::cos(angle), num::sin(angle)};
    double inside = 0, outside = kSteps * kStep;
    for (int s = 1; s <= kSteps; ++s) {
      if (cloudDistance(center + dir * (s * kStep)) > 0) {
        outside = s * kStep;
        break;
      }
      inside = s * kStep;
    }
    for (int b = 0; b < 14; ++b) {
      const double mid = (inside + outside) / 2;
      (cloudDistance(center + dir * mid) <= 0 ? inside : outside) = mid;
    }
    boundary.push_back(center + dir * ((inside + outside) / 2));
  }
  // 64 points of equal arc spacing around the closed boundary.
  std::vector<double> at{0};
  // at[i] is the length along the boundary up to point i, and the last entry is the whole
  // perimeter, including the closing segment.
  for (int i = 0; i < kRays; ++i) at.push_back(at.back() + distance(boundary[i], boundary[(i + 1) % kRays]));
  std::vector<Point> points;
  // s only grows with k, so seg never has to move back.
  std::size_t seg = 0;
  for (int k = 0; k < kPoints; ++k) {
    const double s = at.back() * k / kPoints;
    while (seg + 1 < at.size() - 1 && at[seg + 1] < s) ++seg;
    const double span = at[seg + 1] - at[seg];
    points.push_back(lerp(boundary[seg], boundary[(seg + 1) % kRays], span > 0 ? (s - at[seg]) / span : 0));
  }
  // Stretching by the extent of the chosen points, not of the whole boundary, makes them touch all
  // four sides of the box.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (Point p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  for (Point& p : points) p = {f.x + (p.x - minX) / (maxX - minX) * f.w, f.y + (p.y - minY) / (maxY - minY) * f.h};
  // A Bézier segment stays within the hull of its control points, so clamped handles keep the
  // outline inside the box.
  auto inBox = [&](Point p) { return Point{std::clamp(p.x, f.x, f.x + f.w), std::clamp(p.y, f.y, f.y + f.h)}; };
  std::vector<Anchor> anchors;
  for (int k = 0; k < kPoints; ++k) {
    // Handles run parallel to the line between the two neighbours; 0.16 is close to the 1/6 of a
    // Catmull-Rom spline.
    const Point along = (points[(k + 1) % kPoints] - points[(k + kPoints - 1) % kPoints]) * 0.16;
    anchors.push_back(Anchor{points[k], inBox(points[k] - along), inBox(points[k] + along), true});
  }
  return closedPath(std::move(anchors));
}

}  // namespace

AngleRange trapezoidAngleRange(const ShapeBox& box) {
  // The smallest whole angle at which a top corner moves in by no more than 0.49 of the width, so
  // the top edge keeps some length. A 20 × 10 box gives atan(10 / 9.8) ≈ 45.6°, rounded up to 46.
  // The floor of 1e-6 gives boxes without width or height a defined angle.
  const double deg = std::ceil(num::atan2(std::max(1e-6, box.h), std::max(1e-6, box.w) * 0.49) * 180 / kPi);
  return {std::clamp(deg, 1.0, 90.0), 90};
}

Path generateShapePath(std::string_view shape, const ShapeBox& box, const json& params) {
  const Frame f(box);
  if (shape == "rect") return rect(f);
  if (shape == "roundRect") return roundRect(f, params);
  if (shape == "ellipse") return Path{{ellipse(f.cx, f.cy, f.rx, f.ry)}};
  if (shape == "diamond") return polygon({{f.cx, f.y}, {f.x + f.w, f.cy}, {f.cx, f.y + f.h}, {f.x, f.cy}});
  if (shape == "triangle") return polygon({{f.cx, f.y}, {f.x + f.w, f.y + f.h}, {f.x, f.y + f.h}});
  if (shape == "trapezoid") return trapezoid(f, box, params);
  if (shape == "polygon") return regularPolygon(f, params);
  if (shape == "pie") return pie(f, params);
  if (shape == "star") return star(f, params);
  if (shape == "donut") return donut(f, params);
  if (shape == "moon") return moon(f, params);
  if (shape == "heart") return heart(f, params);
  if (shape == "cross") return cross(f, params);
  if (shape == "arrow") return arrow(f, params);
  if (shape == "drop") return drop(f, params);
  if (shape == "cloud") return cloud(f);
  if (shape == "bubble") return bubble(f, params);
  if (shape == "flower") return flower(f, params);
  // An unknown name gives a path without sub-paths, not an error.
  return Path{};
}

}  // namespace engine::model
