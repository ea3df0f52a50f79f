/*
 * Times the design checks and the instance building on two fixed designs assembled as project
 * JSON. The designs live in function-local statics, so they are parsed on first use and shared by
 * later calls. Both timed functions run their work once through a static before the measured call,
 * which then finds the run caches filled. The resulting count goes to the bench sink, or -1 when
 * the warm-up or the measured call failed.
 */
#include "engine/checks/checks_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/checks/design_checks.h"
#include "engine/checks/instances.h"
#include "engine/model/snap.h"

namespace engine::checks::benchmarks {

namespace {

using nlohmann::json;

json anchorAt(double x, double y) { return {{"p", {{"x", x}, {"y", y}}}, {"hIn", nullptr}, {"hOut", nullptr}}; }

json objectOf(const std::string& id, const std::string& color, const std::vector<std::pair<double, double>>& points,
              bool closed, json params) {
  json anchors = json::array();
  for (const auto& [x, y] : points) anchors.push_back(anchorAt(x, y));
  return {{"id", id},
          {"name", id},
          {"colorId", color},
          {"visible", true},
          {"params", std::move(params)},
          {"path", {{"subpaths", json::array({{{"closed", closed}, {"anchors", anchors}}})}}}};
}

// The colorId strings given to objectOf must be "red" or "blue", the two ids of this palette.
model::Project projectOf(json objects) {
  json p = {{"designName", "Bench"},
            {"objects", std::move(objects)},
            {"palette", json::array({{{"id", "red"}, {"hex", "#cb3939"}, {"name", "Red"}},
                                     {{"id", "blue"}, {"hex", "#2871c5"}, {"name", "Blue"}}})},
            {"hoop", {{"name", "Bench"}, {"widthMm", 300}, {"heightMm", 300}}}};
  // The parse result is dereferenced without a test, so the JSON assembled here has to stay a
  // valid project.
  return *model::projectFromJson(p);
}

// A 10 x 10 grid of 12 mm cells: small fills, satin bars and running zigzags in turn.
const model::Project& hundredObjects() {
  static const model::Project project = [] {
    json objects = json::array();
    for (int i = 0; i < 100; ++i) {
      // Object 37 sits in column 7, row 3, at x = 48, y = -48. Cells start 24 mm apart, and the
      // widest shape ends at 114 mm, inside the 300 mm hoop.
      const double x = -120 + 24.0 * (i % 10), y = -120 + 24.0 * (i / 10);
      // Colour follows i % 2 and mode i % 3, so each mode occurs in both colours.
      const std::string id = "o" + std::to_string(i), color = i % 2 ? "blue" : "red";
      switch (i % 3) {
        case 0:
          objects.push_back(objectOf(id, color, {{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}}, true,
                                     {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 15.0 * i}}));
          break;
        case 1:
          objects.push_back(
              objectOf(id, color, {{x, y + 6}, {x + 14, y + 8}}, false, {{"mode", "satin"}, {"widthMm", 3}}));
          break;
        default:
          objects.push_back(objectOf(id, color, {{x, y}, {x + 6, y + 12}, {x + 12, y}, {x + 18, y + 12}}, false,
                                     {{"mode", "running"}, {"stitchLenMm", 2.5}}));
      }
    }
    return projectOf(std::move(objects));
  }();
  return project;
}

// 100 zigzag lines of 1,000 stitches of 1 mm.
const model::Project& hundredThousandSegments() {
  static const model::Project project = [] {
    json objects = json::array();
    for (int i = 0; i < 100; ++i) {
      // Ten legs of 100 mm: 1,000 stitches of 1 mm.
      std::vector<std::pair<double, double>> points;
      // Neighbouring lines start 2.8 mm apart and are 2.5 mm wide, so they do not cross.
      for (int k = 0; k <= 10; ++k) points.push_back({-140 + 2.8 * i + 0.25 * k, k % 2 ? 0.0 : -100.0});
      objects.push_back(objectOf("z" + std::to_string(i), i % 2 ? "blue" : "red", points, false,
                                 {{"mode", "running"}, {"stitchLenMm", 1}}));
    }
    return projectOf(std::move(objects));
  }();
  return project;
}

}  // namespace

void analyze100Objects() {
  const model::Project& project = hundredObjects();
  // Runs before the measured call, and on the first call only. The null plan makes both runs
  // compile the design.
  static const bool warm = analyzeDesign(project, {true, 55, 75}, nullptr, model::defaultSnap()).ok();
  auto issues = analyzeDesign(project, {true, 55, 75}, nullptr, model::defaultSnap());
  bench::keep(issues && warm ? static_cast<double>(issues->size()) : -1);
}

void instances100kSegments() {
  const model::Project& project = hundredThousandSegments();
  static const HexOf hexOf = paletteHexes(project.palette);
  static const bool warm = buildInstances(project.objects, model::defaultSnap(), hexOf).ok();
  auto set = buildInstances(project.objects, model::defaultSnap(), hexOf);
  bench::keep(set && warm ? static_cast<double>(set->count) : -1);
}

}  // namespace engine::checks::benchmarks
