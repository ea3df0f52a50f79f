/*
 * Turns project JSON into the typed model, from the project down to its objects, palette entries
 * and hoop. Required parts that are missing or malformed stop the reading at the first error,
 * while optional strings and flags of the wrong type fall back to a default. The project and its
 * objects also keep their source JSON, so keys that are not read here are still available.
 */
#include "engine/model/design.h"

#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/region.h"
#include "engine/model/defaults.h"

namespace engine::model {

namespace {

Error invalid(const std::string& detail) { return makeError("model.invalid", detail); }

// A key that is absent or of another type gives the fallback, with no error.
std::string stringOr(const json& j, const char* key, const std::string& fallback = "") {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

bool boolOr(const json& j, const char* key, bool fallback) {
  return j.contains(key) && j[key].is_boolean() ? j[key].get<bool>() : fallback;
}

// Zero, negative and non-numeric values fail as well as a missing key.
bool positiveInRange(const json& j, const char* key) {
  return j.contains(key) && j[key].is_number() && geometry::inEngineRange(j[key].get<double>()) &&
         j[key].get<double>() > 0;
}

// Whether every point and handle of the path, placed by m, stays in the
// engine's range (a placement can carry a path in range beyond it).
bool placedInRange(const Path& path, const geometry::Affine& m) {
  for (const Subpath& sub : path.subpaths) {
    for (const Anchor& a : sub.anchors) {
      // The anchor and its handles go through one test; a handle that is absent is skipped.
      for (const std::optional<Point>& p : {std::optional<Point>(a.p), a.hIn, a.hOut}) {
        if (p && !geometry::inEngineRange(geometry::applyAffine(m, *p))) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool isMountSide(const std::string& side) {
  return side == "left" || side == "right" || side == "both" || side == "inner" || side == "none";
}

Result<PaletteEntry> paletteEntryFromJson(const json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("hex") || !j["hex"].is_string()) {
    return invalid("palette entry without string id and hex");
  }
  PaletteEntry e;
  e.id = j["id"].get<std::string>();
  e.hex = j["hex"].get<std::string>();
  e.name = stringOr(j, "name");
  e.locked = boolOr(j, "locked", false);
  if (j.contains("thread") && j["thread"].is_object()) {
    const json& t = j["thread"];
    e.thread = ThreadRef{stringOr(t, "manufacturer"), stringOr(t, "series"), stringOr(t, "code")};
  }
  return e;
}

Result<Hoop> hoopFromJson(const json& j) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !positiveInRange(j, "widthMm") ||
      !positiveInRange(j, "heightMm")) {
    return invalid(std::string("hoop without a name and positive widthMm and heightMm within ") +
                   geometry::kEngineRangeText);
  }
  Hoop h;
  h.name = j["name"].get<std::string>();
  h.widthMm = j["widthMm"].get<double>();
  h.heightMm = j["heightMm"].get<double>();
  const std::string side = stringOr(j, "mountSide", "left");
  // An unknown side becomes "left" instead of failing the hoop.
  h.mountSide = isMountSide(side) ? side : "left";
  return h;
}

Result<DesignObject> designObjectFromJson(const json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return invalid("design object without a string id");
  DesignObject o;
  o.id = j["id"].get<std::string>();
  const std::string ref = "object " + o.id;
  if (!j.contains("path")) return invalid(ref + " has no path");
  // Read early, since the stitchPlacement check below needs the path already in o.
  auto path = pathFromJson(j["path"]);
  if (!path) return invalid(ref + ": " + path.error().detail);
  o.path = std::move(*path);
  o.name = stringOr(j, "name");
  o.colorId = stringOr(j, "colorId");
  o.params = j.contains("params") && j["params"].is_object() ? j["params"] : json::object();
  // The mode comes from inside params, so an object without params has the mode "none".
  o.mode = stringOr(o.params, "mode", "none");
  // Null, not an empty object, marks a record without per-mode parameters.
  o.paramsByMode = j.contains("paramsByMode") && j["paramsByMode"].is_object() ? j["paramsByMode"] : json(nullptr);
  o.visible = boolOr(j, "visible", true);
  o.locked = boolOr(j, "locked", false);
  o.groupId = stringOr(j, "groupId");
  o.genId = stringOr(j, "genId");
  const std::string trim = stringOr(j, "trimAfter", "auto");
  // Values other than "trim" and "jump" count as "auto".
  o.trimAfter = (trim == "trim" || trim == "jump") ? trim : "auto";
  o.stopAfter = boolOr(j, "stopAfter", false);
  o.startLocked = boolOr(j, "startLocked", false);
  o.registration = boolOr(j, "registration", false);
  o.bastingFrame = boolOr(j, "bastingFrame", false);
  // Null counts as no placement, but a list of the wrong size or with a non-number fails the
  // object rather than being dropped.
  if (j.contains("stitchPlacement") && !j["stitchPlacement"].is_null()) {
    const json& m = j["stitchPlacement"];
    if (!m.is_array() || m.size() != 6) return invalid(ref + " has a stitchPlacement that is not six numbers");
    std::array<double, 6> a{};
    for (std::size_t i = 0; i < 6; ++i) {
      if (!m[i].is_number() || !std::isfinite(m[i].get<double>()))
        return invalid(ref + " has a non-finite stitchPlacement");
      a[i] = m[i].get<double>();
    }
    if (!placedInRange(o.path, a)) {
      return invalid(ref + " has a stitchPlacement that moves its path beyond " + geometry::kEngineRangeText);
    }
    o.stitchPlacement = a;
  }
  o.raw = j;
  return o;
}

// A missing list of objects or palette entries stays empty, a value that is not a list fails, and
// one bad entry fails the whole project.
Result<Project> projectFromJson(const json& j) {
  if (!j.is_object()) return invalid("project is not an object");
  Project p;
  p.designName = stringOr(j, "designName");
  if (j.contains("objects")) {
    if (!j["objects"].is_array()) return invalid("objects is not a list");
    for (const json& oj : j["objects"]) {
      auto o = designObjectFromJson(oj);
      if (!o) return o.error();
      p.objects.push_back(std::move(*o));
    }
  }
  if (j.contains("palette")) {
    if (!j["palette"].is_array()) return invalid("palette is not a list");
    for (const json& ej : j["palette"]) {
      auto e = paletteEntryFromJson(ej);
      if (!e) return e.error();
      p.palette.push_back(std::move(*e));
    }
  }
  // Set first and replaced only by a hoop that reads well; a malformed one is an error, not a
  // reason to keep the default.
  p.hoop = defaultHoop();
  if (j.contains("hoop") && !j["hoop"].is_null()) {
    auto h = hoopFromJson(j["hoop"]);
    if (!h) return h.error();
    p.hoop = std::move(*h);
  }
  // Copied as it stands, whatever its type, while generators must be an object or become an empty
  // one.
  p.positionCompensation = j.contains("positionCompensation") ? j["positionCompensation"] : json(nullptr);
  p.generators = j.contains("generators") && j["generators"].is_object() ? j["generators"] : json::object();
  p.raw = j;
  return p;
}

}  // namespace engine::model
