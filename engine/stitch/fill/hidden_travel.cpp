/*
 * Joins the separate runs of a fill by laying travel stitches where later objects cover them. Each
 * gap between a run's end and the next run's start is tried as a straight line, then through each
 * covering region, and last through a corridor router built from all the regions; a gap without an
 * accepted route stays a break. A budget shared by all gaps of one call limits the costly
 * searches. The routing state is cached per object and covers, and its routers are built on first
 * need, so later calls reuse them.
 */
#include "engine/stitch/fill/hidden_travel.h"

#include <cmath>
#include <memory>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/fill/corridor_router.h"
#include "engine/stitch/routing/in_shape_routers.h"

namespace engine::stitch::fill {

namespace {

using geometry::Rings;

constexpr double kCoverToleranceMm = 0.2;
constexpr double kMinStraightMm = 0.3;
constexpr double kSampleMm = 0.3;
constexpr double kUncoveredEndMm = 0.6;
// Radii are listed in ascending order: the search stops at the first circle with a hit, and
// hiddenRoute takes the last entry as the largest.
constexpr double kEndRadiiMm[] = {0.35, 0.7, 1};
constexpr double kRouteRadiiMm[] = {0.4, 0.7, 1};
constexpr int kDirections = 16;
constexpr double kSkeletonPxPerMm = 4;
constexpr double kFirstSimplifyMm = 0.4;
constexpr double kSimplifyStepMm = 0.3;
constexpr int kSimplifyTries = 8;
constexpr std::size_t kMaxSimplifiedPoints = 140;
constexpr double kAlongSampleMm = 1;
constexpr double kMinGapMm = 0.05;
constexpr double kMinRouteStepMm = 0.05;
constexpr double kMinStitchMm = 0.4;
constexpr double kDefaultStitchMm = 4;
constexpr std::size_t kRouterCacheEntries = 32;

// One covering region with its routers, built when a gap first needs them.
struct CoverArea {
  // Must stay declared before index, which is built from this member after the constructor
  // argument has been moved into it.
  Rings rings;
  geometry::RegionIndex index;
  geometry::Bounds box;
  std::unique_ptr<SkeletonRouter> skeleton;
  std::unique_ptr<InShapeRouter> simplified;
  // Set even when no simplification was small enough, so a null router is not attempted again for
  // every gap.
  bool simplifiedTried = false;

  explicit CoverArea(Rings r) : rings(std::move(r)), index(rings) {
    for (const auto& ring : rings) box.add(geometry::pointsBounds(ring));
  }
};

// Everything the gaps of one fill are routed with.
struct Covers {
  std::vector<std::unique_ptr<CoverArea>> areas;
  CorridorRouter corridors;
  geometry::RegionIndex outline;  // the fill's largest ring

  Covers(std::vector<Rings> regions, geometry::Ring largest)
      : corridors(regions, kMaxHiddenTravelMm), outline(Rings{std::move(largest)}) {
    // The regions may be moved out only here, after the initializer list has built the corridor
    // router from them.
    for (Rings& r : regions) areas.push_back(std::make_unique<CoverArea>(std::move(r)));
  }
};

geometry::Ring largestRing(const model::Path& path) {
  geometry::Ring best;
  // Starting below zero lets even a ring without area be chosen. The absolute value makes the
  // ring's direction irrelevant.
  double bestArea = -1;
  for (const geometry::Ring& r : geometry::pathRings(path, kCoverToleranceMm)) {
    const double a = std::abs(geometry::signedArea(r));
    if (a > bestArea) {
      bestArea = a;
      best = r;
    }
  }
  return best;
}

// The routing state of a fill under its covers, kept per object and covers.
std::shared_ptr<Covers> coversOf(const model::DesignObject& object, const ObjectList& later) {
  static geometry::WeightedCache<std::shared_ptr<Covers>> cache(kRouterCacheEntries, 64u << 20);
  const ObjectList covering = overlappingCovers(object, later);
  if (covering.empty()) return nullptr;
  const std::string key = object.id + "\n" + geometry::pathKey(object.path) + "\n" + coverSignature(covering);
  if (const auto* hit = cache.find(key)) return *hit;
  std::vector<Rings> regions;
  std::size_t points = 0;
  for (const model::DesignObject* o : covering) {
    Rings r = coverRegion(*o, kCoverToleranceMm);
    for (const auto& ring : r) points += ring.size();
    if (!r.empty()) regions.push_back(std::move(r));
  }
  auto covers = regions.empty() ? nullptr : std::make_shared<Covers>(std::move(regions), largestRing(object.path));
  // A null state is stored as well, so covers that yield no region are not worked out again. At 64
  // bytes per point the 64 MiB limit corresponds to 1048576 points.
  cache.insert(key, covers, 64 * points);
  return covers;
}

bool alongOutline(const Line& route, const Covers& c) {
  return runsAlongRing(samplesAlong(route, kAlongSampleMm), c.outline);
}

bool inAnyArea(Point p, const Covers& c) {
  for (const auto& a : c.areas) {
    if (a->index.contains(p)) return true;
  }
  return false;
}

std::optional<Line> straight(Point a, Point b, const Covers& c) {
  const double len = geometry::distance(a, b);
  if (len <= kMinStraightMm || len > kMaxHiddenTravelMm) return std::nullopt;
  bool covered = false;
  for (const Point& s : samplesAlong({a, b}, kSampleMm)) {
    if (inAnyArea(s, c)) {
      // Any region may cover a sample, so a straight travel can pass from one cover to another.
      // Uncovered samples are accepted within 0.6 mm of either end; in a gap of up to 1.2 mm that
      // is every sample, so the covered flag is what demands at least one hidden one.
      covered = true;
    } else if (geometry::distance(s, a) > kUncoveredEndMm && geometry::distance(s, b) > kUncoveredEndMm) {
      return std::nullopt;
    }
  }
  Line route{a, b};
  if (!covered || alongOutline(route, c)) return std::nullopt;
  return route;
}

// The point itself when inside, else the first inside point on the nearest
// of the given circles around it.
template <std::size_t N>
std::optional<Point> moveInside(Point p, const CoverArea& area, const double (&radii)[N]) {
  if (area.index.contains(p)) return p;
  for (double r : radii) {
    // Sixteen directions, 22.5 degrees apart, are tried in a fixed order, so the result is the
    // first inside point on that circle.
    for (int k = 0; k < kDirections; ++k) {
      const double angle = 2 * geometry::kPi * k / kDirections;
      const Point q{p.x + r * num::cos(angle), p.y + r * num::sin(angle)};
      if (area.index.contains(q)) return q;
    }
  }
  return std::nullopt;
}

bool insideAll(const Line& route, const CoverArea& area) {
  for (const Point& s : samplesAlong(route, kSampleMm)) {
    if (!area.index.contains(s)) return false;
  }
  return true;
}

std::optional<Line> accepted(std::optional<Line> route, const CoverArea& area, const Covers& c) {
  if (!route) return std::nullopt;
  // Points are moved before the checks because moving them changes the length and course. A point
  // with no inside spot nearby stays where it is and is left to the inside test.
  for (Point& p : *route) {
    if (auto q = moveInside(p, area, kRouteRadiiMm)) p = *q;
  }
  if (routeLength(*route) > kMaxHiddenTravelMm || alongOutline(*route, c) || !insideAll(*route, area)) {
    return std::nullopt;
  }
  return route;
}

InShapeRouter* simplifiedRouter(CoverArea& area) {
  if (area.simplifiedTried) return area.simplified.get();
  area.simplifiedTried = true;
  for (int k = 0; k < kSimplifyTries; ++k) {
    // The tolerance grows from 0.4 to 2.5 mm over the eight tries. The first outline with at most
    // 140 points in all its rings is used, which keeps it as close to the real one as the limit
    // allows.
    const double tolerance = kFirstSimplifyMm + k * kSimplifyStepMm;
    Rings simple;
    std::size_t points = 0;
    for (const auto& ring : area.rings) {
      simple.push_back(geometry::simplifyRing(ring, tolerance));
      points += simple.back().size();
    }
    if (points <= kMaxSimplifiedPoints) {
      area.simplified = std::make_unique<InShapeRouter>(simple);
      break;
    }
  }
  return area.simplified.get();
}

// The route through one region: both ends moved into it, then its
// skeleton, else the in-shape router over its simplified outline.
std::optional<Line> throughArea(Point a, Point b, CoverArea& area, const Covers& c, int& budget) {
  const auto from = moveInside(a, area, kEndRadiiMm);
  const auto to = moveInside(b, area, kEndRadiiMm);
  if (!from || !to) return std::nullopt;
  // One unit pays for both routers in this region. A region that the ends cannot be moved into
  // costs nothing.
  --budget;
  if (!area.skeleton) area.skeleton = std::make_unique<SkeletonRouter>(area.rings, kSkeletonPxPerMm);
  auto route = accepted(area.skeleton->route(*from, *to), area, c);
  if (!route) {
    if (InShapeRouter* router = simplifiedRouter(area)) route = accepted(router->route(*from, *to), area, c);
  }
  if (!route) return std::nullopt;
  // The routers worked between the moved ends, so the original ones are put back to meet the
  // stitches on both sides. These short end pieces are not part of what accepted() checked.
  if (*from != a) route->insert(route->begin(), a);
  if (*to != b) route->push_back(b);
  return route;
}

std::optional<Line> hiddenRoute(Point a, Point b, Covers& c, int& budget) {
  // The straight line costs no budget, so it is still tried for gaps after the budget has run out.
  if (auto s = straight(a, b, c)) return s;
  if (budget <= 0) return std::nullopt;
  std::optional<Line> best;
  double bestLength = INFINITY;
  const double reach = kEndRadiiMm[std::size(kEndRadiiMm) - 1];
  for (auto& area : c.areas) {
    const geometry::Bounds& box = area->box;
    const auto near = [&](Point p) {
      return p.x >= box.minX - reach && p.x <= box.maxX + reach && p.y >= box.minY - reach && p.y <= box.maxY + reach;
    };
    // Beyond the largest end radius from the box, moveInside could not succeed, so the region is
    // skipped without a search.
    if (!near(a) || !near(b) || budget <= 0) continue;
    auto route = throughArea(a, b, *area, c, budget);
    if (route && routeLength(*route) < bestLength) {
      bestLength = routeLength(*route);
      best = std::move(route);
    }
  }
  if (best) return best;
  // This can take the budget below zero when the regions have just used the last unit, which is
  // why the tests are for <= 0 rather than == 0.
  --budget;
  auto route = c.corridors.route(a, b);
  if (route && !alongOutline(*route, c)) return route;
  return std::nullopt;
}

}  // namespace

// Gives only the stitches between the route's ends, since the runs on either side already hold
// those points. A straight 10 mm route at 4 mm splits into 3 steps, and the point at 10 is dropped
// again, leaving 3.33 and 6.67. The route must not be empty and maxLen must be positive.
Line travelStitches(const Line& route, double maxLen) {
  Line out;
  Point at = route.front();
  for (std::size_t i = 1; i < route.size(); ++i) {
    const Point from = route[i - 1], to = route[i];
    const int n = std::max(1, static_cast<int>(std::ceil(geometry::distance(from, to) / maxLen)));
    for (int k = 1; k <= n; ++k) {
      const Point p = geometry::lerp(from, to, static_cast<double>(k) / n);
      // Compared with the last point kept rather than the last one computed, so a chain of tiny
      // route segments still moves forward.
      if (geometry::distance(p, at) < kMinRouteStepMm) continue;
      out.push_back(p);
      at = p;
    }
  }
  if (!out.empty() && geometry::distance(out.back(), route.back()) < kMinRouteStepMm) out.pop_back();
  return out;
}

std::vector<Line> hideTravel(const std::vector<Line>& runs, const model::DesignObject& object, const ObjectList& later,
                             double stitchLen) {
  if (runs.size() < 2) return runs;
  const auto covers = coversOf(object, later);
  if (!covers) return runs;
  // A stitch length of zero or less means the 4 mm default, and the 0.4 mm floor keeps
  // travelStitches from dividing by almost nothing.
  const double maxLen = std::max(kMinStitchMm, stitchLen > 0 ? stitchLen : kDefaultStitchMm);
  int budget = kHiddenTravelBudget;
  std::vector<Line> out{runs.front()};
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const Line& next = runs[i];
    // Fetched anew in each round, because the push_back below can move the runs. After a join it
    // is the same, longer run, so the next gap starts from its new end.
    Line& cur = out.back();
    const auto route =
        cur.empty() || next.empty() ? std::nullopt : hiddenRoute(cur.back(), next.front(), *covers, budget);
    if (!route) {
      out.push_back(next);
      continue;
    }
    const Line travel = travelStitches(*route, maxLen);
    cur.insert(cur.end(), travel.begin(), travel.end());
    cur.insert(cur.end(), next.begin(), next.end());
  }
  return out;
}

std::optional<Line> hiddenTravelBetween(Point a, Point b, const model::DesignObject& object, const ObjectList& later,
                                        double stitchLen) {
  const double gap = geometry::distance(a, b);
  if (gap < kMinGapMm || gap > kMaxHiddenTravelMm) return std::nullopt;
  // Each point becomes a run of its own, so a single run in the result means that a hidden route
  // was found; it then holds a, the travel stitches and b. Two runs mean that the gap stayed open
  // or that nothing covers the object.
  const std::vector<Line> joined = hideTravel({{a}, {b}}, object, later, stitchLen);
  if (joined.size() != 1) return std::nullopt;
  return joined.front();
}

}  // namespace engine::stitch::fill
