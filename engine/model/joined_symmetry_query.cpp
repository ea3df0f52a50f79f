/*
 * Answers symmetry questions put as a query name and JSON text, and returns a JSON value or an
 * Error. The entry point parses the text without exceptions, and answer picks the branch by name
 * once small readers have turned the JSON into a checked axis, sector and points. Arguments are
 * checked in the order axis, sector, then point, points or path, as far as the query takes them,
 * and the first failure is returned. Nothing is kept between calls.
 */
#include "engine/model/joined_symmetry_query.h"

#include <cmath>

#include "engine/model/joined_components.h"
#include "engine/model/joined_sector.h"
#include "engine/geometry/region.h"

namespace engine::model {

namespace {

using json = nlohmann::json;

Error badArgs(const std::string& detail) { return makeError("joined.arguments", detail); }

// The type tests come before get, which throws on a value that is not a number. A null, passed for
// a missing point, fails the first test.
Result<Point> pointFrom(const json& j) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number()) {
    return badArgs("a point needs numeric x and y");
  }
  const Point p{j["x"].get<double>(), j["y"].get<double>()};
  if (!geometry::inEngineRange(p))
    return badArgs(std::string("a point needs x and y within ") + geometry::kEngineRangeText);
  return p;
}

json pointJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

struct SectorArgs {
  SymmetryAxisGeometry axis;
  int sector = 0;
};

Result<SectorArgs> sectorArgs(const json& args) {
  // A missing axis is passed on as null, so axisFromJson words the refusal. The contains test must
  // stay, because operator[] on a const json may not be given an absent key.
  auto axis = axisFromJson(args.contains("axis") ? args["axis"] : json());
  if (!axis) return axis.error();
  if (!args.contains("sector") || !args["sector"].is_number_integer()) return badArgs("sector must be an integer");
  // The number is compared as long long before the cast to int, so 4294967296 is refused instead
  // of wrapping to 0. With count 2 the valid sectors are 0 to 3.
  const long long n = args["sector"].get<long long>();
  if (n < 0 || n >= 2 * axis->count)
    return makeError("symmetry.joined.invalidRegion", "the sector is outside the axis");
  return SectorArgs{*axis, static_cast<int>(n)};
}

// An absent or non-numeric tolerance counts as 0 and is not an error.
double toleranceOf(const json& args) {
  return args.contains("tolerance") && args["tolerance"].is_number() ? args["tolerance"].get<double>() : 0.0;
}

json componentsJson(const JoinedResult& result) {
  json components = json::array();
  for (const JoinedComponent& c : result.components) {
    json profiles = json::array();
    // Each entry of c.profiles gives one list in the same order, and an entry without stops still
    // gives an empty list, so indexes keep matching.
    for (const auto& stops : c.profiles) {
      json list = json::array();
      for (const WidthStop& s : stops) list.push_back({{"position", s.position}, {"widthMm", s.widthMm}});
      profiles.push_back(std::move(list));
    }
    components.push_back({{"key", c.key},
                          {"variants", c.variants},
                          {"path", pathToJson(c.path)},
                          {"centerline", c.centerline},
                          {"profiles", std::move(profiles)}});
  }
  return {{"source", pathToJson(result.source)}, {"components", std::move(components)}};
}

Result<json> answer(std::string_view query, const json& args) {
  if (query == "transforms") {
    auto axis = axisFromJson(args.contains("axis") ? args["axis"] : json());
    if (!axis) return axis.error();
    json out = json::array();
    for (const Affine& m : axisTransforms(*axis)) out.push_back(m);
    return out;
  }
  if (query == "sectorOf") {
    auto axis = axisFromJson(args.contains("axis") ? args["axis"] : json());
    if (!axis) return axis.error();
    auto p = pointFrom(args.contains("point") ? args["point"] : json());
    if (!p) return p.error();
    return json(sectorOf(*axis, *p));
  }
  // The queries below need a sector, and Sector's constructor requires a valid one, so it is
  // checked here once. An unknown name takes this way too and is reported as unknown only when
  // axis, sector and path are all good.
  auto where = sectorArgs(args);
  if (!where) return where.error();
  if (query == "clampPoint") {
    auto p = pointFrom(args.contains("point") ? args["point"] : json());
    if (!p) return p.error();
    return pointJson(Sector(where->axis, where->sector).clamp(*p, toleranceOf(args)));
  }
  if (query == "clampPolyline") {
    if (!args.contains("points") || !args["points"].is_array()) return badArgs("points must be a list");
    std::vector<Point> points;
    for (const json& j : args["points"]) {
      auto p = pointFrom(j);
      if (!p) return p.error();
      points.push_back(*p);
    }
    json out = json::array();
    for (Point p : clampPolylineToSector(points, where->axis, where->sector, toleranceOf(args)))
      out.push_back(pointJson(p));
    return out;
  }
  if (!args.contains("path")) return badArgs("a path is needed");
  auto path = pathFromJson(args["path"]);
  if (!path) return path.error();
  if (query == "clip") {
    auto clipped = clipToSector(*path, where->axis, where->sector);
    if (!clipped) return clipped.error();
    return pathToJson(*clipped);
  }
  if (query == "components") {
    auto joined = joinedComponents(*path, where->axis, where->sector,
                                   args.contains("widthProfile") ? args["widthProfile"] : json());
    if (!joined) return joined.error();
    return componentsJson(*joined);
  }
  return badArgs("unknown query");
}

}  // namespace

Result<nlohmann::json> joinedSymmetryQuery(std::string_view query, std::string_view argsJson) {
  const json args = json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return badArgs("the arguments are not a JSON object");
  return answer(query, args);
}

}  // namespace engine::model
