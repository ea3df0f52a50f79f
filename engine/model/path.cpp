/*
 * Converts paths between three forms: the Path structure, project JSON, and a flat list of
 * numbers. Both readers stop at the first fault and answer an error in place of a partial path,
 * and both hold coordinates to the engine's range. The flat readers share readFlatPath, which
 * moves an index through the list, so several paths can lie one after another without separators.
 * The writers check nothing, so a path out of range can be written but is refused when read back.
 */
#include "engine/model/path.h"

#include <cmath>
#include <string>

#include "engine/geometry/region.h"

namespace engine::model {

namespace {

Error invalidPath(const std::string& where) { return makeError("path.invalid", "path: " + where); }

// Answers nothing for a missing or non-numeric coordinate as well as for one out of range; the
// caller words the error, since it knows the place. The keys are tested first because operator[]
// on a const json must not be given an absent key.
std::optional<Point> pointFromJson(const json& j) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number()) {
    return std::nullopt;
  }
  const Point p{j["x"].get<double>(), j["y"].get<double>()};
  if (!geometry::inEngineRange(p)) return std::nullopt;
  return p;
}

json pointToJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

// A handle: null or absent is none; anything else must be a point.
bool readHandle(const json& anchor, const char* key, std::optional<Point>& out) {
  // Leaves `out` empty and still succeeds, so a false answer means a bad handle and not a missing
  // one.
  if (!anchor.contains(key) || anchor[key].is_null()) return true;
  out = pointFromJson(anchor[key]);
  return out.has_value();
}

// Two coordinates, the smooth flag, then a flag and two coordinates for each handle. readFlatPath
// and pathToFlat must agree on this count and order.
constexpr std::size_t kFlatAnchorSize = 9;

}  // namespace

Result<Path> pathFromJson(const json& j) {
  if (!j.is_object() || !j.contains("subpaths") || !j["subpaths"].is_array()) return invalidPath("no subpaths list");
  Path path;
  const json& subs = j["subpaths"];
  for (std::size_t s = 0; s < subs.size(); ++s) {
    const json& sj = subs[s];
    const std::string where = "subpath " + std::to_string(s);
    if (!sj.is_object() || !sj.contains("anchors") || !sj["anchors"].is_array())
      return invalidPath(where + " has no anchors list");
    Subpath sub;
    // A value that is not a boolean, such as 1, reads as false and is no error; "smooth" below is
    // read the same way.
    sub.closed = sj.contains("closed") && sj["closed"].is_boolean() && sj["closed"].get<bool>();
    for (std::size_t a = 0; a < sj["anchors"].size(); ++a) {
      const json& aj = sj["anchors"][a];
      const std::string at = where + " anchor " + std::to_string(a);
      if (!aj.is_object() || !aj.contains("p")) return invalidPath(at + " has no point");
      Anchor anchor;
      const auto p = pointFromJson(aj["p"]);
      if (!p) return invalidPath(at + " has no point within " + geometry::kEngineRangeText);
      anchor.p = *p;
      if (!readHandle(aj, "hIn", anchor.hIn) || !readHandle(aj, "hOut", anchor.hOut)) {
        return invalidPath(at + " has a handle that is no point within " + geometry::kEngineRangeText);
      }
      anchor.smooth = aj.contains("smooth") && aj["smooth"].is_boolean() && aj["smooth"].get<bool>();
      sub.anchors.push_back(anchor);
    }
    path.subpaths.push_back(std::move(sub));
  }
  return path;
}

json pathToJson(const Path& path) {
  // Starts as an explicit array so that a path without sub-paths is written as [] and not as null,
  // which pathFromJson would refuse.
  json subs = json::array();
  for (const Subpath& sub : path.subpaths) {
    json anchors = json::array();
    for (const Anchor& a : sub.anchors) {
      anchors.push_back({{"p", pointToJson(a.p)},
                         {"hIn", a.hIn ? pointToJson(*a.hIn) : json(nullptr)},
                         {"hOut", a.hOut ? pointToJson(*a.hOut) : json(nullptr)},
                         {"smooth", a.smooth}});
    }
    subs.push_back({{"closed", sub.closed}, {"anchors", std::move(anchors)}});
  }
  return {{"subpaths", std::move(subs)}};
}

namespace {

// Reads one path in flat form starting at flat[i]; i ends after it.
Result<Path> readFlatPath(const std::vector<double>& flat, std::size_t& i) {
  // Takes the next number and moves i on. It fails at the end of the list and on NaN or infinity,
  // so i never passes flat.size() and the subtraction in the header check cannot wrap.
  const auto take = [&](double& v) {
    if (i >= flat.size()) return false;
    v = flat[i++];
    return std::isfinite(v);
  };
  double count = 0;
  if (!take(count) || count < 0 || count != std::floor(count)) return invalidPath("bad sub-path count");
  Path path;
  // The count needs no upper limit: each turn takes at least two numbers, so a count that is too
  // large ends in an error once the list runs out.
  for (double s = 0; s < count; ++s) {
    double closed = 0, anchors = 0;
    // The anchor count is compared with the numbers left before anything is allocated, so a short
    // list cannot ask for a huge resize. With {1, 0, 1, 0, 0}, one anchor needs 9 numbers and 2
    // are left, so the header is refused.
    if (!take(closed) || !take(anchors) || anchors < 0 || anchors != std::floor(anchors) ||
        anchors * kFlatAnchorSize > static_cast<double>(flat.size() - i)) {
      return invalidPath("bad sub-path header");
    }
    Subpath sub;
    sub.closed = closed != 0;
    sub.anchors.resize(static_cast<std::size_t>(anchors));
    for (Anchor& a : sub.anchors) {
      double v[kFlatAnchorSize];
      for (double& x : v) {
        // Applies to all nine numbers, including the flags and the coordinates of an absent
        // handle.
        if (!take(x) || !geometry::inEngineRange(x)) {
          return invalidPath(std::string("anchor number not within ") + geometry::kEngineRangeText);
        }
      }
      a.p = {v[0], v[1]};
      a.smooth = v[2] != 0;
      // The flag alone decides, so a handle at (0, 0) stays distinct from no handle. After a flag
      // of 0 the two coordinates have been read but are dropped.
      if (v[3] != 0) a.hIn = Point{v[4], v[5]};
      if (v[6] != 0) a.hOut = Point{v[7], v[8]};
    }
    path.subpaths.push_back(std::move(sub));
  }
  return path;
}

}  // namespace

Result<Path> pathFromFlat(const std::vector<double>& flat) {
  std::size_t i = 0;
  auto path = readFlatPath(flat, i);
  // A list must hold exactly one path; an error from the read itself is passed on before leftovers
  // are considered.
  if (path && i != flat.size()) return invalidPath("trailing numbers");
  return path;
}

Result<std::vector<Path>> pathsFromFlat(const std::vector<double>& flat) {
  // The negated comparison also refuses NaN, which `flat[0] < 0` would let through. An infinite
  // count passes here, but each path takes at least one number, so the loop fails at the end of
  // the list.
  if (flat.empty() || !(flat[0] >= 0) || flat[0] != std::floor(flat[0])) return invalidPath("bad path count");
  std::size_t i = 1;
  std::vector<Path> paths;
  for (double k = 0; k < flat[0]; ++k) {
    auto path = readFlatPath(flat, i);
    if (!path) return path.error();
    paths.push_back(std::move(*path));
  }
  if (i != flat.size()) return invalidPath("trailing numbers");
  return paths;
}

std::vector<double> pathsToFlat(const std::vector<Path>& paths) {
  std::vector<double> flat{static_cast<double>(paths.size())};
  for (const Path& p : paths) {
    const auto one = pathToFlat(p);
    flat.insert(flat.end(), one.begin(), one.end());
  }
  return flat;
}

std::vector<double> pathToFlat(const Path& path) {
  std::vector<double> flat;
  flat.push_back(static_cast<double>(path.subpaths.size()));
  for (const Subpath& sub : path.subpaths) {
    flat.push_back(sub.closed ? 1 : 0);
    flat.push_back(static_cast<double>(sub.anchors.size()));
    for (const Anchor& a : sub.anchors) {
      flat.insert(flat.end(), {a.p.x, a.p.y, a.smooth ? 1.0 : 0.0});
      // An absent handle still fills its three places, which keeps each anchor at nine numbers.
      // One sub-path with one anchor therefore gives 1 + 2 + 9 = 12 numbers.
      flat.insert(flat.end(), {a.hIn ? 1.0 : 0.0, a.hIn ? a.hIn->x : 0.0, a.hIn ? a.hIn->y : 0.0});
      flat.insert(flat.end(), {a.hOut ? 1.0 : 0.0, a.hOut ? a.hOut->x : 0.0, a.hOut ? a.hOut->y : 0.0});
    }
  }
  return flat;
}

}  // namespace engine::model
