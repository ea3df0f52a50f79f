// Satin parameters as the satin generator reads them from an object's
// params, and the width function of each sub-path.
//
//   SatinParams p = readSatinParams(object.params, snap.maxSatinStitchMm);
//   WidthFn w = subpathWidth(path, p, 0);   // empty: the fixed widthMm
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/model/path.h"

namespace engine::stitch::satin {

// The width (mm) at a fraction 0 ... 1 of a line's length.
using WidthFn = std::function<double(double position)>;

struct SatinParams {
  double widthMm = 2.5;
  double spacingMm = 0.24;        // floored at 0.1
  std::string underlay = "none";  // "none", "centerWalk", "zigzag", "centerZigzag"
  std::string style = "auto";     // "auto", "centerline", "contour"
  std::string cap = "none";       // "auto", "none", "start", "end", "both"
  double tiltDeg = 0;             // clamped to +-75
  bool foam = false;
  bool centreLinePath = false;  // pathRole "centerline"
  double maxStitchMm = 8;       // the largest satin stitch
  nlohmann::json raw;           // the record, for its width profiles

  bool zigzagUnderlay() const { return underlay == "zigzag" || underlay == "centerZigzag"; }
  bool centreWalkUnderlay() const { return underlay == "centerWalk" || underlay == "centerZigzag"; }
  double underlaySpacing() const { return std::max(1.5, spacingMm); }
};

inline constexpr double kMinSpacingMm = 0.1;
inline constexpr double kMaxTiltDeg = 75;
// Rungs narrower than this are sewn as a centre walk.
inline constexpr double kMinZigzagWidthMm = 1;
inline constexpr double kUnderlayInsetMm = 0.4;
inline constexpr double kCentreWalkStitchMm = 2;
// The widest column the rail and centre-line styles take on.
inline constexpr double kMaxStyleWidthMm = 12;

// Missing or mistyped values keep their defaults; `maxSatinStitchMm` is the
// setting used when the params name no `maxStitchLenMm`.
SatinParams readSatinParams(const nlohmann::json& params, double maxSatinStitchMm);

// The width profile of sub-path i as a function of the position along it;
// empty when that sub-path has none (foam, closed sub-paths of a drawn
// outline, no valid profile).
WidthFn subpathWidth(const model::Path& path, const SatinParams& p, std::size_t i);

// True when some sub-path has a width profile.
bool hasWidthProfile(const model::Path& path, const SatinParams& p);

// The largest width of the satin: its largest profile width, else widthMm.
double largestWidth(const SatinParams& p);

}  // namespace engine::stitch::satin
