/*
 * Chooses where alignment marks go in the overlaps of hoop frames and builds the record of one
 * mark. registrationPoints walks the frames in order, samples each overlap with earlier frames
 * into scored candidates and takes the best pair or single point. Every chosen mark joins a
 * working list that later frames count as their own. singleMarkPoint works apart from this: it
 * tries fixed spots beside the design, then shifts the first one until it is free. No state
 * outlives a call.
 */
#include "engine/multihoop/registration_marks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::multihoop {

namespace {

using geometry::distance;

// Marks closer than 40 mm give the operator too short a line to align by.
constexpr double kWideSpanMm = 40;
// Caps the grid at 40 x 40, or 1600 points for each pair of frames.
constexpr int kMaxSamplesPerAxis = 40;
// Pairs grow with the square of the count: 240 candidates make at most 28680 pairs.
constexpr std::size_t kMaxPairCandidates = 240;
// One shared later frame counts as much as 10000 mm of distance, so sharing decides first among
// candidates that are far enough apart.
constexpr double kLaterFrameWeight = 1000000;
// One millimetre is worth 100, while the capped clearances of two marks add at most 20. Clearance
// thus settles only near ties.
constexpr double kDistanceWeight = 100;
// The cap also turns the infinite clearance of a design without objects into a finite score.
constexpr double kClearanceCapMm = 10;
constexpr double kFreeMarkMm = 3;
constexpr int kMaxNudges = 40;
constexpr double kOutsideDesignMm = 5;
constexpr double kNudgeMm = 10;

// Tests the centre only, edges included, so a mark on the border of a frame counts as inside it.
bool contains(const Frame& f, Point p) { return p.x >= f.x && p.x <= f.right() && p.y >= f.y && p.y <= f.bottom(); }

bool containsSquare(const Frame& f, Point p, double h) {
  return p.x - h >= f.x && p.x + h <= f.right() && p.y - h >= f.y && p.y + h <= f.bottom();
}

// The common box of two frames shrunk by h (empty when too small).
Bounds overlapBox(const Frame& a, const Frame& b, double h) {
  return {std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, std::min(a.right(), b.right()) - h,
          std::min(a.bottom(), b.bottom()) - h};
}

// Gives 0 inside the box or on its edge. From (0, 0) to a box starting at (3, 4), dx is 3 and dy
// is 4, so the distance is 5.
double distanceToBox(Point p, const Bounds& b) {
  const double dx = std::max({b.minX - p.x, 0.0, p.x - b.maxX});
  const double dy = std::max({b.minY - p.y, 0.0, p.y - b.maxY});
  return std::sqrt(dx * dx + dy * dy);
}

// The distance two marks must keep: the largest one found when it is short,
// else at least 40 mm and 70 % of it.
double spanThreshold(double largest) { return largest <= kWideSpanMm ? largest : std::max(kWideSpanMm, 0.7 * largest); }

// The weight is already multiplied by kLaterFrameWeight, so the scores can add it directly.
struct Candidate {
  Point p;
  double weight;     // later frames that would share it
  double clearance;  // distance to the nearest object's bounds, capped
};

// Samples about every 2 mm with both ends included: 8 mm gives 5, and from about 77 mm the cap of
// 40 holds. The minimum of 2 keeps the division by count - 1 in candidatesFor valid.
int samplesAlong(double side) {
  return std::min(kMaxSamplesPerAxis, std::max(2, static_cast<int>(std::floor(side / 2 + 0.5)) + 1));
}

// Lays one grid over each overlap of frame k with an earlier frame. Where such overlaps coincide,
// an area is sampled more than once.
std::vector<Candidate> candidatesFor(const std::vector<Frame>& frames, std::size_t k,
                                     const std::vector<Bounds>& objectBounds, double h) {
  std::vector<Candidate> out;
  for (std::size_t j = 0; j < k; ++j) {
    const Bounds box = overlapBox(frames[j], frames[k], h);
    if (box.empty()) continue;
    const int nx = samplesAlong(box.width());
    const int ny = samplesAlong(box.height());
    for (int iy = 0; iy < ny; ++iy) {
      for (int ix = 0; ix < nx; ++ix) {
        const Point p{box.minX + box.width() * ix / (nx - 1), box.minY + box.height() * iy / (ny - 1)};
        // Rounding in the grid arithmetic can push an edge sample slightly outside, so the full
        // square is tested again against both frames.
        if (!containsSquare(frames[j], p, h) || !containsSquare(frames[k], p, h)) continue;
        double clearance = std::numeric_limits<double>::infinity();
        for (const Bounds& b : objectBounds) clearance = std::min(clearance, distanceToBox(p, b));
        // Drops centres closer than half a mark to an object's box; exactly half is kept.
        if (clearance < h) continue;
        int later = 0;
        for (std::size_t m = k + 1; m < frames.size(); ++m) later += contains(frames[m], p) ? 1 : 0;
        out.push_back({p, kLaterFrameWeight * later, std::min(clearance, kClearanceCapMm)});
      }
    }
  }
  return out;
}

// The marks frame k shares with an earlier frame.
std::vector<Point> sharedMarks(const std::vector<Frame>& frames, std::size_t k, const std::vector<Point>& marks) {
  std::vector<Point> shared;
  for (Point m : marks) {
    if (!contains(frames[k], m)) continue;
    for (std::size_t j = 0; j < k; ++j) {
      if (contains(frames[j], m)) {
        shared.push_back(m);
        // One earlier frame is enough; without the break a mark lying in several would be counted
        // repeatedly.
        break;
      }
    }
  }
  return shared;
}

// Works in two passes: the first finds the largest distance, the second scores only pairs that
// reach the threshold derived from it. Fewer than two candidates give no pair.
std::optional<std::pair<Point, Point>> bestPair(std::vector<Candidate> candidates) {
  if (candidates.size() > kMaxPairCandidates) {
    // Rounds the step up so that the cap holds: 1600 candidates give step 7 and leave 229, spread
    // over the whole list.
    const std::size_t step = (candidates.size() + kMaxPairCandidates - 1) / kMaxPairCandidates;
    std::vector<Candidate> thinned;
    for (std::size_t i = 0; i < candidates.size(); i += step) thinned.push_back(candidates[i]);
    candidates = std::move(thinned);
  }
  double largest = 0;
  for (std::size_t a = 0; a < candidates.size(); ++a) {
    for (std::size_t b = a + 1; b < candidates.size(); ++b)
      largest = std::max(largest, distance(candidates[a].p, candidates[b].p));
  }
  // A largest distance of 100 mm asks for 70, one of 50 asks for 40, and one of 30 asks for the
  // full 30.
  const double threshold = spanThreshold(largest);
  std::optional<std::pair<Point, Point>> best;
  double bestScore = -std::numeric_limits<double>::infinity();
  for (std::size_t a = 0; a < candidates.size(); ++a) {
    for (std::size_t b = a + 1; b < candidates.size(); ++b) {
      const Candidate& ca = candidates[a];
      const Candidate& cb = candidates[b];
      const double d = distance(ca.p, cb.p);
      if (d < threshold) continue;
      const double score = ca.weight + cb.weight + kDistanceWeight * d + ca.clearance + cb.clearance;
      // The strict comparison keeps the first of equal pairs, so the same input gives the same
      // marks.
      if (score > bestScore) {
        bestScore = score;
        best = std::pair{ca.p, cb.p};
      }
    }
  }
  return best;
}

// Measures each candidate by its nearest present mark. With none present the distances stay
// infinite; they then score as 0 and skip the threshold, leaving weight and clearance to decide.
std::optional<Point> bestSingle(const std::vector<Candidate>& candidates, const std::vector<Point>& present) {
  std::vector<double> apart(candidates.size(), std::numeric_limits<double>::infinity());
  double largest = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (Point m : present) apart[i] = std::min(apart[i], distance(candidates[i].p, m));
    if (std::isfinite(apart[i])) largest = std::max(largest, apart[i]);
  }
  const double threshold = spanThreshold(largest);
  std::optional<Point> best;
  double bestScore = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double d = std::isfinite(apart[i]) ? apart[i] : 0;
    if (std::isfinite(apart[i]) && d < threshold) continue;
    const double score = candidates[i].weight + kDistanceWeight * d + candidates[i].clearance;
    if (score > bestScore) {
      bestScore = score;
      best = candidates[i].p;
    }
  }
  return best;
}

double largestSpan(const std::vector<Point>& points) {
  double span = 0;
  for (std::size_t a = 0; a < points.size(); ++a) {
    for (std::size_t b = a + 1; b < points.size(); ++b) span = std::max(span, distance(points[a], points[b]));
  }
  return span;
}

Point clampInto(Point p, const Bounds& b) {
  return {std::min(b.maxX, std::max(b.minX, p.x)), std::min(b.maxY, std::max(b.minY, p.y))};
}

}  // namespace

MarkPlacement registrationPoints(const std::vector<Frame>& frames, const std::vector<Bounds>& objectBounds,
                                 const std::vector<Point>& existingMarks, double markSize, int perFrame) {
  const double h = markSize / 2;
  MarkPlacement out;
  // A working copy: marks chosen for one frame are added here so that later frames find them in
  // sharedMarks.
  std::vector<Point> marks = existingMarks;
  for (std::size_t k = 1; k < frames.size(); ++k) {
    const std::vector<Point> present = sharedMarks(frames, k, marks);
    const int missing = perFrame - static_cast<int>(present.size());
    if (missing <= 0) continue;
    const std::vector<Candidate> candidates = candidatesFor(frames, k, objectBounds, h);
    if (missing >= 2) {
      if (auto pair = bestPair(candidates)) {
        for (Point p : {pair->first, pair->second}) {
          marks.push_back(p);
          out.points.push_back(p);
        }
      }
    } else if (auto one = bestSingle(candidates, present)) {
      marks.push_back(*one);
      out.points.push_back(*one);
    }
  }
  // Recounts in a second pass, since a mark chosen for a later frame may also serve an earlier
  // one.
  for (std::size_t k = 1; k < frames.size(); ++k) {
    const std::vector<Point> shared = sharedMarks(frames, k, marks);
    if (static_cast<int>(shared.size()) < perFrame) out.unresolved.push_back(static_cast<int>(k));
    if (shared.size() >= 2 && largestSpan(shared) < kWideSpanMm) out.tight.push_back(static_cast<int>(k));
  }
  return out;
}

std::optional<Point> singleMarkPoint(const std::vector<Frame>& frames, const std::vector<Point>& existingMarks,
                                     const Bounds& designBounds, double overlapMm, double markSize) {
  if (designBounds.empty()) return std::nullopt;
  struct Spot {
    Point p;
    Point nudge;
    Bounds box;
  };
  std::vector<Spot> spots;
  const double h = markSize / 2;
  // Overlaps too small for a mark are dropped, which also ensures that clampInto gets a box with
  // room. A spot outside the overlap moves to its nearest edge.
  const auto add = [&](Point p, Point nudge, const Bounds& box) {
    if (!box.empty()) spots.push_back({clampInto(p, box), nudge, box});
  };
  for (const Frame& f : frames) {
    for (const Frame& g : frames) {
      if (g.row == f.row && g.col == f.col + 1) {
        const Bounds box = overlapBox(f, g, h);
        // Centres the mark across the overlap: with a right edge at 6 and 12 mm of overlap, x is
        // 0. The nudges point back towards the design.
        const double x = f.right() - overlapMm / 2;
        add({x, designBounds.maxY + kOutsideDesignMm}, {0, -kNudgeMm}, box);
        add({x, designBounds.minY - kOutsideDesignMm}, {0, kNudgeMm}, box);
      }
    }
    for (const Frame& g : frames) {
      if (g.col == f.col && g.row == f.row + 1) {
        const Bounds box = overlapBox(f, g, h);
        const double y = f.bottom() - overlapMm / 2;
        add({designBounds.maxX + kOutsideDesignMm, y}, {-kNudgeMm, 0}, box);
        add({designBounds.minX - kOutsideDesignMm, y}, {kNudgeMm, 0}, box);
      }
    }
  }
  const auto isFree = [&](Point p) {
    return std::all_of(existingMarks.begin(), existingMarks.end(),
                       [&](Point m) { return distance(p, m) > kFreeMarkMm; });
  };
  // The order of the list is the preference: the first free spot wins.
  for (const Spot& s : spots) {
    if (isFree(s.p)) return s.p;
  }
  if (spots.empty()) return std::nullopt;
  // Only the first spot is shifted. If y = 80 is taken, the next try is 70; at the edge of the box
  // the point stops moving, and the loop ends without a result if that place is taken.
  Point p = spots.front().p;
  for (int i = 0; i < kMaxNudges; ++i) {
    p = clampInto({p.x + spots.front().nudge.x, p.y + spots.front().nudge.y}, spots.front().box);
    if (isFree(p)) return p;
  }
  return std::nullopt;
}

json registrationMark(Point point, const std::string& colorId, const std::string& id, double size) {
  const double h = size / 2;
  json anchors = json::array();
  // The order makes the path run left, right, top, bottom, with a slanted link between the arms.
  // Size 6 at (10, 20) gives (7, 20), (13, 20), (10, 17) and (10, 23).
  for (Point p : {Point{point.x - h, point.y}, Point{point.x + h, point.y}, Point{point.x, point.y - h},
                  Point{point.x, point.y + h}}) {
    anchors.push_back({{"p", {{"x", p.x}, {"y", p.y}}}, {"hIn", nullptr}, {"hOut", nullptr}, {"smooth", false}});
  }
  return {{"id", id},
          {"name", "Passmarke"},
          {"colorId", colorId},
          {"path", {{"subpaths", json::array({{{"closed", false}, {"anchors", anchors}}})}}},
          {"params", {{"mode", "running"}, {"stitchLenMm", 2}}},
          {"visible", true},
          {"locked", false},
          {"registration", true}};
}

}  // namespace engine::multihoop
