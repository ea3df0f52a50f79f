/*
 * Builds quilt routes in two cached stages. The first flattens the shape, turns it so that the
 * pattern lies along the axes, clips the pattern to each island, turns the pieces back and makes
 * one connected graph per island. The second walks each graph, replaces its sections with needle
 * points and strings them into one polyline with seams. The start point is applied last, on a
 * copy, so moving it reuses both caches. quiltJoin works on a finished route: it links a given
 * needle position to it inside the shape or returns nothing.
 */
#include "engine/stitch/quilt/quilt_routes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/model/defaults.h"
#include "engine/stitch/quilt/quilt_patterns.h"
#include "engine/stitch/quilt/quilt_walks.h"
#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Polyline;
using nlohmann::json;
using redwork::RedworkSection;
using redwork::RedworkSummary;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlattenMm = 0.01;
// Tolerance for lying on a ring and for two points being the same. Turning and clipping can move a
// border point slightly off its ring, so exact tests would lose pieces along the border.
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
    // The loop below needs the cut parameters in ascending order from 0 to 1: each neighbouring
    // pair bounds a piece that does not cross a ring, so its middle decides for the whole piece.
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
  // pts carries the first point again at its end; an uncut ring drops that copy because the closed
  // flag implies it.
  if (line.closed && !cutAway && pieces.size() == 1) {
    pieces[0].points.pop_back();
    pieces[0].closed = true;
  } else if (line.closed && pieces.size() > 1 && pieces.front().points.front() == pts.front() &&
             pieces.back().points.back() == pts.back()) {
    // The cut ring's last piece runs on into its first.
    Polyline& last = pieces.back();
    // A ring A B C D cut between X and Y on side C-D gives A B C X and Y D A; the two become Y D A
    // B C X. Starting at begin() + 1 leaves out the second A.
    last.points.insert(last.points.end(), pieces.front().points.begin() + 1, pieces.front().points.end());
    pieces.erase(pieces.begin());
  }
  for (Polyline& p : pieces) {
    if (p.points.size() >= 2) out.push_back(std::move(p));
  }
}

// Looks at the ends of open lines, because a pattern line cut by a ring ends on that ring.
bool touches(const geometry::RegionIndex& ring, const std::vector<Polyline>& lines) {
  for (const Polyline& l : lines) {
    if (l.closed) continue;
    if (ring.distance(l.points.front()) <= kOnBorderMm || ring.distance(l.points.back()) <= kOnBorderMm) return true;
  }
  return false;
}

// Whether the stitch from a to b stays in the shape: every piece between
// its cuts with the rings lies inside or on the border.
bool staysInside(const geometry::RegionIndex& shape, Point a, Point b) {
  const std::vector<double> cuts = shape.segmentCuts(a, b);
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    const Point mid = geometry::lerp(a, b, (cuts[k - 1] + cuts[k]) / 2);
    if (!shape.contains(mid) && shape.distance(mid) > kOnBorderMm) return false;
  }
  return true;
}

// Each section's needle points: corners kept, curves followed within 0.01
// mm (the section's own points where a chord would leave the shape), the
// ends exact, and stitches longer than L divided evenly.
std::vector<std::vector<Point>> sectionStitches(const RedworkSummary& g, const geometry::RegionIndex& shape, double L) {
  std::vector<std::vector<Point>> out;
  out.reserve(g.sections.size());
  for (const RedworkSection& s : g.sections) {
    // A small loop needs at least three stitches to keep an area: 3 mm round at L = 2.5 is stepped
    // at 1 mm.
    const double step = s.closed() ? std::min(L, geometry::polylineLength(s.points, false) / 3) : L;
    std::vector<Point> pts = geometry::stitchLine(s.points, s.corners, step, false, kChordMm);
    bool inside = !pts.empty();
    for (std::size_t i = 1; inside && i < pts.size(); ++i) inside = staysInside(shape, pts[i - 1], pts[i]);
    if (!inside) pts = s.points;
    // Sections that share a node must meet exactly, since routeOf drops the first point of each
    // later section as a repeat of the last one laid.
    pts.front() = s.points.front();
    pts.back() = s.points.back();
    std::vector<Point> even{pts.front()};
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const double len = geometry::distance(pts[i - 1], pts[i]);
      // A 6 mm chord at L = 2.5 becomes 3 stitches of 2 mm; the 1e-9 keeps a chord of 5 mm plus a
      // rounding error at 2 parts instead of 3.
      const int parts = std::max(1, static_cast<int>(std::ceil((len - 1e-9) / L)));
      for (int k = 1; k < parts; ++k)
        even.push_back(geometry::lerp(pts[i - 1], pts[i], static_cast<double>(k) / parts));
      even.push_back(pts[i]);
    }
    out.push_back(std::move(even));
  }
  return out;
}

// Strings the walk's sections into one polyline. strokeWalk is tried first, and postmanWalk serves
// when it gives no walk. Both receive wantsStart, which asks for a route that returns to its
// beginning, so that quiltRoutes can reopen it elsewhere.
Result<QuiltRoute> routeOf(const IslandNetwork& island, const QuiltParams& p, double L, bool wantsStart,
                           const QuiltBudgets& budgets) {
  const RedworkSummary& g = island.graph;
  const bool twice = p.style == "double";
  std::optional<std::vector<WalkStep>> walk = strokeWalk(g, island.strokes, twice, wantsStart, budgets.walk);
  if (!walk) walk = postmanWalk(g, twice, wantsStart, budgets.pairing);
  const auto stitches = sectionStitches(g, geometry::RegionIndex(island.rings), L);
  QuiltRoute route;
  for (const WalkStep& step : *walk) {
    std::vector<Point> pts = stitches[static_cast<std::size_t>(step.section)];
    if (step.reversed) std::reverse(pts.begin(), pts.end());
    // Travel steps stay single under "bean". The tripled line must still begin and end at the
    // section's ends, or the next step would not connect.
    if (p.style == "bean" && !step.travel) pts = geometry::tripleRun(pts);
    // Index of the shared point where this step begins: with 11 points laid it is 10. The first
    // step records a seam at 0 whatever its flag.
    const int at = static_cast<int>(route.points.empty() ? 0 : route.points.size() - 1);
    if (step.seam || route.seams.empty()) route.seams.push_back(at);
    route.points.insert(route.points.end(), pts.begin() + (route.points.empty() ? 0 : 1), pts.end());
    if (route.points.size() > kMaxRoutePoints) return tooLarge("too many route points");
  }
  return route;
}

// Holds just what shapes the network. Style and stitch length are left out so that changing them
// reuses the geometry; a new parameter that alters the lines has to be added here, or the cache
// returns a network built for another value.
std::string geometryKey(const model::Path& path, const QuiltParams& p) {
  return geometry::pathKey(path) + "#" + p.pattern + "|" + num::numberToText(p.sizeMm) + "|" +
         num::numberToText(p.angleDeg);
}

// The quilt's islands with their networks (steps 1 and 2 of a route).
Result<std::shared_ptr<const QuiltGeometry>> buildGeometry(const model::Path& path, const QuiltParams& params) {
  bool any = false;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.anchors.empty()) continue;
    if (!sub.closed || sub.anchors.size() < 3)
      return makeError("quilt.error.shapeRequired", "a quilt needs closed shapes");
    any = true;
  }
  if (!any) return makeError("quilt.error.shapeRequired", "a quilt needs a shape");

  // Diamonds are laid as squares and stand on their corners through the extra 45 degrees.
  const double r = params.angleDeg + (params.pattern == "diamonds" ? 45 : 0);
  const Rotation toPattern = rotationBy(-r), back = toPattern.inverse();
  geometry::Rings rings, turned;
  std::size_t points = 0;
  for (const model::Subpath& sub : path.subpaths) {
    if (sub.anchors.empty()) continue;
    geometry::Ring ring = geometry::flattenSubpath(sub, kFlattenMm);
    points += ring.size();
    if (points > kMaxShapePoints) return tooLarge("the shape has too many points");
    // A ring left with fewer than three points is kept out of rings and turned alike: the island
    // indexes below address both lists, so their positions must match.
    if (ring.size() < 3) continue;
    geometry::Ring t;
    for (Point q : ring) t.push_back(toPattern.apply(q));
    rings.push_back(std::move(ring));
    turned.push_back(std::move(t));
  }
  if (rings.empty()) return makeError("quilt.error.shapeRequired", "a quilt needs a shape with an area");

  auto geometry = std::make_shared<QuiltGeometry>();
  for (const geometry::Island& island : geometry::islands(turned, geometry::holeFlags(turned))) {
    geometry::Rings parts{turned[island.outline]};
    for (std::size_t h : island.holes) parts.push_back(turned[h]);
    const geometry::RegionIndex index(parts);
    auto pattern = quiltPattern(params.pattern, params.sizeMm, geometry::pointsBounds(turned[island.outline]));
    if (!pattern) return pattern.error();
    std::vector<Polyline> clipped;
    for (const Polyline& line : *pattern) clipTo(index, line, clipped);
    for (Polyline& c : clipped) {
      for (Point& q : c.points) q = back.apply(q);
    }
    IslandNetwork net;
    std::vector<Polyline> lines{{rings[island.outline], true}};
    net.rings.push_back(rings[island.outline]);
    for (std::size_t h : island.holes) {
      net.rings.push_back(rings[h]);
      // A hole that no clipped line ends on could stand apart from the network and fail the
      // component test below, so its ring is not added as a line. net.rings still holds it for the
      // inside tests.
      if (touches(geometry::RegionIndex({rings[h]}), clipped)) lines.push_back({rings[h], true});
    }
    // Rings have to come first in lines, because quiltStrokes receives just their number.
    const std::size_t ringLines = lines.size();
    lines.insert(lines.end(), clipped.begin(), clipped.end());
    net.graph = redwork::redworkGraphOfLines(lines);
    if (net.graph.components.size() != 1)
      return makeError("quilt.error.disconnected", "a part of the quilt pattern is not connected");
    net.strokes = quiltStrokes(net.graph, ringLines);
    // Estimated size of the network, which becomes its weight in the cache.
    for (const RedworkSection& sec : net.graph.sections) geometry->bytes += 64 + 24 * sec.points.size();
    for (const auto& chain : net.graph.lineNodes) geometry->bytes += 4 * chain.size();
    for (const Stroke& st : net.strokes) geometry->bytes += 16 + 8 * st.steps.size();
    geometry->bytes += 16 * net.graph.nodes.size();
    geometry->islands.push_back(std::move(net));
  }
  return std::shared_ptr<const QuiltGeometry>(std::move(geometry));
}

// Only a successful build is stored; a failing shape is built again on the next call. Callers
// share the stored object, hence the pointer to const.
Result<std::shared_ptr<const QuiltGeometry>> cachedGeometry(const model::Path& path, const QuiltParams& params,
                                                            const std::string& key) {
  static geometry::SharedWeightedCache<std::shared_ptr<const QuiltGeometry>> cache(16, 32u << 20);
  if (const auto* hit = cache.find(key)) return *hit;
  auto built = buildGeometry(path, params);
  if (built) cache.insert(key, *built, (*built)->bytes);
  return built;
}

// The routes of every island before the start point is applied.
Result<std::shared_ptr<const std::vector<QuiltRoute>>> islandRoutes(const model::Path& path, const QuiltParams& params,
                                                                    bool wantsStart, const QuiltBudgets& budgets) {
  static geometry::SharedWeightedCache<std::shared_ptr<const std::vector<QuiltRoute>>> cache(64, 32u << 20);
  const std::string key = geometryKey(path, params);
  // Clamped before the key is made, so 5 and 8 mm share an entry. The key records that a start is
  // wanted but not where, because quiltRoutes moves the start on its own copy.
  const double L = std::clamp(params.stitchLenMm, 0.1, 5.0);
  const std::string routeKey = key + "#" + params.style + "|" + num::numberToText(L) + "|" + (wantsStart ? "s" : "-") +
                               "|" + std::to_string(budgets.walk) + "|" + std::to_string(budgets.pairing);
  if (const auto* hit = cache.find(routeKey)) return *hit;
  auto geometry = cachedGeometry(path, params, key);
  if (!geometry) return geometry.error();
  auto routes = std::make_shared<std::vector<QuiltRoute>>();
  std::size_t bytes = 0;
  for (const IslandNetwork& island : (*geometry)->islands) {
    // Refused from the length alone, before needle points are made: at L = 0.1 the limit is
    // 200,000 mm of lines.
    if (island.graph.sourceLengthMm / L > kMaxStitchesPerLength) return tooLarge("too many stitches");
    auto route = routeOf(island, params, L, wantsStart, budgets);
    if (!route) return route.error();
    bytes += 16 * route->points.size() + 4 * route->seams.size();
    // Shorter routes are dropped, so there may be fewer routes than islands, and each one kept has
    // a first and a last point of its own.
    if (route->points.size() >= 2) routes->push_back(std::move(*route));
  }
  cache.insert(routeKey, routes, bytes);
  return std::shared_ptr<const std::vector<QuiltRoute>>(std::move(routes));
}

}  // namespace

Result<std::shared_ptr<const QuiltGeometry>> quiltGeometry(const model::Path& path, const QuiltParams& params) {
  return cachedGeometry(path, params, geometryKey(path, params));
}

// Falls back to the mode's defaults field by field. The size is clamped here, the stitch length
// later in islandRoutes, and an unknown pattern or style passes through as text.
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

std::optional<Point> firstAnchor(const model::Path& path) {
  for (const model::Subpath& s : path.subpaths) {
    if (!s.anchors.empty()) return s.anchors.front().p;
  }
  return std::nullopt;
}

Result<std::vector<QuiltRoute>> quiltRoutes(const model::Path& path, const QuiltParams& params,
                                            std::optional<Point> startNear, const QuiltBudgets& budgets) {
  auto shared = islandRoutes(path, params, startNear.has_value(), budgets);
  if (!shared) return shared.error();
  // A copy, because the cached routes serve other start points and must not change.
  std::vector<QuiltRoute> routes = **shared;
  if (startNear && !routes.empty()) {
    // The route nearest the start point first, reopened there.
    std::size_t bestRoute = 0, bestIndex = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t ri = 0; ri < routes.size(); ++ri) {
      const auto& pts = routes[ri].points;
      // The last point is skipped, as on a ring it repeats the first. The strict comparison below
      // keeps the earliest of equally near points.
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const double d = geometry::distance(pts[i], *startNear);
        if (d < best) {
          best = d;
          bestRoute = ri;
          bestIndex = i;
        }
      }
    }
    // The other routes keep their order: with bestRoute = 2, routes 0 1 2 3 become 2 0 1 3.
    std::rotate(routes.begin(), routes.begin() + static_cast<std::ptrdiff_t>(bestRoute),
                routes.begin() + static_cast<std::ptrdiff_t>(bestRoute) + 1);
    QuiltRoute& first = routes.front();
    // A route that does not return to its beginning cannot be reopened without a jump, so it keeps
    // its own start.
    if (bestIndex > 0 && geometry::distance(first.points.front(), first.points.back()) <= kOnBorderMm) {
      std::vector<Point> reopened(first.points.begin() + static_cast<std::ptrdiff_t>(bestIndex), first.points.end());
      reopened.insert(reopened.end(), first.points.begin() + 1,
                      first.points.begin() + static_cast<std::ptrdiff_t>(bestIndex) + 1);
      const int n = static_cast<int>(first.points.size()) - 1;
      // Ring A B C D A reopened at index 2 is C D A B C, with n = 4. A seam at 0 moves to (0 - 2 +
      // 4) % 4 = 2, where A now stands. Seams at 0 and n fall together, hence the unique below,
      // and the new start gets a seam of its own.
      for (int& seam : first.seams) seam = (seam - static_cast<int>(bestIndex) + n) % n;
      std::sort(first.seams.begin(), first.seams.end());
      first.seams.erase(std::unique(first.seams.begin(), first.seams.end()), first.seams.end());
      if (first.seams.empty() || first.seams.front() != 0) first.seams.insert(first.seams.begin(), 0);
      first.points = std::move(reopened);
    }
  }
  return routes;
}

// Tries to enter the route from point by a straight link no longer than clearance. The result
// begins at point, while a reopened ring ends where the link met it. Nothing is returned for a
// route under two points, a point outside the shape, or when no link fits; the route passed in
// stays as it was.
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
  // Lays the link in parts no longer than step, taken as at least 0.1, then appends rest, which
  // must begin at the link's end. Its first point is dropped when the link has no length, as point
  // already stands there.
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
    // The nearer end is tried first; the farther one still gets its turn when the nearer link
    // would leave the shape.
    if (geometry::distance(reversed.front(), point) < geometry::distance(route.front(), point))
      std::swap(order[0], order[1]);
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
  // Stable sorting keeps equally near projections in route order, and sorting before the cut to 64
  // makes sure the nearest ones survive it.
  std::stable_sort(projections.begin(), projections.end(),
                   [](const Projection& a, const Projection& b) { return a.distance < b.distance; });
  if (projections.size() > kMaxJoinProjections) projections.resize(kMaxJoinProjections);
  for (const Projection& pr : projections) {
    if (!insideLink(point, pr.at)) continue;
    // The ring reopened at the projection: on from segment i + 1, round, back to it.
    std::vector<Point> ring{pr.at};
    // With ring A B C D A and P on B-C, segment 1, the order is P C D A B P; starting the second
    // part at begin() + 1 avoids laying A twice.
    ring.insert(ring.end(), route.begin() + static_cast<std::ptrdiff_t>(pr.segment) + 1, route.end());
    ring.insert(ring.end(), route.begin() + 1, route.begin() + static_cast<std::ptrdiff_t>(pr.segment) + 1);
    ring.push_back(pr.at);
    // P may coincide with a vertex, which would leave a stitch of no length, so points within the
    // tolerance of the last one kept are dropped.
    std::vector<Point> cleaned{ring.front()};
    for (std::size_t k = 1; k < ring.size(); ++k) {
      if (geometry::distance(cleaned.back(), ring[k]) > kOnBorderMm) cleaned.push_back(ring[k]);
    }
    return linked(pr.at, cleaned);
  }
  return std::nullopt;
}

}  // namespace engine::stitch::quilt
