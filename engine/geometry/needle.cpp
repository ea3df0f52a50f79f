/*
 * Turns lines into needle points by cutting them at corners and spacing points along each part.
 * stitchSubpath flattens a sub-path, takes its corners from cornerAnchors and hands both to
 * stitchLine, which places each piece with resample or adaptiveResample and joins the results.
 * Both placements share divideEvenly for equal spacing. Consecutive pieces share their corner
 * point, which must be written just once.
 */
#include "engine/geometry/needle.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::geometry {

namespace {

// The most parts one division makes: a budget for lines far longer than
// their step, whose division is then coarser than asked instead of unbounded.
constexpr double kMaxPieces = 1 << 20;

// Points at equal arc spacing: `parts` parts of the open line pts (at least
// one, at most kMaxPieces).
std::vector<Point> divideEvenly(const std::vector<Point>& pts, double total, double parts) {
  const std::size_t pieces = std::max<std::size_t>(1, num::saturatingCast<std::size_t>(std::min(parts, kMaxPieces)));
  std::vector<Point> out;
  out.reserve(pieces + 1);
  out.push_back(pts.front());
  const double step = total / static_cast<double>(pieces);
  std::size_t seg = 0;
  double segStart = 0;
  for (std::size_t k = 1; k < pieces; ++k) {
    const double s = step * static_cast<double>(k);
    // s only grows, so seg never moves back and one pass over the line serves all parts. The first
    // condition holds seg at the last segment when rounding carries s past the summed length.
    while (seg + 1 < pts.size() - 1 && segStart + distance(pts[seg], pts[seg + 1]) < s) {
      segStart += distance(pts[seg], pts[seg + 1]);
      ++seg;
    }
    const double segLen = distance(pts[seg], pts[seg + 1]);
    // Repeated points make a segment of length 0, which must not be divided by.
    out.push_back(lerp(pts[seg], pts[seg + 1], segLen > 0 ? std::min(1.0, (s - segStart) / segLen) : 0));
  }
  out.push_back(pts.back());
  return out;
}

// Joins pieces without doubling the shared corner: after an end at (4,0), the piece (4,0), (6,0)
// adds only (6,0).
void appendPiece(std::vector<Point>& out, const std::vector<Point>& piece) {
  const std::size_t from = out.empty() ? 0 : 1;  // the piece starts on the previous end
  out.insert(out.end(), piece.begin() + static_cast<std::ptrdiff_t>(std::min(from, piece.size())), piece.end());
}

}  // namespace

std::vector<Point> resample(const std::vector<Point>& points, double L, bool closed, bool roundUp) {
  if (points.empty()) return {};
  std::vector<Point> pts = points;
  if (closed && pts.size() > 1) pts.push_back(pts.front());
  const double total = polylineLength(pts, false);
  // Written as negations so that a NaN length or L also ends here.
  if (!(total > 0) || !(L > 0)) return {points.front()};
  const double ratio = total / L;
  // Length 9 with L = 4 gives 2.25: rounded, 2 parts of 4.5, longer than L; with roundUp, 3 parts
  // of 3.
  const double n = std::max(1.0, roundUp ? std::ceil(ratio) : num::jsRound(ratio));
  return divideEvenly(pts, total, n);
}

std::vector<Point> adaptiveResample(const std::vector<Point>& points, double L, double maxDeviation, double shortMm) {
  if (points.size() < 2) return points;
  const double step = std::max(0.1, L);
  const double shortLimit = std::min(shortMm, step);
  std::vector<Point> out{points.front()};
  std::size_t i = 0;
  const std::size_t last = points.size() - 1;
  while (i < last) {
    const Point cur = points[i];
    const double first = distance(cur, points[i + 1]);
    if (first > step) {
      // Rounding up keeps the parts within the step: 6 at step 2.5 gives 3 parts of 2. The piece's
      // first point is cur, already in out, so it is skipped below.
      const auto piece = divideEvenly({cur, points[i + 1]}, first, std::ceil(first / step));
      out.insert(out.end(), piece.begin() + 1, piece.end());
      ++i;
      continue;
    }
    // The next point is within the step and is accepted untested, so every round advances. The
    // loop then reaches further until a candidate fails: points at x = 0, 1, 2, 3 with step 2.5
    // give 0, 2, 3.
    std::size_t j = i + 1;
    while (j < last) {
      const Point cand = points[j + 1];
      const double len = distance(cur, cand);
      if (len > step) break;
      bool within = len < shortLimit;
      if (!within) {
        within = true;
        // The stitch changes with each candidate, so all points skipped so far are measured again.
        for (std::size_t k = i + 1; k <= j && within; ++k)
          within = distanceToSegment(points[k], cur, cand) <= maxDeviation;
      }
      if (!within) break;
      ++j;
    }
    out.push_back(points[j]);
    i = j;
  }
  return out;
}

std::vector<Point> stitchLine(const std::vector<Point>& points, const std::vector<Point>& cornerPoints, double L,
                              bool closed, double maxDeviation, bool roundUp) {
  if (points.empty()) return {};
  std::vector<Point> pts = points;
  if (closed && pts.size() > 1) pts.push_back(pts.front());
  const auto isCorner = [&](Point p) {
    return std::any_of(cornerPoints.begin(), cornerPoints.end(), [&](Point c) { return distance(c, p) <= 1e-6; });
  };
  const auto place = [&](const std::vector<Point>& piece) {
    // The piece is passed as open because the closing point is already in pts. roundUp matters
    // only for the equal division.
    return std::isfinite(maxDeviation) ? adaptiveResample(piece, L, maxDeviation) : resample(piece, L, false, roundUp);
  };
  std::vector<Point> out;
  std::vector<Point> piece{pts.front()};
  for (std::size_t i = 1; i < pts.size(); ++i) {
    piece.push_back(pts[i]);
    // The last point is left out because the final piece ends there anyway; a closed line's start
    // likewise needs no split.
    if (i + 1 < pts.size() && isCorner(pts[i])) {
      appendPiece(out, place(piece));
      piece = {pts[i]};
    }
  }
  // The out.empty() case serves a line of one point, for which the loop never runs.
  if (piece.size() > 1 || out.empty()) appendPiece(out, place(piece));
  return out;
}

std::vector<std::size_t> cornerAnchors(const model::Subpath& sub, double angleDeg) {
  std::vector<std::size_t> out;
  const auto& a = sub.anchors;
  const std::size_t n = a.size();
  if (n < 3 && !(sub.closed && n >= 2)) return out;
  for (std::size_t i = 0; i < n; ++i) {
    if (!sub.closed && (i == 0 || i + 1 == n)) continue;
    // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0. In a closed
    // sub-path of two anchors, prev and next are the same anchor.
    const model::Anchor& prev = a[(i + n - 1) % n];
    const model::Anchor& next = a[(i + 1) % n];
    if (distance(prev.p, a[i].p) < 0.5 || distance(next.p, a[i].p) < 0.5) continue;
    // A handle lying on its anchor has no direction, so the neighbouring anchor stands in for it.
    const Point inFrom = a[i].hIn && distance(*a[i].hIn, a[i].p) > 0 ? *a[i].hIn : prev.p;
    const Point outTo = a[i].hOut && distance(*a[i].hOut, a[i].p) > 0 ? *a[i].hOut : next.p;
    if (turnDegrees(a[i].p - inFrom, outTo - a[i].p) > angleDeg) out.push_back(i);
  }
  return out;
}

std::vector<Point> stitchSubpath(const model::Subpath& sub, double L, double tolerance, double cornerAngleDeg,
                                 double maxDeviation) {
  const std::vector<Point> pts = flattenSubpath(sub, tolerance);
  std::vector<Point> cornerPoints;
  // Corners come from the anchors, so bends between flattened points do not count. stitchLine
  // finds them again by position, which needs a flattened point within its matching distance of
  // the anchor.
  for (std::size_t i : cornerAnchors(sub, cornerAngleDeg)) cornerPoints.push_back(sub.anchors[i].p);
  return stitchLine(pts, cornerPoints, L, sub.closed, maxDeviation);
}

}  // namespace engine::geometry
