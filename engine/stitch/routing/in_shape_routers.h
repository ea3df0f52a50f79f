// In-shape routers: ways from one point of a shape to another that stay
// inside it, so that travel between two runs can be sewn under later
// stitches instead of jumping.
//
//   VisibilityRouter   shortest path over the shape's (simplified) corners
//   SkeletonRouter     along the shape's centre lines
//   InShapeRouter      direct when possible, else the shorter of the two
//   CentreLineFirstRouter  direct, else along the centre lines when short
//                      enough, else in-shape
//   BorderAwareRouter  prefers routes that keep off the outer border
//
// Every router answers a point list from a to b (a and b included), or
// nothing when it finds no way.
//
//   InShapeRouter router(rings);
//   if (Route r = router.route(a, b)) travel = *r;
//   double t = shapeThickness(rings);   // 4 x area / perimeter
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/routing/graph_search.h"

namespace engine::stitch {

using geometry::Line;
using geometry::Point;
using geometry::Rings;

using Route = std::optional<Line>;
// Any router as the joiners call it.
using RouteFn = std::function<Route(Point a, Point b)>;

// The most simplified corners the visibility router searches over; a shape
// with more answers only direct segments.
inline constexpr std::size_t kMaxVisibilityVertices = 160;
// Shapes at least this thick (mm) with few corners are routed by visibility alone.
inline constexpr double kThickShapeMm = 12;

// 4 x area / perimeter (holes subtract area, every ring adds perimeter);
// infinite when the area or the perimeter is at most 1.
double shapeThickness(const Rings& rings);

// The length of a point list.
double routeLength(const Line& route);

class VisibilityRouter {
 public:
  explicit VisibilityRouter(const Rings& rings);
  VisibilityRouter(std::shared_ptr<const geometry::RegionIndex> index, const Rings& rings);

  // The direct segment when it is inside; else the shortest path over a, b
  // and the corners of the rings simplified with 0.4 mm.
  Route route(Point a, Point b);
  std::size_t vertexCount() const { return vertices_.size(); }

 private:
  std::shared_ptr<const geometry::RegionIndex> index_;
  std::vector<Point> vertices_;
  std::vector<char> visible_;  // vertex visibility matrix, built at the first search
};

class SkeletonRouter {
 public:
  explicit SkeletonRouter(const Rings& rings, double pxPerMm = 8);
  SkeletonRouter(std::shared_ptr<const geometry::RegionIndex> index, const Rings& rings, double pxPerMm);

  // a, the shortest way along the centre lines between the nodes a and b
  // attach to, then b; nothing when either end finds no node or the nodes
  // are not connected.
  Route route(Point a, Point b);
  std::size_t nodeCount() const { return nodes_.size(); }

 private:
  std::shared_ptr<const geometry::RegionIndex> index_;
  std::vector<Point> nodes_;
  std::vector<std::vector<std::pair<int, double>>> edges_;  // per node: (neighbour, length)
  std::map<std::pair<long, long>, std::vector<int>> grid_;  // nodes per 2 mm cell
  std::map<std::pair<int, int>, std::optional<std::vector<int>>> paths_;

  void addEdge(int a, int b);
  void linkComponents();
  std::optional<int> attach(Point p) const;
  std::optional<std::vector<int>> shortestPath(int from, int to);
};

// Direct when inside; else the visibility route; a simple shape (few
// corners and thick) keeps that, otherwise the skeleton route (denser for
// thinner shapes) is computed too and the shorter one wins.
class InShapeRouter {
 public:
  explicit InShapeRouter(const Rings& rings);
  InShapeRouter(std::shared_ptr<const geometry::RegionIndex> index, const Rings& rings);
  Route route(Point a, Point b);
  RouteFn fn();

 private:
  Rings rings_;
  std::shared_ptr<const geometry::RegionIndex> index_;
  double thickness_;
  VisibilityRouter visibility_;
  std::unique_ptr<SkeletonRouter> skeleton_;
};

// The direct segment when inside; else the skeleton route (8 px/mm,
// simplified with 1 mm where that stays inside) when it is at most maxLen
// long, else the in-shape route: travel between the columns of a stroke
// then runs along their middles, under the cover and away from the edges.
class CentreLineFirstRouter {
 public:
  explicit CentreLineFirstRouter(const Rings& rings);
  Route route(Point a, Point b, double maxLen);
  RouteFn within(double maxLen);

 private:
  Rings rings_;
  std::shared_ptr<const geometry::RegionIndex> index_;
  InShapeRouter inShape_;
  std::unique_ptr<SkeletonRouter> skeleton_;  // built at the first route
};

// Prefers routes that do not run along the shape's largest ring (where
// travel would show at the border): the skeleton route when it is not much
// longer than the straight distance, else a route through the helper
// regions, else the visibility route, else the skeleton route.
class BorderAwareRouter {
 public:
  explicit BorderAwareRouter(const Rings& rings, std::vector<Rings> helperRegions = {});
  Route route(Point a, Point b);
  // True when at least 15 mm of the route lies within 0.7 mm of the largest ring.
  bool runsAlongBorder(const Line& route) const;

 private:
  Rings rings_;
  std::shared_ptr<const geometry::RegionIndex> index_;
  double thickness_;
  std::unique_ptr<geometry::RegionIndex> border_;  // the largest ring, simplified
  VisibilityRouter visibility_;
  SkeletonRouter skeleton_;
  struct Helper {
    Rings rings;
    std::shared_ptr<const geometry::RegionIndex> index;
    geometry::Bounds box;
    std::unique_ptr<SkeletonRouter> skeleton;
  };
  std::vector<Helper> helpers_;

  Route helperRoute(Point a, Point b);
  bool inAnyHelper(Point p) const;
};

}  // namespace engine::stitch
