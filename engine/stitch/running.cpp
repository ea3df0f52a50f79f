/*
 * Turns an object's JSON parameters and its path into lines of needle points. The style kind is
 * settled before width and pitch, because their fallbacks depend on it. Line building then follows
 * the route: redwork lines are taken as the route function returns them, while centre lines and
 * sub-paths are first placed at the base step and then decorated by applyStyle. On each route,
 * lines of fewer than two points are dropped.
 */
#include "engine/stitch/running.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/model/defaults.h"

namespace engine::stitch {

namespace {

using Kind = RunningStyle::Kind;
using nlohmann::json;

constexpr double kMinStitchMm = 0.1;
constexpr double kFlattenMm = 0.1;
constexpr double kCornerDeg = 30;

// Falls back when the key is missing, not a number or not finite. Range is not checked: zero and
// negative values pass through, and the step code below applies its own floors.
double numberOr(const json& j, const char* key, double fallback) {
  if (j.is_object() && j.contains(key) && j[key].is_number()) {
    const double v = j[key].get<double>();
    if (std::isfinite(v)) return v;
  }
  return fallback;
}

}  // namespace

RunningParams readRunningParams(const json& params, const model::Snap& snap) {
  const json& d = model::modeDefaults("running");
  // A key the record leaves out is sewn as the engine defaults file says.
  const auto omitted = [](const char* key) -> const json& { return model::omittedDefault("running", key); };
  RunningParams p;
  p.stitchLenMm = numberOr(params, "stitchLenMm", d["stitchLenMm"].get<double>());
  if (params.is_object() && params.contains("route") && params["route"].is_string()) {
    const std::string route = params["route"].get<std::string>();
    // Another route name leaves the route empty, which sews the path's own sub-paths.
    if (route == "redwork" || route == "centerline") p.route = route;
  }
  std::optional<Kind> kind;
  if (params.is_object() && params.contains("style") && params["style"].is_string()) {
    kind = styleKindFromName(params["style"].get<std::string>());
  }
  // An unknown style name counts as no style: the bean flag decides next, then the default style.
  if (!kind) {
    const bool bean =
        params.is_object() && params.contains("bean") && params["bean"].is_boolean() && params["bean"].get<bool>();
    kind = bean ? Kind::Bean : styleKindFromName(omitted("style").get<std::string>()).value_or(Kind::Plain);
  }
  p.style.kind = *kind;
  p.style.widthMm = numberOr(params, "styleWidthMm",
                             omitted(*kind == Kind::Chain ? "chainStyleWidthMm" : "styleWidthMm").get<double>());
  // The fallback pitch depends on the kind: a cross 1 mm wide repeats every 1.6 mm, while a plain
  // line with 1 mm stitches gets 1.5.
  double pitch = std::max(p.stitchLenMm, 1.5);
  if (*kind == Kind::Cross) pitch = p.style.widthMm * 1.6;
  if (*kind == Kind::Rope) pitch = omitted("ropeStylePitchMm").get<double>();
  if (*kind == Kind::Chain) pitch = p.style.widthMm;
  p.style.pitchMm = numberOr(params, "stylePitchMm", pitch);
  p.style.handStrength = numberOr(params, "handStrength", omitted("handStrength").get<double>());
  p.redworkGapMm = numberOr(params, "redworkGapMm", omitted("redworkGapMm").get<double>());
  p.dynamicStrength = numberOr(params, "dynamicStrength", snap.runningDynamicStrength);
  return p;
}

// Strength 4 allows 0.6 / 4 = 0.15 mm. Infinity is a limit that no chord exceeds.
double curveDeviation(double dynamicStrength) { return dynamicStrength > 0 ? 0.6 / dynamicStrength : INFINITY; }

// Cross, rope and chain are resampled at their own pitch later, so their points are placed closely
// enough here to keep the path's shape. With 2.5 mm stitches, a cross of pitch 3.2 is placed at 1
// mm and a rope of pitch 0.35 at 0.35 mm. The 0.15 floor covers a zero or negative pitch.
double baseStep(const RunningParams& p) {
  const double L = std::max(kMinStitchMm, p.stitchLenMm);
  const Kind k = p.style.kind;
  if (k != Kind::Cross && k != Kind::Rope && k != Kind::Chain) return L;
  const double pitch = k == Kind::Cross ? std::min(p.style.pitchMm, 1.0) : p.style.pitchMm;
  return std::min(L, std::max(0.15, pitch));
}

Result<std::vector<Line>> runningLines(const model::Path& path, const RunningParams& p, const RunningRoutes& routes) {
  const double L = std::max(kMinStitchMm, p.stitchLenMm);
  const double deviation = curveDeviation(p.dynamicStrength);
  std::vector<Line> lines;
  const auto keep = [&](Line line) {
    if (line.size() >= 2) lines.push_back(std::move(line));
  };
  // This route takes the plain stitch length rather than the base step, since applyStyle does not
  // run on its lines.
  if (p.route == "redwork") {
    if (!routes.redworkLines) return makeError("running.routeUnavailable", "no redwork route available");
    for (Line& line : routes.redworkLines(path, L, p.redworkGapMm, deviation)) keep(std::move(line));
    return lines;
  }
  const double step = baseStep(p);
  if (p.route == "centerline") {
    if (!routes.centreLines) return makeError("running.routeUnavailable", "no centre lines available");
    for (const geometry::Polyline& centre : routes.centreLines(path)) {
      // Corner positions are handed to stitchLine so that a needle lands on each of them.
      std::vector<Point> cornerPoints;
      for (const auto& c : geometry::corners(centre.points, centre.closed, kCornerDeg)) {
        cornerPoints.push_back(centre.points[c.index]);
      }
      keep(applyStyle(geometry::stitchLine(centre.points, cornerPoints, step, centre.closed, deviation), p.style,
                      centre.closed));
    }
    return lines;
  }
  for (const model::Subpath& sub : path.subpaths) {
    keep(applyStyle(geometry::stitchSubpath(sub, step, kFlattenMm, kCornerDeg, deviation), p.style, sub.closed));
  }
  return lines;
}

}  // namespace engine::stitch
