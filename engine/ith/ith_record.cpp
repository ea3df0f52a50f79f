/*
 * Turns a JSON parameter record into typed fields once the model's record check has accepted it.
 * Values come from the record that check returns, not from the caller's own, and the field reads
 * lean on the check instead of testing again. An envelope inside a record passes through the check
 * a second time, wrapped in a minimal record, so that a lone envelope and an enclosed one obey the
 * same rules. The other functions build failures with their stage and the numbers an operator stop
 * shows.
 */
#include "engine/ith/ith_record.h"

#include "engine/model/ith_params.h"

namespace engine::ith {

namespace {

// These four serve actionParams when a record has no zip or no envelope, so that an operator stop
// still has a number under each key.
constexpr double kDefaultZipFoldMm = 6;
constexpr double kDefaultZipOffsetMm = 5;
constexpr double kDefaultHemMm = 10;
constexpr double kDefaultOverlapMm = 20;

std::string text(const json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

// A missing key or a value that is not an array gives an empty list, but an entry that is not a
// string throws, so the record must have passed the check.
std::vector<std::string> texts(const json& j, const char* key) {
  std::vector<std::string> out;
  if (!j.contains(key) || !j[key].is_array()) return out;
  for (const json& v : j[key]) out.push_back(v.get<std::string>());
  return out;
}

Point point(const json& j) { return {j["x"].get<double>(), j["y"].get<double>()}; }

}  // namespace

CalcResult<IthParams> readIthParams(const json& record) {
  auto valid = model::validateIthParams(record);
  if (!valid) {
    CalculationError e{"invalid ITH parameters", valid.error().detail, {}, "", {}};
    return e;
  }
  const json& r = *valid;
  IthParams p;
  p.kind = text(r, "kind");
  p.stitchLenMm = r["stitchLenMm"].get<double>();
  // Exactly 2 gives two passes; another number becomes 1.
  p.passes = r["passes"].get<double>() == 2 ? 2 : 1;
  p.frontSeamOffsetMm = r["frontSeamOffsetMm"].get<double>();
  p.allowanceMm = r["allowanceMm"].get<double>();
  for (const json& o : r["openings"]) {
    p.openings.push_back(
        {o["ring"].get<std::size_t>(), o["position"].get<double>(), o["lengthMm"].get<double>(), text(o, "purpose")});
  }
  for (const json& l : r["layers"])
    p.layers.push_back({text(l, "id"), text(l, "name"), text(l, "location"), text(l, "face")});
  for (const json& s : r["steps"]) {
    Step step;
    step.id = text(s, "id");
    step.kind = text(s, "kind");
    step.note = text(s, "note");
    // messageKey and useOpenings stay unset when the record lacks them, so a reader can tell an
    // absent useOpenings from false.
    if (s.contains("messageKey")) step.messageKey = text(s, "messageKey");
    if (s.contains("useOpenings")) step.useOpenings = s["useOpenings"].get<bool>();
    step.construction = text(s, "construction");
    step.seamRole = text(s, "seamRole");
    step.action = text(s, "action");
    step.layerIds = texts(s, "layerIds");
    step.objectIds = texts(s, "objectIds");
    p.steps.push_back(std::move(step));
  }
  p.preparedPartIds = texts(r, "preparedPartIds");
  if (r.contains("envelope")) p.envelope = readEnvelope(r["envelope"]);
  if (r.contains("zip")) {
    p.zipFoldMm = r["zip"]["foldMm"].get<double>();
    p.zipStitchOffsetMm = r["zip"]["stitchOffsetMm"].get<double>();
  }
  if (r.contains("attachments")) {
    for (const json& a : r["attachments"]) {
      p.attachments.push_back({text(a, "partId"), point(a["position"]), a["angleDeg"].get<double>()});
    }
  }
  return p;
}

std::optional<Envelope> readEnvelope(const json& record) {
  // The record check of a whole params record reads the envelope the same way.
  json probe = {{"kind", "envelope"},
                {"stitchLenMm", 2.5},
                {"passes", 1},
                {"allowanceMm", 0},
                {"openings", json::array()},
                {"layers", json::array()},
                {"steps", json::array()},
                {"preparedPartIds", json::array()},
                {"envelope", record}};
  auto valid = model::validateIthParams(probe);
  if (!valid) return std::nullopt;
  const json& e = (*valid)["envelope"];
  return Envelope{point(e["start"]), point(e["end"]), e["overlapMm"].get<double>(), e["hemMm"].get<double>()};
}

CalculationError ithFailure(std::string_view code, std::string_view stage, const std::string& objectId) {
  CalculationError e = compile::ithError(code, objectId);
  // ithError receives only the code and the object, so the stage is filled in afterwards.
  e.diagnostic.stage = std::string(stage);
  return e;
}

json actionParams(const IthParams& params, const Step& step) {
  // The hem fold shown is half the hem: a 10 mm hem gives 5.
  const double hem = params.envelope ? params.envelope->hemMm : kDefaultHemMm;
  return {{"text", step.note},
          {"parts", step.note},
          {"zipFold", params.zipFoldMm.value_or(kDefaultZipFoldMm)},
          {"offset", params.zipStitchOffsetMm.value_or(kDefaultZipOffsetMm)},
          {"hemFold", hem / 2},
          {"overlap", params.envelope ? params.envelope->overlapMm : kDefaultOverlapMm}};
}

}  // namespace engine::ith
