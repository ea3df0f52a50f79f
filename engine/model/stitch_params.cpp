/*
 * Turns stitch parameter records from JSON into new records that hold the known fields of their
 * mode. normalizeParams picks a helper by "mode"; the helpers refuse a record that lacks what the
 * mode needs, copy the required fields and send most optional ones through the keep functions,
 * which leave out a value of the wrong type. normalizeParamsByMode runs the same path for a map
 * with one record per mode. The input is not changed and nothing is remembered between calls.
 * `place` serves only the error messages and gains a field path on the way down.
 */
#include "engine/model/stitch_params.h"

#include <string>

#include "engine/model/defaults.h"
#include "engine/model/ith_params.h"
#include "engine/model/internal/record_rules.h"

namespace engine::model {

using namespace internal;

namespace {

Error invalid(std::string message) { return makeError(kModelInvalid, std::move(message)); }

// The largest sub-path or anchor index an appliqué cover gap may name: the
// generator reads them as ints.
constexpr double kMaxCoverGapIndex = 2'147'483'647;

// "object 3" with "fillAngleLines[0].start" gives "object 3 (fillAngleLines[0].start)";
// a place that names a field path already gets the new one appended to it.
std::string nestedPlace(std::string_view place, const std::string& path) {
  std::string out(place);
  if (!out.empty() && out.back() == ')') {
    // Inserting before the closing bracket keeps one pair of brackets however deep the path:
    // "object 3 (paramsByMode.fill)" becomes "object 3
    // (paramsByMode.fill.fillAngleLines[0].start)".
    out.insert(out.size() - 1, "." + path);
  } else {
    out += " (" + path + ")";
  }
  return out;
}

// Copies the fields of `record` that pass `keep` into `out`.
template <class J, class Keep>
void keepIf(const J& record, J& out, const char* key, Keep keep) {
  // A missing field arrives as null and is still passed to `keep`, so each predicate must answer
  // false for null; otherwise the copy below would read through it.
  const J* v = field(record, key);
  if (keep(v)) out[key] = *v;
}

template <class J>
void keepNumber(const J& record, J& out, const char* key) {
  keepIf(record, out, key, isNumber<J>);
}

template <class J>
void keepTrue(const J& record, J& out, const char* key) {
  keepIf(record, out, key, isTrue<J>);
}

template <class J>
void keepOneOf(const J& record, J& out, const char* key, std::initializer_list<std::string_view> names) {
  keepIf(record, out, key, [&](const J* v) { return isOneOf(v, names); });
}

// Copies the number `key`, or writes `fallback` when it is not one.
template <class J>
void numberOr(const J& record, J& out, const char* key, double fallback) {
  const J* v = field(record, key);
  if (isNumber(v)) {
    out[key] = *v;
  } else {
    out[key] = fallback;
  }
}

// Copies the number `key` limited to [min, max]; false when it is no number.
template <class J>
bool keepClamped(const J& record, J& out, const char* key, double min, double max) {
  const J* v = field(record, key);
  if (!isNumber(v)) return false;
  const double d = v->template get<double>();
  // Only a value outside the range is rewritten, as a double. One inside is copied as the JSON
  // value it was, so an integer 1 in [0, 1] stays an integer, while 1.5 becomes 1.0.
  if (d < min) {
    out[key] = min;
  } else if (d > max) {
    out[key] = max;
  } else {
    out[key] = *v;
  }
  return true;
}

template <class J>
bool allNumbers(const J& record, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    if (!isNumber(field(record, k))) return false;
  }
  return true;
}

template <class J>
J startRecord(const char* mode) {
  // "mode" is set first, so it leads the record when J is ordered_json, which keeps the order of
  // insertion.
  J out = J::object();
  out["mode"] = mode;
  return out;
}

// Width profiles -----------------------------------------------------------

template <class J>
bool validStops(const J& stops, std::size_t maxStops, double minStep, bool strictEnds) {
  // Fewer than two stops cannot span a stretch of the path, so even the loose form asks for two.
  if (!stops.is_array() || stops.size() < 2 || stops.size() > maxStops) return false;
  bool anyPositive = false;
  double previous = 0;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const J& stop = stops[i];
    const J* position = field(stop, "position");
    const J* width = field(stop, "widthMm");
    // Both values must be numbers in range before get<double> reads them below.
    if (!stop.is_object() || !inRange(position, 0, 1) || !inRange(width, 0, 8)) return false;
    const double p = position->template get<double>();
    // Positions must rise strictly even with a minStep of 0, so two stops at 0.5 always fail. With
    // 0.001, 0.5 followed by 0.5005 fails too. The first stop has nothing before it to compare
    // with.
    if (i > 0 && !(p > previous && p - previous >= minStep)) return false;
    previous = p;
    anyPositive = anyPositive || width->template get<double>() > 0;
  }
  if (!strictEnds) return true;
  // The strict form covers the whole path, from exactly 0 to exactly 1, and needs some width: a
  // profile that is 0 throughout would describe no satin at all.
  return stops.front()["position"].template get<double>() == 0 &&
         stops.back()["position"].template get<double>() == 1 && anyPositive;
}

// The stops with only their two fields.
template <class J>
J stopsOf(const J& stops) {
  // Reads both fields without checking them, so the stops must have passed validStops first.
  J out = J::array();
  for (const J& stop : stops) {
    J s = J::object();
    s["position"] = stop["position"];
    s["widthMm"] = stop["widthMm"];
    out.push_back(std::move(s));
  }
  return out;
}

constexpr std::size_t kMaxBranchProfiles = 10'000;
constexpr std::size_t kMaxBranchStops = 200'000;

template <class J>
bool validBranchProfiles(const J& profiles) {
  if (!profiles.is_array() || profiles.size() > kMaxBranchProfiles) return false;
  std::size_t total = 0;
  for (const J& p : profiles) {
    // One branch may have up to 16,384 stops, so 10,000 branches could reach over 163 million; the
    // running total stops at 200,000 without looking at the rest.
    if (!validateBranchProfile(p)) return false;
    total += p.size();
    if (total > kMaxBranchStops) return false;
  }
  return true;
}

// The modes -----------------------------------------------------------------

// The gradient pair of a fill, or null when it is dropped.
template <class J>
J gradientOf(const J& g) {
  // A gradient is optional, so one without a colour id, a position or a width is dropped and the
  // fill itself stays valid.
  const J* colorId = field(g, "colorId");
  if (!colorId || !colorId->is_string() || colorId->template get_ref<const std::string&>().empty()) return nullptr;
  if (!isNumber(field(g, "position")) || !isNumber(field(g, "width"))) return nullptr;
  J out = J::object();
  out["colorId"] = *colorId;
  keepClamped(g, out, "position", 0, 1);
  keepClamped(g, out, "width", 0, 1);
  keepTrue(g, out, "reversed");
  const J* part = field(g, "part");
  // Only part 2 is recorded, as the integer 2 even if it came as 2.0; any other value leaves the
  // field out.
  if (isNumber(part) && part->template get<double>() == 2) out["part"] = 2;
  keepNumber(g, out, "seed");
  // The overlap is optional: when it is missing or no number, keepClamped writes nothing and its
  // false result is ignored.
  keepClamped(g, out, "overlapMm", 0.8, 3.4);
  return out;
}

// Optional fields of a fill do not all fail alike. An unknown turn style or a bad point in an
// angle line fails the record, an unknown underlay becomes "none", and a bad pattern, guide or
// gradient is left out.
template <class J>
Result<J> fillParams(const J& r, std::string_view place) {
  const std::string where(place);
  if (!allNumbers(r, {"angleDeg", "spacingMm", "maxStitchLenMm", "pullCompMm"})) {
    return invalid("invalid fill params in " + where);
  }
  if (const J* turn = field(r, "turnStyle");
      turn && !isOneOf(turn, {"legacy", "short-row", "inset", "backstep", "borderline", "diagonal"})) {
    return invalid("invalid fill turn style in " + where);
  }
  J out = startRecord<J>("fill");
  for (const char* k : {"angleDeg", "spacingMm", "maxStitchLenMm", "pullCompMm"}) out[k] = r[k];
  const J* underlay = field(r, "underlay");
  out["underlay"] =
      isOneOf(underlay, {"none", "centerWalk", "edgeRun", "zigzag", "centerZigzag", "grid"}) ? *underlay : J("none");
  keepNumber(r, out, "pullCompPct");
  keepOneOf(r, out, "pattern",
            {"standard", "brick", "diagonal", "random", "lanes", "wave", "tile", "crosshatch", "contour", "satin",
             "meander", "chevron"});
  keepNumber(r, out, "patternAngleDeg");
  keepNumber(r, out, "satinSplitMm");
  keepOneOf(r, out, "fanDensity", {"off", "normal", "strong"});
  keepIf(r, out, "edgeContour", isBool<J>);
  keepTrue(r, out, "coverThin");
  if (const J* lines = field(r, "fillAngleLines"); lines && lines->is_array()) {
    J kept = J::array();
    // One unusable point fails the whole fill, and the error names the line's index and its end,
    // so the user's direction lines are never thinned out silently.
    for (std::size_t i = 0; i < lines->size(); ++i) {
      const J& line = (*lines)[i];
      J l = J::object();
      for (const char* end : {"start", "end"}) {
        const J* p = field(line, end);
        if (!isPoint(p)) {
          return invalid("invalid point in " + nestedPlace(place, "fillAngleLines[" + std::to_string(i) + "]." + end));
        }
        l[end] = pointOf(*p);
      }
      kept.push_back(std::move(l));
    }
    out["fillAngleLines"] = std::move(kept);
  }
  if (const J* id = field(r, "guidePathId");
      id && id->is_string() && !id->template get_ref<const std::string&>().empty()) {
    out["guidePathId"] = *id;
  }
  // Unlike the angle lines, a guide curve with a bad point is dropped as a whole without an error;
  // keeping the remaining points would change its shape. A curve of fewer than two points is
  // dropped as well.
  if (const J* curve = field(r, "guideCurve"); curve && curve->is_array() && curve->size() >= 2) {
    J kept = J::array();
    for (const J& p : *curve) {
      if (!isPoint(&p)) {
        // Null marks the curve as rejected, since an array would pass the test after the loop.
        kept = nullptr;
        break;
      }
      kept.push_back(pointOf(p));
    }
    if (!kept.is_null()) out["guideCurve"] = std::move(kept);
  }
  keepOneOf(r, out, "guideMode", {"across"});
  keepTrue(r, out, "guideDerived");
  if (const J* g = field(r, "gradient")) {
    J gradient = gradientOf(*g);
    if (!gradient.is_null()) out["gradient"] = std::move(gradient);
  }
  return out;
}

template <class J>
Result<J> satinParams(const J& r, std::string_view place) {
  const std::string where(place);
  if (!allNumbers(r, {"widthMm", "spacingMm"})) return invalid("invalid satin params in " + where);
  // The role and both kinds of profile may be absent, but one that is present must be valid. They
  // are checked before the output is started, so the copying below can rely on them.
  const J* role = field(r, "pathRole");
  if (role && !isOneOf(role, {"centerline"})) return invalid("invalid satin path role");
  const J* branches = field(r, "subpathWidthProfiles");
  if (branches && !validBranchProfiles(*branches)) return invalid("invalid satin branch profiles");
  const J* profile = field(r, "widthProfile");
  if (profile && !validateWidthProfile(*profile)) return invalid("invalid satin width profile in " + where);

  J out = startRecord<J>("satin");
  out["widthMm"] = r["widthMm"];
  out["spacingMm"] = r["spacingMm"];
  const J* underlay = field(r, "underlay");
  // The list is shorter than that of a fill: "edgeRun" and "grid" are valid there, but on a satin
  // they turn into "none".
  out["underlay"] = isOneOf(underlay, {"none", "centerWalk", "zigzag", "centerZigzag"}) ? *underlay : J("none");
  keepOneOf(r, out, "style", {"auto", "centerline", "contour"});
  keepOneOf(r, out, "cap", {"auto", "none", "start", "end", "both"});
  if (role) out["pathRole"] = *role;
  if (branches) {
    // One entry is kept per input profile, in the same order and without skipping any, so a
    // profile's index means the same before and after.
    J kept = J::array();
    for (const J& p : *branches) kept.push_back(stopsOf(p));
    out["subpathWidthProfiles"] = std::move(kept);
  }
  if (profile) out["widthProfile"] = stopsOf(*profile);
  keepNumber(r, out, "tiltDeg");
  keepTrue(r, out, "foam");
  keepTrue(r, out, "autoDensity");
  keepNumber(r, out, "maxStitchLenMm");
  return out;
}

template <class J>
Result<J> runningParams(const J& r, std::string_view place) {
  if (!isNumber(field(r, "stitchLenMm"))) return invalid("invalid running params in " + std::string(place));
  J out = startRecord<J>("running");
  out["stitchLenMm"] = r["stitchLenMm"];
  const bool bean = isTrue(field(r, "bean"));
  if (bean) out["bean"] = true;
  // Basting is a running stitch that is not tied off; a triple stitch is
  // never basting, so bean wins.
  if (!bean) keepTrue(r, out, "basting");
  keepOneOf(r, out, "style", {"plain", "bean", "hand", "cross", "rope", "chain"});
  for (const char* k : {"styleWidthMm", "stylePitchMm", "handStrength", "dynamicStrength"}) keepNumber(r, out, k);
  const J* route = field(r, "route");
  if (isOneOf(route, {"centerline", "redwork"})) out["route"] = *route;
  // The gap belongs to the redwork route alone and is left out for the centre line even when
  // given. A gap of 1.5 is stored as 1.
  if (isOneOf(route, {"redwork"})) keepClamped(r, out, "redworkGapMm", 0, 1);
  return out;
}

template <class J>
Result<J> appliqueParams(const J& r, std::string_view place) {
  const J* fabricHex = field(r, "fabricHex");
  if (!allNumbers(r, {"placementStitchLenMm", "tackStitchLenMm", "coverWidthMm", "coverSpacingMm"}) || !fabricHex ||
      !fabricHex->is_string()) {
    return invalid("invalid applique params in " + std::string(place));
  }
  J out = startRecord<J>("applique");
  out["placementStitchLenMm"] = r["placementStitchLenMm"];
  out["tackStitchLenMm"] = r["tackStitchLenMm"];
  const J* cover = field(r, "coverStitch");
  // An unknown or missing cover takes the recorded default for an omitted field. It passes through
  // std::string so that the value can be built for either JSON type.
  out["coverStitch"] = isOneOf(cover, {"satin", "running", "none"})
                           ? *cover
                           : J(omittedDefault("applique", "coverStitch").get<std::string>());
  out["coverWidthMm"] = r["coverWidthMm"];
  out["coverSpacingMm"] = r["coverSpacingMm"];
  numberOr(r, out, "coverRunStitchLenMm", 2.5);
  // Written as true or false in each record, unlike the flags that go through keepTrue, where a
  // missing field stands for false.
  out["coverRunBean"] = isTrue(field(r, "coverRunBean"));
  out["fabricHex"] = *fabricHex;
  keepOneOf(r, out, "fabric", {"teddy", "waffle", "smooth"});
  keepTrue(r, out, "isPatch");
  if (const J* gaps = field(r, "coverGaps"); gaps && gaps->is_array()) {
    J kept = J::array();
    for (const J& g : *gaps) {
      // A gap without three numbers is skipped and the others stay. A gap with numbers outside the
      // index range fails the record below: "from" as text is skipped, "from" as 3,000,000,000 is
      // an error.
      if (!g.is_object() || !allNumbers(g, {"sub", "from", "to"})) continue;
      // Sub-path and anchor indices: a number no index can reach is a broken record.
      for (const char* k : {"sub", "from", "to"}) {
        if (!inRange(field(g, k), -kMaxCoverGapIndex, kMaxCoverGapIndex)) {
          return invalid("invalid applique params in " + std::string(place));
        }
      }
      J gap = J::object();
      for (const char* k : {"sub", "from", "to"}) gap[k] = g[k];
      kept.push_back(std::move(gap));
    }
    // When no gap survives, the field is left out, so an empty list and a missing one give the
    // same record.
    if (!kept.empty()) out["coverGaps"] = std::move(kept);
  }
  keepNumber(r, out, "maxStitchLenMm");
  return out;
}

template <class J>
Result<J> quiltParams(const J& r, std::string_view place) {
  const J* pattern = field(r, "pattern");
  // Nothing in a quilt has a fallback: each field must be present and valid. "frame" has to be a
  // boolean, yet its value has no effect, since false also comes out as true.
  const bool valid = isOneOf(pattern, {"lines", "diamonds", "waves", "honeycomb", "zigzag", "circles", "windmills",
                                       "circles3", "stars", "stars2", "stars3", "triangles1", "triangles2"}) &&
                     inRange(field(r, "sizeMm"), 1, 100) && isNumber(field(r, "angleDeg")) &&
                     inRange(field(r, "stitchLenMm"), 1, 5) &&
                     isOneOf(field(r, "style"), {"plain", "bean", "double"}) && isBool(field(r, "frame"));
  if (!valid) return invalid("invalid quilt params in " + std::string(place));
  J out = startRecord<J>("quilt");
  for (const char* k : {"pattern", "sizeMm", "angleDeg", "stitchLenMm", "style"}) out[k] = r[k];
  // Quilt rows are always joined along their boundary.
  out["frame"] = true;
  return out;
}

template <class J>
Result<J> manualParams(const J& r) {
  J out = startRecord<J>("manual");
  for (const char* k : {"tie", "splitLong"}) {
    const J* v = field(r, k);
    // Only an explicit false is recorded. A missing field, true and a value of another type all
    // give the same record, so a manual record cannot fail here.
    if (isBool(v) && !v->template get<bool>()) out[k] = false;
  }
  return out;
}

}  // namespace

// Stops for the width along one whole path: 2 to 32 of them, at least 0.001 apart, from 0 to 1
// with some positive width. Widths 0 at 0 and 2 at 1 pass; 0 at both ends alone does not.
template <class J>
bool validateWidthProfile(const J& stops) {
  return validStops(stops, 32, 0.001, true);
}

// Looser than a width profile: up to 16,384 stops, any rising positions and no fixed ends, so
// stops at 0.2 and 0.7 are enough and all widths may be 0.
template <class J>
bool validateBranchProfile(const J& stops) {
  return validStops(stops, 16384, 0, false);
}

template <class J>
Result<J> normalizeParams(const J& record, std::string_view place) {
  const J* mode = field(record, "mode");
  if (!mode || !mode->is_string()) return invalid("invalid stitch params in " + std::string(place));
  // Refers to the string inside `record`, so it stays valid for the comparisons and the error
  // message below.
  const std::string& m = mode->template get_ref<const std::string&>();
  if (m == "fill") return fillParams(record, place);
  if (m == "satin") return satinParams(record, place);
  if (m == "running") return runningParams(record, place);
  if (m == "applique") return appliqueParams(record, place);
  if (m == "quilt") return quiltParams(record, place);
  if (m == "manual") return manualParams(record);
  // A record of mode "none" keeps nothing but its mode.
  if (m == "none") return startRecord<J>("none");
  if (m == "ith") return validateIthParams(record);
  return invalid("unknown stitch mode '" + m + "' in " + std::string(place));
}

template <class J>
Result<J> normalizeParamsByMode(const J& map, std::string_view place) {
  J out = J::object();
  // A missing or malformed map counts as an empty one, so it does not fail the object.
  if (!map.is_object()) return out;
  for (auto it = map.begin(); it != map.end(); ++it) {
    auto normalized = normalizeParams(it.value(), nestedPlace(place, "paramsByMode." + it.key()));
    if (!normalized) {
      // An ITH record holds the whole construction of the object; losing it
      // silently would lose work, so it fails the object instead.
      if (isOneOf(field(it.value(), "mode"), {"ith"})) return normalized.error();
      // Any other broken record is left out and the remaining modes are still kept.
      continue;
    }
    // The key has to name the record's own mode: a "fill" record stored under "satin" is dropped,
    // because a lookup by mode would return the wrong kind.
    if ((*normalized)["mode"] == it.key()) out[it.key()] = std::move(*normalized);
  }
  return out;
}

template <class J>
Result<J> validatePositionCompensation(const J& record) {
  const J* version = field(record, "modelVersion");
  // All five fields are required and none is clamped: a strength of 11 fails instead of becoming
  // 10. Version 1 is the only one accepted, and it is written back as the integer 1.
  const bool valid = isNumber(version) && version->template get<double>() == 1 && isBool(field(record, "enabled")) &&
                     inRange(field(record, "strengthPct"), 0, 10) && inRange(field(record, "rangeMm"), 1, 100) &&
                     inRange(field(record, "maxShiftMm"), 0.1, 3);
  if (!valid) return invalid("position.error.settings");
  J out = J::object();
  out["enabled"] = record["enabled"];
  out["modelVersion"] = 1;
  for (const char* k : {"strengthPct", "rangeMm", "maxShiftMm"}) out[k] = record[k];
  return out;
}

// The public templates are defined in this source file, so each must be listed here to be linked
// from elsewhere. A new public template needs a line in the macro, a new JSON type one more use of
// it.
#define TESSALINE_INSTANTIATE(J)                                           \
  template Result<J> normalizeParams<J>(const J&, std::string_view);       \
  template Result<J> normalizeParamsByMode<J>(const J&, std::string_view); \
  template bool validateWidthProfile<J>(const J&);                         \
  template bool validateBranchProfile<J>(const J&);                        \
  template Result<J> validatePositionCompensation<J>(const J&);
TESSALINE_INSTANTIATE(nlohmann::json)
TESSALINE_INSTANTIATE(nlohmann::ordered_json)
#undef TESSALINE_INSTANTIATE

}  // namespace engine::model
