// Fill underlay: the light stitching sewn before a fill's cover to hold the
// fabric. Each kind gives its runs; planning orders them to end where the
// cover begins (or, reversed, to start where the compile wants the object
// to start), routes them inside the shape, cleans them and leads them into
// the cover.
//
//   auto router = ringRouterFor({rings});
//   std::vector<Line> under = planFillUnderlay(rings, holes, params, coverStart, safeRoutes(*router));
//   under = cleanUnderlay(under, rings, guardRings, params, {});
//   std::vector<Line> all = joinThroughRouter(under, cover, **router, params.maxStitchLenMm);
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/routing/in_shape_routers.h"
#include "engine/stitch/routing/ring_router.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;
using geometry::Rings;

// Underlay rows lie this far apart, in the shape inset by kUnderlayInsetMm.
inline constexpr double kUnderlayRowSpacingMm = 2;
inline constexpr double kUnderlayInsetMm = 0.5;
// The outline the underlay keeps inside, flattened this finely.
inline constexpr double kGuardToleranceMm = 0.02;
// Travel between underlay runs may be this long.
inline constexpr double kUnderlayTravelMm = 2000;

// The runs of the kind, unordered: "centerWalk" the centre lines at 3 mm
// stitches (the inset outline when there are none), "edgeRun" the outline
// inset by 0.5 mm at 2.5 mm, "zigzag" rows 2 mm apart across the effective
// fill angle, "grid" rows along it and then across, "centerZigzag" the
// centre lines and then the zigzag rows; nothing for "none".
std::vector<Line> fillUnderlayRuns(const Rings& rings, const std::vector<bool>& holes, const FillParams& p);

// The shape inset for underlay rows (outlines shrink, holes grow).
Rings underlayInset(const Rings& rings, const std::vector<bool>& holes);

// Underlay rows 2 mm apart at the angle in the (inset) rings, stitch length
// stitchLen on the standard needle grid, strung into runs inside.
std::vector<Line> underlayRows(const Rings& inset, double angleDeg, double stitchLen);

// Consecutive runs linked by the router where it finds a way (travel cut
// into stitches of at most stitchLen), their order kept.
std::vector<Line> joinUnderlayRuns(const std::vector<Line>& runs, const Rings& rings, double stitchLen,
                                   const RouteFn& router);

// Routes through the ring router, an end too near the outline stepping to
// its nearest safe point first (an approach starts right at the edge).
RouteFn safeRoutes(std::shared_ptr<RingRouter> router);

// The runs of the kind ordered (and routed inside the shape) to end near
// the target.
std::vector<Line> planFillUnderlay(const Rings& rings, const std::vector<bool>& holes, const FillParams& p,
                                   Point target, const RouteFn& router);

// The runs put in order backwards from the target: each run is the one
// nearest the current target (a closed run rotated to its nearest vertex,
// an open run turned to end at its nearer end), and its start the next
// target; so the last run ends near the target.
std::vector<Line> orderToEndNear(std::vector<Line> runs, Point target);

// The runs with a route in front of the first one from inside the outline
// next to the outline point nearest startNear (within 30 mm), when that is
// at least 1.5 mm nearer to startNear than where the underlay begins.
std::vector<Line> approachUnderlay(Point startNear, std::vector<Line> runs, const Rings& rings, const RouteFn& router,
                                   double stitchLen);

// Whether the kind sews rows and the shape's skeleton has 3 branches or
// more: rows routed through such a shape get their spikes removed.
bool branchedUnderlay(const Rings& rings, const FillParams& p);

// Where a planned underlay meets its cover: the shape's rings, the guard
// rings of its outline, travel corridors beyond it, whether it is branched
// (by default as branchedUnderlay of the rings) and where the needle is.
struct UnderlayJoin {
  const Rings& rings;
  const Rings& guard;
  const std::vector<Rings>& corridors;
  std::optional<bool> branched;
  std::optional<Point> startNear;
};

// The planned underlay led in from startNear, its runs joined through the
// router, cleaned, handed to `captured`, and led into the cover through the
// safe region of the guard rings: the object's runs in sewing order.
std::vector<Line> underlayIntoCover(std::vector<Line> underlay, std::vector<Line> cover, const FillParams& p,
                                    const UnderlayJoin& at, const RouteFn& router,
                                    const std::function<void(const std::vector<Line>&)>& captured);

// Tiny stitches dropped, spikes removed in branched shapes, everything moved
// into the safe region over the guard rings and corridors, zig-zag rows
// straightened and travel moved off earlier travel. `branched` defaults to
// whether the kind sews rows and the shape's skeleton has 3 branches or more.
std::vector<Line> cleanUnderlay(const std::vector<Line>& runs, const Rings& rings, const Rings& guardRings,
                                const FillParams& p, const std::vector<Rings>& corridors,
                                std::optional<bool> branched = std::nullopt);

// Drops sharp short spikes from rows routed in branched shapes: an interior
// point whose two stitches are under 2 mm and turn by more than about 75
// degrees goes when the chord over it is at most stitchLen and inside (the
// next point too when that chord is under 0.6 mm), until nothing changes.
Line removeSpikes(const Line& run, double stitchLen, const geometry::RegionIndex& index);

}  // namespace engine::stitch::fill
