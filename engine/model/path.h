// The vector geometry of design objects, as the engine reads it from the
// project JSON: a path of sub-paths of anchors with optional Bézier handles.
//
//   {"subpaths": [{"closed": true, "anchors": [
//       {"p": {"x": 0, "y": 0}, "hIn": null, "hOut": {"x": 2, "y": 0}, "smooth": true}, ...]}]}
//
//   Result<Path> path = pathFromJson(object["path"]);
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/result.h"

namespace engine::model {

using geometry::Point;
using json = nlohmann::json;

// A missing handle (null) means a corner on that side; a handle equal to p
// sews the same as a missing one.
struct Anchor {
  Point p;
  std::optional<Point> hIn;
  std::optional<Point> hOut;
  bool smooth = false;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct Subpath {
  std::vector<Anchor> anchors;
  bool closed = false;
  friend bool operator==(const Subpath&, const Subpath&) = default;
};

struct Path {
  std::vector<Subpath> subpaths;
  friend bool operator==(const Path&, const Path&) = default;
};

// Fails with "path.invalid" (and where) unless every point and handle lies
// within the engine's range (geometry::kEngineRangeMm); absent "closed" and
// "smooth" read as false, an absent handle as null.
Result<Path> pathFromJson(const json& j);
json pathToJson(const Path& path);

// The flat form in which the page passes paths through the binding (cheaper
// than JSON): the sub-path count, then per sub-path closed (0/1) and the
// anchor count, then per anchor px, py, smooth (0/1), a flag for hIn, its x
// and y, a flag for hOut, its x and y (absent handles as 0, 0, 0). Every
// number must lie within the engine's range, as in pathFromJson.
Result<Path> pathFromFlat(const std::vector<double>& flat);
std::vector<double> pathToFlat(const Path& path);

// A list of paths: the path count, then each path's flat form.
Result<std::vector<Path>> pathsFromFlat(const std::vector<double>& flat);
std::vector<double> pathsToFlat(const std::vector<Path>& paths);

}  // namespace engine::model
