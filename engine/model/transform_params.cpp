/*
 * Maps the angles and points inside stitch parameters through an affine transform. An object's
 * current and per-mode parameters both go through transformParams, which passes points on to
 * transformPoint. Values of an unexpected type are mostly left as they are instead of raising an
 * error. Angles are stored modulo 180, and for a fill the lost half turn goes into the gradient's
 * reversed flag.
 */
#include "engine/model/transform_params.h"

#include <cmath>
#include <string>

namespace engine::model {

namespace {

using nlohmann::json;

constexpr double kSnapDeg = 1e-9;

// fmod keeps the sign of its input, so -30 first stays -30 and is then lifted to 150.
double mod180(double deg) {
  const double r = std::fmod(deg, 180.0);
  return r < 0 ? r + 180 : r;
}

bool onlyMoves(const geometry::Affine& m) { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1; }

void toggleReversed(json& gradient) {
  if (gradient.value("reversed", false)) {
    // Erasing the key instead of storing false lets two toggles restore a record that never had
    // it.
    gradient.erase("reversed");
  } else {
    gradient["reversed"] = true;
  }
}

}  // namespace

json transformPoint(const json& p, const geometry::Affine& m) {
  if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number()) return p;
  const geometry::Point q = geometry::applyAffine(m, {p["x"].get<double>(), p["y"].get<double>()});
  json out = p;
  out["x"] = q.x;
  out["y"] = q.y;
  return out;
}

double imageAngle(const geometry::Affine& m, double angleDeg) {
  const double theta = geometry::affineAngle(m, angleDeg);
  // Without the snap, rounding would decide whether a gradient flips: 179.9999999999 has to count
  // as 180, and 359.9999999999 as 0.
  if (std::abs(theta - 180) <= kSnapDeg) return 180;
  if (theta <= kSnapDeg || std::abs(theta - 360) <= kSnapDeg) return 0;
  return theta;
}

json transformParams(const json& params, const geometry::Affine& m) {
  if (!params.is_object()) return params;
  const std::string mode =
      params.contains("mode") && params["mode"].is_string() ? params["mode"].get<std::string>() : "";
  if (mode != "fill" && mode != "quilt") return params;
  json out = params;
  const bool turns = !onlyMoves(m);
  if (turns && out.contains("angleDeg") && out["angleDeg"].is_number()) {
    const double theta = imageAngle(m, out["angleDeg"].get<double>());
    out["angleDeg"] = mod180(theta);
    // Tests the unreduced image, since mod180 has dropped the half turn: 100 turned by 90 gives
    // 190, stored as 10 with the flag toggled.
    if (mode == "fill" && theta >= 180 && out.contains("gradient") && out["gradient"].is_object()) {
      toggleReversed(out["gradient"]);
    }
  }
  if (mode != "fill") return out;
  if (turns && out.contains("patternAngleDeg") && out["patternAngleDeg"].is_number()) {
    out["patternAngleDeg"] = mod180(geometry::affineAngle(m, out["patternAngleDeg"].get<double>()));
  }
  // Points move under a pure translation too, so this does not depend on `turns`.
  if (out.contains("guideCurve") && out["guideCurve"].is_array()) {
    for (json& p : out["guideCurve"]) p = transformPoint(p, m);
  }
  if (out.contains("fillAngleLines") && out["fillAngleLines"].is_array()) {
    for (json& line : out["fillAngleLines"]) {
      if (!line.is_object()) continue;
      for (const char* end : {"start", "end"}) {
        if (line.contains(end)) line[end] = transformPoint(line[end], m);
      }
    }
  }
  return out;
}

void transformRecordParams(json& record, const geometry::Affine& m) {
  if (!record.is_object()) return;
  if (record.contains("params")) record["params"] = transformParams(record["params"], m);
  if (record.contains("paramsByMode") && record["paramsByMode"].is_object()) {
    for (auto& [mode, p] : record["paramsByMode"].items()) p = transformParams(p, m);
  }
}

}  // namespace engine::model
