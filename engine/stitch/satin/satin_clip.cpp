/*
 * Cuts satin runs to the inside of a shape, then thins and splits what is left. Each stitch is
 * divided at its crossings with the outline, and the inner pieces are gathered into a current run
 * until a gap too wide to bridge ends it. Thinning comes before splitting, so that the points
 * added to long stitches are not candidates for removal.
 */
#include "engine/stitch/satin/satin_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/polyline.h"

namespace engine::stitch::satin {

namespace {

constexpr double kOutsideMm = 1e-5;
constexpr double kShiftMm = 0.06;
// Cut points closer than this continue the same piece.
constexpr double kJoinMm = 1e-9;
// A run that leaves the shape and comes back within this distance goes on
// along the outline: a needle a hair past the edge is no reason for a trim.
constexpr double kRejoinMm = 0.3;
// A point this close to the chord of its neighbours lies on a straight stretch.
constexpr double kStraightMm = 0.06;
// Dropping a point gives its neighbours a new chord, so a further pass may find more to drop.
constexpr int kThinningPasses = 3;

bool inside(const geometry::RegionIndex& shape, geometry::Point p) {
  return shape.contains(p) || shape.distance(p) <= kOutsideMm;
}

Line splitLong(const Line& run, double maxStitch) {
  if (!(maxStitch > 0) || run.size() < 2) return run;
  Line out{run.front()};
  int alternate = 0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const geometry::Point a = run[i - 1], b = run[i];
    const double len = geometry::distance(a, b);
    if (len > maxStitch) {
      const int parts = static_cast<int>(std::ceil(len / maxStitch));
      const double part = len / parts;
      const double slack = (maxStitch - part) / len;
      // A 10 mm stitch with a limit of 8 has two parts of 5 and is split at 5.06 mm, the next such
      // stitch at 4.94. The 0.9 of the slack keeps the lengthened part within the limit.
      const double shift = std::min(kShiftMm / len, 0.9 * slack) * (alternate++ % 2 == 0 ? 1 : -1);
      for (int k = 1; k < parts; ++k) out.push_back(geometry::lerp(a, b, static_cast<double>(k) / parts + shift));
    }
    out.push_back(b);
  }
  return out;
}

// The run without the points that crowd a nearly straight stretch.
Line thinned(Line run, const geometry::RegionIndex& shape, double maxStitch, double minPoint, double clearance) {
  if (!(minPoint > 0)) return run;
  for (int pass = 0; pass < kThinningPasses && run.size() >= 3; ++pass) {
    Line out{run.front()};
    for (std::size_t i = 1; i + 1 < run.size(); ++i) {
      // Measures from the last kept point, so the chord grows as points go: at 0.1 mm apart with a
      // limit of 0.95, the point at 0.9 is the first to stay.
      const geometry::Point a = out.back(), p = run[i], b = run[i + 1];
      const bool crowded = geometry::distance(a, p) < minPoint || geometry::distance(p, b) < minPoint;
      const bool shortChord = !(maxStitch > 0) || geometry::distance(a, b) <= maxStitch;
      if (crowded && shortChord && geometry::distanceToSegment(p, a, b) <= kStraightMm &&
          shape.clearSegment(a, b, clearance)) {
        continue;
      }
      out.push_back(p);
    }
    out.push_back(run.back());
    const bool changed = out.size() < run.size();
    run = std::move(out);
    if (!changed) break;
  }
  return run;
}

}  // namespace

std::vector<Line> clipSatinRuns(const std::vector<Line>& runs, const geometry::RegionIndex& shape, double maxStitch,
                                double minPoint, double clearance) {
  std::vector<Line> out;
  for (const Line& run : runs) {
    Line current;
    const auto flush = [&] {
      if (current.size() >= 2)
        out.push_back(splitLong(thinned(current, shape, maxStitch, minPoint, clearance), maxStitch));
      current.clear();
    };
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      const geometry::Point a = run[i], b = run[i + 1];
      const std::vector<double> cuts = shape.segmentCuts(a, b);
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const geometry::Point p = geometry::lerp(a, b, cuts[k]), q = geometry::lerp(a, b, cuts[k + 1]);
        // No crossing lies between neighbouring cuts, so the midpoint speaks for the whole piece.
        if (!inside(shape, geometry::lerp(p, q, 0.5))) continue;
        if (geometry::distance(p, q) < kJoinMm) continue;
        if (!current.empty()) {
          const double gap = geometry::distance(current.back(), p);
          // A wide gap starts a new run, a small one is sewn across by adding p, and with none p
          // is already the last point. Needles 0.01 mm past the edge leave gaps of a few
          // thousandths and stay in one run.
          if (gap > kRejoinMm) {
            flush();
          } else if (gap >= kJoinMm) {
            current.push_back(p);
          }
        }
        if (current.empty()) current.push_back(p);
        current.push_back(q);
      }
    }
    // Ends the piece with its run, so that two input runs are never joined.
    flush();
  }
  return out;
}

}  // namespace engine::stitch::satin
