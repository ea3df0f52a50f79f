// Appliqué: a piece of fabric sewn onto the ground in three steps. The
// placement line shows where the fabric goes; after the operator has laid
// it on, the tack line holds it; after the excess is trimmed, the cover
// (satin or running stitch) sews over the cut edge.
//
//   AppliqueParams p = readAppliqueParams(object.params);
//   AppliqueSteps s = appliqueSteps(object.path, p, snap.maxSatinStitchMm, snap.runningDynamicStrength);
//   for (const AppliqueStep& step : s.steps) { /* stop hintKey, runs, stop stopAfterKey */ }
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::applique {

using geometry::Line;

// A stretch of a sub-path's outline left without cover: from anchor `from`
// forward (wrapping around) to anchor `to`.
struct CoverGap {
  int sub = 0;
  int from = 0;
  int to = 0;
};

struct AppliqueParams {
  double placementStitchLenMm = 2.5;  // floored at 0.1
  double tackStitchLenMm = 2;         // floored at 0.1
  std::string coverStitch = "satin";  // "satin", "running" or "none"
  double coverWidthMm = 3;
  double coverSpacingMm = 0.24;  // floored at 0.1
  double coverRunStitchLenMm = 2.5;
  bool coverRunBean = false;
  std::vector<CoverGap> coverGaps;
  // The largest satin stitch of the cover; absent: the caller's setting.
  std::optional<double> maxStitchLenMm;
};

// Missing or mistyped values keep the mode's defaults.
AppliqueParams readAppliqueParams(const nlohmann::json& params);

inline constexpr const char* kPlaceFabricHint = "applique.hint.placeFabric";
inline constexpr const char* kTrimFabricHint = "applique.hint.trimFabric";

struct AppliqueStep {
  std::string kind;     // "placement", "tack" or "cover"
  std::string hintKey;  // the stop before the step's runs; "" for none
  std::vector<Line> runs;
  std::string stopAfterKey;  // the stop after them; "" for none
};

struct AppliqueSteps {
  std::vector<AppliqueStep> steps;  // placement, tack, cover
};

// The three steps of the appliqué. Sub-paths of fewer than 3 anchors get no
// tack or cover; a cover whose gaps leave nothing is empty while placement
// and tack still sew. dynamicStrength > 0 lets stitches follow curves
// within 0.6 / strength mm.
AppliqueSteps appliqueSteps(const model::Path& path, const AppliqueParams& p, double largestSatinStitchMm = 8,
                            double dynamicStrength = 0);

}  // namespace engine::stitch::applique
