// Satin width profiles: the width of a satin column along its path, and the
// widths and extents that follow from a satin's parameters.
//
// A profile is a list of stops {position, widthMm}, position 0 at the path's
// start and 1 at its end. Between stops the width follows a piecewise cubic
// Hermite curve whose slopes are limited so that it never overshoots a stop
// (a local maximum gets a flat tangent), clamped to [0, 8] mm.
//
//   WidthCurve curve(stopsFromJson(params["widthProfile"]));
//   double w = curve.at(0.25);
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace engine::model {

struct WidthStop {
  double position;
  double widthMm;
};

// The stops of a profile record (a checked profile: see validateWidthProfile).
std::vector<WidthStop> stopsFromJson(const nlohmann::json& stops);

class WidthCurve {
 public:
  // `stops`: at least two, positions rising.
  explicit WidthCurve(std::vector<WidthStop> stops);
  // The width at `position`, clamped to [0, 1] first.
  double at(double position) const;

 private:
  std::vector<WidthStop> stops_;
  std::vector<double> tangents_;
};

// The widest the satin of `params` gets: the largest stop of its branch
// profiles and widthMm for a centerline satin with branch profiles, else the
// largest stop of a valid width profile (not with foam), else widthMm.
double maxSatinWidth(const nlohmann::json& params);

// Half of maxSatinWidth, times 1.3 when end caps can reach beyond the path
// (no foam, no tilt other than 0, a valid width profile and a cap other than
// "none").
double satinHalfExtent(const nlohmann::json& params);

// The params with a valid width profile mirrored (a stop at p moves to
// 1 - p), for a path whose direction was reversed; others unchanged.
nlohmann::json reverseWidthProfile(const nlohmann::json& params);

// The profile that shapes sub-path `subpathIndex` of a satin: none for foam;
// a centerline satin's valid branch profile of that sub-path; else a valid
// width profile when the path has sub-paths and is a centerline or open
// throughout. `subpathClosed` lists the closed flag of each sub-path.
std::optional<nlohmann::json> effectiveWidthProfile(const std::vector<bool>& subpathClosed,
                                                    const nlohmann::json& params, std::size_t subpathIndex);

}  // namespace engine::model
