/*
 * Finds short travel routes that stay within a set of corridors. The corridors are rasterized
 * once, on first use, into a grid holding each cell's distance to the outside; route() then snaps
 * both ends to clear cells, runs an A* search between them, pulls the cell path tight and checks
 * the result against the corridors, the length limit and the ring to avoid. The grid members have
 * no meaning until build() has run, so the public entry points call it before any helper that
 * reads them. Failure at any stage gives no route rather than a worse one.
 */
#include "engine/stitch/fill/corridor_router.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch::fill {

namespace {

constexpr double kMarginMm = 1;
constexpr double kMinCellMm = 0.25;
constexpr double kCellsPerSide = 900;
constexpr double kDiagonal = 1.4142;
constexpr float kClearCells = 2;
constexpr double kSnapReachMm = 1;
constexpr double kWindowMm = 14;
constexpr double kCostReach = 1.6;
constexpr double kEdgePenalty = 1.5;
constexpr double kInsideStepMm = 0.3;
constexpr double kInsideSkipMm = 0.6;
constexpr double kAvoidStepMm = 1;
constexpr double kAlongMm = 0.7;
constexpr double kAlongRunMm = 12;

}  // namespace

// Steps are measured along the line and carry over its vertices: with a step of 1 and two segments
// of 0.7, the second is sampled 0.3 in, and 0.4 is carried on. The last point is added even when
// it falls short of a full step. The step must be positive, or the inner loop would not end.
std::vector<Point> samplesAlong(const Line& line, double stepMm) {
  std::vector<Point> out;
  if (line.empty()) return out;
  out.push_back(line.front());
  double carried = 0;  // distance since the last sample
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    const double len = geometry::distance(a, b);
    // The carried distance is less than a step, so t starts above 0; a segment of zero length
    // therefore yields no sample and never divides by its length.
    double t = stepMm - carried;
    while (t <= len) {
      out.push_back(geometry::lerp(a, b, t / len));
      t += stepMm;
    }
    carried = len - (t - stepMm);
  }
  if (geometry::distance(out.back(), line.back()) > 1e-9) out.push_back(line.back());
  return out;
}

// Only an unbroken stretch counts: both ends of each step must be within 0.7 mm of the ring, and
// one step farther off starts the sum again. Two stretches of 8 mm with a gap between them do not
// reach the 12 mm limit.
bool runsAlongRing(const std::vector<Point>& samples, const geometry::RegionIndex& ring) {
  double run = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (ring.distance(samples[i - 1]) <= kAlongMm && ring.distance(samples[i]) <= kAlongMm) {
      run += geometry::distance(samples[i - 1], samples[i]);
      if (run >= kAlongRunMm) return true;
    } else {
      run = 0;
    }
  }
  return false;
}

CorridorRouter::CorridorRouter(std::vector<Rings> corridors, double maxLengthMm, Ring avoid)
    : corridors_(std::move(corridors)), maxLength_(maxLengthMm), avoid_(std::move(avoid)) {
  // Empty corridors go before the indexes are made, so that route() can tell from corridors_ alone
  // whether there is anything to travel in.
  corridors_.erase(std::remove_if(corridors_.begin(), corridors_.end(), [](const Rings& r) { return r.empty(); }),
                   corridors_.end());
  for (const Rings& r : corridors_) indexes_.emplace_back(r);
}

bool CorridorRouter::inside(Point p) const {
  return std::any_of(indexes_.begin(), indexes_.end(), [&](const geometry::RegionIndex& i) { return i.contains(p); });
}

// Points outside the grid are clamped to its outermost cells, so the result is a valid index for
// any finite point near the grid.
int CorridorRouter::cellOf(Point p) const {
  const int x = std::clamp(static_cast<int>(std::floor((p.x - origin_.x) / cell_)), 0, nx_ - 1);
  const int y = std::clamp(static_cast<int>(std::floor((p.y - origin_.y) / cell_)), 0, ny_ - 1);
  return y * nx_ + x;
}

Point CorridorRouter::centreOf(int cell) const {
  return {origin_.x + (cell % nx_ + 0.5) * cell_, origin_.y + (cell / nx_ + 0.5) * cell_};
}

// A straight corridor four cells across has distances 1, 2, 2, 1 and so two clear lanes; one two
// cells across has none and cannot be routed through.
bool CorridorRouter::clear(int cell) const { return distance_[static_cast<std::size_t>(cell)] >= kClearCells; }

void CorridorRouter::build() {
  // Set before the early return, so that corridors without points are not measured again on each
  // call; distance_ then stays empty, which callers test for.
  built_ = true;
  geometry::Bounds box;
  for (const Rings& r : corridors_) {
    for (const Ring& ring : r) box.add(geometry::pointsBounds(ring));
  }
  if (box.empty()) return;
  box.minX -= kMarginMm;
  box.minY -= kMarginMm;
  box.maxX += kMarginMm;
  box.maxY += kMarginMm;
  // Cells are 0.25 mm until the longer side, margins included, passes 225 mm; beyond that they
  // grow to hold the grid to about 900 a side, so 360 mm gives 0.4 mm cells.
  cell_ = std::max(kMinCellMm, std::max(box.width(), box.height()) / kCellsPerSide);
  origin_ = {box.minX, box.minY};
  nx_ = std::max(2, static_cast<int>(std::ceil(box.width() / cell_)));
  ny_ = std::max(2, static_cast<int>(std::ceil(box.height() / cell_)));
  const std::size_t n = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
  distance_.assign(n, 0);
  for (int y = 0; y < ny_; ++y) {
    for (int x = 0; x < nx_; ++x) {
      const int c = y * nx_ + x;
      if (!inside(centreOf(c))) continue;
      const bool border = x == 0 || y == 0 || x == nx_ - 1 || y == ny_ - 1;
      // Inside cells start at infinity for the passes below to lower. Those on the grid's border
      // start at 1, as if the outside began just beyond it, and so never count as clear.
      distance_[static_cast<std::size_t>(c)] = border ? 1.0f : INFINITY;
    }
  }
  // Two-pass chamfer: forward over the earlier neighbours, then backward.
  const auto relax = [&](int x, int y, int dx, int dy, float step) {
    const int nx = x + dx, ny = y + dy;
    if (nx < 0 || ny < 0 || nx >= nx_ || ny >= ny_) return;
    float& d = distance_[static_cast<std::size_t>(y * nx_ + x)];
    d = std::min(d, distance_[static_cast<std::size_t>(ny * nx_ + nx)] + step);
  };
  const float diag = static_cast<float>(kDiagonal);
  for (int y = 0; y < ny_; ++y) {
    for (int x = 0; x < nx_; ++x) {
      if (distance_[static_cast<std::size_t>(y * nx_ + x)] == 0) continue;
      relax(x, y, -1, 0, 1);
      relax(x, y, 0, -1, 1);
      relax(x, y, -1, -1, diag);
      relax(x, y, 1, -1, diag);
    }
  }
  // Runs in the opposite order, so that the right and lower neighbours are final when they are
  // read; the forward pass saw only the left and upper ones.
  for (int y = ny_ - 1; y >= 0; --y) {
    for (int x = nx_ - 1; x >= 0; --x) {
      if (distance_[static_cast<std::size_t>(y * nx_ + x)] == 0) continue;
      relax(x, y, 1, 0, 1);
      relax(x, y, 0, 1, 1);
      relax(x, y, 1, 1, diag);
      relax(x, y, -1, 1, diag);
    }
  }
}

// Route ends often sit at a corridor's edge, where no cell is clear, so the nearest clear cell
// within reach is taken: 1.5 mm, or 6 cells, at the smallest cell size. Without one there is no
// route.
std::optional<int> CorridorRouter::snap(Point p) const {
  const int c = cellOf(p);
  if (clear(c)) return c;
  const double reach = kSnapReachMm + 2 * cell_;
  const int r = static_cast<int>(std::ceil(reach / cell_));
  const int cx = c % nx_, cy = c / nx_;
  std::optional<int> best;
  double bestD = INFINITY;
  for (int y = std::max(0, cy - r); y <= std::min(ny_ - 1, cy + r); ++y) {
    for (int x = std::max(0, cx - r); x <= std::min(nx_ - 1, cx + r); ++x) {
      const int k = y * nx_ + x;
      if (!clear(k)) continue;
      const double d = geometry::distance(centreOf(k), p);
      if (d <= reach && d < bestD) {
        bestD = d;
        best = k;
      }
    }
  }
  return best;
}

// A* within a window around both ends, which bounds memory and time; a detour leaving the window
// by more than its 14 mm margin is not found. Costs and estimates are in cells, and the arrays use
// window indices, converted by local() and global().
std::optional<std::vector<int>> CorridorRouter::search(int from, int to) const {
  const int grow = static_cast<int>(std::ceil(kWindowMm / cell_));
  const int x0 = std::max(0, std::min(from % nx_, to % nx_) - grow);
  const int x1 = std::min(nx_ - 1, std::max(from % nx_, to % nx_) + grow);
  const int y0 = std::max(0, std::min(from / nx_, to / nx_) - grow);
  const int y1 = std::min(ny_ - 1, std::max(from / nx_, to / nx_) + grow);
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  const auto local = [&](int cell) { return (cell / nx_ - y0) * w + (cell % nx_ - x0); };
  const auto global = [&](int l) { return (l / w + y0) * nx_ + (l % w + x0); };
  std::vector<double> cost(static_cast<std::size_t>(w) * h, INFINITY);
  std::vector<int> parent(static_cast<std::size_t>(w) * h, -1);
  // With a maximum length of 20 mm and 0.25 mm cells this is 128. It lies above the plain length
  // in cells because steps near an edge cost extra; route() checks the real length later.
  const double limit = kCostReach * maxLength_ / cell_;
  const int gx = to % nx_, gy = to / nx_;
  const auto heuristic = [&](int cell) {
    const double dx = cell % nx_ - gx, dy = cell / nx_ - gy;
    return std::sqrt(dx * dx + dy * dy);
  };
  using Entry = std::pair<double, int>;  // (estimate, local index): ties go to the lower index
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  cost[static_cast<std::size_t>(local(from))] = 0;
  open.push({heuristic(from), local(from)});
  // Straight moves come first and diagonal ones last; the step cost below relies on this by
  // testing k < 4.
  static constexpr int kDx[] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDy[] = {0, 0, 1, -1, 1, -1, 1, -1};
  while (!open.empty()) {
    const auto [estimate, l] = open.top();
    open.pop();
    const double g = cost[static_cast<std::size_t>(l)];
    // A cheaper way to a cell pushes a second entry instead of changing the first, so an entry
    // whose estimate exceeds the cell's present cost is outdated.
    if (estimate > g + heuristic(global(l)) + 1e-9) continue;  // a stale entry
    if (global(l) == to) {
      std::vector<int> cells;
      for (int k = l; k >= 0; k = parent[static_cast<std::size_t>(k)]) cells.push_back(global(k));
      std::reverse(cells.begin(), cells.end());
      return cells;
    }
    if (g > limit) continue;
    const int lx = l % w, ly = l / w;
    for (int k = 0; k < 8; ++k) {
      const int nx = lx + kDx[k], ny = ly + kDy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const int nl = ny * w + nx;
      const int cell = global(nl);
      if (!clear(cell)) continue;
      // The factor draws routes to the corridor's middle: 1.75 at distance 2, 1.1 at distance 15.
      // It stays above 1, so the straight-line estimate never exceeds the true cost and the first
      // arrival at the goal is the cheapest in the window.
      const double step = (k < 4 ? 1.0 : kDiagonal) * (1 + kEdgePenalty / distance_[static_cast<std::size_t>(cell)]);
      const double next = g + step;
      if (next < cost[static_cast<std::size_t>(nl)]) {
        cost[static_cast<std::size_t>(nl)] = next;
        parent[static_cast<std::size_t>(nl)] = l;
        open.push({next + heuristic(cell), nl});
      }
    }
  }
  return std::nullopt;
}

bool CorridorRouter::clearLine(Point p, Point q) const {
  const double len = geometry::distance(p, q);
  // Samples lie at most half a cell apart, so 1 mm at 0.25 mm cells takes 8 steps. At least one
  // step avoids dividing by zero when both points coincide.
  const int steps = std::max(1, static_cast<int>(std::ceil(len / (cell_ / 2))));
  for (int k = 0; k <= steps; ++k) {
    if (!clear(cellOf(geometry::lerp(p, q, static_cast<double>(k) / steps)))) return false;
  }
  return true;
}

bool CorridorRouter::clearSegment(Point p, Point q) {
  if (!built_) build();
  return !distance_.empty() && clearLine(p, q);
}

Line CorridorRouter::pullTight(const Line& path) const {
  Line out{path.front()};
  std::size_t i = 0;
  while (i + 1 < path.size()) {
    // Tries the farthest point first and falls back towards the next one, which is accepted
    // untested. That guarantees progress and lets the route leave an end that is not in a clear
    // cell itself.
    std::size_t j = path.size() - 1;
    while (j > i + 1 && !clearLine(path[i], path[j])) --j;
    out.push_back(path[j]);
    i = j;
  }
  return out;
}

// Tests the real corridors rather than the grid. The first and last 0.6 mm are exempt, since the
// ends may lie on or just outside an edge; in a route shorter than 1.2 mm no point is tested.
bool CorridorRouter::staysInside(const Line& route) const {
  const double total = geometry::polylineLength(route, false);
  double along = 0;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const Point a = route[i - 1], b = route[i];
    const double len = geometry::distance(a, b);
    for (double t = 0; t < len; t += kInsideStepMm) {
      const double at = along + t;
      if (at < kInsideSkipMm || at > total - kInsideSkipMm) continue;
      if (!inside(geometry::lerp(a, b, t / len))) return false;
    }
    along += len;
  }
  return true;
}

std::optional<Line> CorridorRouter::route(Point a, Point b) {
  const double direct = geometry::distance(a, b);
  // No route can be shorter than the direct distance, so a pair too far apart is refused before
  // the grid is built.
  if (corridors_.empty() || direct == 0 || direct > maxLength_) return std::nullopt;
  if (!built_) build();
  if (distance_.empty()) return std::nullopt;
  const auto from = snap(a), to = snap(b);
  if (!from || !to) return std::nullopt;
  const auto cells = search(*from, *to);
  if (!cells) return std::nullopt;
  Line path{a};
  for (int c : *cells) path.push_back(centreOf(c));
  path.push_back(b);
  Line route = pullTight(path);
  // Length is judged after tightening, because the path through cell centres zigzags and would
  // measure longer than the route returned.
  if (geometry::polylineLength(route, false) > maxLength_ || !staysInside(route)) return std::nullopt;
  // Fewer than three points make no ring, which turns this test off.
  if (avoid_.size() >= 3) {
    const geometry::RegionIndex ring(Rings{avoid_});
    if (runsAlongRing(samplesAlong(route, kAvoidStepMm), ring)) return std::nullopt;
  }
  return route;
}

}  // namespace engine::stitch::fill
