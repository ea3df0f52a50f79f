/*
 * Turns an import's result into JSON, and holds the range check and the error that the importers
 * share.
 */
#include "engine/import/import_result.h"

#include "engine/geometry/region.h"

namespace engine::import {

// The return after the switch covers a value outside the enumerators.
const char* stitchKindName(StitchKind k) {
  switch (k) {
    case StitchKind::Fill:
      return "fill";
    case StitchKind::Satin:
      return "satin";
    case StitchKind::Running:
      return "running";
  }
  return "fill";
}

// A missing handle counts as within range; the first point or handle outside ends the search.
bool inEngineRange(const model::Path& path) {
  const auto inRange = [](const std::optional<geometry::Point>& h) { return !h || geometry::inEngineRange(*h); };
  for (const model::Subpath& s : path.subpaths) {
    for (const model::Anchor& a : s.anchors) {
      if (!geometry::inEngineRange(a.p) || !inRange(a.hIn) || !inRange(a.hOut)) return false;
    }
  }
  return true;
}

json importResultJson(const ImportResult& result) {
  json objects = json::array();
  for (const ImportObject& o : result.objects) {
    json j = {
        {"name", o.name}, {"path", model::pathToJson(o.path)}, {"color", o.color}, {"kind", stitchKindName(o.kind)}};
    // Absent optionals leave their key out instead of writing null.
    if (o.widthMm) j["widthMm"] = *o.widthMm;
    if (o.group) j["group"] = *o.group;
    objects.push_back(std::move(j));
  }
  json colors = json::array();
  for (const ImportColor& c : result.colors) colors.push_back({{"hex", c.hex}, {"name", c.name}});
  json warnings = json::array();
  for (const ImportWarning& w : result.warnings) {
    // A warning made with {} holds null params; it is written as an empty object, so readers find
    // an object either way.
    warnings.push_back({{"key", w.key}, {"params", w.params.is_null() ? json::object() : w.params}, {"text", w.text}});
  }
  return {{"objects", std::move(objects)}, {"colors", std::move(colors)}, {"warnings", std::move(warnings)}};
}

Error tooComplex(const std::string& what) {
  return makeError("import.tooComplex", "the drawing is too complex to import (" + what + ")");
}

}  // namespace engine::import
