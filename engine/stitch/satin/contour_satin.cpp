/*
 * Turns a drawn line into one zigzag needle run that swings across it, station by station. Spikes
 * are removed first; the remaining points become an ArcLine, and distance along it is the shared
 * coordinate of corners, stations and width profile. Corners are found before the station loop
 * because the nearest one turns and widens a rung. Long stitches are split once the zigzag is
 * complete, and the ends of an open line are added after that, so foam bars and caps are not split
 * here.
 */
#include "engine/stitch/satin/contour_satin.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/rows.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCornerMinDeg = 45;
constexpr double kCornerMaxDeg = 160;
constexpr double kCornerAnchorMm = 0.05;
constexpr double kReachHalfWidths = 8;

struct MitreCorner {
  double along;  // distance along the line
  double turnDeg;
  int sense;  // +1 turning left (towards +cross), -1 right
  double reachBefore = 0;
  double reachAfter = 0;
};

Point rotate(Point v, double rad) {
  const double c = num::cos(rad), s = num::sin(rad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

std::vector<MitreCorner> mitreCorners(const ArcLine& line, const Line& points, bool closed,
                                      const std::vector<Point>& anchors, double h) {
  std::vector<MitreCorner> out;
  const std::vector<geometry::Corner> found = geometry::corners(points, closed, 0);
  for (const geometry::Corner& c : found) {
    bool nearAnchor = false;
    for (Point a : anchors) nearAnchor = nearAnchor || geometry::distance(a, points[c.index]) <= kCornerAnchorMm;
    if (c.turn < kCornerMinDeg && !(nearAnchor && c.turn > 0)) continue;
    // A mitre widens by 1 / cos(turn / 2), which is already about 5.8 at 160 degrees and grows
    // without bound towards a reversal, so sharper corners get none, even at an anchor.
    if (c.turn > kCornerMaxDeg) continue;
    out.push_back({line.at(c.index), c.turn, c.sign});
  }
  const double total = line.length();
  for (std::size_t k = 0; k < out.size(); ++k) {
    const bool first = k == 0, last = k + 1 == out.size();
    double before, after;
    if (closed) {
      const double prev = out[(k + out.size() - 1) % out.size()].along;
      const double next = out[(k + 1) % out.size()].along;
      // Neighbouring corners share the gap between them half and half, across the seam too: with
      // total 100 and corners at 10 and 90, the one at 10 reaches 10 back and 40 on. Adding total
      // keeps fmod's argument from going negative. A lone corner would measure a gap of 0 to
      // itself, hence total / 2.
      before = out.size() == 1 ? total / 2 : std::fmod(out[k].along - prev + total, total) / 2;
      after = out.size() == 1 ? total / 2 : std::fmod(next - out[k].along + total, total) / 2;
    } else {
      before = first ? out[k].along : (out[k].along - out[k - 1].along) / 2;
      after = last ? total - out[k].along : (out[k + 1].along - out[k].along) / 2;
    }
    out[k].reachBefore = std::min(before, kReachHalfWidths * h);
    out[k].reachAfter = std::min(after, kReachHalfWidths * h);
  }
  return out;
}

// Splits each stitch longer than maxStitch on the row grid, offset 0 on
// even stitches and half the largest stitch on odd ones.
Line splitLong(const Line& needles, double maxStitch) {
  if (!(maxStitch > 0) || needles.size() < 2) return needles;
  Line out{needles.front()};
  for (std::size_t i = 0; i + 1 < needles.size(); ++i) {
    const Point a = needles[i], b = needles[i + 1];
    const double len = geometry::distance(a, b);
    if (len > maxStitch) {
      const std::vector<double> at = rowNeedles(0, len, maxStitch, i % 2 == 0 ? 0 : maxStitch / 2);
      // The first and last entries are skipped because a is already in the output and b is added
      // below.
      for (std::size_t k = 1; k + 1 < at.size(); ++k) out.push_back(geometry::lerp(a, b, at[k] / len));
    }
    out.push_back(b);
  }
  return out;
}

}  // namespace

Line contourSatin(const Line& input, bool closed, const ContourSatinOptions& o) {
  const double h0 = std::abs(o.width) / 2;
  const Line points = withoutSpikes(input, closed);
  if (points.size() < (closed ? 3u : 2u)) return {};
  const ArcLine line(points, closed);
  const double total = line.length();
  if (!(total > 0)) return {};
  const auto halfAt = [&](double along) { return o.widthAt ? o.widthAt(along / total) / 2 : h0; };
  if (!o.widthAt && !(h0 > 0)) return {};
  const std::vector<MitreCorner> corners = mitreCorners(line, points, closed, o.cornerPoints, h0);
  // The most a mitre may widen, as a multiple of h. At 2.5 it takes hold from a turn of about 133
  // degrees; at 6 it would need more than 160, so there the corner limit alone bounds the rung.
  const double k = o.maxStitch > 0 ? 6 : 2.5;
  const std::vector<double> stations = effectiveStations(line, o.spacing, halfAt);

  Line needles;
  needles.reserve(stations.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const double s = stations[i];
    // The local direction averages the segments 0.1 mm either side.
    Point t = geometry::normalized(line.directionAt(s - 0.05) + line.directionAt(s + 0.05));
    // Opposite directions on the two sides cancel to zero, which would leave the rung without a
    // normal.
    if (t.x == 0 && t.y == 0) t = line.directionAt(s);
    Point n = geometry::leftNormal(t);
    double h = halfAt(s);
    if (!corners.empty()) {
      const MitreCorner* nearest = nullptr;
      double best = INFINITY, signedGap = 0;
      for (const MitreCorner& c : corners) {
        double d = s - c.along;
        if (closed) {
          // Wraps the gap to the shorter way round: with total 100, a station at 98 and a corner
          // at 3 give 95, which becomes -5, so the station lies before the corner.
          d = std::fmod(d + total * 1.5, total) - total / 2;
        }
        if (std::abs(d) < best) {
          best = std::abs(d);
          signedGap = d;
          nearest = &c;
        }
      }
      const MitreCorner& c = *nearest;
      const double reach = signedGap < 0 ? c.reachBefore : c.reachAfter;
      const double F = std::clamp((kCornerMaxDeg - c.turnDeg) / 30, 0.0, 1.0);
      // Within the plateau the mitre is full; beyond it a cosine fades it to nothing at reach.
      // With spacing 0.4 a 90 degree turn gives F = 1 and up to 1.6 mm, 145 degrees gives 0.5 and
      // 0.8 mm. The 0.6 limit leaves at least 40 percent of the reach for the fade.
      const double plateau = std::min(4 * F * o.spacing, 0.6 * reach);
      double blend = 0;
      if (best <= plateau) {
        blend = 1;
      } else if (best < reach && reach > plateau) {
        blend = 0.5 * (1 + num::cos(kPi * (best - plateau) / (reach - plateau)));
      }
      if (blend > 0) {
        const double side = signedGap < 0 ? -1 : 1;
        // The segment's own normal, so that the rung turns from it.
        const Point segment = line.directionAt(s + side * 0.05);
        const double half = c.turnDeg / 2 * blend * kPi / 180;
        // Before the corner the normal turns with the bend, after it against the bend, so at full
        // blend both sides meet on the bisector.
        n = rotate(geometry::leftNormal(segment), -side * c.sense * half);
        h = h / std::max(num::cos(half), 1 / k);
      }
    }
    const Point p = line.pointAt(s);
    needles.push_back(i % 2 == 0 ? p - n * h : p + n * h);
  }
  // Closed before splitting, so that the closing stitch is split like the others.
  if (closed && !needles.empty()) needles.push_back(needles.front());
  needles = splitLong(needles, o.maxStitch);

  if (closed) return needles;
  const Point startDir = line.directionAt(0), endDir = line.directionAt(total);
  const Point startNormal = geometry::leftNormal(startDir), endNormal = geometry::leftNormal(endDir);
  const Point p0 = points.front(), p1 = points.back();
  // Foam returns here, so it takes precedence over caps.
  if (o.foam) {
    const double hs = halfAt(0), he = halfAt(total);
    Line out{p0 - startNormal * hs, p0 + startNormal * hs, p0 - startNormal * hs};
    out.insert(out.end(), needles.begin(), needles.end());
    for (Point q : {p1 - endNormal * he, p1 + endNormal * he, p1 - endNormal * he}) out.push_back(q);
    return out;
  }
  // The side of a needle point relative to the line at its end.
  const auto sideOf = [](Point q, Point at, Point normal) { return geometry::dot(q - at, normal) >= 0 ? 1 : -1; };
  Line out;
  if (o.caps.start) {
    // The cap is asked to finish on the side opposite the first needle point, so the swing carries
    // on across the join.
    const int last = -sideOf(needles.front(), p0, startNormal);
    out = o.widthAt ? profiledCap(p0, startDir * -1, startNormal, halfAt(0), o.startSlope, o.spacing, last)
                    : roundCap(p0, startDir * -1, startNormal, halfAt(0), o.spacing, last);
  }
  out.insert(out.end(), needles.begin(), needles.end());
  if (o.caps.end) {
    const int last = -sideOf(needles.back(), p1, endNormal);
    Line cap = o.widthAt ? profiledCap(p1, endDir, endNormal, halfAt(total), o.endSlope, o.spacing, last)
                         : roundCap(p1, endDir, endNormal, halfAt(total), o.spacing, last);
    // The end cap is also built towards the line, so it is added backwards to run outwards from
    // the last needle point.
    out.insert(out.end(), cap.rbegin(), cap.rend());
  }
  return out;
}

}  // namespace engine::stitch::satin
