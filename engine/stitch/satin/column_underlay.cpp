/*
 * Builds supporting stitch lines from recorded column chords. For each column it first gathers
 * walks along the centres and then, for the zigzag kinds, zigzags over the widest stretches, all
 * as separate pieces in sewing order. The pieces are then chained into runs where the gap between
 * neighbours is short and clear, and each run is cleaned of small jogs before it is returned.
 * Since a piece can join only the run just before it, the order in which pieces are gathered
 * decides what gets connected.
 */
#include "engine/stitch/satin/column_underlay.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/satin/shortest_walk.h"

namespace engine::stitch::satin {

namespace {

constexpr double kWalkWidthMm = 1.2;
constexpr double kWalkClearMm = 0.4;
constexpr double kSafeClearMm = 0.3;
constexpr double kSafeSampleMm = 0.2;
constexpr double kMinPieceMm = 0.6;
constexpr double kWalkStepMm = 2;
constexpr double kWalkDeviationMm = 0.05;
constexpr double kZigzagWidthMm = 3.5;
constexpr double kZigzagAdvanceMm = 1.4;
constexpr double kZigzagInsetMm = 0.5;
constexpr double kZigzagClearMm = 0.4;
constexpr int kZigzagTries = 20;
constexpr double kZigzagStepMm = 4;
constexpr double kZigzagDeviationMm = 0.02;
constexpr double kAppendGapMm = 3;
constexpr double kAppendStepMm = 2;
constexpr double kJogNearMm = 0.25;
constexpr double kJogChordMm = 0.15;
constexpr double kJogChordLongestMm = 4;
constexpr int kJogPasses = 4;
constexpr double kShortRunMm = 0.3;

bool clear(const geometry::RegionIndex& shape, Point p, double clearance) {
  return shape.contains(p) && shape.distance(p) >= clearance;
}

// The line cut into steps of at most `step` (its points kept).
Line stepped(const Line& line, double step) {
  if (line.empty()) return line;
  Line out{line.front()};
  for (std::size_t i = 1; i < line.size(); ++i) {
    // A 5 mm segment at a step of 2 gives 3 parts of about 1.67 mm. At least one part is made, so
    // coinciding points stay in the line and n is never 0.
    const int n = std::max(1, static_cast<int>(std::ceil(geometry::distance(line[i - 1], line[i]) / step)));
    for (int k = 1; k <= n; ++k) out.push_back(geometry::lerp(line[i - 1], line[i], static_cast<double>(k) / n));
  }
  return out;
}

// A step of 1.6 mm costs just 1 and one of 2 mm hardly more, while 0.2 mm costs about 2.26, so a
// short step is taken only where it spares another step or the path needs it.
double walkStepCost(double step) { return 1 + 12 * std::max(0.0, 0.3 - step) + 0.03 * (step - 1.6) * (step - 1.6); }

// The parts of a line through the centres that keep 0.3 mm clear of the
// outline, at least 0.6 mm long, each walked in steps of at most 2 mm that
// keep within 0.05 mm of it (about 1.6 mm, seldom under 0.3 mm).
std::vector<Line> safeLines(const Line& centres, const geometry::RegionIndex& shape) {
  std::vector<Line> out;
  if (centres.size() < 2) return out;
  const Line dense = geometry::resample(centres, kSafeSampleMm);
  Line piece;
  const auto flush = [&] {
    if (piece.size() >= 2 && geometry::polylineLength(piece, false) >= kMinPieceMm) {
      // The segment test accepts everything here, because the points already keep 0.3 mm clear and
      // the walk may stray only 0.05 mm from them.
      out.push_back(shortestWalk(piece, {.maxStep = kWalkStepMm, .maxDeviation = kWalkDeviationMm}, walkStepCost,
                                 [](Point, Point) { return true; }));
    }
    piece.clear();
  };
  for (Point p : dense) {
    if (clear(shape, p, kSafeClearMm)) {
      piece.push_back(p);
    } else {
      flush();
    }
  }
  // Closes the piece that is still open when the line ends inside the clear area; without it that
  // piece would be lost.
  flush();
  return out;
}

Line reversedLine(Line l) {
  std::reverse(l.begin(), l.end());
  return l;
}

// A zigzag over the rungs: every 1.4 mm of rail advance a point 0.5 mm in
// from alternately the a and b end (further in until 0.4 mm clear, else the
// centre), rung centres between where a step would not stay clear, then the
// centres back to the start.
Line zigzag(const std::vector<Rung>& rungs, const geometry::RegionIndex& shape) {
  Line out;
  if (rungs.size() < 2) return out;
  const auto inset = [&](const Rung& r, bool onA) {
    const Point end = onA ? r.a : r.b;
    const double half = geometry::distance(r.a, r.c);
    if (!(half > kZigzagInsetMm)) return r.c;
    const Point inward = (r.c - end) * (1 / half);
    for (int k = 0; k <= kZigzagTries; ++k) {
      // For a half-rung of 2.5 mm the tries lie 0.5, 0.6, 0.7 mm and so on from the end, up to the
      // centre at k = 20.
      const double d = kZigzagInsetMm + (half - kZigzagInsetMm) * k / kZigzagTries;
      const Point p = end + inward * d;
      if (clear(shape, p, kZigzagClearMm)) return p;
    }
    return r.c;
  };
  std::size_t last = 0;
  bool onA = true;
  out.push_back(inset(rungs[0], onA));
  Line centres{rungs[0].c};
  for (std::size_t i = 1; i < rungs.size(); ++i) {
    const bool end = i + 1 == rungs.size();
    const double advance =
        std::max(geometry::distance(rungs[i].a, rungs[last].a), geometry::distance(rungs[i].b, rungs[last].b));
    // The faster rail sets the advance, so points on the outside of a bend do not spread too far.
    // The last rung is taken whatever its advance, so that the zigzag covers the whole stretch.
    if (advance < kZigzagAdvanceMm && !end) continue;
    onA = !onA;
    const Point p = inset(rungs[i], onA);
    if (!shape.clearSegment(out.back(), p, 0)) {
      // The detour follows the centres of the skipped rungs only, as the taken ones on either side
      // already have their points.
      for (std::size_t k = last + 1; k < i; ++k) out.push_back(rungs[k].c);
    }
    out.push_back(p);
    centres.push_back(rungs[i].c);
    last = i;
  }
  // The way back starts one centre before the last, since the zigzag has just ended at that rung.
  // It finishes at the first rung's centre, which leaves the needle near where the piece began.
  for (auto it = centres.rbegin() + 1; it != centres.rend(); ++it) out.push_back(*it);
  return stepped(geometry::simplify(out, kZigzagDeviationMm), kZigzagStepMm);
}

// Stretches [begin, end) of consecutive rungs passing the test.
template <class Test>
std::vector<std::pair<std::size_t, std::size_t>> stretches(const std::vector<Rung>& rungs, const Test& test) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = 0;
  while (i < rungs.size()) {
    if (!test(rungs[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < rungs.size() && test(rungs[j])) ++j;
    out.push_back({i, j});
    i = j;
  }
  return out;
}

// Removes points that jog aside within a short, nearly straight stretch.
Line withoutJogs(Line run) {
  for (int pass = 0; pass < kJogPasses; ++pass) {
    bool changed = false;
    // The index stays put after a removal, so the point that moved into the gap is tested next
    // against the same predecessor. The first and last points are never candidates.
    for (std::size_t i = 1; i + 1 < run.size();) {
      const Point p = run[i - 1], q = run[i], r = run[i + 1];
      const bool near = geometry::distance(p, q) < kJogNearMm || geometry::distance(q, r) < kJogNearMm;
      // With p at (0, 0), q at (0.2, 0.1) and r at (2, 0), q is 0.22 mm from p and 0.1 mm off the
      // chord, so it goes. A real corner lies further off the chord and stays.
      if (near && geometry::distance(p, r) <= kJogChordLongestMm &&
          geometry::distanceToSegment(q, p, r) <= kJogChordMm) {
        run.erase(run.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
    if (!changed) break;
  }
  return run;
}

}  // namespace

std::vector<Line> columnUnderlay(const std::vector<RecordedColumn>& columns, const geometry::RegionIndex& shape,
                                 const std::string& kind) {
  const bool walkOnce = kind == "centerWalk";
  const bool zigzags = kind == "zigzag" || kind == "centerZigzag";
  if (!walkOnce && !zigzags) return {};
  std::vector<Line> pieces, walks;
  for (const RecordedColumn& column : columns) {
    const auto walkable = [&](const Rung& r) { return r.widthMm >= kWalkWidthMm && clear(shape, r.c, kWalkClearMm); };
    for (const auto& [begin, end] : stretches(column.rungs, walkable)) {
      Line centres;
      for (std::size_t k = begin; k < end; ++k) centres.push_back(column.rungs[k].c);
      for (const Line& safe : safeLines(centres, shape)) {
        walks.push_back(safe);
        if (walkOnce) {
          pieces.push_back(safe);
          continue;
        }
        Line there = safe;
        const Line back = reversedLine(safe);
        // Skipping the first point of the way back avoids sewing the turning point twice.
        there.insert(there.end(), back.begin() + 1, back.end());
        pieces.push_back(there);
      }
    }
    if (!zigzags) continue;
    const auto wide = [](const Rung& r) { return r.widthMm >= kZigzagWidthMm; };
    for (const auto& [begin, end] : stretches(column.rungs, wide)) {
      const std::vector<Rung> part(column.rungs.begin() + static_cast<std::ptrdiff_t>(begin),
                                   column.rungs.begin() + static_cast<std::ptrdiff_t>(end));
      Line z = zigzag(part, shape);
      if (z.size() >= 2) pieces.push_back(std::move(z));
    }
  }
  // The single walks come after every column's pieces, so they are sewn over the zigzags.
  if (kind == "centerZigzag") pieces.insert(pieces.end(), walks.begin(), walks.end());
  std::vector<Line> runs;
  for (const Line& piece : pieces) {
    if (!runs.empty()) {
      const Point a = runs.back().back(), b = piece.front();
      if (geometry::distance(a, b) < kAppendGapMm && shape.clearSegment(a, b, 0)) {
        const Line gap = stepped({a, b}, kAppendStepMm);
        // Both ends of the gap are dropped because the run and the piece already hold them. A gap
        // of 2.5 mm adds one point in the middle, one of 1.5 mm adds none.
        runs.back().insert(runs.back().end(), gap.begin() + 1, gap.end() - 1);
        runs.back().insert(runs.back().end(), piece.begin(), piece.end());
        continue;
      }
    }
    runs.push_back(piece);
  }
  std::vector<Line> out;
  for (Line& run : runs) {
    // Cleaning waits until the runs are joined, so that jogs at the joints are found too. It can
    // shorten a run, which is why the length checks follow it.
    run = withoutJogs(std::move(run));
    if (run.size() < 2) continue;
    if (run.size() == 2 && geometry::distance(run[0], run[1]) < kShortRunMm) continue;
    out.push_back(std::move(run));
  }
  return out;
}

}  // namespace engine::stitch::satin
