/*
 * Works out from a satin's JSON params how wide it is at a position, how wide it gets at most, and
 * which profile applies to a sub-path. Apart from stopsFromJson, which relies on its caller, the
 * functions validate a profile before reading its stops, because the stops are indexed without
 * checks. WidthCurve computes its slopes once in the constructor, so at() only has to find a span
 * and evaluate one cubic.
 */
#include "engine/model/satin_width.h"

#include <algorithm>

#include "engine/model/internal/record_rules.h"
#include "engine/model/stitch_params.h"

namespace engine::model {

using json = nlohmann::json;
using namespace internal;

namespace {

constexpr double kMaxWidthMm = 8;
// Caps of a widening satin reach at most this far past the path's end, in
// half widths (see the cap curve of the satin outline).
constexpr double kCapReach = 1.3;

// Callers index params["widthProfile"] directly once this holds. On a const object, a missing key
// would be undefined behaviour there.
bool hasValidProfile(const json& params) {
  const json* profile = field(params, "widthProfile");
  return profile && validateWidthProfile(*profile);
}

bool isCenterline(const json& params) { return isOneOf(field(params, "pathRole"), {"centerline"}); }

double widthOf(const json& params) {
  const json* w = field(params, "widthMm");
  return isNumber(w) ? w->get<double>() : 0;
}

// Looking at the stops alone is enough, as the curve between them never rises above the higher
// one. `start` is a lower bound for the result.
double largestStop(const json& stops, double start) {
  double widest = start;
  for (const json& s : stops) widest = std::max(widest, s["widthMm"].get<double>());
  return widest;
}

}  // namespace

std::vector<WidthStop> stopsFromJson(const json& stops) {
  std::vector<WidthStop> out;
  for (const json& s : stops) out.push_back({s["position"].get<double>(), s["widthMm"].get<double>()});
  return out;
}

// tangents_ takes its size from the member stops_, which is declared first and so already filled;
// the parameter has been moved from by then. Two stops are the minimum because secant[0] is read,
// and equal positions would divide by zero.
WidthCurve::WidthCurve(std::vector<WidthStop> stops) : stops_(std::move(stops)), tangents_(stops_.size(), 0) {
  const std::size_t n = stops_.size();
  std::vector<double> secant(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    secant[i] = (stops_[i + 1].widthMm - stops_[i].widthMm) / (stops_[i + 1].position - stops_[i].position);
  }
  tangents_[0] = secant[0];
  tangents_[n - 1] = secant[n - 2];
  // Inner slopes are a weighted harmonic mean of the two neighbouring secants, which stays near
  // the smaller one and so keeps the curve monotone. For stops (0, 0), (0.1, 1), (0.9, 7) the
  // secants are 10 and 7.5, u is 1.7, v is 1, and the slope at 0.1 is 2.7 / (0.17 + 0.1333) ≈ 8.9.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (secant[i - 1] * secant[i] <= 0) continue;  // a local extreme stays flat: no overshoot
    const double hPrev = stops_[i].position - stops_[i - 1].position;
    const double hNext = stops_[i + 1].position - stops_[i].position;
    const double u = 2 * hNext + hPrev;
    const double v = hNext + 2 * hPrev;
    tangents_[i] = (u + v) / (u / secant[i - 1] + v / secant[i]);
  }
}

double WidthCurve::at(double position) const {
  const double x = std::clamp(position, 0.0, 1.0);
  // Stops at the last span at the latest, so i + 1 stays a valid index. A position exactly on an
  // inner stop is evaluated as the end (t = 1) of the span before it.
  std::size_t i = 0;
  while (i + 2 < stops_.size() && stops_[i + 1].position < x) ++i;
  const WidthStop& a = stops_[i];
  const WidthStop& b = stops_[i + 1];
  const double length = b.position - a.position;
  const double t = (x - a.position) / length;
  const double t2 = t * t;
  const double t3 = t2 * t;
  // The Hermite form h00·a + h10·L·m0 + h01·b + h11·L·m1, written with
  // h00 = 1 − h01 so that a span between two equal widths with flat
  // tangents gives that width exactly, not one rounding off.
  const double h01 = 3 * t2 - 2 * t3;
  const double w = a.widthMm + (b.widthMm - a.widthMm) * h01 +
                   length * ((t3 - 2 * t2 + t) * tangents_[i] + (t3 - t2) * tangents_[i + 1]);
  return std::clamp(w, 0.0, kMaxWidthMm);
}

double maxSatinWidth(const json& params) {
  const json* branches = field(params, "subpathWidthProfiles");
  if (isCenterline(params) && branches && branches->is_array() && !branches->empty()) {
    double widest = widthOf(params);
    // Invalid branch profiles are skipped, and the result never falls below widthMm.
    for (const json& p : *branches) {
      if (validateBranchProfile(p)) widest = largestStop(p, widest);
    }
    return widest;
  }
  if (hasValidProfile(params) && !isTrue(field(params, "foam"))) return largestStop(params["widthProfile"], 0);
  return widthOf(params);
}

double satinHalfExtent(const json& params) {
  const double half = maxSatinWidth(params) / 2;
  const json* cap = field(params, "cap");
  const json* tilt = field(params, "tiltDeg");
  const bool tilted = isNumber(tilt) && tilt->get<double>() != 0;
  // Any cap string other than "none" counts, "auto" included, so the extent leaves room for a cap
  // that may not be drawn. A widest stop of 5 mm gives 2.5 · 1.3 = 3.25.
  const bool caps = !isTrue(field(params, "foam")) && !tilted && hasValidProfile(params) && cap && cap->is_string() &&
                    !isOneOf(cap, {"none"});
  return caps ? half * kCapReach : half;
}

json reverseWidthProfile(const json& params) {
  if (!isOneOf(field(params, "mode"), {"satin"}) || !hasValidProfile(params)) return params;
  json reversed = json::array();
  const json& stops = params["widthProfile"];
  // Walking backwards keeps the mirrored positions rising, as WidthCurve needs: stops at 0, 0.4, 1
  // become 0, 0.6, 1.
  for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
    reversed.push_back({{"position", 1 - (*it)["position"].get<double>()}, {"widthMm", (*it)["widthMm"]}});
  }
  json out = params;
  out["widthProfile"] = std::move(reversed);
  return out;
}

std::optional<json> effectiveWidthProfile(const std::vector<bool>& subpathClosed, const json& params,
                                          std::size_t subpathIndex) {
  if (isTrue(field(params, "foam"))) return std::nullopt;
  const bool centerline = isCenterline(params);
  // A list shorter than the path, or an invalid entry, falls through to the common width profile
  // below.
  if (const json* branches = field(params, "subpathWidthProfiles"); centerline && branches && branches->is_array() &&
                                                                    subpathIndex < branches->size() &&
                                                                    validateBranchProfile((*branches)[subpathIndex])) {
    return (*branches)[subpathIndex];
  }
  const bool allOpen = std::none_of(subpathClosed.begin(), subpathClosed.end(), [](bool closed) { return closed; });
  // none_of is true for an empty list, so a path without sub-paths has to be ruled out separately.
  if (!subpathClosed.empty() && (centerline || allOpen) && hasValidProfile(params)) return params["widthProfile"];
  return std::nullopt;
}

}  // namespace engine::model
