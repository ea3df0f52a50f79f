// Fill parameters as the fill generator reads them from an object's params,
// and the needle rules derived from them.
//
//   FillParams p = readFillParams(object.params);
//   stitch::OffsetRule rule = rowOffsetRule(p);     // needle grid per row
//   double split = satinSplitLength(p, snap.maxSatinStitchMm);
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/point.h"

#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

// A direction line drawn over a fill.
struct AngleLine {
  geometry::Point start;
  geometry::Point end;
};

// A two-colour gradient: part 1 fills the shape up to a band, part 2 from it on.
struct GradientParams {
  std::string colorId;         // the other part's colour
  double position = 0.5;       // centre of the band, a share of the extent in [0, 1]
  double width = 0;            // width of the band, a share in [0, 1]
  bool reversed = false;       // part 1 at the high end
  int part = 1;                // 1 or 2
  std::optional<double> seed;  // varies the boundary; a hash of the colour and band by default
  double overlapMm = 1.7;      // the parts' overlap at the boundary, within [0.8, 3.4]
};

struct FillParams {
  double angleDeg = 0;        // rows run along (cos a, -sin a)
  double spacingMm = 0.4;     // floored at 0.05
  double maxStitchLenMm = 3;  // floored at 0.3
  double pullCompMm = 0;      // at least 0
  double pullCompPct = 0;     // at least 0
  std::string pattern = "standard";
  double patternAngleDeg = 30;  // slant of "lanes"
  double satinSplitMm = 0;      // 0: none
  std::string underlay = "none";
  bool edgeContour = false;

  // Options that bend or split the rows.
  bool coverThin = false;
  std::vector<AngleLine> fillAngleLines;  // lines with both ends given
  std::string fanDensity;                 // "off", "normal", "strong"; empty: the pattern's default
  std::vector<geometry::Point> guideCurve;
  bool guideAcross = false;  // rows across the guide instead of along it
  bool hasGradient = false;
  GradientParams gradient;  // read when hasGradient
};

// Missing or mistyped values keep their defaults; numbers are floored as
// noted above, non-finite ones ignored.
FillParams readFillParams(const nlohmann::json& params);

// Whether the guide curve bends the rows: at least 2 points and a
// "standard", "brick" or "diagonal" pattern.
bool guideApplies(const FillParams& p);
// Whether the angle lines bend the rows: at least 2 lines and a "standard"
// or "satin" pattern.
bool angleLinesApply(const FillParams& p);

// The patterns sewn in straight rows ("standard" and every unknown name).
bool isStraightRowPattern(const std::string& pattern);

// The needle-grid offset of each row for the pattern, at the fill's stitch
// length: "standard" staggers by quarters, "brick" by halves, "diagonal"
// and "lanes" slant, "random" hashes with jitter, "wave" and "tile" swing.
OffsetRule rowOffsetRule(const FillParams& p);

// The smaller of the positive finite values of maxSatinMm and the split
// length of the "satin" pattern, or 0 when neither is one.
double satinSplitLength(const FillParams& p, double maxSatinMm);

}  // namespace engine::stitch::fill
