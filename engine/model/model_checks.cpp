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

std::string errorReply(const Error& e) { return Json{{"error", e.code}, {"detail", e.detail}}.dump(); }

std::string reply(const Result<Json>& r) {
  if (!r) return errorReply(r.error());
  return Json{{"value", *r}}.dump();
}

std::string reply(bool value) { return Json{{"value", value}}.dump(); }

template <class Value>
std::string valueReply(const Value& value) {
  return nlohmann::json{{"value", value}}.dump();
}

std::string widthsAt(const nlohmann::json& args) {
  const nlohmann::json* profile = args.is_object() && args.contains("profile") ? &args["profile"] : nullptr;
  const nlohmann::json* positions = args.is_object() && args.contains("positions") ? &args["positions"] : nullptr;
  if (!profile || !validateBranchProfile(*profile) || !positions || !positions->is_array()) {
    return errorReply(makeError(kModelInvalid, "invalid width profile"));
  }
  const WidthCurve curve(stopsFromJson(*profile));
  std::vector<double> widths;
  for (const auto& p : *positions) widths.push_back(p.is_number() ? curve.at(p.get<double>()) : 0);
  return valueReply(widths);
}

}  // namespace

std::string checkModelRecord(std::string_view check, std::string_view recordJson, std::string_view place) {
  const Json record = Json::parse(recordJson, nullptr, false);
  if (record.is_discarded()) return errorReply(makeError("model.json", "the record is not JSON text"));
  if (check == "params") return reply(normalizeParams(record, place));
  if (check == "paramsByMode") return reply(normalizeParamsByMode(record, place));
  if (check == "ith") return reply(validateIthParams(record));
  if (check == "positionCompensation") return reply(validatePositionCompensation(record));
  if (check == "threadColor") return reply(validateThreadColor(record, place));
  if (check == "widthProfile") return reply(validateWidthProfile(record));
  if (check == "branchProfile") return reply(validateBranchProfile(record));
  if (check == "stitchGlyph") return reply(validateStitchGlyph(record));
  if (check == "stitchFont") return reply(validateStitchFont(record));
  return errorReply(makeError("model.check", "no model check named '" + std::string(check) + "'"));
}

std::string satinWidthQuery(std::string_view query, std::string_view argsJson) {
  // The engine's json, not ordered_json: these answers hold the records the
  // compile reads, and record order matters only in normalised records.
  const nlohmann::json args = nlohmann::json::parse(argsJson, nullptr, false);
  if (args.is_discarded()) return errorReply(makeError("model.json", "the arguments are not JSON text"));
  if (query == "widthAt") return widthsAt(args);
  if (query == "maxSatinWidth") return valueReply(maxSatinWidth(args));
  if (query == "satinHalfExtent") return valueReply(satinHalfExtent(args));
  if (query == "reverseWidthProfile") return valueReply(reverseWidthProfile(args));
  if (query == "effectiveWidthProfile") {
    std::vector<bool> closed;
    const bool shaped = args.is_object() && args.contains("closed") && args["closed"].is_array() && args.contains("params") &&
                        args.contains("subpathIndex") && args["subpathIndex"].is_number_unsigned();
    if (!shaped) return errorReply(makeError(kModelInvalid, "effectiveWidthProfile needs closed, params and subpathIndex"));
    for (const auto& c : args["closed"]) closed.push_back(c.is_boolean() && c.get<bool>());
    auto profile = effectiveWidthProfile(closed, args["params"], args["subpathIndex"].get<std::size_t>());
    return valueReply(profile ? *profile : nlohmann::json(nullptr));
  }
  return errorReply(makeError("model.check", "no satin width query named '" + std::string(query) + "'"));
}

}  // namespace engine::model
