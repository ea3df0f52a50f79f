/*
 * Runs one named model check or satin width query on JSON text and returns the outcome as JSON.
 * Both entry points parse first, so text that is not JSON fails with "model.json" before the name
 * is looked at, and an unknown name fails with "model.check". Checks read an ordered_json, which
 * keeps the record's key order, and pass through valueOf to get one common result type; width
 * queries use plain json.
 */
#include "engine/model/model_checks.h"

#include <nlohmann/json.hpp>

#include "engine/model/ith_params.h"
#include "engine/model/satin_width.h"
#include "engine/model/stitch_font.h"
#include "engine/model/stitch_params.h"
#include "engine/model/thread_color.h"

namespace engine::model {

namespace {

using Json = nlohmann::ordered_json;

template <class Value>
Result<Json> valueOf(const Result<Value>& r) {
  if (!r) return r.error();
  return Json(*r);
}

// A false from a check that returns bool becomes a successful answer holding false, so a caller
// must read the value as well as test for an Error.
Result<Json> valueOf(bool value) { return Json(value); }

Result<nlohmann::json> widthsAt(const nlohmann::json& args) {
  const nlohmann::json* profile = args.is_object() && args.contains("profile") ? &args["profile"] : nullptr;
  const nlohmann::json* positions = args.is_object() && args.contains("positions") ? &args["positions"] : nullptr;
  // The null tests come first because the pointers are dereferenced right after them, and the
  // profile is validated before stopsFromJson reads it.
  if (!profile || !validateBranchProfile(*profile) || !positions || !positions->is_array()) {
    return makeError(kModelInvalid, "invalid width profile");
  }
  const WidthCurve curve(stopsFromJson(*profile));
  std::vector<double> widths;
  // A position that is not a number yields 0, which keeps widths aligned with positions: [0, "x",
  // 1] gives three widths, the middle one 0.
  for (const auto& p : *positions) widths.push_back(p.is_number() ? curve.at(p.get<double>()) : 0);
  return nlohmann::json(widths);
}

}  // namespace

Result<Json> checkModelRecord(std::string_view check, std::string_view recordJson, std::string_view place) {
  const Json record = Json::parse(recordJson, nullptr, false);
  if (record.is_discarded()) return makeError("model.json", "the record is not JSON text");
  if (check == "params") return valueOf(normalizeParams(record, place));
  if (check == "paramsByMode") return valueOf(normalizeParamsByMode(record, place));
  if (check == "ith") return valueOf(validateIthParams(record));
  if (check == "positionCompensation") return valueOf(validatePositionCompensation(record));
  if (check == "threadColor") return valueOf(validateThreadColor(record, place));
  if (check == "widthProfile") return valueOf(validateWidthProfile(record));
  if (check == "branchProfile") return valueOf(validateBranchProfile(record));
  if (check == "stitchGlyph") return valueOf(validateStitchGlyph(record));
  if (check == "stitchFont") return valueOf(validateStitchFont(record));
  return makeError("model.check", "no model check named '" + std::string(check) + "'");
}

Result<nlohmann::json> satinWidthQuery(std::string_view query, std::string_view argsJson) {
  // The engine's json, not ordered_json: these answers hold the records the
  // compile reads, and record order matters only in normalised records.
  const nlohmann::json args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded()) return makeError("model.json", "the arguments are not JSON text");
  if (query == "widthAt") return widthsAt(args);
  if (query == "maxSatinWidth") return nlohmann::json(maxSatinWidth(args));
  if (query == "satinHalfExtent") return nlohmann::json(satinHalfExtent(args));
  if (query == "reverseWidthProfile") return nlohmann::json(reverseWidthProfile(args));
  if (query == "effectiveWidthProfile") {
    std::vector<bool> closed;
    // The parser stores an integer as unsigned only when it has no minus sign, so a subpathIndex
    // of -1 or 1.0 is refused here.
    const bool shaped = args.is_object() && args.contains("closed") && args["closed"].is_array() &&
                        args.contains("params") && args.contains("subpathIndex") &&
                        args["subpathIndex"].is_number_unsigned();
    if (!shaped) return makeError(kModelInvalid, "effectiveWidthProfile needs closed, params and subpathIndex");
    // An entry that is not a boolean counts as false instead of being skipped, so later entries
    // keep their index.
    for (const auto& c : args["closed"]) closed.push_back(c.is_boolean() && c.get<bool>());
    auto profile = effectiveWidthProfile(closed, args["params"], args["subpathIndex"].get<std::size_t>());
    // Having no profile is a valid outcome and is answered as null, not as an Error.
    return nlohmann::json(profile ? *profile : nlohmann::json(nullptr));
  }
  return makeError("model.check", "no satin width query named '" + std::string(query) + "'");
}

}  // namespace engine::model
