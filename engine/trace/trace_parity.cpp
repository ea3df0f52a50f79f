// Parity cases of picture tracing: regions, centre lines and the region
// post-processing of the sample pictures, every number compared by its bits.
#include "engine/parity/cases.h"
#include "engine/trace/centerlines.h"
#include "engine/trace/region_post.h"
#include "engine/trace/regions.h"
#include "engine/trace/sample_pictures.h"

namespace engine::parity {

namespace {

// {picture: "eightColor" | "lineDrawing", size, options}.
Result<std::pair<trace::RgbaImage, trace::TraceOptions>> traceArgs(const json& args) {
  // Each key is checked for presence before it is read, because indexing a const JSON object with
  // an absent key is undefined. A size written as 200.0 is refused, being a floating-point number.
  if (!args.is_object() || !args.contains("picture") || !args["picture"].is_string() || !args.contains("size") ||
      !args["size"].is_number_integer()) {
    return makeError("parity.args", "args need a picture name and an integer size");
  }
  const int size = args["size"].get<int>();
  // The upper bound limits a picture to 4 million pixels, or 16 MB of RGBA data.
  if (size < 1 || size > 2000) return makeError("parity.args", "size out of range");
  const std::string name = args["picture"].get<std::string>();
  // The choice at the end takes any name but eightColor for the line drawing, so unknown names
  // must be stopped here.
  if (name != "eightColor" && name != "lineDrawing") return makeError("parity.args", "unknown picture");
  // Absent options become an empty object, which yields the defaults; a value of null would be
  // refused as not an object.
  auto options = trace::traceOptionsFromJson(args.contains("options") ? args["options"] : json::object());
  if (!options) return options.error();
  return std::pair{name == "eightColor" ? trace::eightColorPicture(size) : trace::lineDrawing(size), *options};
}

json pathText(const model::Path& p) { return model::pathToJson(p); }

}  // namespace

json traceRegionsCase(const json& args) {
  auto in = traceArgs(args);
  // Bad arguments are answered with a plain error object holding the detail, while a failed trace
  // below goes through answerText like a result.
  if (!in) return {{"error", in.error().detail}};
  const auto t = trace::traceRegions(in->first, in->second);
  if (!t) return answerText(Result<json>(t.error()));
  json regions = json::array();
  // Regions keep the tracer's order, so a change of order alone changes the answer.
  for (const auto& r : t->regions)
    regions.push_back({{"colorHex", r.colorHex}, {"areaMm2", r.areaMm2}, {"path", pathText(r.path)}});
  return answerText(Result<json>(json{{"paletteHex", t->paletteHex}, {"regions", regions}}));
}

json traceCenterlinesCase(const json& args) {
  auto in = traceArgs(args);
  if (!in) return {{"error", in.error().detail}};
  const auto t = trace::traceCenterlines(in->first, in->second);
  if (!t) return answerText(Result<json>(t.error()));
  json lines = json::array();
  // A line holds a single subpath, wrapped here in a path so that it is written in the same form
  // as a region.
  for (const auto& l : t->lines) lines.push_back({{"color", l.color}, {"path", pathText(model::Path{{l.path}})}});
  return answerText(
      Result<json>(json{{"paletteHex", t->paletteHex}, {"lines", lines}, {"detectedLineArt", t->detectedLineArt}}));
}

// Every region of a traced picture post-processed with circles and angles.
json tracePostProcessCase(const json& args) {
  auto in = traceArgs(args);
  if (!in) return {{"error", in.error().detail}};
  const auto t = trace::traceRegions(in->first, in->second);
  if (!t) return answerText(Result<json>(t.error()));
  json out = json::array();
  for (const auto& r : t->regions) {
    const auto s = trace::postProcessRegion(r.path, {true, true});
    json j = {{"kind", import::stitchKindName(s.kind)}, {"path", pathText(s.path)}};
    // Width and angle are optional, and their keys are written only when a value was found, so a
    // missing key differs from a zero.
    if (s.widthMm) j["widthMm"] = *s.widthMm;
    if (s.fillAngleDeg) j["fillAngleDeg"] = *s.fillAngleDeg;
    out.push_back(std::move(j));
  }
  return answerText(Result<json>(out));
}

}  // namespace engine::parity
