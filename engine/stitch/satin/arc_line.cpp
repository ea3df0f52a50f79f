/*
 * Measures polylines by arc length and spaces needle stations along them. ArcLine stores the
 * running length at each vertex, and its lookups turn a position into a segment and back through
 * that table. The free functions measure distance to a polyline, remove spikes, and place stations
 * more densely where a wide column turns.
 */
#include "engine/stitch/satin/arc_line.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch::satin {

namespace {

// Compared with the cosine of the turn between two edges, so a spike is a line that nearly doubles
// back on itself.
constexpr double kSpikeCos = -0.9396926207859083;  // cos 160 degrees
constexpr double kSpikeShortMm = 1;

}  // namespace

// A closed line stores its first point again at the end, which makes the closing edge an ordinary
// segment for the other methods. The table always has as many entries as there are points.
ArcLine::ArcLine(Line points, bool closed) : points_(std::move(points)), closed_(closed) {
  if (closed_ && points_.size() > 1) points_.push_back(points_.front());
  cumulative_.assign(points_.size(), 0);
  for (std::size_t i = 1; i < points_.size(); ++i) {
    cumulative_[i] = cumulative_[i - 1] + geometry::distance(points_[i - 1], points_[i]);
  }
  total_ = cumulative_.empty() ? 0 : cumulative_.back();
}

// Open lines clamp, closed ones go round: on a closed length of 40, -5 becomes 35, and both 40 and
// 80 become 0.
double ArcLine::wrap(double s) const {
  if (!(total_ > 0)) return 0;
  if (!closed_) return std::clamp(s, 0.0, total_);
  // Within one length either way fmod would give s itself.
  if (s >= 0 && s < total_) return s;
  if (s < 0 && s > -total_) return s + total_;
  s = std::fmod(s, total_);
  return s < 0 ? s + total_ : s;
}

// Needs at least two points, since callers read the vertex after the result. A position on a
// vertex belongs to the segment starting there: with lengths 0, 4, 10, position 4 gives segment 1.
// Position 10 would give 2 and is capped to 1.
std::size_t ArcLine::segmentOf(double s) const {
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
  std::size_t i = it == cumulative_.begin() ? 0 : static_cast<std::size_t>(it - cumulative_.begin()) - 1;
  i = std::min(i, points_.size() >= 2 ? points_.size() - 2 : 0);
  // Skip segments of no length so that directions stay defined.
  while (i + 2 < points_.size() && cumulative_[i + 1] - cumulative_[i] <= 0) ++i;
  return i;
}

Point ArcLine::pointAt(double s) const {
  if (points_.empty()) return {};
  if (points_.size() == 1 || !(total_ > 0)) return points_.front();
  s = wrap(s);
  const std::size_t i = segmentOf(s);
  const double len = cumulative_[i + 1] - cumulative_[i];
  return len > 0 ? geometry::lerp(points_[i], points_[i + 1], (s - cumulative_[i]) / len) : points_[i];
}

Point ArcLine::directionAt(double s) const {
  if (points_.size() < 2 || !(total_ > 0)) return {1, 0};
  const std::size_t i = segmentOf(wrap(s));
  const Point d = geometry::normalized(points_[i + 1] - points_[i]);
  return d.x == 0 && d.y == 0 ? Point{1, 0} : d;
}

// Clamping t keeps the foot on the segment; a segment without length uses its start. The distance
// stays squared because project only compares it.
ArcLine::Foot ArcLine::footOn(std::size_t i, Point p) const {
  const Point a = points_[i], b = points_[i + 1];
  const Point ab = b - a;
  const double l2 = geometry::dot(ab, ab);
  const double t = l2 > 0 ? std::clamp(geometry::dot(p - a, ab) / l2, 0.0, 1.0) : 0;
  return {geometry::distanceSquared(p, geometry::lerp(a, b, t)),
          cumulative_[i] + t * (cumulative_[i + 1] - cumulative_[i])};
}

// The strict comparison keeps the earliest of equally near feet, and a line without segments gives
// 0.
double ArcLine::project(Point p) const {
  double best = INFINITY, at = 0;
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    const Foot f = footOn(i, p);
    if (f.distanceSquared < best) {
      best = f.distanceSquared;
      at = f.at;
    }
  }
  return at;
}

// Returns both ends and the vertices strictly between them. On a closed line of length 40, from 35
// to 5 becomes 35 to 45, and the vertex at 0 is found as 40. Hence each vertex is tried at two
// positions, and from should lie within the first length.
Line ArcLine::between(double from, double to) const {
  if (closed_ && to < from) to += total_;
  std::vector<double> at;
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    for (double s : {cumulative_[i], cumulative_[i] + total_}) {
      if (s > from && s < to && (closed_ || s <= total_)) at.push_back(s);
    }
  }
  // Second-lap positions are mixed in with first-lap ones, so they must be sorted before use.
  std::sort(at.begin(), at.end());
  Line out{pointAt(from)};
  for (double s : at) out.push_back(pointAt(s));
  out.push_back(pointAt(to));
  return out;
}

double distanceToPolyline(Point p, const Line& points, bool closed) {
  if (points.empty()) return INFINITY;
  double best = geometry::distance(p, points.front());
  const std::size_t n = points.size();
  // The extra turn of the loop is the closing edge; with two points it would only repeat the
  // single segment.
  for (std::size_t i = 0; i + 1 < n || (closed && i + 1 == n && n > 2); ++i) {
    best = std::min(best, geometry::distanceToSegment(p, points[i], points[(i + 1) % n]));
  }
  return best;
}

Line withoutSpikes(Line points, bool closed) {
  bool changed = true;
  while (changed && points.size() >= 3) {
    changed = false;
    const std::size_t n = points.size();
    // The end points of an open line are never removed.
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      const Point prev = points[(i + n - 1) % n], cur = points[i], next = points[(i + 1) % n];
      const Point a = cur - prev, b = next - cur;
      const double la = geometry::length(a), lb = geometry::length(b);
      // Repeated points go first, as the cosine below divides by both lengths.
      if (!(la > 0) || !(lb > 0)) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
      if (geometry::dot(a, b) / (la * lb) <= kSpikeCos && std::min(la, lb) < kSpikeShortMm) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
  return points;
}

// Stretches the length by half width times turn, splits the stretched length evenly and maps the
// cuts back to the line. A 0.1 mm step turning 0.1 rad at half width 3 counts as 0.4 mm, so it
// receives four times the needles. The spacing must be above zero.
std::vector<double> effectiveStations(const ArcLine& line, double spacing,
                                      const std::function<double(double along)>& halfWidth) {
  constexpr double kStepMm = 0.1;
  constexpr double kMaxTurnRad = 0.3;
  const double total = line.length();
  if (!(total > 0)) return {0};
  const int steps = std::max(1, static_cast<int>(num::jsRound(total / kStepMm)));
  const double step = total / steps;
  std::vector<double> along(steps + 1), effective(steps + 1, 0);
  for (int k = 0; k <= steps; ++k) along[k] = k * step;
  for (int k = 1; k <= steps; ++k) {
    // Directions are sampled half a step before and after the same position. On a closed line the
    // first sample wraps round, so the turn at the seam counts too.
    const Point d0 = line.directionAt(along[k - 1] + step * 0.5 - step);
    const Point d1 = line.directionAt(along[k - 1] + step * 0.5);
    const bool edge = !line.closed() && k == 1;
    const double turn = edge ? 0 : std::abs(num::atan2(geometry::cross(d0, d1), geometry::dot(d0, d1)));
    effective[k] = effective[k - 1] + step + halfWidth(along[k]) * std::min(turn, kMaxTurnRad);
  }
  const double eTotal = effective.back();
  int n = std::max(1, static_cast<int>(num::jsRound(eTotal / spacing)));
  // A closed line's needles alternate sides all the way round only when
  // their count is even; an odd one sews a stitch along one edge at the seam.
  if (line.closed() && n % 2 == 1) ++n;
  std::vector<double> out;
  std::size_t k = 0;
  // Station n of a closed line is station 0 again, so it is left out.
  const int last = line.closed() ? n - 1 : n;
  for (int i = 0; i <= last; ++i) {
    const double e = eTotal * i / n;
    while (k + 1 < effective.size() && effective[k + 1] < e) ++k;
    // Finds the position inside the step by linear interpolation; k only moves forward because e
    // never decreases.
    double s = along[k];
    if (k + 1 < effective.size() && effective[k + 1] > effective[k]) {
      s += (along[k + 1] - along[k]) * (e - effective[k]) / (effective[k + 1] - effective[k]);
    }
    if (i == n) s = total;
    // Stations closer than 0.1 mm to the previous one are skipped, except the end of an open line,
    // which replaces its predecessor instead.
    if (!out.empty() && s - out.back() < kStepMm && i != n) continue;
    if (!out.empty() && i == n && s - out.back() < kStepMm) out.pop_back();
    out.push_back(s);
  }
  return out;
}

// The angle is unsigned, 0 to 180, and the vectors need not be unit length: (2,0) and (0,-1) give
// 90.
double turnDeg(Point a, Point b) {
  constexpr double kPi = 3.14159265358979323846;
  return std::abs(num::atan2(geometry::cross(a, b), geometry::dot(a, b))) * 180 / kPi;
}

}  // namespace engine::stitch::satin
