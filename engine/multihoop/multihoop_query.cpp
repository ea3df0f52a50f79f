/*
 * Turns a query name and a JSON text into a call of one planning function, and its result back
 * into JSON. multiHoopQuery parses the text and picks a handler from a table. The handler reads
 * its arguments one by one through the small readers, stops at the first that fails, and only then
 * runs the planning call. Readers answer a plain Result, handlers a CalcResult, and failed()
 * bridges the two. Nothing is kept between queries, so they may come in any order.
 */
#include "engine/multihoop/multihoop_query.h"

#include <cmath>

#include "engine/multihoop/design_split.h"
#include "engine/multihoop/registration_marks.h"
#include "engine/model/internal/record_rules.h"

namespace engine::multihoop {

namespace {

using compile::CalcResult;

// Gives the readers' own refusals one code, with the changing text in the detail, so callers can
// match on the code alone.
Error invalid(std::string detail) { return makeError("multihoop.invalid", std::move(detail)); }

// Every number read here is a coordinate or length in millimetres.
using model::internal::isCoordinate;
using model::internal::notACoordinate;

// Reads one number, treating an absent key and an explicit null alike. The fallback covers only
// those two cases: a value that is present but not a coordinate is an error even when there is a
// fallback.
Result<double> numberAt(const json& args, const char* key, std::optional<double> fallback = std::nullopt) {
  // The contains test must come first, because operator[] on a const json with an absent key is
  // undefined behaviour.
  if (!args.contains(key) || args[key].is_null()) {
    if (fallback) return *fallback;
    return invalid(std::string(key) + " is missing");
  }
  if (!isCoordinate(&args[key])) return invalid(notACoordinate(key));
  return args[key].get<double>();
}

// Follows the same absent-or-null rule as numberAt. Numbers are not taken as flags, so 0 or 1 is
// refused.
Result<bool> flagAt(const json& args, const char* key, bool fallback) {
  if (!args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_boolean()) return invalid(std::string(key) + " is not a boolean");
  return args[key].get<bool>();
}

// The checks run left to right, so the keys are looked up only on an object that has them. An
// omitted point arrives here as null and is refused.
Result<Point> pointFrom(const json& j) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y") || !isCoordinate(&j["x"]) || !isCoordinate(&j["y"])) {
    return invalid(std::string("a point is not {x, y} within ") + geometry::kEngineRangeText);
  }
  return Point{j["x"].get<double>(), j["y"].get<double>()};
}

// Null reads as an empty list, which lets callers leave the argument out. One bad entry fails the
// whole list; otherwise the order is kept.
Result<std::vector<Point>> pointsFrom(const json& j) {
  std::vector<Point> out;
  if (j.is_null()) return out;
  if (!j.is_array()) return invalid("the points are not a list");
  for (const json& p : j) {
    auto q = pointFrom(p);
    if (!q) return q.error();
    out.push_back(*q);
  }
  return out;
}

// Unlike the list readers, this refuses null: a box that is asked for must have all four sides.
Result<Bounds> boundsFrom(const json& j) {
  if (!j.is_object()) return invalid("bounds are not an object");
  Bounds b;
  // Each key is paired with a pointer to its field in b, so one loop body checks and fills all
  // four sides.
  for (auto [key, field] : {std::pair{"minX", &b.minX}, {"minY", &b.minY}, {"maxX", &b.maxX}, {"maxY", &b.maxY}}) {
    // Two checks give two messages: one for a side that is absent or not a number, one for a
    // number that is no coordinate.
    if (!j.contains(key) || !j[key].is_number()) return invalid(std::string("bounds lack ") + key);
    if (!isCoordinate(&j[key])) return invalid(notACoordinate(std::string("the bounds' ") + key));
    *field = j[key].get<double>();
  }
  return b;
}

Result<std::vector<Bounds>> boundsListFrom(const json& j) {
  std::vector<Bounds> out;
  if (j.is_null()) return out;
  if (!j.is_array()) return invalid("the bounds are not a list");
  for (const json& item : j) {
    auto b = boundsFrom(item);
    if (!b) return b.error();
    out.push_back(*b);
  }
  return out;
}

// Sizes must be above zero, so {w: 0, h: 100} fails the whole list. Null still means no sizes.
Result<std::vector<FrameSize>> sizesFrom(const json& j) {
  std::vector<FrameSize> out;
  if (j.is_null()) return out;
  if (!j.is_array()) return invalid("the sizes are not a list");
  for (const json& s : j) {
    // The type checks stand before get<double>(), which throws on a value that is not a number.
    if (!s.is_object() || !s.contains("w") || !s.contains("h") || !isCoordinate(&s["w"]) || !isCoordinate(&s["h"]) ||
        !(s["w"].get<double>() > 0) || !(s["h"].get<double>() > 0)) {
      return invalid("a size is not {w, h} of positive numbers");
    }
    out.push_back({s["w"].get<double>(), s["h"].get<double>()});
  }
  return out;
}

json boundsToJson(const Bounds& b) {
  if (b.empty()) return nullptr;
  return {{"minX", b.minX}, {"minY", b.minY}, {"maxX", b.maxX}, {"maxY", b.maxY}};
}

json pointToJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

json framesToJson(const std::vector<Frame>& frames) {
  json out = json::array();
  for (const Frame& f : frames) out.push_back(frameToJson(f));
  return out;
}

// A project that does not read keeps the model's own error; only a missing key is reported from
// here.
Result<model::Project> projectFrom(const json& args) {
  if (!args.contains("project")) return invalid("the project is missing");
  return model::projectFromJson(args["project"]);
}

// Reads the manual frames from the raw project JSON, not from the parsed Project. Without the key,
// framesFromJson is handed null.
Result<std::vector<Frame>> manualFramesOf(const json& project) {
  return framesFromJson(project.is_object() && project.contains("manualHoops") ? project["manualHoops"] : json());
}

// A plain error as the CalculationError every query answers with.
template <typename T>
CalcResult<json> failed(const Result<T>& r) {
  return compile::fromError(r.error());
}

CalcResult<json> plannedFramesQuery(const json& args) {
  auto project = projectFrom(args);
  if (!project) return failed(project);
  auto settings = multiHoopSettingsFromJson(args.value("settings", json()));
  if (!settings) return failed(settings);
  // Indexing args["project"] relies on projectFrom having found the key above; keep this order.
  auto manual = manualFramesOf(args["project"]);
  if (!manual) return failed(manual);
  const std::vector<Frame> frames = plannedFrames(project->objects, project->hoop, *manual, *settings);
  // The limit comes from the objects, the hoop and the overlap alone, not from the frames just
  // planned.
  const Point limit = gridOffsetLimit(framedBounds(project->objects), project->hoop.widthMm, project->hoop.heightMm,
                                      settings->hoopOverlapMm);
  return json{{"frames", framesToJson(frames)},
              {"limit", pointToJson(limit)},
              {"notInOneFrame", objectsNotInOneFrame(project->objects, frames)}};
}

CalcResult<json> fitFrameSizeQuery(const json& args) {
  auto bounds = boundsFrom(args.value("bounds", json()));
  if (!bounds) return failed(bounds);
  auto sizes = sizesFrom(args.value("sizes", json()));
  if (!sizes) return failed(sizes);
  // The margin may be left out and is then 0, while the bounds above are required.
  auto margin = numberAt(args, "margin", 0.0);
  if (!margin) return failed(margin);
  const FrameSize s = fitFrameSize(*bounds, *sizes, *margin);
  return json{{"w", s.w}, {"h", s.h}};
}

CalcResult<json> centredFrameQuery(const json& args) {
  auto bounds = boundsFrom(args.value("bounds", json()));
  if (!bounds) return failed(bounds);
  auto w = numberAt(args, "w");
  if (!w) return failed(w);
  auto h = numberAt(args, "h");
  if (!h) return failed(h);
  auto col = numberAt(args, "col", 0.0);
  if (!col) return failed(col);
  // The clamp comes before the cast because converting a double outside int's range is undefined.
  // The cast drops the fraction: 2.7 gives column 2, and 5e9 gives 1000000.
  return frameToJson(centredFrame(*bounds, *w, *h, static_cast<int>(std::clamp(*col, -1e6, 1e6))));
}

CalcResult<json> clusterFramesQuery(const json& args) {
  auto project = projectFrom(args);
  if (!project) return failed(project);
  auto sizes = sizesFrom(args.value("sizes", json()));
  if (!sizes) return failed(sizes);
  auto margin = numberAt(args, "margin", 0.0);
  if (!margin) return failed(margin);
  return framesToJson(clusterFrames(project->objects, *sizes, *margin));
}

CalcResult<json> registrationPointsQuery(const json& args) {
  auto frames = framesFromJson(args.value("frames", json()));
  if (!frames) return failed(frames);
  auto objects = boundsListFrom(args.value("objectBounds", json()));
  if (!objects) return failed(objects);
  auto marks = pointsFrom(args.value("marks", json()));
  if (!marks) return failed(marks);
  auto size = numberAt(args, "markSize", kMarkSizeMm);
  if (!size) return failed(size);
  // Read as a double like the other numbers, then limited to 0 to 16 and truncated below: 2.9 asks
  // for 2 marks, 40 for 16. With 0 no frame is short, so no marks are added.
  auto perFrame = numberAt(args, "perFrame", 2.0);
  if (!perFrame) return failed(perFrame);
  const MarkPlacement placed =
      registrationPoints(*frames, *objects, *marks, *size, static_cast<int>(std::clamp(*perFrame, 0.0, 16.0)));
  // Starting from json::array() makes an empty result [] and not null.
  json points = json::array();
  for (Point p : placed.points) points.push_back(pointToJson(p));
  return json{{"points", points}, {"unresolved", placed.unresolved}, {"tight", placed.tight}};
}

CalcResult<json> singleMarkPointQuery(const json& args) {
  auto frames = framesFromJson(args.value("frames", json()));
  if (!frames) return failed(frames);
  auto marks = pointsFrom(args.value("marks", json()));
  if (!marks) return failed(marks);
  const json design = args.value("designBounds", json());
  Bounds designBounds;
  // Absent or null design bounds leave the default Bounds and are no error; any other value must
  // read as a full box.
  if (!design.is_null()) {
    auto b = boundsFrom(design);
    if (!b) return failed(b);
    designBounds = *b;
  }
  auto overlap = numberAt(args, "overlapMm");
  if (!overlap) return failed(overlap);
  auto size = numberAt(args, "markSize", kMarkSizeMm);
  if (!size) return failed(size);
  const auto p = singleMarkPoint(*frames, *marks, designBounds, *overlap, *size);
  // Finding no spot is a valid answer, sent as JSON null and not as an error.
  return p ? pointToJson(*p) : json(nullptr);
}

CalcResult<json> registrationMarkQuery(const json& args) {
  auto point = pointFrom(args.value("point", json()));
  if (!point) return failed(point);
  // Both must be strings before get<std::string>() below, which would throw on another type. Their
  // content is not checked.
  if (!args.contains("colorId") || !args["colorId"].is_string() || !args.contains("id") || !args["id"].is_string()) {
    return compile::fromError(invalid("a mark needs colorId and id as text"));
  }
  auto size = numberAt(args, "size", kMarkSizeMm);
  if (!size) return failed(size);
  return registrationMark(*point, args["colorId"].get<std::string>(), args["id"].get<std::string>(), *size);
}

CalcResult<json> splitDesignQuery(const json& args) {
  auto project = projectFrom(args);
  if (!project) return failed(project);
  auto frames = framesFromJson(args.value("frames", json()));
  if (!frames) return failed(frames);
  // A default SplitOptions supplies the fallbacks for the two overlaps, so those defaults live in
  // one place.
  SplitOptions options;
  auto frameOverlap = numberAt(args, "frameOverlapMm", options.frameOverlapMm);
  if (!frameOverlap) return failed(frameOverlap);
  auto stitchOverlap = numberAt(args, "stitchOverlapMm", options.stitchOverlapMm);
  if (!stitchOverlap) return failed(stitchOverlap);
  auto keepWhole = flagAt(args, "keepWhole", false);
  if (!keepWhole) return failed(keepWhole);
  auto keepGroups = flagAt(args, "keepGroups", false);
  if (!keepGroups) return failed(keepGroups);
  // The braces fill SplitOptions by position. The two overlaps are both doubles, so swapping them
  // would still compile.
  auto shares = splitDesign(project->objects, *frames, {*frameOverlap, *stitchOverlap, *keepWhole, *keepGroups});
  // splitDesign already fails with a CalculationError, so its error is returned as it is, without
  // failed().
  if (!shares) return shares.error();
  json out = json::array();
  for (const FrameShare& s : *shares)
    out.push_back({{"cell", frameToJson(s.cell)}, {"objects", s.objects}, {"cut", s.cut}});
  return out;
}

CalcResult<json> frameProjectsQuery(const json& args) {
  auto project = projectFrom(args);
  if (!project) return failed(project);
  const json settingsJson = args.value("settings", json());
  auto frames = multiHoopSettingsFromJson(settingsJson);
  if (!frames) return failed(frames);
  // Lookups below need an object, so settings of another kind that got past the reader above count
  // as {}.
  const json& s = settingsJson.is_object() ? settingsJson : json::object();
  // The 4 and true are the fallbacks for the two reads that follow. Pieces are therefore kept
  // whole unless keepWhole is false, whereas splitDesignQuery defaults to false.
  ExportSettings settings{*frames, 4, true};
  auto stitchOverlap = numberAt(s, "stitchOverlapMm", settings.stitchOverlapMm);
  if (!stitchOverlap) return failed(stitchOverlap);
  auto keepWhole = flagAt(s, "keepWhole", settings.keepWhole);
  if (!keepWhole) return failed(keepWhole);
  settings.stitchOverlapMm = *stitchOverlap;
  settings.keepWhole = *keepWhole;
  return frameProjects(*project, settings);
}

}  // namespace

// The arguments are checked before the name, so broken JSON answers "model.json" even when the
// query is unknown too.
CalcResult<json> multiHoopQuery(std::string_view query, std::string_view argsJson) {
  // The last argument turns exceptions off: bad text yields a discarded value, which the next line
  // tests.
  const json args = json::parse(argsJson, nullptr, false);
  if (args.is_discarded() || !args.is_object())
    return compile::fromError(makeError("model.json", "the arguments are not a JSON object"));
  using Handler = CalcResult<json> (*)(const json&);
  // A new query needs a handler of this signature and a row here. Names are compared exactly,
  // including case.
  static constexpr std::pair<std::string_view, Handler> kQueries[] = {
      {"plannedFrames", plannedFramesQuery},
      {"fitFrameSize", fitFrameSizeQuery},
      {"centredFrame", centredFrameQuery},
      {"clusterFrames", clusterFramesQuery},
      {"registrationPoints", registrationPointsQuery},
      {"singleMarkPoint", singleMarkPointQuery},
      {"registrationMark", registrationMarkQuery},
      {"splitDesign", splitDesignQuery},
      {"frameProjects", frameProjectsQuery},
  };
  for (const auto& [name, handler] : kQueries) {
    if (name == query) return handler(args);
  }
  return compile::fromError(invalid("no multi-hoop query named " + std::string(query)));
}

}  // namespace engine::multihoop
