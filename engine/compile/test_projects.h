// Small projects for the compile's tests: running-stitch lines and rings in
// a few colours, as the page's project JSON.
//
//   json p = project({line("a", "red", {0, 0}, {10, 0}), line("b", "red", {15, 0}, {25, 0})});
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::compile::testing {

using nlohmann::json;

// Both handles are null, so an anchor carries its position alone.
inline json anchor(double x, double y) { return {{"p", {{"x", x}, {"y", y}}}, {"hIn", nullptr}, {"hOut", nullptr}}; }

struct XY {
  double x, y;
};

// A running object along the points (closed when asked).
inline json runningObject(const std::string& id, const std::string& color, const std::vector<XY>& points,
                          bool closed = false, json params = json::object()) {
  json anchors = json::array();
  for (const XY& p : points) anchors.push_back(anchor(p.x, p.y));
  // The params come by value, so these edits leave the caller's object alone. The mode is
  // overwritten whatever the caller set, while a stitch length passed in is kept.
  params["mode"] = "running";
  if (!params.contains("stitchLenMm")) params["stitchLenMm"] = 2.5;
  // The sub-path sits in an explicit json::array, since braces around string-keyed pairs alone
  // would make an object instead of a list of one.
  return {{"id", id},         {"name", "Object " + id},
          {"colorId", color}, {"path", {{"subpaths", json::array({{{"closed", closed}, {"anchors", anchors}}})}}},
          {"params", params}, {"visible", true}};
}

inline json line(const std::string& id, const std::string& color, XY a, XY b) {
  return runningObject(id, color, {a, b});
}

// Four anchors are enough, as the closed flag supplies the last side: corner (0, 0) and side 10
// give (0, 0), (10, 0), (10, 10), (0, 10).
inline json square(const std::string& id, const std::string& color, XY corner, double side) {
  return runningObject(
      id, color, {corner, {corner.x + side, corner.y}, {corner.x + side, corner.y + side}, {corner.x, corner.y + side}},
      true);
}

// Only the ids red, blue and green have a palette entry for an object's colorId to match.
inline json project(const std::vector<json>& objects) {
  return {{"designName", "Test"},
          {"objects", json(objects)},
          {"palette", json::array({{{"id", "red"}, {"hex", "#ff0000"}, {"name", "Red"}},
                                   {{"id", "blue"}, {"hex", "#0000ff"}, {"name", "Blue"}},
                                   {{"id", "green"}, {"hex", "#00ff00"}, {"name", "Green"}}})},
          {"hoop", {{"name", "Test hoop"}, {"widthMm", 200}, {"heightMm", 200}}}};
}

}  // namespace engine::compile::testing
