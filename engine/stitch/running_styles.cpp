/*
 * Decorates a line of needle points according to its style. Plain, bean and hand work on the given
 * points directly; cross, rope and chain first resample the line into evenly spaced stations with
 * tangents and left normals, then place needles at offsets from those stations. Closed lines hold
 * each station once, so indices can wrap around the seam and the first position is added again at
 * the end.
 */
#include "engine/stitch/running_styles.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch {

namespace {

using geometry::leftNormal;
using geometry::normalized;

// The points resampled at step s; a closed line drops its closing point.
struct Resampled {
  Line p;
  Line t;  // unit tangents
  Line n;  // left normals
};

Resampled resampleAt(const Line& line, double s, bool closed) {
  Resampled r;
  r.p = geometry::resample(line, s);
  // Without this the first station would appear twice and wrapped indices would count the seam
  // double.
  if (closed && r.p.size() > 1) r.p.pop_back();
  r.t = geometry::tangents(r.p, closed);
  for (const Point& t : r.t) r.n.push_back(leftNormal(t));
  return r;
}

// A repeatable pseudo-random number in [-1, 1) for point i and channel k.
double jitter(std::size_t i, int k) {
  // The fractional part lies in [0, 1) and is then stretched to [-1, 1). The channel shifts the
  // sine's argument, so one point gets different values for its two directions.
  const double v = num::sin(12.9898 * static_cast<double>(i) + 78.233 * k) * 43758.5453;
  return 2 * (v - std::floor(v)) - 1;
}

// Shifts inner points along and across the chord between their neighbours. At strength 0.5 a point
// 2 mm after its predecessor moves at most 0.25 mm along and 0.12 mm across. Offsets are computed
// from the input line, so they do not add up, and the fixed end points keep a closed line closed.
Line hand(const Line& line, double strength) {
  const double e = std::min(1.0, strength);
  if (e <= 0 || line.size() < 3) return line;
  Line out = line;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    const Point along = normalized(line[i + 1] - line[i - 1]);
    // When both neighbours coincide there is no direction to shift in, so the point stays.
    if (along.x == 0 && along.y == 0) continue;
    const double d = geometry::distance(line[i - 1], line[i]);
    out[i] = line[i] + along * (jitter(i, 1) * 0.25 * e * d) + leftNormal(along) * (jitter(i, 2) * 0.12 * e * d);
  }
  return out;
}

// The crossing of segments ab and cd when it lies well inside both.
std::optional<Point> innerCrossing(Point a, Point b, Point c, Point d) {
  const Point r = b - a, s = d - c;
  const double denom = geometry::cross(r, s);
  if (denom == 0) return std::nullopt;
  const double t = geometry::cross(c - a, s) / denom, u = geometry::cross(c - a, r) / denom;
  // The 5 percent margin rejects crossings close to a segment's end.
  if (t > 0.05 && t < 0.95 && u > 0.05 && u < 0.95) return a + r * t;
  return std::nullopt;
}

// Sews one diagonal, A to B, at each station, then the other one in a second pass. An open line
// makes that second pass backwards and finishes near its start; a closed line goes round again in
// the same direction.
Line crossStitch(const Line& line, double width, double pitch, bool closed) {
  const Resampled r = resampleAt(line, std::max(pitch, 0.5), closed);
  const std::size_t m = r.p.size();
  if (m < 2) return line;
  const double q = width / 2;
  const auto corner = [&](std::size_t i, double st, double sn) {
    return r.p[i] + r.t[i] * (q * st) + r.n[i] * (q * sn);
  };
  const auto A = [&](std::size_t i) { return corner(i, -1, -1); };
  const auto B = [&](std::size_t i) { return corner(i, 1, 1); };
  const auto C = [&](std::size_t i) { return corner(i, -1, 1); };
  const auto D = [&](std::size_t i) { return corner(i, 1, -1); };
  Line out;
  for (std::size_t i = 0; i < m; ++i) {
    out.push_back(A(i));
    out.push_back(B(i));
  }
  if (!closed) {
    // The test runs before the decrement, so the unsigned index reaches 0 without wrapping.
    for (std::size_t i = m; i-- > 0;) {
      out.push_back(D(i));
      out.push_back(C(i));
    }
    return out;
  }
  // At the seam the first pass leaves B(m - 1) for C(0), and the second leaves D(m - 1) for A(0).
  // Routing both through this crossing lays their halves on the lines B-A and D-C.
  const auto x = innerCrossing(B(m - 1), A(0), D(m - 1), C(0));
  if (x) out.push_back(*x);
  for (std::size_t i = 0; i < m; ++i) {
    out.push_back(C(i));
    out.push_back(D(i));
  }
  if (x) out.push_back(*x);
  out.push_back(A(0));
  return out;
}

// The stations of a rope or chain: the line resampled at the pitch clamped
// to [lo, hi]; nothing when fewer than `needed` stations come out.
std::optional<Resampled> stations(const Line& line, double pitch, double lo, double hi, std::size_t needed, bool closed,
                                  double& step) {
  // The caller gets the clamped step back, because offsets measured in stations must use the real
  // spacing.
  step = std::clamp(pitch, lo, hi);
  Resampled r = resampleAt(line, step, closed);
  if (r.p.size() < needed) return std::nullopt;
  return r;
}

// From each station the thread goes to a point k stations back, offset by the width to the left,
// and returns. Width 2 at a step of 0.35 gives k = round(5.71) = 6.
Line rope(const Line& line, double width, double pitch, bool closed) {
  double s = 0;
  const auto stationsOr = stations(line, pitch, 0.2, 0.5, 4, closed, s);
  if (!stationsOr) return line;
  const Resampled& r = *stationsOr;
  const std::size_t m = r.p.size();
  const std::size_t k = static_cast<std::size_t>(std::max(2.0, num::jsRound(width / s)));
  Line out;
  for (std::size_t f = 0; f < m; ++f) {
    out.push_back(r.p[f]);
    // On an open line the strand grows over the first k stations, as there is nothing further back
    // to reach: with k = 6, station 3 gets half the width.
    const double ramp = closed ? 1 : std::min(1.0, static_cast<double>(f) / static_cast<double>(k));
    // Adding m * k keeps the unsigned subtraction from going below zero. With m = 10, k = 6 and f
    // = 2, 56 % 10 gives station 6.
    const std::size_t u = closed ? (f + m * k - k) % m : (f > k ? f - k : 0);
    if (ramp > 0.01) {
      out.push_back(r.p[u] + r.n[u] * (width * ramp));
      out.push_back(r.p[f]);
    }
  }
  if (closed) out.push_back(r.p[0]);
  return out;
}

Line chain(const Line& line, double width, double pitch, bool closed) {
  double s = 0;
  const auto stationsOr = stations(line, pitch, 0.3, 1.6, 7, closed, s);
  if (!stationsOr) return line;
  const Resampled& r = *stationsOr;
  const std::size_t m = r.p.size();
  const double c = width / 2;
  // Offsets by k half-widths, positive to the left. Indices past the end wrap on a closed line and
  // stop at the last station on an open one.
  const auto F = [&](std::size_t i, double k) {
    const std::size_t at = closed ? i % m : std::min(i, m - 1);
    return r.p[at] + r.n[at] * (c * k);
  };
  Line out;
  // Each link reaches five stations ahead but the next starts only one station on, so neighbouring
  // links overlap.
  const auto link = [&](std::size_t i) {
    out.push_back(r.p[i]);
    out.push_back(F(i + 4, -0.5));
    out.push_back(F(i + 5, 0.86));
    out.push_back(F(i + 4, 1.5));
  };
  if (closed) {
    for (std::size_t i = 0; i < m; ++i) link(i);
    out.push_back(r.p[0]);
    return out;
  }
  out.push_back(r.p[0] - r.t[0] * s);
  // The bound keeps i + 5 on a real station: 18 stations give links 0 to 12.
  for (std::size_t i = 0; i + 6 <= m; ++i) link(i);
  out.push_back(r.p[m - 1]);
  out.push_back(r.p[m - 1] + r.t[m - 1] * (0.6 * s));
  return out;
}

}  // namespace

std::optional<RunningStyle::Kind> styleKindFromName(std::string_view name) {
  using Kind = RunningStyle::Kind;
  if (name == "plain") return Kind::Plain;
  if (name == "bean") return Kind::Bean;
  if (name == "hand") return Kind::Hand;
  if (name == "cross") return Kind::Cross;
  if (name == "rope") return Kind::Rope;
  if (name == "chain") return Kind::Chain;
  return std::nullopt;
}

Line applyStyle(const Line& line, const RunningStyle& style, bool closed) {
  using Kind = RunningStyle::Kind;
  switch (style.kind) {
    case Kind::Plain:
      return line;
    case Kind::Bean:
      return geometry::tripleRun(line);
    case Kind::Hand:
      return hand(line, style.handStrength);
    default:
      break;
  }
  // Written as a negation so that a NaN width also returns the plain line. The styles handled
  // above ignore the width.
  if (!(style.widthMm > 0)) return line;
  if (style.kind == Kind::Cross) return crossStitch(line, style.widthMm, style.pitchMm, closed);
  if (style.kind == Kind::Rope) return rope(line, style.widthMm, style.pitchMm, closed);
  return chain(line, style.widthMm, style.pitchMm, closed);
}

}  // namespace engine::stitch
