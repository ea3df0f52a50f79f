/*
 * Finds ways between two points that bend round a shape's gaps and holes, by searching either a
 * graph of its ring corners or a graph of its skeleton points. The combined routers try the
 * straight segment first, then choose between the two graphs by length, thickness or closeness to
 * the border. The routers inside a combined one share its RegionIndex for their inside tests. The
 * visibility matrix, some skeletons and the found paths are built on demand and kept, so a query
 * can change a router's state.
 */
#include "engine/stitch/routing/in_shape_routers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/skeleton.h"
#include "engine/stitch/rows.h"

namespace engine::stitch {

namespace {

using geometry::distance;
using geometry::RegionIndex;

constexpr double kSimplifyMm = 0.4;
constexpr double kCentreLinePxPerMm = 8;
constexpr double kCentreLineSimplifyMm = 1;
constexpr double kNodeSnapMm = 0.2;
constexpr double kComponentLinkMm = 6;
// The constructor fills grid_ with this cell size and attach looks it up with the same one, so
// both must use one value. Six rings make a block of 13 x 13 cells, which reaches at least 12 mm
// from the point along each axis.
constexpr double kAttachCellMm = 2;
constexpr int kAttachRings = 6;
constexpr double kFarAttachMm = 20;
// Budgets of the skeleton router: pairs of nodes tested to link separate
// centre-line pieces, far attachment candidates tested per query, and the
// remembered node-pair paths. Past them, pieces stay apart (queries between
// them answer nothing) and the memo starts afresh.
constexpr std::size_t kMaxComponentLinkTests = 20000;
constexpr std::size_t kMaxFarAttachTests = 256;
constexpr std::size_t kMaxRememberedPaths = 4096;

constexpr double kBorderAlongMm = 15;
constexpr double kBorderNearMm = 0.7;
constexpr int kBorderSamples = 48;
constexpr std::size_t kBorderSimplifyAbove = 180;
constexpr double kBorderSimplifyMm = 0.8;
constexpr double kDetourMinMm = 30;
constexpr double kDetourFactor = 1.6;
constexpr double kHelperReachMm = 14;
constexpr double kHelperEndsMm = 1.5;
constexpr double kHelperPxPerMm = 2;
constexpr double kHelperNudgesMm[] = {0.35, 0.7, 1.1};

std::shared_ptr<const RegionIndex> indexOf(const Rings& rings) { return std::make_shared<const RegionIndex>(rings); }

// The skeleton density of a shape by its thickness.
double skeletonPxPerMm(double thickness) {
  // Thinner shapes get a denser skeleton. The infinity that shapeThickness gives for tiny shapes
  // falls through to 2.
  if (thickness < 4) return 8;
  if (thickness < kThickShapeMm) return 4;
  return 2;
}

std::pair<long, long> cellOf(Point p, double size) {
  // Rounding down rather than towards zero keeps cells equal in size across the origin: with 2 mm
  // cells, x = -0.5 lands in cell -1 and x = 0.5 in cell 0.
  return {static_cast<long>(std::floor(p.x / size)), static_cast<long>(std::floor(p.y / size))};
}

double ringPerimeter(const Rings& rings) {
  double total = 0;
  for (const auto& r : rings) total += geometry::polylineLength(r, true);
  return total;
}

// The nearest point of a ring set's border to p.
std::optional<Point> nearestBorderPoint(const Rings& rings, Point p) {
  std::optional<Point> best;
  double bestD = std::numeric_limits<double>::infinity();
  for (const auto& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Point a = r[i];
      // The index wraps, so the side from the last point back to the first is measured too. A ring
      // set without points leaves best empty.
      const Point b = r[(i + 1) % r.size()];
      const Point q = geometry::lerp(a, b, geometry::projectOnSegment(p, a, b));
      const double d = distance(p, q);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
  }
  return best;
}

}  // namespace

// For a square this gives the side, but for long strips it nears twice the width: 100 x 5 gives 4
// x 500 / 210, about 9.5. Compare it with the thresholds as an average, not as the narrowest
// width.
double shapeThickness(const Rings& rings) {
  const double area = geometry::regionArea(geometry::regionFromRings(rings));
  const double perimeter = ringPerimeter(rings);
  if (area <= 1 || perimeter <= 1) return std::numeric_limits<double>::infinity();
  return 4 * area / perimeter;
}

double routeLength(const Line& route) { return geometry::polylineLength(route, false); }

// ---------------------------------------------------------------------------

VisibilityRouter::VisibilityRouter(const Rings& rings) : VisibilityRouter(indexOf(rings), rings) {}

VisibilityRouter::VisibilityRouter(std::shared_ptr<const RegionIndex> index, const Rings& rings)
    : index_(std::move(index)) {
  // Corners of holes are collected along with those of the outer ring, as a shortest way may have
  // to bend round either. Rings with fewer than three points enclose nothing and are left out.
  for (const auto& r : rings) {
    if (r.size() < 3) continue;
    for (const Point& p : geometry::simplifyRing(r, kSimplifyMm)) vertices_.push_back(p);
  }
}

Route VisibilityRouter::route(Point a, Point b) {
  if (insideSegment(a, b, *index_)) return Line{a, b};
  const std::size_t n = vertices_.size();
  if (n == 0 || n > kMaxVisibilityVertices) return std::nullopt;
  // The corners are fixed after construction, so the matrix is filled once, at the first query
  // that needs a search, and stays valid. The limit checked above bounds it to 160 x 160 entries.
  // Both halves are written, so a lookup works in either order.
  if (visible_.empty()) {
    visible_.assign(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const char v = insideSegment(vertices_[i], vertices_[j], *index_) ? 1 : 0;
        visible_[i * n + j] = v;
        visible_[j * n + i] = v;
      }
    }
  }
  // Nodes: the corners, then a, then b.
  std::vector<Point> pts = vertices_;
  pts.push_back(a);
  pts.push_back(b);
  // The ends differ from query to query, so their links to the corners are tested afresh and kept
  // out of the matrix.
  std::vector<char> fromA(n), fromB(n);
  for (std::size_t i = 0; i < n; ++i) {
    fromA[i] = insideSegment(a, vertices_[i], *index_) ? 1 : 0;
    fromB[i] = insideSegment(b, vertices_[i], *index_) ? 1 : 0;
  }
  const int ia = static_cast<int>(n);
  const int ib = static_cast<int>(n + 1);
  const auto visible = [&](int u, int v) -> bool {
    if (u > v) std::swap(u, v);
    // After the swap v is the larger index, and b has the largest. The pair a-b has to be answered
    // before the lookup below, because fromB has n entries and a's index is n.
    if (v == ib && u == ia) return false;  // the direct segment was refused
    if (v == ib) return fromB[u];
    if (v == ia) return fromA[u];
    return visible_[u * n + v];
  };
  auto path = shortestPathOver(pts, ia, ib, visible);
  if (!path) return std::nullopt;
  Line out;
  for (int k : *path) out.push_back(pts[k]);
  return out;
}

// ---------------------------------------------------------------------------

SkeletonRouter::SkeletonRouter(const Rings& rings, double pxPerMm) : SkeletonRouter(indexOf(rings), rings, pxPerMm) {}

SkeletonRouter::SkeletonRouter(std::shared_ptr<const RegionIndex> index, const Rings& rings, double pxPerMm)
    : index_(std::move(index)) {
  std::map<std::pair<long, long>, int> snapped;
  const auto nodeOf = [&](Point p) {
    // Points that round to the same 0.2 mm grid position become one node at the first one's place,
    // which joins branches at their junctions. Rounding sets the borders: x = 1.05 and 1.09 both
    // give 5, while 1.11 gives 6 and makes a separate node.
    const std::pair<long, long> key{std::lround(p.x / kNodeSnapMm), std::lround(p.y / kNodeSnapMm)};
    const auto it = snapped.find(key);
    if (it != snapped.end()) return it->second;
    const int id = static_cast<int>(nodes_.size());
    snapped.emplace(key, id);
    nodes_.push_back(p);
    edges_.emplace_back();
    return id;
  };
  geometry::SkeletonOptions options;
  options.pxPerMm = pxPerMm;
  for (const geometry::SkeletonBranch& branch : geometry::skeleton(rings, options)) {
    if (branch.points.empty()) continue;
    int previous = nodeOf(branch.points.front());
    const int first = previous;
    for (std::size_t i = 1; i < branch.points.size(); ++i) {
      const int node = nodeOf(branch.points[i]);
      addEdge(previous, node);
      previous = node;
    }
    // A closed branch needs the edge from its last node back to its first. If both snapped to the
    // same node, addEdge drops the edge.
    if (branch.closed) addEdge(previous, first);
  }
  // Linking works from the pieces as the edges show them, so it has to wait until all branches are
  // in.
  linkComponents();
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    grid_[cellOf(nodes_[i], kAttachCellMm)].push_back(static_cast<int>(i));
}

void SkeletonRouter::addEdge(int a, int b) {
  // Snapping can put neighbouring points on one node or repeat a pair, so loops and duplicates are
  // dropped here. An edge is stored under both ends, and the duplicate check can therefore look at
  // one end alone.
  if (a == b) return;
  for (const auto& [n, len] : edges_[a]) {
    if (n == b) return;
  }
  const double len = distance(nodes_[a], nodes_[b]);
  edges_[a].push_back({b, len});
  edges_[b].push_back({a, len});
}

// Links separate centre-line pieces by their shortest inside segments of
// at most 6 mm, shortest first (a spanning forest over the pieces).
void SkeletonRouter::linkComponents() {
  const int n = static_cast<int>(nodes_.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the representative of x's piece and points the nodes passed on the way straight at it,
  // which shortens later lookups.
  const std::function<int(int)> find = [&](int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
  for (int u = 0; u < n; ++u) {
    for (const auto& [v, len] : edges_[u]) parent[find(u)] = find(v);
  }
  std::map<std::pair<long, long>, std::vector<int>> cells;
  // The cell size equals the longest link allowed, so two nodes within 6 mm of each other are in
  // the same cell or in touching ones, and the 3 x 3 block below finds them.
  for (int i = 0; i < n; ++i) cells[cellOf(nodes_[i], kComponentLinkMm)].push_back(i);
  struct Candidate {
    double d;
    int a, b;
  };
  std::vector<Candidate> candidates;
  for (int i = 0; i < n; ++i) {
    const auto [cx, cy] = cellOf(nodes_[i], kComponentLinkMm);
    for (long dx = -1; dx <= 1; ++dx) {
      for (long dy = -1; dy <= 1; ++dy) {
        const auto it = cells.find({cx + dx, cy + dy});
        if (it == cells.end()) continue;
        for (int j : it->second) {
          // Taking j above i lists a pair once, and pairs already in one piece need no link.
          if (j <= i || find(i) == find(j)) continue;
          const double d = distance(nodes_[i], nodes_[j]);
          if (d <= kComponentLinkMm) candidates.push_back({d, i, j});
        }
      }
    }
  }
  // Length decides first, then the node indices, so links of equal length are tried in a fixed
  // order.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    if (x.d != y.d) return x.d < y.d;
    if (x.a != y.a) return x.a < y.a;
    return x.b < y.b;
  });
  std::size_t tests = 0;
  for (const Candidate& c : candidates) {
    // An earlier, shorter link may have joined these pieces since the list was made. Skipping them
    // before the counter goes up saves the budget for pairs that could still join something.
    if (find(c.a) == find(c.b)) continue;
    if (++tests > kMaxComponentLinkTests) break;
    if (!insideSegment(nodes_[c.a], nodes_[c.b], *index_)) continue;
    addEdge(c.a, c.b);
    parent[find(c.a)] = find(c.b);
  }
}

// The nearest node within 6 rings of 2 mm cells with an inside link; else
// the nearest within 20 mm with an inside link.
std::optional<int> SkeletonRouter::attach(Point p) const {
  // Sorts nearest first, with ties to the lower index, so the first inside link found in a list is
  // also its shortest. Squared distances give the same order without a root.
  const auto byDistance = [&](std::vector<int>& ids) {
    std::stable_sort(ids.begin(), ids.end(), [&](int x, int y) {
      const double dx = geometry::distanceSquared(p, nodes_[x]);
      const double dy = geometry::distanceSquared(p, nodes_[y]);
      return dx != dy ? dx < dy : x < y;
    });
  };
  const auto [cx, cy] = cellOf(p, kAttachCellMm);
  std::vector<int> near;
  for (long dx = -kAttachRings; dx <= kAttachRings; ++dx) {
    for (long dy = -kAttachRings; dy <= kAttachRings; ++dy) {
      const auto it = grid_.find({cx + dx, cy + dy});
      if (it != grid_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    }
  }
  byDistance(near);
  for (int id : near) {
    if (insideSegment(p, nodes_[id], *index_)) return id;
  }
  std::vector<int> far;
  // Reached when no node from the nearby cells has an inside link. This scans all nodes, so it
  // costs more than the grid lookup.
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    if (distance(p, nodes_[i]) <= kFarAttachMm) far.push_back(i);
  }
  byDistance(far);
  std::size_t tests = 0;
  for (int id : far) {
    if (++tests > kMaxFarAttachTests) break;
    if (insideSegment(p, nodes_[id], *index_)) return id;
  }
  return std::nullopt;
}

std::optional<std::vector<int>> SkeletonRouter::shortestPath(int from, int to) {
  const std::pair<int, int> key{from, to};
  // The edges stay as the constructor left them, so a remembered answer remains valid, including
  // an empty one for nodes that are not connected. The key has a direction: the way back is
  // searched and stored separately.
  if (const auto it = paths_.find(key); it != paths_.end()) return it->second;
  std::optional<std::vector<int>> path;
  // The qualified name is needed, since the member function of the same name hides the free one
  // here.
  auto found = engine::stitch::shortestPath(nodes_.size(), from, to, [&](int u, const auto&, auto&& visit) {
    for (const auto& [v, len] : edges_[u]) visit(v, len);
  });
  if (found) path = std::move(found->nodes);
  // The whole memo is dropped once it holds 4096 entries, before the new one goes in, so its size
  // stays bounded.
  if (paths_.size() >= kMaxRememberedPaths) paths_.clear();
  paths_[key] = path;
  return path;
}

Route SkeletonRouter::route(Point a, Point b) {
  if (nodes_.empty()) return std::nullopt;
  const auto na = attach(a);
  const auto nb = attach(b);
  if (!na || !nb) return std::nullopt;
  if (*na == *nb) return Line{a, nodes_[*na], b};
  const auto path = shortestPath(*na, *nb);
  if (!path) return std::nullopt;
  Line out{a};
  for (int k : *path) out.push_back(nodes_[k]);
  out.push_back(b);
  return out;
}

// ---------------------------------------------------------------------------

InShapeRouter::InShapeRouter(const Rings& rings) : InShapeRouter(indexOf(rings), rings) {}

// The members are set in the order the class declares them. visibility_ must come after index_ and
// take the member, because the parameter of the same type has been moved from by then.
InShapeRouter::InShapeRouter(std::shared_ptr<const RegionIndex> index, const Rings& rings)
    : rings_(rings), index_(std::move(index)), thickness_(shapeThickness(rings)), visibility_(index_, rings) {}

Route InShapeRouter::route(Point a, Point b) {
  if (insideSegment(a, b, *index_)) return Line{a, b};
  Route seen = visibility_.route(a, b);
  // A simple shape returns the visibility answer even when that is empty, and its skeleton is
  // never built. Too many corners or too little thickness brings in the second search.
  const bool simple = visibility_.vertexCount() <= kMaxVisibilityVertices && thickness_ >= kThickShapeMm;
  if (simple) return seen;
  if (!skeleton_) skeleton_ = std::make_unique<SkeletonRouter>(index_, rings_, skeletonPxPerMm(thickness_));
  Route centre = skeleton_->route(a, b);
  if (!seen) return centre;
  if (!centre) return seen;
  // On equal lengths the visibility route is kept.
  return routeLength(*centre) < routeLength(*seen) ? centre : seen;
}

RouteFn InShapeRouter::fn() {
  // The function holds a pointer to this router, so the router must outlive it and stay at the
  // same address.
  return [this](Point a, Point b) { return route(a, b); };
}

// ---------------------------------------------------------------------------

CentreLineFirstRouter::CentreLineFirstRouter(const Rings& rings)
    : rings_(rings), index_(indexOf(rings)), inShape_(index_, rings) {}

Route CentreLineFirstRouter::route(Point a, Point b, double maxLen) {
  if (insideSegment(a, b, *index_)) return Line{a, b};
  if (!skeleton_) skeleton_ = std::make_unique<SkeletonRouter>(index_, rings_, kCentreLinePxPerMm);
  Route centre = skeleton_->route(a, b);
  if (centre && centre->size() > 2) {
    // The skeleton's own points lie a few tenths of a millimetre apart;
    // travel through every one of them would pile needle points where
    // routes share a junction.
    Line simple = geometry::simplify(*centre, kCentreLineSimplifyMm);
    bool inside = true;
    // Dropping points can make a leg cut across a gap, so each new leg is tested up to the first
    // that fails. If one does, the full skeleton route is kept.
    for (std::size_t i = 1; inside && i < simple.size(); ++i) inside = insideSegment(simple[i - 1], simple[i], *index_);
    if (inside) centre = std::move(simple);
  }
  // The limit applies to the route as it would be returned, after simplification. A longer or
  // missing one hands the query to the in-shape router.
  if (centre && routeLength(*centre) <= maxLen) return centre;
  return inShape_.route(a, b);
}

RouteFn CentreLineFirstRouter::within(double maxLen) {
  // Like InShapeRouter::fn, the result points at this router and must not outlive it.
  return [this, maxLen](Point a, Point b) { return route(a, b, maxLen); };
}

// ---------------------------------------------------------------------------

BorderAwareRouter::BorderAwareRouter(const Rings& rings, std::vector<Rings> helperRegions)
    : rings_(rings),
      index_(indexOf(rings)),
      thickness_(shapeThickness(rings)),
      visibility_(index_, rings),
      skeleton_(index_, rings, skeletonPxPerMm(thickness_)) {
  const geometry::Ring* largest = nullptr;
  double largestArea = 0;
  for (const auto& r : rings) {
    // The sign of the area depends on the direction a ring runs in, so sizes are compared without
    // it.
    const double area = std::fabs(geometry::signedArea(r));
    if (!largest || area > largestArea) {
      largest = &r;
      largestArea = area;
    }
  }
  if (largest) {
    geometry::Ring border = *largest;
    if (border.size() > kBorderSimplifyAbove) border = geometry::simplifyRing(border, kBorderSimplifyMm);
    border_ = std::make_unique<RegionIndex>(Rings{border});
  }
  for (Rings& h : helperRegions) {
    Helper helper;
    for (const auto& r : h) {
      for (const Point& p : r) helper.box.add(p);
    }
    // The box and the index are made from h before its rings are moved into the helper; after the
    // move h can no longer be relied on.
    helper.index = indexOf(h);
    helper.rings = std::move(h);
    helpers_.push_back(std::move(helper));
  }
}

bool BorderAwareRouter::runsAlongBorder(const Line& route) const {
  if (!border_ || route.size() < 2) return false;
  const double total = routeLength(route);
  if (total < kBorderAlongMm) return false;
  // Legs are cut into pieces no longer than 1/48 of the route, and a piece counts in full when its
  // midpoint is near the border. For a 96 mm route the step is 2 mm, so a 5 mm leg becomes three
  // pieces of about 1.67 mm. The length check above also keeps the step above zero.
  const double step = total / kBorderSamples;
  double along = 0;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const double seg = distance(route[i - 1], route[i]);
    const int pieces = std::max(1, static_cast<int>(std::ceil(seg / step)));
    for (int k = 0; k < pieces; ++k) {
      const Point mid = geometry::lerp(route[i - 1], route[i], (k + 0.5) / pieces);
      if (border_->distance(mid) <= kBorderNearMm) along += seg / pieces;
    }
  }
  return along >= kBorderAlongMm;
}

bool BorderAwareRouter::inAnyHelper(Point p) const {
  return std::any_of(helpers_.begin(), helpers_.end(), [&](const Helper& h) { return h.index->contains(p); });
}

Route BorderAwareRouter::helperRoute(Point a, Point b) {
  if (helpers_.empty()) return std::nullopt;
  const double d = distance(a, b);
  const int pieces = std::max(1, static_cast<int>(std::ceil(d / 0.4)));
  bool allInside = true;
  // Samples the straight line at most 0.4 mm apart, both ends included: 1 mm gives 3 pieces and 4
  // samples. Different samples may lie in different helpers, so the line can cross from one region
  // to another.
  for (int k = 0; k <= pieces && allInside; ++k) allInside = inAnyHelper(geometry::lerp(a, b, double(k) / pieces));
  if (allInside) return Line{a, b};

  Route best;
  for (Helper& h : helpers_) {
    const bool near = [&] {
      for (const Point& p : {a, b}) {
        // Distance to the box along each axis, zero within its span: 3 mm off in x and 4 mm off in
        // y make 5 mm. Both ends must be within reach, which rules out remote helpers before the
        // costlier border search.
        const double dx = std::max({h.box.minX - p.x, 0.0, p.x - h.box.maxX});
        const double dy = std::max({h.box.minY - p.y, 0.0, p.y - h.box.maxY});
        if (std::sqrt(dx * dx + dy * dy) > kHelperReachMm) return false;
      }
      return true;
    }();
    if (!near) continue;
    // Both ends pulled into the region: as they are when inside, else the
    // nearest border point nudged across the border.
    const auto pull = [&](Point p) -> std::optional<Point> {
      if (h.index->contains(p)) return p;
      const auto q = nearestBorderPoint(h.rings, p);
      if (!q || distance(p, *q) > kHelperReachMm) return std::nullopt;
      const Point dir = geometry::normalized(*q - p);
      for (double nudge : kHelperNudgesMm) {
        for (double sign : {1.0, -1.0}) {
          // dir points from p to the border, so the positive sign goes on past the border and is
          // tried first. Smaller nudges come first, which keeps the end close to the border.
          const Point c = *q + dir * (sign * nudge);
          if (h.index->contains(c)) return c;
        }
      }
      return std::nullopt;
    };
    const auto pa = pull(a);
    const auto pb = pull(b);
    if (!pa || !pb) continue;
    // The skeleton is built for the first query that gets both ends into this helper, then kept
    // for later ones.
    if (!h.skeleton) h.skeleton = std::make_unique<SkeletonRouter>(h.index, h.rings, kHelperPxPerMm);
    Route inner = h.skeleton->route(*pa, *pb);
    if (!inner) continue;
    Line r{a};
    r.insert(r.end(), inner->begin(), inner->end());
    r.push_back(b);
    // Points close to a or b may lie outside the helpers, since the ends themselves can. Any other
    // point has to be in some helper, not necessarily this one.
    const bool covered = std::all_of(r.begin(), r.end(), [&](Point p) {
      return distance(p, a) <= kHelperEndsMm || distance(p, b) <= kHelperEndsMm || inAnyHelper(p);
    });
    if (covered && (!best || routeLength(r) < routeLength(*best))) best = std::move(r);
  }
  return best;
}

Route BorderAwareRouter::route(Point a, Point b) {
  if (insideSegment(a, b, *index_)) return Line{a, b};
  const Route centre = skeleton_.route(a, b);
  // The 30 mm floor matters for short hops: ends 10 mm apart allow 30 mm, not 16, while ends 50 mm
  // apart allow 80 mm. The two limits meet at 18.75 mm.
  const bool acceptable = centre && routeLength(*centre) <= std::max(kDetourMinMm, kDetourFactor * distance(a, b));
  // Below the thickness limit the border test is skipped and an acceptable centre route is taken
  // as it is.
  if (acceptable && (thickness_ < kThickShapeMm || !runsAlongBorder(*centre))) return centre;
  if (Route helped = helperRoute(a, b)) {
    // A helper route has to beat the centre route in length, even one that was too long a detour,
    // and keep off the border as well.
    if ((!centre || routeLength(*helped) < routeLength(*centre)) && !runsAlongBorder(*helped)) return helped;
  }
  // In a thick shape this takes the centre route although it runs along the border; the visibility
  // route is tried when the centre route is missing or too long.
  if (acceptable) return centre;
  Route seen = visibility_.route(a, b);
  if (seen && !runsAlongBorder(*seen)) return seen;
  return centre;
}

}  // namespace engine::stitch
