// The geometry the page calls: flattening and bounds of paths, regions and
// their booleans, offsets, polyline sampling, the ring index and nearest
// points. Paths arrive in the flat form of model/path.h, point lists as
// x, y arrays with point offsets (PackedPolylines), regions as packed
// polylines of rings plus the ring count of each polygon. A function that
// can fail answers a reply of engine/wasm/reply.h.
#include <emscripten/bind.h>

#include <memory>

#include "engine/geometry/contour.h"
#include "engine/geometry/fit_curve.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/geometry/path_mapper.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/path_distance.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/region_path.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/skeleton.h"
#include "engine/geometry/split_path.h"
#include "engine/plan/plan_pack.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::geometry::Point;
using engine::geometry::Region;
using engine::geometry::Rings;
using engine::wasm::errorReply;
using engine::wasm::okReply;
using engine::wasm::typedArrayOf;
using engine::wasm::vectorFrom;
using engine::wasm::xyOf;

// Answers a plain object, not a reply, so that callers can add parallel arrays such as closed,
// widths or polygons before they wrap it with okReply.
val packedPolylinesOf(const std::vector<std::vector<Point>>& lists) {
  const auto packed = engine::plan::packPolylines(lists);
  val out = val::object();
  out.set("xy", typedArrayOf(packed.xy));
  out.set("offsets", typedArrayOf(packed.offsets));
  return out;
}

// The page's point lists: packed polylines whose points all lie in the
// engine's range ("polylines.invalid" otherwise).
engine::Result<std::vector<std::vector<Point>>> listsFrom(const val& xy, const val& offsets) {
  engine::plan::PackedPolylines packed{vectorFrom<double>(xy), vectorFrom<std::uint32_t>(offsets)};
  // The check walks the x, y pairs without looking at the offsets, so a point out of range is
  // reported before unpackPolylines judges how the lists are cut. For xy of 0, 0, 5, 5 it tests
  // the points at i = 0 and i = 2.
  for (std::size_t i = 0; i + 1 < packed.xy.size(); i += 2) {
    if (!engine::geometry::inEngineRange(Point{packed.xy[i], packed.xy[i + 1]})) {
      return engine::makeError("polylines.invalid",
                               std::string("a point is not within ") + engine::geometry::kEngineRangeText);
    }
  }
  return engine::plan::unpackPolylines(packed);
}

val regionOf(const Region& region) {
  std::vector<std::uint32_t> counts;
  // Each count is the outer ring plus its holes. A polygon with two holes followed by a plain one
  // gives 3, 1 over four rings. This fits only while regionRings lists the rings polygon by
  // polygon with the outer ring first, the order regionFrom reads back.
  for (const auto& p : region) counts.push_back(static_cast<std::uint32_t>(1 + p.holes.size()));
  val out = packedPolylinesOf(engine::geometry::regionRings(region));
  out.set("polygons", typedArrayOf(counts));
  return out;
}

// The inverse of regionOf. It walks the flat ring list with a cursor and lets each count claim the
// next rings, the first as the outline and the others as holes.
engine::Result<Region> regionFrom(const val& packed) {
  auto rings = listsFrom(packed["xy"], packed["offsets"]);
  if (!rings) return rings.error();
  const auto counts = vectorFrom<std::uint32_t>(packed["polygons"]);
  Region region;
  std::size_t next = 0;
  for (std::uint32_t count : counts) {
    // A count of zero is refused because a polygon needs an outer ring, and a count that runs past
    // the list is refused before any ring is read.
    if (count == 0 || next + count > rings->size())
      return engine::makeError("region.invalid", "ring counts do not fit");
    engine::geometry::RegionPolygon p{(*rings)[next], {}};
    // Starts at 1 because ring 0 of the group is already the outline; a count of 1 therefore gives
    // a polygon without holes.
    for (std::uint32_t k = 1; k < count; ++k) p.holes.push_back((*rings)[next + k]);
    next += count;
    region.push_back(std::move(p));
  }
  // Leftover rings are an error too. Counts 2, 1 over four rings end with next at 3, so the fourth
  // ring would belong to no polygon and be lost silently.
  if (next != rings->size()) return engine::makeError("region.invalid", "ring counts do not fit");
  return region;
}

// The shared decoder for single flat paths. Callers return its error as the reply before they
// start on any geometry.
engine::Result<engine::model::Path> pathFrom(const val& flat) {
  return engine::model::pathFromFlat(vectorFrom<double>(flat));
}

val flattenPath(const val& flat, double tolerance) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  return okReply(packedPolylinesOf(engine::geometry::pathRings(*path, tolerance)));
}

// Unlike flattenPath, this keeps the open or closed state of each line: closed[i] belongs to the
// i-th list of the packed polylines, so both must be filled in the same pass.
val flattenSubpaths(const val& flat, double tolerance) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  std::vector<std::vector<Point>> lists;
  std::vector<std::uint8_t> closed;
  for (auto& line : engine::geometry::pathPolylines(*path, tolerance)) {
    // Only the points are moved out; the closed flag is a separate member and can still be read on
    // the next line.
    lists.push_back(std::move(line.points));
    closed.push_back(line.closed ? 1 : 0);
  }
  val out = packedPolylinesOf(lists);
  out.set("closed", typedArrayOf(closed));
  return okReply(out);
}

val pathBounds(const val& flat, double tolerance) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  const auto b = engine::geometry::pathBounds(*path, tolerance);
  val out = val::object();
  out.set("minX", b.minX);
  out.set("minY", b.minY);
  out.set("maxX", b.maxX);
  out.set("maxY", b.maxY);
  return okReply(out);
}

val pathToRings(const val& flat, double tolerance) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  // Regroups the loose rings into polygons with holes and answers them in the packed form that
  // regionBoolean, ringsArea and ringsToPath accept as input.
  return okReply(regionOf(engine::geometry::regionFromRings(engine::geometry::pathRings(*path, tolerance))));
}

// Both regions are decoded before the operation name is looked at, so a malformed region is
// reported ahead of an unknown name. The order of a and b matters for "difference", which passes a
// first and b second.
val regionBoolean(const std::string& op, const val& a, const val& b) {
  auto ra = regionFrom(a);
  if (!ra) return errorReply(ra.error());
  auto rb = regionFrom(b);
  if (!rb) return errorReply(rb.error());
  if (op == "union") return okReply(regionOf(engine::geometry::regionUnion(*ra, *rb)));
  if (op == "intersect") return okReply(regionOf(engine::geometry::regionIntersection(*ra, *rb)));
  if (op == "difference") return okReply(regionOf(engine::geometry::regionDifference(*ra, *rb)));
  if (op == "exclude") return okReply(regionOf(engine::geometry::regionXor(*ra, *rb)));
  return errorReply(engine::makeError("region.invalid", "unknown boolean operation " + op));
}

val ringsArea(const val& region) {
  auto r = regionFrom(region);
  if (!r) return errorReply(r.error());
  return okReply(val(engine::geometry::regionArea(*r)));
}

val offsetRings(const val& xy, const val& offsets, double d) {
  auto rings = listsFrom(xy, offsets);
  if (!rings) return errorReply(rings.error());
  // Which rings are holes is worked out from the rings themselves, so the page sends no flags and
  // an offset can treat outlines and holes differently.
  return okReply(packedPolylinesOf(engine::geometry::offsetRings(*rings, engine::geometry::holeFlags(*rings), d)));
}

std::vector<Point> pointsFrom(const val& xy) {
  const auto flat = vectorFrom<double>(xy);
  std::vector<Point> pts;
  // Reads whole pairs only: five numbers give points at i = 0 and i = 2 and the fifth is dropped,
  // while an empty array gives no points.
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) pts.push_back({flat[i], flat[i + 1]});
  return pts;
}

// Decoding with pointsFrom has no failure to report, so this and polylineTangents answer the bare
// x, y array rather than a reply that needs unwrapping.
val resamplePolyline(const val& xy, double spacing, bool closed) {
  return xyOf(engine::geometry::resample(pointsFrom(xy), spacing, closed));
}

val polylineTangents(const val& xy, bool closed) { return xyOf(engine::geometry::tangents(pointsFrom(xy), closed)); }

val pathDistance(const val& flatA, const val& flatB) {
  auto a = pathFrom(flatA);
  if (!a) return errorReply(a.error());
  auto b = pathFrom(flatB);
  if (!b) return errorReply(b.error());
  const auto d = engine::geometry::pathDistance(*a, *b);
  // No result is not an error here: the reply is ok with a null value, so the page has to test the
  // value as well as ok.
  if (!d) return okReply(val::null());
  val out = val::object();
  out.set("ax", d->a.x);
  out.set("ay", d->a.y);
  out.set("bx", d->b.x);
  out.set("by", d->b.y);
  out.set("distance", d->distance);
  out.set("complete", d->complete);
  return okReply(out);
}

val nearestOnPath(const val& flat, double x, double y) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  const auto p = engine::geometry::nearestOnPath(*path, {x, y});
  // As in pathDistance, a path that yields no nearest point answers ok with null, which keeps it
  // apart from a path that failed to decode.
  if (!p) return okReply(val::null());
  val out = val::object();
  out.set("x", p->x);
  out.set("y", p->y);
  return okReply(out);
}

// A constructor cannot answer an error reply, so RingIndex needs rings whatever happens. Any
// failure of listsFrom, a point out of range included, becomes an empty list here and its message
// is dropped.
Rings ringsOrNone(const val& xy, const val& offsets) {
  auto rings = listsFrom(xy, offsets);
  return rings ? std::move(*rings) : Rings{};
}

// The region index as an object the page keeps (and deletes) while it
// tests many points against the same rings. Offsets that do not fit the
// points give an index of no rings (the page's packer never makes them).
class RingIndex {
 public:
  // The rings are decoded and indexed once, here. The index is built from copies, so later changes
  // to the page's arrays do not reach it; new rings need a new object.
  RingIndex(const val& xy, const val& offsets) : index_(ringsOrNone(xy, offsets)) {}
  bool contains(double x, double y) const { return index_.contains({x, y}); }
  double distance(double x, double y) const { return index_.distance({x, y}); }
  val segmentCuts(double ax, double ay, double bx, double by) const {
    return typedArrayOf(index_.segmentCuts({ax, ay}, {bx, by}));
  }

 private:
  engine::geometry::RegionIndex index_;
};

// Keeps "no path" apart from a path: nullopt becomes null, and a path that is present becomes a
// typed array, however short.
val flatPathOf(const std::optional<engine::model::Path>& path) {
  if (!path) return val::null();
  return typedArrayOf(engine::model::pathToFlat(*path));
}

// The counterpart of pathFrom for several paths carried in a single flat array.
engine::Result<std::vector<engine::model::Path>> pathsFrom(const val& flat) {
  return engine::model::pathsFromFlat(vectorFrom<double>(flat));
}

// Unlike regionBoolean, which takes two regions, this takes all operands as one list of paths and
// works on paths rather than packed rings. Both use the same four operation names.
val booleanPaths(const std::string& op, const val& flatPaths, bool smooth, const val& flatPreserve) {
  auto paths = pathsFrom(flatPaths);
  if (!paths) return errorReply(paths.error());
  engine::geometry::BooleanOptions options;
  options.smooth = smooth;
  // Without a preserve argument, options.preserve keeps its default. When one is given it must
  // decode, or the whole call fails.
  if (!flatPreserve.isNull() && !flatPreserve.isUndefined()) {
    auto preserve = pathsFrom(flatPreserve);
    if (!preserve) return errorReply(preserve.error());
    options.preserve = std::move(*preserve);
  }
  using Op = engine::geometry::BooleanOp;
  // Left without a value on purpose of the chain below: each branch either assigns it or returns,
  // so a new operation needs its own branch before the final else.
  Op kind;
  if (op == "union") {
    kind = Op::Union;
  } else if (op == "intersect") {
    kind = Op::Intersect;
  } else if (op == "exclude") {
    kind = Op::Exclude;
  } else if (op == "difference") {
    kind = Op::Difference;
  } else {
    return errorReply(engine::makeError("region.invalid", "unknown boolean operation " + op));
  }
  return okReply(flatPathOf(engine::geometry::pathBoolean(kind, *paths, options)));
}

// Here flatPreserve is decoded on every call; null has no special meaning as it does in
// booleanPaths.
val ringsToPath(const val& region, const val& flatPreserve, bool smooth, double minAreaMm2) {
  auto r = regionFrom(region);
  if (!r) return errorReply(r.error());
  auto preserve = pathsFrom(flatPreserve);
  if (!preserve) return errorReply(preserve.error());
  // The options are filled by position: preserve, smooth, smallest area. Reordering the members of
  // that struct would change what these values mean.
  return okReply(flatPathOf(engine::geometry::regionToPath(*r, {std::move(*preserve), smooth, minAreaMm2})));
}

// Per path: status 0 (nothing left), 1 (unchanged) or 2 (the next of `paths`).
val knockoutPaths(const val& flatPaths) {
  auto paths = pathsFrom(flatPaths);
  if (!paths) return errorReply(paths.error());
  const auto results = engine::geometry::knockoutPaths(*paths);
  std::vector<std::uint8_t> status;
  std::vector<engine::model::Path> changed;
  // The results are matched to the inputs by index, so knockoutPaths must answer one result per
  // path in the same order.
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i]) {
      status.push_back(0);
    } else if (*results[i] == (*paths)[i]) {
      status.push_back(1);
    } else {
      status.push_back(2);
      // Only changed paths are sent, in input order. For status 1, 2, 0, 2 the list holds two
      // paths: the first belongs to input 1 and the second to input 3, so the page has to advance
      // its cursor at each 2.
      changed.push_back(*results[i]);
    }
  }
  val out = val::object();
  out.set("status", typedArrayOf(status));
  out.set("paths", typedArrayOf(engine::model::pathsToFlat(changed)));
  return okReply(out);
}

val splitIntoParts(const val& flat) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  return okReply(typedArrayOf(engine::model::pathsToFlat(engine::geometry::splitIntoParts(*path))));
}

val removeHoles(const val& flat) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  const auto r = engine::geometry::removeHoles(*path);
  val out = val::object();
  out.set("path", typedArrayOf(engine::model::pathToFlat(r.path)));
  // The count is cast to double so that it crosses to the page as an ordinary JavaScript number,
  // whatever integer type it has here.
  out.set("removed", static_cast<double>(r.removed));
  return okReply(out);
}

val smoothOutline(const val& flat, double tolerance) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  return okReply(typedArrayOf(engine::model::pathToFlat(engine::geometry::smoothOutline(*path, tolerance))));
}

// The cut-line contour of the path: its flat form, or null when nothing is left.
val contourPath(const val& flat, double distanceMm, double smoothing, bool finalQuality) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  // The answer has two layers: a Result that may hold an error, and inside it an optional that may
  // be empty. The first test below peels off the error, *contour asks whether anything is left,
  // and **contour is the path itself.
  auto contour = engine::geometry::contourPath(*path, {distanceMm, smoothing, finalQuality});
  if (!contour) return errorReply(contour.error());
  return okReply(*contour ? typedArrayOf(engine::model::pathToFlat(**contour)) : val::null());
}

val fitBezierPath(const val& xy, bool closed, double tolerance, double cornerAngleDeg, bool smoothSeam) {
  const auto sub = engine::geometry::fitCurve(pointsFrom(xy), closed, tolerance, cornerAngleDeg, smoothSeam);
  // The fit gives a single subpath; the braces wrap it into a path with just that one, because
  // pathToFlat takes a whole path.
  return typedArrayOf(engine::model::pathToFlat({{sub}}));
}

// Answers the lines as packed polylines with two extra arrays: closed has one entry per line,
// while widths runs on through all lines.
val centerlinesOf(const val& xy, const val& offsets, double pxPerMm) {
  auto rings = listsFrom(xy, offsets);
  if (!rings) return errorReply(rings.error());
  engine::geometry::SkeletonOptions options;
  options.pxPerMm = pxPerMm;
  std::vector<std::vector<Point>> lines;
  std::vector<double> widths;
  std::vector<std::uint8_t> closed;
  for (auto& b : engine::geometry::skeleton(*rings, options)) {
    lines.push_back(std::move(b.points));
    // The widths of all lines are joined without offsets of their own. Lines of 3 and 2 points put
    // their widths at 0 to 2 and 3 to 4, so the point offsets can cut them too, as long as each
    // line has one width per point.
    widths.insert(widths.end(), b.widths.begin(), b.widths.end());
    closed.push_back(b.closed ? 1 : 0);
  }
  val out = packedPolylinesOf(lines);
  out.set("widths", typedArrayOf(widths));
  out.set("closed", typedArrayOf(closed));
  return okReply(out);
}

// The path to preserve is optional: null or undefined leaves it as nullopt. When given it is one
// flat path, not a list as in booleanPaths.
val splitPathByLine(const val& flat, const val& lineXY, const val& flatPreserve) {
  auto path = pathFrom(flat);
  if (!path) return errorReply(path.error());
  std::optional<engine::model::Path> preserve;
  if (!flatPreserve.isNull() && !flatPreserve.isUndefined()) {
    auto p = pathFrom(flatPreserve);
    if (!p) return errorReply(p.error());
    preserve = std::move(*p);
  }
  return okReply(
      typedArrayOf(engine::model::pathsToFlat(engine::geometry::splitPathByLine(*path, pointsFrom(lineXY), preserve))));
}

val pathPointMapper(const val& flatFrom, const val& flatTo) {
  auto from = pathFrom(flatFrom);
  if (!from) return errorReply(from.error());
  auto to = pathFrom(flatTo);
  if (!to) return errorReply(to.error());
  const auto m = engine::geometry::pathPointMapper(*from, *to);
  if (!m) return okReply(val::null());
  // The numbers are copied into a vector of doubles in their stored order, so they cross as a
  // typed array; the null above means there is no mapper between the two paths.
  return okReply(typedArrayOf(std::vector<double>(m->begin(), m->end())));
}

// Arc-length access to one polyline, kept by the page while it samples.
class PolylineWalker {
 public:
  // The polyline is decoded once, so that repeated calls of at need only pass a number across the
  // boundary.
  PolylineWalker(const val& xy, bool closed) : walker_(pointsFrom(xy), closed) {}
  double length() const { return walker_.length(); }
  // [px, py, tx, ty] at arc length s.
  val at(double s) const {
    // Point and tangent come from one lookup and go back in one array, which spares the page a
    // second call for the same s.
    const auto r = walker_.at(s);
    return typedArrayOf(std::vector<double>{r.p.x, r.p.y, r.tangent.x, r.tangent.y});
  }

 private:
  engine::geometry::PolylineWalker walker_;
};

}  // namespace

// The strings are the page's names for these functions. Most entries bind a wrapper from above,
// since the engine's own types cannot cross without one; clearGeometryCaches binds the engine
// function directly.
EMSCRIPTEN_BINDINGS(tessaline_geometry) {
  emscripten::function("flattenPath", &flattenPath);
  emscripten::function("flattenSubpaths", &flattenSubpaths);
  emscripten::function("pathBounds", &pathBounds);
  emscripten::function("pathToRings", &pathToRings);
  emscripten::function("regionBoolean", &regionBoolean);
  emscripten::function("ringsArea", &ringsArea);
  emscripten::function("offsetRings", &offsetRings);
  emscripten::function("resamplePolyline", &resamplePolyline);
  emscripten::function("polylineTangents", &polylineTangents);
  emscripten::function("pathDistance", &pathDistance);
  emscripten::function("nearestOnPath", &nearestOnPath);
  emscripten::function("booleanPaths", &booleanPaths);
  emscripten::function("ringsToPath", &ringsToPath);
  emscripten::function("knockoutPaths", &knockoutPaths);
  emscripten::function("splitIntoParts", &splitIntoParts);
  emscripten::function("removeHoles", &removeHoles);
  emscripten::function("smoothOutline", &smoothOutline);
  emscripten::function("contourPath", &contourPath);
  emscripten::function("fitBezierPath", &fitBezierPath);
  emscripten::function("centerlinesOf", &centerlinesOf);
  emscripten::function("splitPathByLine", &splitPathByLine);
  emscripten::function("pathPointMapper", &pathPointMapper);
  emscripten::function("clearGeometryCaches", &engine::geometry::clearSharedCaches);
  // Objects made through these two classes live on the WebAssembly heap, and JavaScript's garbage
  // collection is not a dependable way to free them: the page should call delete() on each when
  // done.
  emscripten::class_<PolylineWalker>("PolylineWalker")
      .constructor<const val&, bool>()
      .function("length", &PolylineWalker::length)
      .function("at", &PolylineWalker::at);
  emscripten::class_<RingIndex>("RingIndex")
      .constructor<const val&, const val&>()
      .function("contains", &RingIndex::contains)
      .function("distance", &RingIndex::distance)
      .function("segmentCuts", &RingIndex::segmentCuts);
}
