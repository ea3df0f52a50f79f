/*
 * Turns a path and satin settings into closed polylines around the area the satin covers.
 * satinOutline picks a width profile for each sub-path and flattens it; outlineOf then resamples
 * the centre line, offsets both sides and joins them into one ring, with caps where capsFor allows
 * them. Positions along the line run from 0 to 1, and the width profile is read at those
 * positions. Stored widths are full widths, while offsets and caps work with half of them.
 */
#include "engine/model/satin_outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/model/internal/record_rules.h"
#include "engine/model/satin_width.h"

namespace engine::model {

using json = nlohmann::json;
using geometry::Point;
using namespace internal;

namespace {

constexpr double kFlattenMm = 0.02;
constexpr double kSampleMm = 0.1;
// Compared with the full width at the end, not the half width; an end of exactly this width gets
// no cap.
constexpr double kMinCapWidthMm = 0.05;

struct Sample {
  Point p;
  Point tangent;
  double position;  // 0 at the start, 1 at the end
};

// The polyline resampled at an even spacing of about 0.1 mm; a closed one
// returns to its start.
std::vector<Sample> resample(const std::vector<Point>& points, bool closed) {
  const geometry::PolylineWalker walker(points, closed);
  const double total = walker.length();
  // At least one piece, so the divisions by `pieces` hold even for a line of no length. A line of
  // 5.26 mm gives 52.6, rounded to 53 pieces of just under 0.1 mm.
  const std::size_t pieces = static_cast<std::size_t>(std::max(1.0, num::jsRound(total / kSampleMm)));
  std::vector<Point> line;
  line.reserve(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) line.push_back(walker.at(total * static_cast<double>(k) / pieces).p);
  std::vector<Point> directions;
  if (closed) {
    // The last sample repeats the first. It is taken off while the directions are computed, so the
    // seam gets its direction from its neighbours around the ring, and then put back with the same
    // direction so that both ends of the sides match there.
    line.pop_back();
    directions = geometry::tangents(line, true);
    line.push_back(line.front());
    directions.push_back(directions.front());
  } else {
    directions = geometry::tangents(line, false);
  }
  std::vector<Sample> out;
  out.reserve(line.size());
  for (std::size_t k = 0; k < line.size(); ++k)
    out.push_back({line[k], directions[k], static_cast<double>(k) / pieces});
  return out;
}

// The slope of the half width per millimetre over the profile's interval at
// one end, positive when the satin widens towards that end.
double endSlope(const std::vector<WidthStop>& stops, bool atEnd, double lengthMm) {
  // Needs at least two stops. With widths 1 and 3 at positions 0.5 and 1 on a 20 mm line, the end
  // slope is (3 − 1) / 0.5 / 20 / 2 = 0.1.
  const WidthStop& outer = atEnd ? stops.back() : stops.front();
  const WidthStop& inner = atEnd ? stops[stops.size() - 2] : stops[1];
  const double span = std::fabs(outer.position - inner.position);
  // Two stops at one position or a line of no length have no slope; 0 leads to a plain half
  // circle.
  if (span <= 0 || lengthMm <= 0) return 0;
  return (outer.widthMm - inner.widthMm) / span / lengthMm / 2;
}

// The cap around `end` in the outward direction `out` with half width h:
// from the first side (end − normal·h) through the tip to the second side.
std::vector<Point> capCurve(Point end, Point out, Point normal, double h, double k) {
  // `reach` is how far the tip lies ahead of the end, and `bend` shapes the sides so that they
  // leave the end at slope k, without a corner against the satin's edge. For k = 0 both keep the
  // values that give a half circle of radius h. With h = 0 the divisions are skipped and the cap
  // shrinks to the end point.
  double reach = h;
  double bend = 1;
  if (h > 0) {
    const double root = std::sqrt(1 + k * k);
    if (k <= 0) {
      // Equal to h · (root + k), but for a negative k this form adds two positive numbers and
      // loses no precision. With k = −0.75, root is 1.25 and the tip lies h / 2 ahead.
      reach = h / (root - k);
      bend = (reach / h) * (reach / h);
    } else {
      // Growth with k is cut off by the second term, which takes over from a k of about 0.25. With
      // k = 0.75 the first term gives 2h and the second about 0.43h, so the tip lies 0.43h ahead.
      reach = std::min(h * (root + k), 0.32 * h / k);
      bend = 1 + 2 * k * reach / h;
    }
  }
  // Steps for each half of the cap, 12 per millimetre of its larger extent, held between 12 and
  // 96. A half circle with h = 2 gets 24 steps and so 49 points.
  const int steps = static_cast<int>(std::max(12.0, std::min(96.0, std::ceil(std::max(h, reach) * 12))));
  auto at = [&](double phi, double side) {
    const double c = num::cos(phi);
    // c runs from 0 at the end to 1 at the tip, where the offset vanishes. The lower bound of 0
    // keeps a rounding error from making the root NaN.
    const double lateral = h * std::sqrt(std::max(0.0, (1 - c) * (1 + bend * c)));
    return end + out * (reach * c) + normal * (side * lateral);
  };
  std::vector<Point> cap;
  cap.reserve(2 * steps + 1);
  const double quarter = std::numbers::pi / 2;
  for (int j = 0; j <= steps; ++j) cap.push_back(at(quarter * (1 - static_cast<double>(j) / steps), -1));
  // Starts at 1 because the first loop has already added the tip.
  for (int j = 1; j <= steps; ++j) cap.push_back(at(quarter * static_cast<double>(j) / steps, 1));
  return cap;
}

struct Caps {
  bool start = false;
  bool end = false;
};

// Which ends of an open sub-path get a cap.
Caps capsFor(const json& params, bool closed, Point start, double startHalf, Point end, double endHalf,
             const CapAgrees& agrees) {
  const json* tilt = field(params, "tiltDeg");
  // Closed sub-paths have no ends to cap, and any tilt other than 0 turns caps off whatever the
  // "cap" setting says.
  if (closed || (isNumber(tilt) && tilt->get<double>() != 0)) return {};
  const json* mode = field(params, "cap");
  const std::string cap = mode && mode->is_string() ? mode->get<std::string>() : "none";
  auto decide = [&](std::string_view own, Point at, double half) {
    // The callback is consulted for "auto" alone, and before the width test, so it may agree to an
    // end that then proves too narrow.
    const bool wanted = cap == "both" || cap == own || (cap == "auto" && (!agrees || agrees(at, half)));
    return wanted && 2 * half > kMinCapWidthMm;
  };
  return {decide("start", start, startHalf), decide("end", end, endHalf)};
}

std::vector<Point> outlineOf(const std::vector<Point>& points, bool closed, const json& profile, const json& params,
                             const CapAgrees& agrees) {
  const std::vector<WidthStop> stops = stopsFromJson(profile);
  const WidthCurve curve(stops);
  const std::vector<Sample> samples = resample(points, closed);
  std::vector<Point> first;
  std::vector<Point> second;
  for (const Sample& s : samples) {
    const Point normal = geometry::leftNormal(s.tangent);
    const double half = curve.at(s.position) / 2;
    first.push_back(s.p - normal * half);
    second.push_back(s.p + normal * half);
  }
  const Sample& head = samples.front();
  const Sample& tail = samples.back();
  const double startHalf = curve.at(0) / 2;
  const double endHalf = curve.at(1) / 2;
  const Caps caps = capsFor(params, closed, head.p, startHalf, tail.p, endHalf, agrees);
  const double length = geometry::polylineLength(points, closed);

  // The ring runs forward along the first side, around the end, back along the second side and
  // around the start. On a closed sub-path the centre line returns to its start, so the two sides
  // are loops joined across the seam.
  std::vector<Point> outline = first;
  if (caps.end) {
    const auto cap =
        capCurve(tail.p, tail.tangent, geometry::leftNormal(tail.tangent), endHalf, endSlope(stops, true, length));
    // The cap's first point is the last point of the first side and its last point is that of the
    // second side. The first is skipped here, and the second side below starts one point later.
    outline.insert(outline.end(), cap.begin() + 1, cap.end());
  }
  outline.insert(outline.end(), second.rbegin() + (caps.end ? 1 : 0), second.rend());
  if (caps.start) {
    // Outward at the start is backwards, so the cap's first side is the
    // satin's second side; run it from there, without both of its ends.
    const Point back = head.tangent * -1.0;
    const auto cap = capCurve(head.p, back, geometry::leftNormal(back), startHalf, endSlope(stops, false, length));
    // The outline already holds both of the cap's ends, as the second side's first point and the
    // ring's own first point. Leaving them out avoids repeated points where the ring closes.
    if (cap.size() > 2) outline.insert(outline.end(), cap.begin() + 1, cap.end() - 1);
  }
  return outline;
}

}  // namespace

std::vector<std::vector<Point>> satinOutline(const Path& path, const json& params, const CapAgrees& agrees) {
  std::vector<bool> closed;
  for (const Subpath& sub : path.subpaths) closed.push_back(sub.closed);
  // Decides for the whole path: without a profile for sub-path 0 the answer is empty, and
  // otherwise that profile serves the sub-paths that have none of their own.
  const std::optional<json> first = effectiveWidthProfile(closed, params, 0);
  if (!first) return {};
  std::vector<std::vector<Point>> outlines;
  for (std::size_t i = 0; i < path.subpaths.size(); ++i) {
    const std::vector<Point> points = geometry::flattenSubpath(path.subpaths[i], kFlattenMm);
    // Skipped sub-paths leave no empty entry, so an outline's index need not be its sub-path's
    // index.
    if (points.size() < 2) continue;
    const std::optional<json> own = effectiveWidthProfile(closed, params, i);
    auto outline = outlineOf(points, closed[i], own ? *own : *first, params, agrees);
    if (outline.size() >= 3) outlines.push_back(std::move(outline));
  }
  return outlines;
}

}  // namespace engine::model
