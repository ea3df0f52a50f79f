#include "engine/geometry/delaunay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/geometry/ring.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::geometry {

namespace {

struct Circle {
  Point centre;
  double r2 = 0;
  bool degenerate = true;
};

Circle circumcircle(Point a, Point b, Point c) {
  const double d = 2 * cross(b - a, c - a);
  if (std::abs(d) < 1e-12) return {};
  const Point ab = b - a, ac = c - a;
  const double lb = dot(ab, ab), lc = dot(ac, ac);
  const Point centre{a.x + (ac.y * lb - ab.y * lc) / d, a.y + (ab.x * lc - ac.x * lb) / d};
  return {centre, distanceSquared(centre, a), false};
}

using Edge = std::pair<std::size_t, std::size_t>;
Edge edge(std::size_t a, std::size_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

// The live triangles, found by where a new point falls: each triangle is
// listed in the grid cells its circumcircle's box covers, or, when that box
// covers many cells (the fan around the super-triangle), in one short list
// scanned for every point. A point lies in a circle only inside its box, so
// the triangles found are exactly those whose circle holds the point, as a
// scan of them all would find, at a fraction of the cost.
class TriangleIndex {
 public:
  TriangleIndex(double minX, double minY, double side, std::size_t points)
      : minX_(minX), minY_(minY), cells_(std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(points / 2.0)))) {
    cell_ = side / static_cast<double>(cells_);
    if (!(cell_ > 0)) cell_ = 1;
    grid_.resize(cells_ * cells_);
  }

  void add(std::size_t id, const Circle& c) {
    // The box of the widest circle the insertion test accepts.
    const double r = std::sqrt(c.r2 * (1 + 1e-9)) * (1 + 1e-12);
    const std::size_t i0 = column(c.centre.x - r), i1 = column(c.centre.x + r);
    const std::size_t j0 = row(c.centre.y - r), j1 = row(c.centre.y + r);
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kWideCells) return wide_.push_back(id);
    for (std::size_t j = j0; j <= j1; ++j)
      for (std::size_t i = i0; i <= i1; ++i) grid_[j * cells_ + i].push_back(id);
  }

  // Calls `visit` with every listed triangle that `alive` still accepts,
  // dropping the others from the lists on the way.
  template <class Alive, class Visit>
  void near(Point p, const Alive& alive, const Visit& visit) {
    for (std::vector<std::size_t>* list : {&grid_[row(p.y) * cells_ + column(p.x)], &wide_}) {
      std::size_t kept = 0;
      for (std::size_t id : *list) {
        if (!alive(id)) continue;
        (*list)[kept++] = id;
        visit(id);
      }
      list->resize(kept);
    }
  }

 private:
  static constexpr std::size_t kWideCells = 16;
  std::size_t clampCell(double v) const {
    if (!(v > 0)) return 0;
    return std::min(cells_ - 1, num::saturatingCast<std::size_t>(v));
  }
  std::size_t column(double x) const { return clampCell((x - minX_) / cell_); }
  std::size_t row(double y) const { return clampCell((y - minY_) / cell_); }

  double minX_, minY_, cell_ = 1;
  std::size_t cells_;
  std::vector<std::vector<std::size_t>> grid_;
  std::vector<std::size_t> wide_;
};

}  // namespace

std::vector<Triangle> delaunay(const std::vector<Point>& points) {
  const std::size_t n = points.size();
  if (n < 3) return {};
  double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (Point p : points)
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  const double mx = (minX + maxX) / 2, my = (minY + maxY) / 2;
  double r = std::max(maxX - minX, maxY - minY);
  if (r == 0) r = 1;
  std::vector<Point> all(points);
  all.push_back({mx - 20 * r, my - r});
  all.push_back({mx, my + 20 * r});
  all.push_back({mx + 20 * r, my - r});

  struct Live {
    Triangle t;
    Circle circle;
    bool alive = true;
  };
  std::vector<Live> triangles;
  // Room up front for the triangles a fill's points usually make: a list
  // that doubles as it grows costs a copy and fresh pages each time.
  triangles.reserve(8 * n + 1);
  TriangleIndex index(minX, minY, r, n);
  const auto make = [&](std::size_t a, std::size_t b, std::size_t c) {
    triangles.push_back({{a, b, c}, circumcircle(all[a], all[b], all[c])});
    // A degenerate triangle has no circle and is never removed: it needs no place in the index.
    if (!triangles.back().circle.degenerate) index.add(triangles.size() - 1, triangles.back().circle);
  };
  make(n, n + 1, n + 2);
  std::vector<Edge> hole;
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = all[i];
    hole.clear();
    index.near(
        p, [&](std::size_t id) { return triangles[id].alive; },
        [&](std::size_t id) {
          Live& t = triangles[id];
          if (distanceSquared(p, t.circle.centre) > t.circle.r2 * (1 + 1e-9)) return;
          t.alive = false;
          for (int k = 0; k < 3; ++k) hole.push_back(edge(t.t[k], t.t[(k + 1) % 3]));
        });
    // The cavity's outline: the edges of exactly one removed triangle.
    std::sort(hole.begin(), hole.end());
    for (std::size_t k = 0; k < hole.size();) {
      std::size_t same = k + 1;
      while (same < hole.size() && hole[same] == hole[k]) ++same;
      if (same - k == 1) make(hole[k].first, hole[k].second, i);
      k = same;
    }
  }
  std::vector<Triangle> out;
  for (const Live& t : triangles)
    if (t.alive && t.t[0] < n && t.t[1] < n && t.t[2] < n) out.push_back(t.t);
  return out;
}

AlphaComplex::AlphaComplex(const std::vector<Point>& points) {
  // Duplicates by their coordinates to 0.01 mm, the first kept: a stable sort
  // of the keys puts each point's first occurrence first among its equals.
  std::vector<std::pair<std::pair<long long, long long>, std::size_t>> keys;
  keys.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
      keys.push_back({{std::llround(points[i].x * 100), std::llround(points[i].y * 100)}, i});
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<char> kept(points.size(), 0);
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (k == 0 || keys[k].first != keys[k - 1].first) kept[keys[k].second] = 1;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (kept[i]) points_.push_back(points[i]);
  if (points_.size() < 3) return;

  // A tiny deterministic jitter keeps collinear and co-circular points from
  // making degenerate triangles.
  const auto jitter = [](std::size_t i, int axis) {
    const double v = std::sin(12.9898 * static_cast<double>(i) + 78.233 * axis) * 43758.5453;
    return (v - std::floor(v) - 0.5) * 0.001;
  };
  std::vector<Point> moved(points_.size());
  for (std::size_t i = 0; i < points_.size(); ++i)
    moved[i] = {points_[i].x + jitter(i, 1), points_[i].y + jitter(i, 2)};
  for (const Triangle& t : delaunay(moved)) {
    const Circle c = circumcircle(moved[t[0]], moved[t[1]], moved[t[2]]);
    if (!c.degenerate) triangles_.push_back({t, std::sqrt(c.r2)});
  }
}

Rings AlphaComplex::rings(double alpha) const {
  // Edges used by exactly one kept triangle bound the shape; in edge order,
  // each vertex lists its boundary neighbours with the edge between them.
  std::vector<Edge> edges;
  for (const Sized& t : triangles_)
    if (t.radius <= alpha)
      for (int k = 0; k < 3; ++k) edges.push_back(edge(t.t[k], t.t[(k + 1) % 3]));
  std::sort(edges.begin(), edges.end());
  std::vector<Edge> boundary;
  for (std::size_t k = 0; k < edges.size();) {
    std::size_t same = k + 1;
    while (same < edges.size() && edges[same] == edges[k]) ++same;
    if (same - k == 1) boundary.push_back(edges[k]);
    k = same;
  }
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> neighbours(points_.size());
  for (std::size_t e = 0; e < boundary.size(); ++e) {
    neighbours[boundary[e].first].push_back({boundary[e].second, e});
    neighbours[boundary[e].second].push_back({boundary[e].first, e});
  }
  std::vector<char> used(boundary.size(), 0);

  Rings rings;
  for (std::size_t first = 0; first < boundary.size(); ++first) {
    if (used[first]) continue;
    used[first] = 1;
    const std::size_t start = boundary[first].first;
    std::vector<std::size_t> ring{start};
    std::size_t previous = start, current = boundary[first].second;
    for (int steps = 0; current != start && steps < 100000; ++steps) {
      ring.push_back(current);
      std::size_t next = current;
      for (const auto& [candidate, e] : neighbours[current])
        if (candidate != previous && !used[e]) {
          next = candidate;
          used[e] = 1;
          break;
        }
      if (next == current) break;
      previous = current;
      current = next;
    }
    if (ring.size() < 3) continue;
    Ring r;
    r.reserve(ring.size());
    for (std::size_t v : ring) r.push_back(points_[v]);
    rings.push_back(std::move(r));
  }
  std::stable_sort(rings.begin(), rings.end(),
                   [](const Ring& a, const Ring& b) { return std::abs(signedArea(a)) > std::abs(signedArea(b)); });
  return rings;
}

Rings alphaShape(const std::vector<Point>& points, double alpha) { return AlphaComplex(points).rings(alpha); }

}  // namespace engine::geometry
