// Small in-the-hoop objects for the tests and benchmarks: rectangles with
// the workflow template of their kind, as the page's project JSON.
//
//   json tab = ithRect("tab", "red", {0, 0}, 100, 60);            // "turn-flat"
//   json env = ithRect("env", "red", {0, 0}, 100, 60, "envelope");
//   json p = ithProject({motif, tab});
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ith/ith_template.h"
#include "engine/model/path.h"

namespace engine::ith::testing {

using nlohmann::json;

struct XY {
  double x, y;
};

inline json anchorJson(XY p) { return {{"p", {{"x", p.x}, {"y", p.y}}}, {"hIn", nullptr}, {"hOut", nullptr}}; }

inline json ringPath(const std::vector<XY>& points, bool closed = true) {
  json anchors = json::array();
  for (XY p : points) anchors.push_back(anchorJson(p));
  return {{"subpaths", json::array({{{"closed", closed}, {"anchors", anchors}}})}};
}

inline json rectPath(XY at, double w, double h) {
  return ringPath({at, {at.x + w, at.y}, {at.x + w, at.y + h}, {at.x, at.y + h}});
}

// The template params of the kind for the path.
inline json templateParams(const json& path, const char* kind) {
  auto p = ithTemplate(*model::pathFromJson(path), kind);
  return json::parse(p->dump());
}

inline json object(const std::string& id, const std::string& color, json path, json params) {
  return {{"id", id},
          {"name", "Object " + id},
          {"colorId", color},
          {"path", std::move(path)},
          {"params", std::move(params)},
          {"visible", true}};
}

inline json ithRect(const std::string& id, const std::string& color, XY at, double w, double h,
                    const char* kind = "turn-flat") {
  json path = rectPath(at, w, h);
  json params = templateParams(path, kind);
  return object(id, color, std::move(path), std::move(params));
}

// A running-stitch square, as a motif.
inline json runningSquare(const std::string& id, const std::string& color, XY at, double side) {
  return object(id, color, rectPath(at, side, side), {{"mode", "running"}, {"stitchLenMm", 2.5}});
}

// The step of the given id.
inline json& stepOf(json& object, const std::string& id) {
  for (json& s : object["params"]["steps"]) {
    if (s["id"] == id) return s;
  }
  return object["params"]["steps"][0];
}

inline json ithProject(const std::vector<json>& objects, double hoopMm = 200) {
  return {{"designName", "In the hoop"},
          {"objects", json(objects)},
          {"palette", json::array({{{"id", "red"}, {"hex", "#ff0000"}, {"name", "Red"}},
                                   {{"id", "blue"}, {"hex", "#0000ff"}, {"name", "Blue"}}})},
          {"hoop", {{"name", "Test hoop"}, {"widthMm", hoopMm}, {"heightMm", hoopMm}}}};
}

// An article with two tabs sewn beforehand and attached on its upper edge
// (each tab's template opening, 15 mm, lies on its lower edge), and a motif.
inline json tabbedArticle(double firstTabWidth, json motif) {
  json a = ithRect("tabA", "red", {200, 0}, firstTabWidth, 10);
  json b = ithRect("tabB", "blue", {250 + firstTabWidth, 0}, 30, 10);
  json t = ithRect("t", "red", {0, 0}, 100, 60);
  t["params"]["preparedPartIds"] = {"tabA", "tabB"};
  t["params"]["attachments"] = {{{"partId", "tabA"}, {"position", {{"x", 30}, {"y", 0}}}, {"angleDeg", 0}},
                                {{"partId", "tabB"}, {"position", {{"x", 70}, {"y", 0}}}, {"angleDeg", 0}}};
  // A braced list of one json value is read as that value or as a list of it
  // depending on the build; the list is spelled out.
  stepOf(t, "motif")["objectIds"] = json::array({motif["id"]});
  json& steps = t["params"]["steps"];
  const json attach = {{"id", "attach"}, {"kind", "action"}, {"action", "attach-parts"}, {"note", "Lay the tabs"}};
  steps.insert(steps.begin() + 4, attach);
  return ithProject({a, b, std::move(motif), t});
}

}  // namespace engine::ith::testing
