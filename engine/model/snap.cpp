/*
 * Fills a Snap from the engine defaults, lays the usable numbers of a request over it and writes
 * it back as JSON. The one table kFields drives all three steps.
 */
#include "engine/model/snap.h"

#include <cmath>

#include "engine/model/defaults.h"

namespace engine::model {

namespace {

struct Field {
  const char* key;
  double Snap::*member;
};

constexpr Field kFields[] = {
    {"maxSatinStitchMm", &Snap::maxSatinStitchMm}, {"runningDynamicStrength", &Snap::runningDynamicStrength},
    {"trimThresholdMm", &Snap::trimThresholdMm},   {"tieStitchMm", &Snap::tieStitchMm},
    {"machineSpeedSpm", &Snap::machineSpeedSpm},
};

}  // namespace

Snap defaultSnap() {
  const json& d = engineDefaults();
  Snap s{};
  // Each key of kFields must exist in the defaults record: the const operator[] cannot add a
  // missing one.
  for (const Field& f : kFields) s.*f.member = d[f.key].get<double>();
  return s;
}

Snap snapFromJson(const nlohmann::json& j) {
  Snap s = defaultSnap();
  if (!j.is_object()) return s;
  for (const Field& f : kFields) {
    // A JSON value built in code can hold NaN or infinity, which is_number accepts.
    if (j.contains(f.key) && j[f.key].is_number() && std::isfinite(j[f.key].get<double>())) {
      s.*f.member = j[f.key].get<double>();
    }
  }
  s.maxSatinStitchMm = limitsOf("maxSatinStitchMm").clamp(s.maxSatinStitchMm);
  if (!(s.machineSpeedSpm > 0)) s.machineSpeedSpm = defaultSnap().machineSpeedSpm;
  return s;
}

nlohmann::json snapToJson(const Snap& snap) {
  nlohmann::json j = nlohmann::json::object();
  for (const Field& f : kFields) j[f.key] = snap.*f.member;
  return j;
}

}  // namespace engine::model
