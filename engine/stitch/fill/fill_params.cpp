/*
 * Turns an object's loosely typed JSON params into a FillParams with bounded numbers, and derives
 * the row rules from it. readFillParams lays the defaults down first, lets well-typed keys
 * overwrite them and applies the floors last, so the functions after it can divide or compare
 * without testing for zero or NaN. Those functions look only at their arguments and change
 * nothing. A pattern name is not checked on reading: rowOffsetRule and isStraightRowPattern treat
 * an unknown one like "standard", while guideApplies and angleLinesApply turn it down.
 */
#include "engine/stitch/fill/fill_params.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/region.h"
#include "engine/model/defaults.h"

namespace engine::stitch::fill {

namespace {

using nlohmann::json;

constexpr double kMinSpacingMm = 0.05;
constexpr double kMinStitchMm = 0.3;
// Rows of "wave" swing through one period every 3.5 mm across the rows, and
// "tile" turns its triangle every 1.2 mm.
constexpr double kWavePeriodMm = 3.5;
constexpr double kTilePeriodMm = 1.2;
constexpr double kMinOverlapMm = 0.8;
constexpr double kMaxOverlapMm = 3.4;

// Leaves out untouched unless the key holds a finite number, so whatever the caller put there
// serves as the default. contains has to come first: operator[] on a const json with a missing key
// is undefined.
void readNumber(const json& params, const char* key, double& out) {
  if (!params.contains(key) || !params[key].is_number()) return;
  const double v = params[key].get<double>();
  if (std::isfinite(v)) out = v;
}

void readString(const json& params, const char* key, std::string& out) {
  if (params.contains(key) && params[key].is_string()) out = params[key].get<std::string>();
}

// Only a JSON true sets a flag; 1 or "true" reads as false.
bool readFlag(const json& params, const char* key) {
  return params.contains(key) && params[key].is_boolean() && params[key].get<bool>();
}

std::optional<geometry::Point> pointOf(const json& v) {
  if (!v.is_object() || !v.contains("x") || !v.contains("y") || !v["x"].is_number() || !v["y"].is_number()) {
    return std::nullopt;
  }
  const geometry::Point q{v["x"].get<double>(), v["y"].get<double>()};
  if (!geometry::inEngineRange(q)) return std::nullopt;
  return q;
}

// The pointer refers into params, so it is valid only while params lives unchanged.
const json* arrayOf(const json& params, const char* key) {
  return params.contains(key) && params[key].is_array() ? &params[key] : nullptr;
}

}  // namespace

FillParams readFillParams(const json& params) {
  FillParams p;
  // A key the record leaves out is sewn as the engine defaults file says.
  const auto omitted = [](const char* key) -> const json& { return model::omittedDefault("fill", key); };
  // These four defaults come from the engine defaults; the other fields keep the initialisers of
  // FillParams.
  p.pattern = omitted("pattern").get<std::string>();
  p.underlay = omitted("underlay").get<std::string>();
  p.patternAngleDeg = omitted("patternAngleDeg").get<double>();
  p.pullCompPct = omitted("pullCompPct").get<double>();
  if (!params.is_object()) return p;
  readNumber(params, "angleDeg", p.angleDeg);
  readNumber(params, "spacingMm", p.spacingMm);
  readNumber(params, "maxStitchLenMm", p.maxStitchLenMm);
  readNumber(params, "pullCompMm", p.pullCompMm);
  readNumber(params, "pullCompPct", p.pullCompPct);
  readNumber(params, "patternAngleDeg", p.patternAngleDeg);
  readNumber(params, "satinSplitMm", p.satinSplitMm);
  readString(params, "pattern", p.pattern);
  readString(params, "underlay", p.underlay);
  // The floors must follow the reads, which would overwrite them: a spacing of 0 or -1 becomes
  // 0.05. There is no upper limit here.
  p.spacingMm = std::max(kMinSpacingMm, p.spacingMm);
  p.maxStitchLenMm = std::max(kMinStitchMm, p.maxStitchLenMm);
  p.pullCompMm = std::max(0.0, p.pullCompMm);
  p.pullCompPct = std::max(0.0, p.pullCompPct);
  p.edgeContour = readFlag(params, "edgeContour");
  p.coverThin = readFlag(params, "coverThin");
  if (const json* lines = arrayOf(params, "fillAngleLines")) {
    for (const json& line : *lines) {
      if (!line.is_object() || !line.contains("start") || !line.contains("end")) continue;
      const auto a = pointOf(line["start"]), b = pointOf(line["end"]);
      // A line with one unusable end is dropped whole, so angleLinesApply counts complete lines
      // only.
      if (a && b) p.fillAngleLines.push_back({*a, *b});
    }
  }
  if (const json* curve = arrayOf(params, "guideCurve")) {
    for (const json& v : *curve) {
      // Unusable points are skipped and their neighbours become adjacent on the curve.
      if (const auto q = pointOf(v)) p.guideCurve.push_back(*q);
    }
  }
  readString(params, "fanDensity", p.fanDensity);
  std::string guideMode;
  readString(params, "guideMode", guideMode);
  p.guideAcross = guideMode == "across";
  p.hasGradient = params.contains("gradient") && params["gradient"].is_object();
  if (p.hasGradient) {
    const json& g = params["gradient"];
    readString(g, "colorId", p.gradient.colorId);
    readNumber(g, "position", p.gradient.position);
    readNumber(g, "width", p.gradient.width);
    p.gradient.position = std::clamp(p.gradient.position, 0.0, 1.0);
    p.gradient.width = std::clamp(p.gradient.width, 0.0, 1.0);
    p.gradient.reversed = readFlag(g, "reversed");
    double part = 1;
    readNumber(g, "part", part);
    // Read as a double and compared, so 2 and 2.0 select part 2, while 3, 1.5 or a missing value
    // give part 1.
    p.gradient.part = part == 2 ? 2 : 1;
    // The seed stays empty unless given, which keeps "no seed" apart from a seed of 0.
    if (g.contains("seed") && g["seed"].is_number() && std::isfinite(g["seed"].get<double>())) {
      p.gradient.seed = g["seed"].get<double>();
    }
    readNumber(g, "overlapMm", p.gradient.overlapMm);
    // An overlap of 0 is lifted to 0.8 and one of 5 cut to 3.4; the default of 1.7 passes
    // unchanged.
    p.gradient.overlapMm = std::clamp(p.gradient.overlapMm, kMinOverlapMm, kMaxOverlapMm);
  }
  return p;
}

bool guideApplies(const FillParams& p) {
  return p.guideCurve.size() >= 2 && (p.pattern == "standard" || p.pattern == "brick" || p.pattern == "diagonal");
}

bool angleLinesApply(const FillParams& p) {
  return p.fillAngleLines.size() >= 2 && (p.pattern == "standard" || p.pattern == "satin");
}

// A list of exceptions: a new pattern without straight rows must be added here, or it counts as
// straight.
bool isStraightRowPattern(const std::string& pattern) {
  return pattern != "crosshatch" && pattern != "satin" && pattern != "contour" && pattern != "meander" &&
         pattern != "chevron";
}

// Patterns without a branch, "standard" among them, get the rule as OffsetRule initialises it.
OffsetRule rowOffsetRule(const FillParams& p) {
  using Kind = OffsetRule::Kind;
  const double L = p.maxStitchLenMm;
  OffsetRule rule;
  if (p.pattern == "brick") {
    rule.kind = Kind::Half;
  } else if (p.pattern == "diagonal") {
    // Each row moves on by L / 6 while that slant stays above 8 degrees.
    rule.kind = Kind::Diagonal;
    rule.spacingMm = p.spacingMm;
    // A step of L / 6 per row of height spacing has the tangent 6 * spacing / L: with L = 3 and
    // spacing 0.4 the needles move 0.5 mm per row, a slant of about 38.7 degrees.
    rule.angleDeg = geometry::radToDeg(num::atan2(6 * p.spacingMm, L));
  } else if (p.pattern == "lanes") {
    rule.kind = Kind::Diagonal;
    rule.spacingMm = p.spacingMm;
    rule.angleDeg = p.patternAngleDeg;
  } else if (p.pattern == "random") {
    rule.kind = Kind::Random;
    rule.strength = L;  // jitter 0.25 L
  } else if (p.pattern == "wave") {
    rule.kind = Kind::Wave;
    rule.spacingMm = p.spacingMm;
    rule.periodMm = kWavePeriodMm;
  } else if (p.pattern == "tile") {
    rule.kind = Kind::Triangle;
    rule.spacingMm = p.spacingMm;
    rule.periodMm = kTilePeriodMm;
  }
  return rule;
}

// In out, 0 stands for "none yet", so the first usable value is taken as it is and the second can
// only lower it: 8 and 5 give 5, 0 and 5 give 5, infinity and 0 give 0.
double satinSplitLength(const FillParams& p, double maxSatinMm) {
  double out = 0;
  for (double v : {maxSatinMm, p.satinSplitMm}) {
    if (std::isfinite(v) && v > 0) out = out > 0 ? std::min(out, v) : v;
  }
  return out;
}

}  // namespace engine::stitch::fill
