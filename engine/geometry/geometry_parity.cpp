// Parity cases of the geometry core: flattening, region booleans, offsets
// and buffers, whose every double must agree between the two builds.
#include "engine/geometry/buffer.h"
#include "engine/geometry/contour.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_path.h"
#include "engine/geometry/skeleton.h"
#include "engine/geometry/split_path.h"
#include "engine/geometry/ring.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

using geometry::Point;
using geometry::Ring;
using geometry::Rings;

// Coordinates go through bits() and not in as plain JSON numbers, as the two builds are to agree
// on each double exactly.
json pointsBits(const std::vector<Point>& pts) {
  json out = json::array();
  for (const Point& p : pts) out.push_back(json::array({bits(p.x), bits(p.y)}));
  return out;
}

json ringsBits(const Rings& rings) {
  json out = json::array();
  for (const Ring& r : rings) out.push_back(pointsBits(r));
  return out;
}

// One ring list per polygon, the outline first and its holes after it, in region order. The same
// shape with its rings or points in another order therefore gives different output.
json regionBits(const geometry::Region& region) {
  json out = json::array();
  for (const auto& p : region) {
    Rings rings{p.outline};
    rings.insert(rings.end(), p.holes.begin(), p.holes.end());
    out.push_back(ringsBits(rings));
  }
  return out;
}

// [[x, y], ...] lists; non-numbers read as 0.
Rings ringsFromJson(const json& j) {
  Rings rings;
  if (!j.is_array()) return rings;
  for (const json& r : j) {
    Ring ring;
    if (!r.is_array()) continue;
    for (const json& p : r) {
      // An entry that is not exactly two numbers adds no point: [[0, 0], [1], [2, 0]] gives a ring
      // of two. A ring left empty this way is still pushed.
      if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number()) {
        ring.push_back({p[0].get<double>(), p[1].get<double>()});
      }
    }
    rings.push_back(std::move(ring));
  }
  return rings;
}

// A missing key and a value of another type both give the fallback, so a d passed as text acts as
// if it were absent.
double numberArg(const json& args, const char* key, double fallback) {
  return args.contains(key) && args[key].is_number() ? args[key].get<double>() : fallback;
}

json errorOf(const Error& e) { return {{"error", e.code}}; }

}  // namespace

// Bad arguments come back as an error object; otherwise the result is an array with one entry per
// polyline kept, its closed flag beside its points.
json flattenPathCase(const json& args) {
  if (!args.is_object() || !args.contains("path")) return {{"error", "args need a path"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return errorOf(path.error());
  json out = json::array();
  for (const auto& line : geometry::pathPolylines(*path, numberArg(args, "tolerance", 0.1))) {
    out.push_back({{"closed", line.closed}, {"points", pointsBits(line.points)}});
  }
  return out;
}

json regionBooleanCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need op, a and b"}};
  const geometry::Region a = geometry::regionFromRings(ringsFromJson(args["a"]));
  const geometry::Region b = geometry::regionFromRings(ringsFromJson(args["b"]));
  const std::string op = args.contains("op") && args["op"].is_string() ? args["op"].get<std::string>() : "";
  if (op == "union") return regionBits(geometry::regionUnion(a, b));
  if (op == "intersect") return regionBits(geometry::regionIntersection(a, b));
  if (op == "difference") return regionBits(geometry::regionDifference(a, b));
  if (op == "exclude") return regionBits(geometry::regionXor(a, b));
  return {{"error", "unknown op"}};
}

json offsetRingsCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need rings and d"}};
  const Rings rings = ringsFromJson(args["rings"]);
  // Hole flags are worked out from the rings themselves, so the arguments carry no hole marks. A
  // missing d means 0.
  return ringsBits(geometry::offsetRings(rings, geometry::holeFlags(rings), numberArg(args, "d", 0)));
}

json bufferShapesCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need rings, lines and d"}};
  auto region =
      geometry::bufferShapes(ringsFromJson(args["rings"]), ringsFromJson(args["lines"]), numberArg(args, "d", 0), true);
  if (!region) return errorOf(region.error());
  return regionBits(*region);
}

json resampleCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need points and L"}};
  // Wrapping the list in an array makes it the single ring that ringsFromJson reads, so its points
  // follow the same rules as in the other cases.
  const Rings lines = ringsFromJson(json::array({args["points"]}));
  const double L = numberArg(args, "L", 2.5);
  const double deviation = numberArg(args, "maxDeviation", -1);
  const bool closed = args.contains("closed") && args["closed"].is_boolean() && args["closed"].get<bool>();
  // A positive maxDeviation picks curve-following placement, where closed is not used; the default
  // of -1 picks equal division.
  if (deviation > 0) return pointsBits(geometry::adaptiveResample(lines[0], L, deviation));
  return pointsBits(geometry::resample(lines[0], L, closed));
}

json pathBooleanCase(const json& args) {
  if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array())
    return {{"error", "args need op and paths"}};
  std::vector<model::Path> paths;
  for (const json& p : args["paths"]) {
    auto path = model::pathFromJson(p);
    // The first path that cannot be read ends the case with its error, so no boolean runs on part
    // of the operands.
    if (!path) return errorOf(path.error());
    paths.push_back(std::move(*path));
  }
  const std::string op = args.contains("op") && args["op"].is_string() ? args["op"].get<std::string>() : "";
  using Op = geometry::BooleanOp;
  // regionBooleanCase reports an op it does not know; here one outside the three tested names
  // selects Difference.
  const Op kind = op == "union"       ? Op::Union
                  : op == "intersect" ? Op::Intersect
                  : op == "exclude"   ? Op::Exclude
                                      : Op::Difference;
  geometry::BooleanOptions options;
  options.smooth = args.contains("smooth") && args["smooth"].is_boolean() && args["smooth"].get<bool>();
  const auto result = geometry::pathBoolean(kind, paths, options);
  // Having no result is an outcome of its own, reported as null and so distinct from the error
  // object for unreadable input.
  if (!result) return nullptr;
  return bits(model::pathToFlat(*result));
}

json skeletonCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need rings"}};
  geometry::SkeletonOptions options;
  options.pxPerMm = numberArg(args, "pxPerMm", 4);
  json out = json::array();
  // Widths go out with their branch's points, so a difference in either shows up in the same
  // entry.
  for (const auto& b : geometry::skeleton(ringsFromJson(args["rings"]), options)) {
    out.push_back({{"closed", b.closed}, {"points", pointsBits(b.points)}, {"widths", bits(b.widths)}});
  }
  return out;
}

json splitPathCase(const json& args) {
  if (!args.is_object() || !args.contains("path")) return {{"error", "args need path and line"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return errorOf(path.error());
  const Rings line = ringsFromJson(json::array({args["line"]}));
  json out = json::array();
  for (const auto& part : geometry::splitPathByLine(*path, line[0])) out.push_back(bits(model::pathToFlat(part)));
  return out;
}

json contourPathCase(const json& args) {
  if (!args.is_object() || !args.contains("path")) return {{"error", "args need path, d and smoothing"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return errorOf(path.error());
  const bool final = args.contains("final") && args["final"].is_boolean() && args["final"].get<bool>();
  // The braces fill the options by position, so d, smoothing and final must stay in the order of
  // the declared fields.
  auto contour = geometry::contourPath(*path, {numberArg(args, "d", 4), numberArg(args, "smoothing", 4), final});
  if (!contour) return errorOf(contour.error());
  // There are two layers: the outer one may hold an error, the inner one may hold no path. The
  // three outcomes are an error object, null and the path's bits.
  if (!*contour) return nullptr;
  return bits(model::pathToFlat(**contour));
}

}  // namespace engine::parity
