/*
 * Decides how a traced path is to be stitched. When circles are asked for, the path is flattened
 * and its rings are fitted with circles, and a disc or a concentric ring is replaced by exact
 * circles; other shapes keep their path. The fill angle comes from turning the flattened rings and
 * counting how often scan rows break. Both ways use the same nesting depths to tell holes from
 * outer rings.
 */
#include "engine/trace/region_post.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/model/shapes.h"

namespace engine::trace {

namespace {

using geometry::Point;
using geometry::Ring;
using geometry::Rings;

constexpr std::size_t kMaxCircleAnchors = 2000;
constexpr double kCircleFlattenMm = 0.05;
constexpr double kAngleFlattenMm = 0.2;
constexpr int kMaxRows = 600;

model::Path circlePath(const Circle& c) {
  return model::generateShapePath("ellipse", {c.centre.x - c.radius, c.centre.y - c.radius, 2 * c.radius, 2 * c.radius},
                                  nlohmann::json::object());
}

// Depths by containment of each ring's first point.
std::vector<int> depths(const Rings& rings) {
  std::vector<int> d(rings.size(), 0);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (i != j && geometry::pointInRing(rings[i].front(), rings[j])) ++d[i];
    }
  }
  return d;
}

std::optional<RegionStitch> asCircle(const model::Path& path) {
  std::size_t anchors = 0;
  for (const auto& s : path.subpaths) anchors += s.anchors.size();
  if (anchors > kMaxCircleAnchors) return std::nullopt;
  Rings rings;
  for (const auto& s : path.subpaths) {
    Ring r = geometry::flattenSubpath(s, kCircleFlattenMm);
    if (r.size() >= 8) rings.push_back(std::move(r));
  }
  if (rings.empty() || rings.size() > 2) return std::nullopt;
  const std::vector<int> d = depths(rings);
  const std::size_t outer = static_cast<std::size_t>(std::find(d.begin(), d.end(), 0) - d.begin());
  // One ring of even depth is wanted: a disc gives depths {0} and a ring {0, 1}, while two shapes
  // side by side give {0, 0} and are refused.
  if (outer >= rings.size() || std::count_if(d.begin(), d.end(), [](int v) { return v % 2 == 0; }) != 1)
    return std::nullopt;
  const auto big = fitCircle(rings[outer]);
  if (!big) return std::nullopt;
  RegionStitch out;
  if (rings.size() == 1) {
    out.path = circlePath(*big);
    return out;
  }
  const auto small = fitCircle(rings[1 - outer]);
  if (!small || distance(small->centre, big->centre) > 0.05 * big->radius) return std::nullopt;
  // Radii of 10 and 5 mm give a width of 5, so a satin circle of radius 7.5; below 1 mm a running
  // line is used, and above 8 mm both circles are kept as a fill.
  const double width = big->radius - small->radius;
  const Circle middle{big->centre, (big->radius + small->radius) / 2};
  if (width < 1) {
    out.kind = import::StitchKind::Running;
    out.path = circlePath(middle);
  } else if (width <= 8) {
    out.kind = import::StitchKind::Satin;
    out.path = circlePath(middle);
    out.widthMm = width;
  } else {
    out.path = circlePath(*big);
    out.path.subpaths.push_back(circlePath(*small).subpaths[0]);
  }
  return out;
}

// Extra row pieces of the rings turned so that the angle's rows run along x.
double extraPieces(const Rings& rings, double angleDeg, double pitch) {
  const double a = geometry::degToRad(angleDeg);
  // Turning by the angle brings the direction (c, -s) onto the x axis, so horizontal scan rows
  // stand for rows at that angle.
  const double c = num::cos(a), s = num::sin(a);
  Rings turned;
  geometry::Bounds box;
  for (const Ring& r : rings) {
    Ring t;
    for (const Point& p : r) {
      t.push_back({p.x * c - p.y * s, p.x * s + p.y * c});
      box.add(t.back());
    }
    turned.push_back(std::move(t));
  }
  const double step = std::max(pitch, box.height() / kMaxRows);
  double count = 0;
  std::vector<double> xs;
  for (double y = box.minY + step / 2; y < box.maxY; y += step) {
    xs.clear();
    for (const Ring& r : turned) {
      for (std::size_t i = 0; i < r.size(); ++i) {
        const Point p = r[i], q = r[(i + 1) % r.size()];
        // The half-open test counts a vertex on the row once and skips level edges, which also
        // keeps q.y - p.y from being zero.
        if ((p.y <= y) != (q.y <= y)) xs.push_back(p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x));
      }
    }
    const std::size_t pieces = xs.size() / 2;
    // A row across eight teeth has 16 crossings, so 8 pieces and 7 extra.
    if (pieces > 0) count += static_cast<double>(pieces - 1);
  }
  return count;
}

// Scores 0 for 45 and 135 degrees, 0.375 for 11.25 and 1.5 for 0 and 90, so equal counts favour
// the diagonals.
double anglePenalty(double deg) {
  return std::min(std::fabs(deg - 45), std::fabs(deg - 135)) / 90 + (std::fmod(deg, 90.0) == 0 ? 1 : 0);
}

}  // namespace

std::optional<Circle> fitCircle(const std::vector<Point>& pts) {
  if (pts.size() < 3) return std::nullopt;
  Point mean{0, 0};
  for (const Point& p : pts) mean = mean + p;
  mean = mean * (1.0 / static_cast<double>(pts.size()));
  double suu = 0, suv = 0, svv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
  for (const Point& p : pts) {
    const double u = p.x - mean.x, v = p.y - mean.y;
    suu += u * u, suv += u * v, svv += v * v;
    suuu += u * u * u, svvv += v * v * v, suvv += u * v * v, svuu += v * u * u;
  }
  const double det = suu * svv - suv * suv;
  // Points on one line, or all in one place, determine no centre.
  if (std::fabs(det) < 1e-18) return std::nullopt;
  const double bu = (suuu + suvv) / 2, bv = (svvv + svuu) / 2;
  const Point centre{mean.x + (bu * svv - bv * suv) / det, mean.y + (suu * bv - suv * bu) / det};
  double radius = 0;
  for (const Point& p : pts) radius += distance(p, centre);
  radius /= static_cast<double>(pts.size());
  const double allowed = std::max(0.25, 0.01 * radius);
  for (const Point& p : pts) {
    if (std::fabs(distance(p, centre) - radius) > allowed) return std::nullopt;
  }
  return Circle{centre, radius};
}

double autoFillAngle(const model::Path& path) {
  const Rings rings = geometry::pathRings(path, kAngleFlattenMm);
  if (rings.empty()) return 45;
  const std::vector<int> d = depths(rings);
  double area = 0, perimeter = 0;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    area += (d[i] % 2 == 0 ? 1 : -1) * std::fabs(geometry::signedArea(rings[i]));
    perimeter += geometry::polylineLength(rings[i], true);
  }
  if (!(perimeter > 0)) return 45;
  // For a long strip 2 * area / perimeter is about its width, so a strip 3 mm wide is scanned
  // every 1 mm.
  const double pitch = std::clamp(2 * std::fabs(area) / perimeter / 3, 0.25, 1.5);
  double bestAngle = 45, best = extraPieces(rings, 45, pitch);
  for (int k = 0; k < 16; ++k) {
    const double angle = k * 11.25;
    if (angle == 45) continue;
    const double count = extraPieces(rings, angle, pitch);
    // A new angle must save at least one piece and a tenth of the count: from 30 it takes 27 or
    // fewer. On equal counts the lower penalty wins, which leaves 45 in place when no row breaks.
    if (count <= best - std::max(1.0, 0.1 * best) || (count == best && anglePenalty(angle) < anglePenalty(bestAngle))) {
      best = count;
      bestAngle = angle;
    }
  }
  return bestAngle;
}

RegionStitch postProcessRegion(const model::Path& path, const RegionPostOptions& options) {
  if (options.circles) {
    // A recognised circle returns without a fill angle, even when it is a fill.
    if (auto circle = asCircle(path)) return *circle;
  }
  RegionStitch out;
  out.path = path;
  if (options.autoAngle) out.fillAngleDeg = autoFillAngle(path);
  return out;
}

}  // namespace engine::trace
