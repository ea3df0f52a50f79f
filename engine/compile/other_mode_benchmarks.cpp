/*
 * Times fillItems on one disc, with and without objects sewn over it, and compensatePositions on a
 * small mixed design. The inputs are function-local statics, built on the first call and reused,
 * so later runs measure mainly the call under test. Each run hands bench::keep a number taken from
 * its result, or -1 when the call failed, so a failure shows only in that value and does not stop
 * the run.
 */
#include "engine/compile/other_mode_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/position_compensation.h"
#include "engine/model/defaults.h"
#include "engine/stitch/fill/fill_benchmarks.h"
#include "engine/stitch/fill/fill_items.h"

namespace engine::compile::benchmarks {

namespace {

using geometry::Point;
using nlohmann::json;

// params must hold a string under "mode"; it is read into o.mode before params is moved from, so
// those two lines cannot be swapped.
model::DesignObject makeObject(const std::string& id, const model::Path& path, json params) {
  model::DesignObject o;
  o.id = id;
  o.name = id;
  o.colorId = "red";
  o.path = path;
  o.mode = params["mode"].get<std::string>();
  o.params = std::move(params);
  return o;
}

model::Path polyline(const std::vector<Point>& pts, bool closed) {
  model::Subpath s;
  s.closed = closed;
  for (const Point& p : pts) s.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return {{s}};
}

const model::DesignObject& disc() {
  static const model::DesignObject o =
      makeObject("disc", stitch::fill::benchmarks::discWithHolesPath(),
                 {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 45}, {"maxStitchLenMm", 3}});
  return o;
}

// Thirty letter-like strokes, 3 mm wide, in three rows across the disc.
const std::vector<model::DesignObject>& letters() {
  static const std::vector<model::DesignObject> list = [] {
    std::vector<model::DesignObject> out;
    for (int i = 0; i < 30; ++i) {
      // Integer division picks the row and the remainder the column: i = 23 gives x = 30 + 3 * 15
      // = 75 and y = 50 + 2 * 45 = 140.
      const double x = 30 + (i % 10) * 15.0, y = 50 + (i / 10) * 45.0;
      out.push_back(makeObject("l" + std::to_string(i), polyline({{x, y}, {x + 4, y + 24}, {x + 10, y}}, false),
                               {{"mode", "satin"}, {"widthMm", 3}, {"spacingMm", 0.4}}));
    }
    return out;
  }();
  return list;
}

void fillWith(const std::vector<const model::DesignObject*>& later) {
  const model::Snap snap = model::defaultSnap();
  const PlannedStart planned{Point{0, 0}, std::nullopt, 8.0, ""};
  auto items = stitch::fill::fillItems(ModeInput{disc(), snap, &planned, later});
  bench::keep(items ? static_cast<double>(items->size()) : -1);
}

}  // namespace

void discFillAlone() { fillWith({}); }

void discFillUnderSatinLetters() {
  // Keeps pointers into the static list of letters(), which stay valid because that vector is
  // const and lives until the program ends.
  static const std::vector<const model::DesignObject*> later = [] {
    std::vector<const model::DesignObject*> out;
    for (const model::DesignObject& o : letters()) out.push_back(&o);
    return out;
  }();
  fillWith(later);
}

void compensate40Objects() {
  static const model::Project project = [] {
    model::Project p;
    for (int i = 0; i < 40; ++i) {
      // Eight columns and five rows at a 22 mm pitch; the paths span 18 mm across, which leaves 4
      // mm between neighbours, less than the rangeMm of 10 set below. The remainder of i by 3
      // yields 14 fills, 13 satins and 13 running lines.
      const double x = (i % 8) * 22.0, y = (i / 8) * 22.0;
      if (i % 3 == 0) {
        p.objects.push_back(makeObject("f" + std::to_string(i),
                                       polyline({{x, y}, {x + 18, y}, {x + 18, y + 18}, {x, y + 18}}, true),
                                       {{"mode", "fill"}, {"spacingMm", 0.4}, {"angleDeg", 10.0 * i}}));
      } else if (i % 3 == 1) {
        p.objects.push_back(makeObject("s" + std::to_string(i), polyline({{x, y + 2}, {x + 18, y + 16}}, false),
                                       {{"mode", "satin"}, {"widthMm", 3}, {"spacingMm", 0.4}}));
      } else {
        p.objects.push_back(makeObject("r" + std::to_string(i), polyline({{x, y + 9}, {x + 18, y + 9}}, false),
                                       {{"mode", "running"}, {"stitchLenMm", 2.5}}));
      }
    }
    // The id must match the colorId that makeObject gives every object.
    p.palette = {{"red", "#ff0000", "Red", false, std::nullopt}};
    p.hoop = model::defaultHoop();
    p.positionCompensation = {
        {"modelVersion", 1}, {"enabled", true}, {"strengthPct", 5}, {"rangeMm", 10}, {"maxShiftMm", 1}};
    return p;
  }();
  static const std::vector<ColorBlock> blocks = [] {
    std::vector<plan::Notice> notices;
    return assembleBlocks(project, {}, model::defaultSnap(), notices).value();
  }();
  // Each run works on a fresh copy, so that no run starts from blocks an earlier one has already
  // shifted; the copying is part of what is timed.
  std::vector<ColorBlock> work = blocks;
  auto report = compensatePositions(project, work, false, model::defaultSnap());
  bench::keep(report ? static_cast<double>(work.size()) : -1);
}

}  // namespace engine::compile::benchmarks
