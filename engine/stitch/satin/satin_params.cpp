/*
 * Turns an object's JSON record into typed satin settings and answers width questions from them.
 * Reading goes in layers: defaults first, then whatever valid values the record holds, then
 * limits. The record itself is kept in the result, because the width functions look up profiles
 * there rather than in the typed fields.
 */
#include "engine/stitch/satin/satin_params.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/model/defaults.h"
#include "engine/model/satin_width.h"

namespace engine::stitch::satin {

namespace {

using nlohmann::json;

// The key is checked before indexing, since operator[] on a const json needs it to exist. A
// mistyped or non-finite value leaves out as it was, so callers set the default beforehand.
void readNumber(const json& params, const char* key, double& out) {
  if (!params.contains(key) || !params[key].is_number()) return;
  const double v = params[key].get<double>();
  if (std::isfinite(v)) out = v;
}

void readString(const json& params, const char* key, std::string& out) {
  if (params.contains(key) && params[key].is_string()) out = params[key].get<std::string>();
}

std::vector<bool> closedFlags(const model::Path& path) {
  std::vector<bool> closed;
  for (const model::Subpath& s : path.subpaths) closed.push_back(s.closed);
  return closed;
}

}  // namespace

SatinParams readSatinParams(const json& params, double maxSatinStitchMm) {
  SatinParams p;
  // A key the record leaves out is sewn as the engine defaults file says.
  const auto omitted = [](const char* key) -> const json& { return model::omittedDefault("satin", key); };
  p.style = omitted("style").get<std::string>();
  p.cap = omitted("cap").get<std::string>();
  p.underlay = omitted("underlay").get<std::string>();
  p.tiltDeg = omitted("tiltDeg").get<double>();
  if (!params.is_object()) return p;
  readNumber(params, "widthMm", p.widthMm);
  p.widthMm = std::abs(p.widthMm);
  readNumber(params, "spacingMm", p.spacingMm);
  p.spacingMm = std::max(kMinSpacingMm, p.spacingMm);
  readString(params, "underlay", p.underlay);
  readString(params, "style", p.style);
  readString(params, "cap", p.cap);
  readNumber(params, "tiltDeg", p.tiltDeg);
  p.tiltDeg = std::clamp(p.tiltDeg, -kMaxTiltDeg, kMaxTiltDeg);
  p.foam = params.contains("foam") && params["foam"].is_boolean() && params["foam"].get<bool>();
  p.centreLinePath = params.contains("pathRole") && params["pathRole"] == "centerline";
  p.maxStitchMm = maxSatinStitchMm;
  readNumber(params, "maxStitchLenMm", p.maxStitchMm);
  // Zero or a negative length falls back to the setting, so a record with -2 and a setting of 8
  // gives 8.
  if (!(p.maxStitchMm > 0)) p.maxStitchMm = maxSatinStitchMm;
  p.raw = params;
  return p;
}

WidthFn subpathWidth(const model::Path& path, const SatinParams& p, std::size_t i) {
  const auto profile = model::effectiveWidthProfile(closedFlags(path), p.raw, i);
  if (!profile) return {};
  // Held by shared_ptr because the returned function outlives this call; its copies share one
  // curve.
  auto curve = std::make_shared<model::WidthCurve>(model::stopsFromJson(*profile));
  return [curve](double t) { return curve->at(t); };
}

bool hasWidthProfile(const model::Path& path, const SatinParams& p) {
  // One profiled sub-path is enough, so the search stops at the first.
  for (std::size_t i = 0; i < path.subpaths.size(); ++i) {
    if (model::effectiveWidthProfile(closedFlags(path), p.raw, i)) return true;
  }
  return false;
}

double largestWidth(const SatinParams& p) { return model::maxSatinWidth(p.raw); }

}  // namespace engine::stitch::satin
