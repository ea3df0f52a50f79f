// The settings snapshot `snap`: the five user settings every engine job
// reads, copied by the page into each request.
//
//   Snap s = snapFromJson(payload["snap"]);   // absent or bad values: defaults
#pragma once

#include <nlohmann/json.hpp>

namespace engine::model {

struct Snap {
  double maxSatinStitchMm;        // kept within 1 to 8
  double runningDynamicStrength;  // curve adaptation of running stitch
  double trimThresholdMm;
  double tieStitchMm;
  double machineSpeedSpm;
};

// The defaults of the engine defaults record (8, 4, 8, 0.7, 600).
Snap defaultSnap();

// Each finite number present overrides its default; maxSatinStitchMm is
// clamped to its limits, a machine speed of 0 or less keeps the default.
Snap snapFromJson(const nlohmann::json& j);
nlohmann::json snapToJson(const Snap& snap);

}  // namespace engine::model
