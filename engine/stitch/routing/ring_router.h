// The ring router: travel inside a shape that keeps a safe margin from its
// border, so that a hidden move never shows at the edge of the stitches
// that cover it.
//
// The shape is the union of one or more ring sets. A point is safe when it
// lies inside and no border edge comes closer than the margin
// m = 0.2 + 0.02 mm (plus the round-off a failed union needed); a segment is
// safe when its ends are and no edge comes closer than m to it.
//
//   std::shared_ptr<RingRouter> router = ringRouterFor({fillRings});
//   if (Route r = router->connect(a, b)) travel = *r;
//   std::vector<Line> kept = router->keep(runs);      // runs moved inside
//   std::vector<Line> joined = joinThroughRouter(runs, cover, *router);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"
#include "engine/result.h"
#include "engine/stitch/routing/in_shape_routers.h"

namespace engine::stitch {

// The border margin of travel and how far past it candidates sit.
inline constexpr double kRingMarginMm = 0.2 + 0.02;
inline constexpr double kRingCandidateExtraMm = 0.005;
// Routes longer than this are refused.
inline constexpr double kMaxRingRouteMm = 2000;
// The most candidate points the local search routes over.
inline constexpr std::size_t kMaxLocalCandidates = 48;

class RingRouter {
 public:
  // Fails with "rings.degenerate" when a set holds a ring of fewer than 3
  // points or the union cannot be formed.
  static Result<std::shared_ptr<RingRouter>> create(const std::vector<Rings>& sets);

  double margin() const { return margin_; }
  const Rings& rings() const { return rings_; }

  bool safePoint(Point p);
  bool safeSegment(Point a, Point b);
  // p when safe; else the nearest safe point beside an edge within 0.7 mm
  // (at most 3 mm away); nothing when none.
  std::optional<Point> project(Point p);
  // [a, b] when safe; else the shortest detour over one candidate beside
  // the nearby edges; else the shortest path over those candidates.
  Route local(Point a, Point b);
  // A safe route from a to b: local, else by visibility over the shrunk
  // shape, else along its centre lines; nothing when the ends are unsafe or
  // farther than 2000 mm apart.
  Route connect(Point a, Point b);
  // Each run moved onto safe points and its steps connected safely,
  // divided into steps of at most `step`; a failed connection splits the run.
  std::vector<Line> keep(const std::vector<Line>& runs, double step = 4);
  // The first point of a run when safe, else the run up to the first safe
  // point along it; nothing when none.
  std::optional<Line> coverEntry(const Line& run);
  // The router's weight in the router cache, in bytes.
  std::size_t weight() const;

 private:
  struct Edge {
    Point a, b;
    Point normal;   // unit, left of a -> b
    Point tips[4];  // two beside each end vertex, on its bisector
    int tipCount = 0;
  };

  Rings rings_;
  double margin_ = kRingMarginMm;
  std::unique_ptr<geometry::RegionIndex> index_;
  std::vector<Edge> edges_;
  std::map<std::pair<long, long>, std::vector<int>> grid_;  // edges per 4 mm cell
  std::vector<int> wideEdges_;                              // edges tested always
  // safePoint's answers, keyed by the coordinates' bits (zero's sign folded
  // away, as == does): the routes ask the same points many times. Open
  // addressing in one flat array, as a node per entry costs more in
  // allocation and pointer chasing than the test it saves.
  class SafeMemo {
   public:
    // The answer stored for p, when there is one.
    std::optional<bool> find(Point p) const;
    void insert(Point p, bool safe);

   private:
    struct Slot {
      std::uint64_t x = 0, y = 0;
      std::uint8_t state = 0;  // 0 empty, 1 unsafe, 2 safe
    };
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    static std::uint64_t bits(double v);
    std::size_t home(std::uint64_t x, std::uint64_t y) const;
  };
  SafeMemo safeMemo_;
  std::unique_ptr<VisibilityRouter> shrunkVisibility_;
  std::unique_ptr<SkeletonRouter> skeleton_;
  bool shrunkBuilt_ = false;

  RingRouter(Rings rings, double roundOff);
  std::vector<int> edgesNear(const geometry::Bounds& box) const;
  std::vector<Point> candidatesNear(Point a, Point b);
  Route viaRouter(Point a, Point b, const Route& coarse);
};

// The ring router of the sets, cached by the sets (128 entries, 8 MiB).
Result<std::shared_ptr<RingRouter>> ringRouterFor(const std::vector<Rings>& sets);

// Connects consecutive runs through the router (links divided at `step`;
// a failure starts a new run), then the last run into the first cover run
// through its entry; otherwise the cover runs follow as they are.
std::vector<Line> joinThroughRouter(const std::vector<Line>& runs, const std::vector<Line>& coverRuns,
                                    RingRouter& router, double step = 4);

// The route divided so that no step is longer than `step`.
Line divideRoute(const Line& route, double step);

}  // namespace engine::stitch
