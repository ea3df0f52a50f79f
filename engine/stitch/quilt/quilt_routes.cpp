#include "engine/stitch/quilt/quilt_routes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/model/defaults.h"
#include "engine/stitch/quilt/quilt_patterns.h"
#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Polyline;
using nlohmann::json;
using redwork::RedworkSection;
using redwork::RedworkSummary;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlattenMm = 0.01;
constexpr double kOnBorderMm = 1e-7;
constexpr std::size_t kMaxShapePoints = 250'000;
constexpr std::size_t kMaxRoutePoints = 2'000'000;
constexpr double kMaxStitchesPerLength = 2'000'000;
constexpr double kChordMm = 0.01;
constexpr std::size_t kMaxJoinProjections = 64;

Error tooLarge(const char* what) { return makeError("quilt.error.tooLarge", what); }

double numberOr(const json& j, const char* key, double fallback) {
  if (j.is_object() && j.contains(key) && j[key].is_number()) {
    const double v = j[key].get<double>();
    if (std::isfinite(v)) return v;
  }
  return fallback;
}

std::string textOr(const json& j, const char* key, const std::string& fallback) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

struct Rotation {
  double c = 1, s = 0;
  Point apply(Point p) const { return {p.x * c - p.y * s, p.x * s + p.y * c}; }
  Rotation inverse() const { return {c, -s}; }
};

Rotation rotationBy(double degrees) {
  const double a = degrees * kPi / 180;
  return {num::cos(a), num::sin(a)};
}

// The pattern line cut to the island: pieces whose middles lie inside (or
// on the border), consecutive pieces joined, a closed line kept closed when
// nothing of it was cut away.
void clipTo(const geometry::RegionIndex& island, const Polyline& line, std::vector<Polyline>& out) {
  std::vector<Point> pts = line.points;
  if (line.closed && !pts.empty()) pts.push_back(pts.front());
  std::vector<Polyline> pieces;
  bool cutAway = false, open = false;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point a = pts[i - 1], b = pts[i];
    const std::vector<double> cuts = island.segmentCuts(a, b);
    for (std::size_t k = 1; k < cuts.size(); ++k) {
      const Point p = geometry::lerp(a, b, cuts[k - 1]), q = geometry::lerp(a, b, cuts[k]);
      const Point mid = geometry::lerp(p, q, 0.5);
      if (!(island.contains(mid) || island.distance(mid) <= kOnBorderMm)) {
        cutAway = true;
        open = false;
        continue;
      }
      if (!open) {
        pieces.push_back({{p}, false});
        open = true;
      }
      pieces.back().points.push_back(q);
    }
  }
  if (line.closed && !cutAway && pieces.size() == 1) {
    pieces[0].points.pop_back();
    pieces[0].closed = true;
  } else if (line.closed && pieces.size() > 1 && pieces.front().points.front() == pts.front() &&
             pieces.back().points.back() == pts.back()) {
    // The cut ring's last piece runs on into its first.
    Polyline& last = pieces.back();
    last.points.insert(last.points.end(), pieces.front().points.begin() + 1, pieces.front().points.end());
    pieces.erase(pieces.begin());
  }
  for (Polyline& p : pieces) {
    if (p.points.size() >= 2) out.push_back(std::move(p));
  }
}

bool touches(const geometry::RegionIndex& ring, const std::vector<Polyline>& lines) {
  for (const Polyline& l : lines) {
    if (l.closed) continue;
    if (ring.distance(l.points.front()) <= kOnBorderMm || ring.distance(l.points.back()) <= kOnBorderMm) return true;
  }
  return false;
}

// One route use of a section: sewn, or travel over it.
struct Use {
  int section;
  bool travel;
};

struct SectionGraph {
  const RedworkSummary& g;
  std::vector<std::vector<int>> sectionsAt;  // section indices per node (closed ones once)
  explicit SectionGraph(const RedworkSummary& graph) : g(graph), sectionsAt(graph.nodes.size()) {
    for (std::size_t s = 0; s < g.sections.size(); ++s) {
      sectionsAt[static_cast<std::size_t>(g.sections[s].from)].push_back(static_cast<int>(s));
      if (!g.sections[s].closed()) sectionsAt[static_cast<std::size_t>(g.sections[s].to)].push_back(static_cast<int>(s));
    }
  }
  int other(int s, int node) const {
    const RedworkSection& sec = g.sections[static_cast<std::size_t>(s)];
    return sec.from == node ? sec.to : sec.from;
  }
  double length(int s) const { return geometry::polylineLength(g.sections[static_cast<std::size_t>(s)].points, false); }
};

// The shortest way from one node to the nearest node the test accepts,
// as the sections it runs over; false when the budget ran out.
bool nearestWay(const SectionGraph& sg, const std::vector<double>& lengths, int from, const std::function<bool(int)>& accept,
                std::size_t& budget, std::vector<int>& way) {
  const std::size_t n = sg.g.nodes.size();
  std::vector<double> dist(n, std::numeric_limits<double>::infinity());
  std::vector<int> via(n, -1);
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  dist[static_cast<std::size_t>(from)] = 0;
  heap.push({0, from});
  way.clear();
  while (!heap.empty()) {
    const auto [d, u] = heap.top();
    heap.pop();
    if (d > dist[static_cast<std::size_t>(u)]) continue;
    if (u != from && accept(u)) {
      for (int v = u; v != from;) {
        const int s = via[static_cast<std::size_t>(v)];
        way.push_back(s);
        v = sg.other(s, v);
      }
      std::reverse(way.begin(), way.end());
      return true;
    }
    for (int s : sg.sectionsAt[static_cast<std::size_t>(u)]) {
      if (budget == 0) return false;
      --budget;
      const int v = sg.other(s, u);
      if (d + lengths[static_cast<std::size_t>(s)] < dist[static_cast<std::size_t>(v)]) {
        dist[static_cast<std::size_t>(v)] = d + lengths[static_cast<std::size_t>(s)];
        via[static_cast<std::size_t>(v)] = s;
        heap.push({dist[static_cast<std::size_t>(v)], v});
      }
    }
  }
  return true;  // nothing acceptable is reachable: way stays empty
}

// Pairs the odd nodes along a spanning tree of the network: a tree section
// is travelled once more when the part below it holds an odd number of them.
void pairAlongTree(const SectionGraph& sg, const std::vector<char>& odd, std::vector<Use>& uses) {
  const std::size_t n = sg.g.nodes.size();
  std::vector<char> wanted(odd.begin(), odd.end());
  std::vector<int> parent(n, -1), order;
  std::vector<char> seen(n, 0);
  for (std::size_t root = 0; root < n; ++root) {
    if (seen[root]) continue;
    std::queue<int> queue;
    queue.push(static_cast<int>(root));
    seen[root] = 1;
    while (!queue.empty()) {
      const int u = queue.front();
      queue.pop();
      order.push_back(u);
      for (int s : sg.sectionsAt[static_cast<std::size_t>(u)]) {
        const int v = sg.other(s, u);
        if (seen[static_cast<std::size_t>(v)]) continue;
        seen[static_cast<std::size_t>(v)] = 1;
        parent[static_cast<std::size_t>(v)] = s;
        queue.push(v);
      }
    }
  }
  for (std::size_t i = order.size(); i-- > 0;) {
    const int v = order[i];
    const int s = parent[static_cast<std::size_t>(v)];
    if (!wanted[static_cast<std::size_t>(v)] || s < 0) continue;
    uses.push_back({s, true});
    wanted[static_cast<std::size_t>(sg.other(s, v))] ^= 1;
  }
}

// The uses of a postman route: every section once (twice for "double"),
// and travel that pairs the odd nodes. The start node: where the removed
// longest travel began when no start point is wanted, else the first section's.
struct Postman {
  std::vector<Use> uses;
  int start = 0;
};

Postman postman(const SectionGraph& sg, bool twice, bool wantsStart, std::size_t budget) {
  Postman p;
  const auto& sections = sg.g.sections;
  std::vector<double> lengths(sections.size());
  for (std::size_t s = 0; s < sections.size(); ++s) lengths[s] = sg.length(static_cast<int>(s));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    p.uses.push_back({static_cast<int>(s), false});
    if (twice) p.uses.push_back({static_cast<int>(s), false});
  }
  p.start = sections.empty() ? 0 : sections[0].from;
  if (twice) return p;
  const std::size_t n = sg.g.nodes.size();
  std::vector<char> odd(n, 0);
  for (const RedworkSection& s : sections) {
    if (s.closed()) continue;
    odd[static_cast<std::size_t>(s.from)] ^= 1;
    odd[static_cast<std::size_t>(s.to)] ^= 1;
  }
  struct Way {
    int from;
    std::vector<int> sections;
    double length;
  };
  std::vector<Way> ways;
  std::vector<int> way;
  bool exhausted = false;
  for (std::size_t v = 0; v < n && !exhausted; ++v) {
    if (!odd[v]) continue;
    const int from = static_cast<int>(v);
    if (!nearestWay(sg, lengths, from, [&](int u) { return odd[static_cast<std::size_t>(u)] != 0; }, budget, way)) {
      exhausted = true;
      break;
    }
    if (way.empty()) continue;  // left to the tree pairing
    double length = 0;
    for (int s : way) length += lengths[static_cast<std::size_t>(s)];
    int end = from;
    for (int s : way) end = sg.other(s, end);
    odd[v] = 0;
    odd[static_cast<std::size_t>(end)] = 0;
    ways.push_back({from, way, length});
  }
  if (std::any_of(odd.begin(), odd.end(), [](char c) { return c != 0; })) pairAlongTree(sg, odd, p.uses);
  std::size_t longest = ways.size();
  if (!wantsStart) {
    for (std::size_t i = 0; i < ways.size(); ++i) {
      if (longest == ways.size() || ways[i].length > ways[longest].length) longest = i;
    }
  }
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (i == longest) continue;
    for (int s : ways[i].sections) p.uses.push_back({s, true});
  }
  if (longest < ways.size()) p.start = ways[longest].from;
  return p;
}

struct Traversal {
  int use;
  bool reversed;
};

// An Euler walk over the uses from the start node (Hierholzer). At each node
// the walk goes on along the unused section that turns least, so that
// pattern lines are mostly sewn straight through their crossings.
std::vector<Traversal> eulerWalk(const SectionGraph& sg, const std::vector<Use>& uses, int start) {
  const auto& sections = sg.g.sections;
  std::vector<std::vector<int>> at(sg.g.nodes.size());
  for (std::size_t u = 0; u < uses.size(); ++u) {
    const RedworkSection& s = sections[static_cast<std::size_t>(uses[u].section)];
    at[static_cast<std::size_t>(s.from)].push_back(static_cast<int>(u));
    if (!s.closed()) at[static_cast<std::size_t>(s.to)].push_back(static_cast<int>(u));
  }
  std::vector<char> used(uses.size(), 0);
  // The direction a traversal leaves its start node, and arrives at its end.
  const auto leaving = [&](int u, bool reversed) {
    const auto& pts = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(u)].section)].points;
    return reversed ? geometry::normalized(pts[pts.size() - 2] - pts.back()) : geometry::normalized(pts[1] - pts[0]);
  };
  const auto arriving = [&](const Traversal& t) {
    const auto& pts = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(t.use)].section)].points;
    return t.reversed ? geometry::normalized(pts[0] - pts[1]) : geometry::normalized(pts.back() - pts[pts.size() - 2]);
  };
  std::vector<std::pair<int, Traversal>> stack{{start, {-1, false}}};
  std::vector<Traversal> walk;
  while (!stack.empty()) {
    const int v = stack.back().first;
    const Traversal in = stack.back().second;
    auto& list = at[static_cast<std::size_t>(v)];
    list.erase(std::remove_if(list.begin(), list.end(), [&](int u) { return used[static_cast<std::size_t>(u)] != 0; }), list.end());
    if (!list.empty()) {
      // The straightest way on (the first use among equals).
      std::size_t pick = 0;
      if (in.use >= 0) {
        const Point dir = arriving(in);
        double bestDot = -2;
        for (std::size_t k = 0; k < list.size(); ++k) {
          const RedworkSection& s = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(list[k])].section)];
          const double d = geometry::dot(dir, leaving(list[k], !s.closed() && s.to == v));
          if (d > bestDot + 1e-12) {
            bestDot = d;
            pick = k;
          }
        }
      }
      const int u = list[pick];
      used[static_cast<std::size_t>(u)] = 1;
      const RedworkSection& s = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(u)].section)];
      const bool reversed = !s.closed() && s.to == v;
      stack.push_back({reversed ? s.from : s.to, {u, reversed}});
    } else {
      if (in.use >= 0) walk.push_back(in);
      stack.pop_back();
    }
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

// Each section's needle points: corners kept, curves followed within 0.01
// mm, the ends exact, and stitches longer than L divided evenly.
std::vector<std::vector<Point>> sectionStitches(const RedworkSummary& g, double L) {
  std::vector<std::vector<Point>> out;
  out.reserve(g.sections.size());
  for (const RedworkSection& s : g.sections) {
    const double step = s.closed() ? std::min(L, geometry::polylineLength(s.points, false) / 3) : L;
    std::vector<Point> pts = geometry::stitchLine(s.points, s.corners, step, false, kChordMm);
    if (pts.empty()) pts = s.points;
    pts.front() = s.points.front();
    pts.back() = s.points.back();
    std::vector<Point> even{pts.front()};
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const double len = geometry::distance(pts[i - 1], pts[i]);
      const int parts = std::max(1, static_cast<int>(std::ceil((len - 1e-9) / L)));
      for (int k = 1; k < parts; ++k) even.push_back(geometry::lerp(pts[i - 1], pts[i], static_cast<double>(k) / parts));
      even.push_back(pts[i]);
    }
    out.push_back(std::move(even));
  }
  return out;
}

Result<QuiltRoute> routeOf(const RedworkSummary& g, const QuiltParams& p, double L, bool wantsStart, const QuiltBudgets& budgets) {
  const SectionGraph sg(g);
  const Postman plan = postman(sg, p.style == "double", wantsStart, budgets.pairing);
  const auto walk = eulerWalk(sg, plan.uses, plan.start);
  const auto stitches = sectionStitches(g, L);
  QuiltRoute route;
  for (const Traversal& t : walk) {
    const Use& use = plan.uses[static_cast<std::size_t>(t.use)];
    std::vector<Point> pts = stitches[static_cast<std::size_t>(use.section)];
    if (t.reversed) std::reverse(pts.begin(), pts.end());
    if (p.style == "bean" && !use.travel) pts = geometry::tripleRun(pts);
    route.seams.push_back(static_cast<int>(route.points.empty() ? 0 : route.points.size() - 1));
    route.points.insert(route.points.end(), pts.begin() + (route.points.empty() ? 0 : 1), pts.end());
    if (route.points.size() > kMaxRoutePoints) return tooLarge("too many route points");
  }
  return route;
}

}  // namespace

QuiltParams readQuiltParams(const json& params) {
  const json& d = model::modeDefaults("quilt");
  QuiltParams p;
  p.pattern = textOr(params, "pattern", d["pattern"].get<std::string>());
  p.sizeMm = std::clamp(numberOr(params, "sizeMm", d["sizeMm"].get<double>()), 1.0, 100.0);
  p.angleDeg = numberOr(params, "angleDeg", d["angleDeg"].get<double>());
  p.stitchLenMm = numberOr(params, "stitchLenMm", d["stitchLenMm"].get<double>());
  p.style = textOr(params, "style", d["style"].get<std::string>());
  return p;
}

Result<std::vector<QuiltRoute>> quiltRoutes(const model::Path& path, const QuiltParams& params, std::optional<Point> startNear,
                                            const QuiltBudgets& budgets) {
  bool any = false;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.anchors.empty()) continue;
    if (!sub.closed || sub.anchors.size() < 3) return makeError("quilt.error.shapeRequired", "a quilt needs closed shapes");
    any = true;
  }
  if (!any) return makeError("quilt.error.shapeRequired", "a quilt needs a shape");

  const double r = params.angleDeg + (params.pattern == "diamonds" ? 45 : 0);
  const Rotation toPattern = rotationBy(-r), back = toPattern.inverse();
  geometry::Rings rings, turned;
  std::size_t points = 0;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.anchors.empty()) continue;
    geometry::Ring ring = geometry::flattenSubpath(sub, kFlattenMm);
    points += ring.size();
    if (points > kMaxShapePoints) return tooLarge("the shape has too many points");
    if (ring.size() < 3) continue;
    geometry::Ring t;
    for (Point q : ring) t.push_back(toPattern.apply(q));
    rings.push_back(std::move(ring));
    turned.push_back(std::move(t));
  }
  if (rings.empty()) return makeError("quilt.error.shapeRequired", "a quilt needs a shape with an area");

  const double L = std::clamp(params.stitchLenMm, 0.1, 5.0);
  std::vector<QuiltRoute> routes;
  for (const geometry::Island& island : geometry::islands(turned, geometry::holeFlags(turned))) {
    geometry::Rings parts{turned[island.outline]};
    for (std::size_t h : island.holes) parts.push_back(turned[h]);
    const geometry::RegionIndex index(parts);
    auto pattern = quiltPattern(params.pattern, params.sizeMm, geometry::pointsBounds(turned[island.outline]));
    if (!pattern) return pattern.error();
    std::vector<Polyline> clipped;
    for (const Polyline& line : *pattern) clipTo(index, line, clipped);
    std::vector<Polyline> lines;
    for (Polyline& c : clipped) {
      for (Point& q : c.points) q = back.apply(q);
    }
    lines.push_back({rings[island.outline], true});
    for (std::size_t h : island.holes) {
      if (touches(geometry::RegionIndex({rings[h]}), clipped)) lines.push_back({rings[h], true});
    }
    lines.insert(lines.end(), clipped.begin(), clipped.end());
    const RedworkSummary graph = redwork::redworkGraphOfLines(lines);
    if (graph.components.size() != 1) return makeError("quilt.error.disconnected", "a part of the quilt pattern is not connected");
    if (graph.sourceLengthMm / L > kMaxStitchesPerLength) return tooLarge("too many stitches");
    auto route = routeOf(graph, params, L, startNear.has_value(), budgets);
    if (!route) return route.error();
    if (route->points.size() >= 2) routes.push_back(std::move(*route));
  }

  if (startNear && !routes.empty()) {
    // The route nearest the start point first, reopened there.
    std::size_t bestRoute = 0, bestIndex = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t ri = 0; ri < routes.size(); ++ri) {
      const auto& pts = routes[ri].points;
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double d = geometry::distance(pts[i], *startNear);
        if (d < best) {
          best = d;
          bestRoute = ri;
          bestIndex = i;
        }
      }
    }
    std::rotate(routes.begin(), routes.begin() + static_cast<std::ptrdiff_t>(bestRoute), routes.begin() + static_cast<std::ptrdiff_t>(bestRoute) + 1);
    QuiltRoute& first = routes.front();
    if (bestIndex > 0 && geometry::distance(first.points.front(), first.points.back()) <= kOnBorderMm) {
      std::vector<Point> reopened(first.points.begin() + static_cast<std::ptrdiff_t>(bestIndex), first.points.end());
      reopened.insert(reopened.end(), first.points.begin() + 1, first.points.begin() + static_cast<std::ptrdiff_t>(bestIndex) + 1);
      const int n = static_cast<int>(first.points.size()) - 1;
      for (int& seam : first.seams) seam = (seam - static_cast<int>(bestIndex) + n) % n;
      std::sort(first.seams.begin(), first.seams.end());
      first.seams.erase(std::unique(first.seams.begin(), first.seams.end()), first.seams.end());
      if (first.seams.empty() || first.seams.front() != 0) first.seams.insert(first.seams.begin(), 0);
      first.points = std::move(reopened);
    }
  }
  return routes;
}

std::optional<std::vector<Point>> quiltJoin(const std::vector<Point>& route, Point point, const model::Path& path,
                                            double clearance, double step) {
  if (route.size() < 2) return std::nullopt;
  const geometry::RegionIndex shape(geometry::pathRings(path, kFlattenMm));
  const auto inShape = [&](Point q) { return shape.contains(q) || shape.distance(q) <= kOnBorderMm; };
  if (!inShape(point)) return std::nullopt;
  // A straight link that stays inside: no edge crosses it and its middle is inside.
  const auto insideLink = [&](Point a, Point b) {
    if (geometry::distance(a, b) <= kOnBorderMm) return true;
    const auto cuts = shape.segmentCuts(a, b);
    for (std::size_t k = 1; k < cuts.size(); ++k) {
      if (!inShape(geometry::lerp(a, b, (cuts[k - 1] + cuts[k]) / 2))) return false;
    }
    return true;
  };
  const auto linked = [&](Point to, std::vector<Point> rest) {
    std::vector<Point> out{point};
    const double len = geometry::distance(point, to);
    const int parts = std::max(1, static_cast<int>(std::ceil((len - 1e-9) / std::max(step, 0.1))));
    if (len > kOnBorderMm) {
      for (int k = 1; k < parts; ++k) out.push_back(geometry::lerp(point, to, static_cast<double>(k) / parts));
    }
    const std::size_t skip = geometry::distance(out.back(), rest.front()) <= kOnBorderMm ? 1 : 0;
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(skip), rest.end());
    return out;
  };
  const bool closed = geometry::distance(route.front(), route.back()) <= kOnBorderMm;
  if (!closed) {
    std::vector<Point> reversed(route.rbegin(), route.rend());
    std::vector<const std::vector<Point>*> order{&route, &reversed};
    if (geometry::distance(reversed.front(), point) < geometry::distance(route.front(), point)) std::swap(order[0], order[1]);
    for (const auto* r : order) {
      const Point first = r->front();
      if (geometry::distance(first, point) > clearance) continue;
      if (insideLink(point, first)) return linked(first, *r);
    }
    return std::nullopt;
  }
  struct Projection {
    double distance;
    std::size_t segment;
    Point at;
  };
  std::vector<Projection> projections;
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    const double t = geometry::projectOnSegment(point, route[i], route[i + 1]);
    const Point q = geometry::lerp(route[i], route[i + 1], t);
    const double d = geometry::distance(point, q);
    if (d <= clearance) projections.push_back({d, i, q});
  }
  std::stable_sort(projections.begin(), projections.end(),
                   [](const Projection& a, const Projection& b) { return a.distance < b.distance; });
  if (projections.size() > kMaxJoinProjections) projections.resize(kMaxJoinProjections);
  for (const Projection& pr : projections) {
    if (!insideLink(point, pr.at)) continue;
    // The ring reopened at the projection: on from segment i + 1, round, back to it.
    std::vector<Point> ring{pr.at};
    ring.insert(ring.end(), route.begin() + static_cast<std::ptrdiff_t>(pr.segment) + 1, route.end());
    ring.insert(ring.end(), route.begin() + 1, route.begin() + static_cast<std::ptrdiff_t>(pr.segment) + 1);
    ring.push_back(pr.at);
    std::vector<Point> cleaned{ring.front()};
    for (std::size_t k = 1; k < ring.size(); ++k) {
      if (geometry::distance(cleaned.back(), ring[k]) > kOnBorderMm) cleaned.push_back(ring[k]);
    }
    return linked(pr.at, cleaned);
  }
  return std::nullopt;
}

}  // namespace engine::stitch::quilt
