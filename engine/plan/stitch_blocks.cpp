#include "engine/plan/stitch_blocks.h"

#include "engine/geometry/polyline.h"

#include <algorithm>
#include <cmath>

namespace engine::plan {

using geometry::Point;

namespace {

Point at(const Stitch& s) { return {s.x, s.y}; }

// Distance of p from the line through k and n, or from k when they coincide.
double offLine(Point p, Point k, Point n) {
  const double len = geometry::distance(k, n);
  if (len < 1e-9) return geometry::distance(p, k);
  return std::abs(geometry::cross(n - k, p - k)) / len;
}

// Thins one run of "stitch" entries [begin, end) and splits what stays where
// a stitch is longer than maxLen, appending the result to `out` in one pass:
// a dropped point is judged against the last point kept, never against the
// points a split adds.
void respaceRun(const std::vector<Stitch>& stitches, std::size_t begin, std::size_t end, const Respacing& o,
                std::vector<Stitch>& out) {
  Point kept = at(stitches[begin]);
  out.push_back({kept.x, kept.y, Command::Stitch});
  const auto keep = [&](Point b) {
    const double d = geometry::distance(kept, b);
    if (o.maxLen > 0 && std::isfinite(d) && d > o.maxLen) {
      const auto parts = static_cast<std::size_t>(std::ceil(d / o.maxLen));
      for (std::size_t j = 1; j < parts; ++j) {
        const Point q = geometry::lerp(kept, b, static_cast<double>(j) / static_cast<double>(parts));
        out.push_back({q.x, q.y, Command::Stitch});
      }
    }
    out.push_back({b.x, b.y, Command::Stitch});
    kept = b;
  };
  for (std::size_t i = begin + 1; i + 1 < end; ++i) {
    const Point p = at(stitches[i]), n = at(stitches[i + 1]);
    const bool idle = geometry::distance(kept, p) < o.minLen && geometry::distance(kept, n) <= o.maxLen &&
                      offLine(p, kept, n) <= o.devTol;
    if (!idle) keep(p);
  }
  if (end - begin > 1) keep(at(stitches[end - 1]));
}

}  // namespace

std::vector<Stitch> scaleStitches(const std::vector<Stitch>& stitches, double fx, double fy, Point c) {
  std::vector<Stitch> out(stitches);
  for (Stitch& s : out) s = {c.x + (s.x - c.x) * fx, c.y + (s.y - c.y) * fy, s.cmd};
  return out;
}

std::vector<Stitch> rotateStitches(const std::vector<Stitch>& stitches, double radians, Point c) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  std::vector<Stitch> out(stitches);
  for (Stitch& s : out) {
    const double dx = s.x - c.x, dy = s.y - c.y;
    s = {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs, s.cmd};
  }
  return out;
}

double longestStitch(const std::vector<Stitch>& stitches) {
  double longest = 0;
  for (std::size_t i = 1; i < stitches.size(); ++i)
    if (stitches[i - 1].cmd == Command::Stitch && stitches[i].cmd == Command::Stitch)
      longest = std::max(longest, geometry::distance(at(stitches[i - 1]), at(stitches[i])));
  return longest;
}

std::vector<Stitch> respaceStitches(const std::vector<Stitch>& stitches, const Respacing& options) {
  std::vector<Stitch> out;
  out.reserve(stitches.size() + stitches.size() / 2);
  for (std::size_t i = 0; i < stitches.size();) {
    if (stitches[i].cmd != Command::Stitch) {
      out.push_back(stitches[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < stitches.size() && stitches[end].cmd == Command::Stitch) ++end;
    respaceRun(stitches, i, end, options, out);
    i = end;
  }
  return out;
}

std::optional<Spine> detectSpine(const std::vector<Point>& points) {
  if (points.size() < 6) return std::nullopt;
  double median = geometry::medianStep(points);
  if (median == 0) median = 1;
  const double tol = std::min(0.5, 0.4 * median);

  // A cursor walks the spine: a point near it, or near one of the three spine
  // points either side, is a later pass over that stretch; any other point
  // extends the spine.
  std::vector<Point> spine{points.front()};
  std::size_t cursor = 0;
  const auto near = [&](std::size_t j, Point p) { return geometry::distance(spine[j], p) <= tol; };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point p = points[i];
    if (near(cursor, p)) continue;
    bool moved = false;
    for (std::size_t back = 1; back <= 3 && back <= cursor && !moved; ++back)
      if (near(cursor - back, p)) cursor -= back, moved = true;
    for (std::size_t ahead = 1; ahead <= 3 && cursor + ahead < spine.size() && !moved; ++ahead)
      if (near(cursor + ahead, p)) cursor += ahead, moved = true;
    if (moved) continue;
    spine.push_back(p);
    cursor = spine.size() - 1;
  }
  const double multiplier = static_cast<double>(points.size()) / static_cast<double>(spine.size());
  if (spine.size() < 2 || multiplier < 2.4) return std::nullopt;
  return Spine{std::move(spine), multiplier};
}

}  // namespace engine::plan
