#include "engine/stitch/fill/travel.h"

#include <algorithm>
#include <cmath>

namespace engine::stitch::fill {

namespace {

using geometry::distance;

constexpr double kCellMm = 4;
constexpr double kNearLineMm = 0.22;
constexpr double kParallelCos = 0.98;
constexpr double kMinOverlapSegmentMm = 0.1;
constexpr std::int64_t kMaxCells = 256;

constexpr std::size_t kShortcutMinPoints = 8;
constexpr std::size_t kShortcutMaxPoints = 2048;
constexpr std::size_t kShortcutKeptEnds = 3;
constexpr std::size_t kShortcutReach = 64;
constexpr double kShortcutGainMm = 0.1;
constexpr double kShortStitchMm = 0.4;

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / kCellMm)); }
std::int64_t cellKey(std::int64_t x, std::int64_t y) { return (y << 32) ^ (x & 0xffffffff); }

struct CellBox {
  std::int64_t x0, y0, x1, y1;
  std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

CellBox cellsOf(Point a, Point b) {
  return {cellOf(std::min(a.x, b.x) - kNearLineMm), cellOf(std::min(a.y, b.y) - kNearLineMm),
          cellOf(std::max(a.x, b.x) + kNearLineMm), cellOf(std::max(a.y, b.y) + kNearLineMm)};
}

double pathLength(const Line& points, std::size_t from, std::size_t to) {
  double len = 0;
  for (std::size_t k = from + 1; k <= to; ++k) len += distance(points[k - 1], points[k]);
  return len;
}

int shortStitches(const Line& points) {
  int n = 0;
  for (std::size_t k = 1; k < points.size(); ++k) n += distance(points[k - 1], points[k]) < kShortStitchMm ? 1 : 0;
  return n;
}

}  // namespace

void TravelSeparator::record(Point a, Point b) {
  const auto index = static_cast<std::uint32_t>(pieces_.size());
  pieces_.push_back({a, b});
  const CellBox box = cellsOf(a, b);
  if (box.count() > kMaxCells) {
    wide_.push_back(index);
    return;
  }
  for (std::int64_t y = box.y0; y <= box.y1; ++y) {
    for (std::int64_t x = box.x0; x <= box.x1; ++x) cells_[cellKey(x, y)].push_back(index);
  }
}

void TravelSeparator::recordLine(const Line& points) {
  for (std::size_t k = 1; k < points.size(); ++k) record(points[k - 1], points[k]);
}

void TravelSeparator::clear() {
  pieces_.clear();
  cells_.clear();
  wide_.clear();
}

double TravelSeparator::overlap(Point a, Point b) const {
  const double len = distance(a, b);
  if (len < kMinOverlapSegmentMm || pieces_.empty()) return 0;
  const Point dir = (b - a) * (1 / len);
  std::vector<std::uint32_t> near = wide_;
  const CellBox box = cellsOf(a, b);
  if (box.count() > kMaxCells) {
    for (std::uint32_t i = 0; i < pieces_.size(); ++i) near.push_back(i);
  } else {
    for (std::int64_t y = box.y0; y <= box.y1; ++y) {
      for (std::int64_t x = box.x0; x <= box.x1; ++x) {
        auto it = cells_.find(cellKey(x, y));
        if (it != cells_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
      }
    }
  }
  std::sort(near.begin(), near.end());
  near.erase(std::unique(near.begin(), near.end()), near.end());
  std::vector<std::pair<double, double>> spans;
  for (std::uint32_t i : near) {
    const Piece& p = pieces_[i];
    const double plen = distance(p.a, p.b);
    if (plen <= 0) continue;
    if (std::fabs(geometry::dot(p.b - p.a, dir)) / plen < kParallelCos) continue;
    if (std::fabs(geometry::cross(dir, p.a - a)) > kNearLineMm || std::fabs(geometry::cross(dir, p.b - a)) > kNearLineMm)
      continue;
    double t0 = geometry::dot(p.a - a, dir), t1 = geometry::dot(p.b - a, dir);
    if (t0 > t1) std::swap(t0, t1);
    t0 = std::max(0.0, t0);
    t1 = std::min(len, t1);
    if (t1 > t0) spans.push_back({t0, t1});
  }
  std::sort(spans.begin(), spans.end());
  double covered = 0, reach = -INFINITY;
  for (const auto& [s, e] : spans) {
    const double from = std::max(s, reach);
    if (e > from) covered += e - from;
    reach = std::max(reach, e);
  }
  return covered;
}

double TravelSeparator::overlapLength(const Line& points) const {
  double total = 0;
  for (std::size_t k = 1; k < points.size(); ++k) total += overlap(points[k - 1], points[k]);
  return total;
}

double selfOverlap(const Line& points) {
  TravelSeparator own;
  double total = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    total += own.overlap(points[k - 1], points[k]);
    own.record(points[k - 1], points[k]);
  }
  return total;
}

Line shortcutTravel(const Line& points, double stitchLen, const ShortcutTests& tests) {
  const std::size_t n = points.size();
  if (n < kShortcutMinPoints || n > kShortcutMaxPoints || !(stitchLen > 0)) return points;
  const auto earlierOverlap = [&](Point a, Point b) { return tests.earlier ? tests.earlier->overlap(a, b) : 0.0; };
  Line out(points.begin(), points.begin() + kShortcutKeptEnds);
  bool took = false;
  int lookAheads = 0;
  std::size_t r = kShortcutKeptEnds - 1;
  const std::size_t lastStart = n - kShortcutKeptEnds;  // the third-to-last point
  while (r < lastStart) {
    bool found = false;
    const std::size_t top = std::min(n - 1 - kShortcutKeptEnds, r + kShortcutReach);
    for (std::size_t m = top; m >= r + 2 && lookAheads < kShortcutLookAheads; --m) {
      ++lookAheads;
      const Point a = points[r], b = points[m];
      const double chord = distance(a, b);
      const auto g = static_cast<std::size_t>(std::ceil(chord / stitchLen));
      if (g < 1 || g > m - r) continue;
      if (chord > pathLength(points, r, m) - kShortcutGainMm) continue;
      if (tests.outlineClear && !tests.outlineClear(a, b)) continue;
      if (tests.crossesFill && tests.crossesFill(a, b)) continue;
      double replaced = 0;
      for (std::size_t k = r + 1; k <= m; ++k) replaced += earlierOverlap(points[k - 1], points[k]);
      if (earlierOverlap(a, b) > replaced) continue;
      for (std::size_t k = 1; k <= g; ++k) out.push_back(geometry::lerp(a, b, static_cast<double>(k) / g));
      r = m;
      took = found = true;
      break;
    }
    if (!found) {
      ++r;
      out.push_back(points[r]);
    }
  }
  for (std::size_t k = r + 1; k < n; ++k) out.push_back(points[k]);
  if (!took || out.size() > n) return points;
  if (pathLength(out, 0, out.size() - 1) > pathLength(points, 0, n - 1) - kShortcutGainMm) return points;
  if (shortStitches(out) > shortStitches(points)) return points;
  const double before = (tests.earlier ? tests.earlier->overlapLength(points) : 0) + selfOverlap(points);
  const double after = (tests.earlier ? tests.earlier->overlapLength(out) : 0) + selfOverlap(out);
  return after <= before ? out : points;
}

}  // namespace engine::stitch::fill
