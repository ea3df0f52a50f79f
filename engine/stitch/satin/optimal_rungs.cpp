/*
 * Picks rungs across a band by a cheapest-path search over a grid whose cell (i, j) joins sample i
 * of one rail to sample j of the other. The rails are sampled, a hook test chooses the weights,
 * and the grid is filled row by row from the first pair, with inside tests remembered per square
 * cell. Back pointers then lead from the last pair to the first, and that list is reversed. The
 * hint builder runs the same search on coarser samples, thins the rungs into fractions along the
 * rails and remembers the answer, even an empty one, for later calls.
 */
#include "engine/stitch/satin/optimal_rungs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/geometry/keys.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCoarsestSampleMm = 0.4;
constexpr double kTangentMm = 0.8;
constexpr double kHookTurnDeg = 60;
constexpr double kHookFarMm = 1;
constexpr int kGapPairs = 19;
constexpr double kNearOutlineMm = 0.04;
// Rungs this short have no dependable direction, so a turn to or from one is not charged.
constexpr double kTurnFloorMm = 0.1;

struct Rail {
  std::vector<Point> points;
  std::vector<Point> tangents;
  double step = 0;
};

// count must be at least 2, since the rail is split into count - 1 steps; the caller's ceil of a
// positive length plus 1 ensures it. Tangents are chords reaching 0.8 mm each way, which smooths
// small kinks.
Rail sampled(const ArcLine& line, int count) {
  Rail r;
  r.step = line.length() / (count - 1);
  for (int i = 0; i < count; ++i) {
    const double s = line.length() * i / (count - 1);
    r.points.push_back(line.pointAt(s));
    r.tangents.push_back(geometry::normalized(line.pointAt(s + kTangentMm) - line.pointAt(s - kTangentMm)));
  }
  return r;
}

// True when the rail turns by 60 degrees or more towards the other rail's
// side at a point at least 1 mm from the other rail.
bool hooked(const ArcLine& line, const Rail& rail, const Line& other) {
  for (std::size_t i = 0; i < rail.points.size(); ++i) {
    const double s = rail.step * static_cast<double>(i);
    if (s < kTangentMm || s > line.length() - kTangentMm) continue;
    const Point p = rail.points[i];
    const Point d0 = geometry::normalized(p - line.pointAt(s - kTangentMm));
    const Point d1 = geometry::normalized(line.pointAt(s + kTangentMm) - p);
    const double turn = num::atan2(geometry::cross(d0, d1), geometry::dot(d0, d1)) * 180 / kPi;
    if (std::abs(turn) < kHookTurnDeg) continue;
    const double away = distanceToPolyline(p, other, false);
    if (away < kHookFarMm) continue;
    // The side of the column: towards the nearest point of the other rail.
    double best = INFINITY;
    Point towards = p;
    for (Point q : other) {
      const double d = geometry::distanceSquared(p, q);
      if (d < best) {
        best = d;
        towards = q;
      }
    }
    // Positive when the other rail lies to the left. A left turn is positive too, so equal signs
    // mean bending towards it: tangent (1, 0), other rail at (0, 2) and a 90 degree left turn give
    // 90 x 2 > 0.
    const double side = geometry::cross(rail.tangents[i], towards - p);
    if (turn * side > 0) return true;
  }
  return false;
}

// Whether points lie inside the shape or within kNearOutlineMm of its
// outline, remembered per square cell of a grid over a box. Every cell that
// an outline edge passes through or comes within kNearOutlineMm of is
// marked near (found by stepping along each edge); any other cell holds no
// outline point nor any point near one, so each of its points answers as
// its centre does. Points in near cells or off the grid ask the index, so
// the answers are those of the index alone.
class NearInside {
 public:
  // Keeps a reference to the shape, which must outlive this object. Near cells are all marked
  // here, before the first question, because a cell once settled by its centre is not tested
  // again.
  NearInside(const geometry::RegionIndex& shape, const geometry::Bounds& box) : shape_(shape), box_(box) {
    const double extent = std::max(box.maxX - box.minX, box.maxY - box.minY);
    if (!std::isfinite(extent) || extent < 0) return;  // no cells: every point asks the index
    // Cells grow with the box to bound the memory: a 100 mm box keeps 0.28 mm cells in 358
    // columns, a 500 mm one gets cells of about 0.49 mm in 1025.
    cell_ = std::max(kCellMm, extent / kMaxCellsAcross);
    columns_ = static_cast<int>(std::floor((box.maxX - box.minX) / cell_)) + 1;
    rows_ = static_cast<int>(std::floor((box.maxY - box.minY) / cell_)) + 1;
    state_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), kUnknown);
    for (const geometry::Ring& ring : shape.rings()) {
      for (std::size_t k = 0; k < ring.size(); ++k) markNear(ring[k], ring[(k + 1) % ring.size()]);
    }
  }

  bool operator()(Point p) {
    const double fx = std::floor((p.x - box_.minX) / cell_), fy = std::floor((p.y - box_.minY) / cell_);
    // The range is checked before the casts to int, and written so that a coordinate that is not a
    // number also goes to the index.
    if (!(fx >= 0 && fy >= 0 && fx < columns_ && fy < rows_)) return exact(p);
    std::uint8_t& state = state_[at(static_cast<int>(fx), static_cast<int>(fy))];
    if (state == kUnknown) {
      state = shape_.contains({box_.minX + (fx + 0.5) * cell_, box_.minY + (fy + 0.5) * cell_}) ? kInside : kOutside;
    }
    return state == kNearOutline ? exact(p) : state == kInside;
  }

 private:
  static constexpr double kCellMm = 0.28;
  static constexpr double kMaxCellsAcross = 1024;
  static constexpr double kSlackMm = 1e-6;
  enum : std::uint8_t { kUnknown, kInside, kOutside, kNearOutline };

  bool exact(Point p) const { return shape_.contains(p) || shape_.distance(p) <= kNearOutlineMm; }
  std::size_t at(int i, int j) const {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(i);
  }

  // Marks every cell that a square of half side kNearOutlineMm plus half a
  // step round a point every step along the edge meets: every point within
  // kNearOutlineMm of the edge lies in one of those squares.
  void markNear(Point a, Point b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    const double length = geometry::distance(a, b);
    // Steps are at most one cell apart, so any point of the edge is within half a cell of one;
    // with 0.28 mm cells the reach is 0.04 + 0.14 mm plus slack for rounding.
    const double reach = kNearOutlineMm + cell_ / 2 + kSlackMm;
    if (std::min(a.x, b.x) > box_.maxX + reach || std::max(a.x, b.x) < box_.minX - reach ||
        std::min(a.y, b.y) > box_.maxY + reach || std::max(a.y, b.y) < box_.minY - reach) {
      return;
    }
    const int steps = static_cast<int>(std::ceil(length / cell_));
    for (int s = 0; s <= steps; ++s) {
      const Point c = steps > 0 ? geometry::lerp(a, b, static_cast<double>(s) / steps) : a;
      const int i0 = std::max(0, static_cast<int>(std::floor((c.x - reach - box_.minX) / cell_)));
      const int i1 = std::min(columns_ - 1, static_cast<int>(std::floor((c.x + reach - box_.minX) / cell_)));
      const int j0 = std::max(0, static_cast<int>(std::floor((c.y - reach - box_.minY) / cell_)));
      const int j1 = std::min(rows_ - 1, static_cast<int>(std::floor((c.y + reach - box_.minY) / cell_)));
      for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) state_[at(i, j)] = kNearOutline;
      }
    }
  }

  const geometry::RegionIndex& shape_;
  geometry::Bounds box_;
  double cell_ = kCellMm;
  int columns_ = 0, rows_ = 0;
  std::vector<std::uint8_t> state_;
};

// Gives 0 for a rung square to the tangent and 1 for one along it; squaring makes the tangent's
// sense irrelevant. Both arguments are unit vectors or zero.
double squaredCos(Point u, Point t) {
  const double c = geometry::dot(u, t);
  return c * c;
}

}  // namespace

std::optional<std::vector<Rung>> optimalRungs(const RailPair& rails, const geometry::RegionIndex& shape,
                                              double sampleMm) {
  const ArcLine lineA(rails.a, false), lineB(rails.b, false);
  if (!(lineA.length() > 0) || !(lineB.length() > 0)) return std::nullopt;
  double sample = sampleMm;
  int m = 0, n = 0;
  // Each round scales the step by the root of the overshoot plus 1%: two 200 mm rails at 0.16 mm
  // make 1251 x 1251 pairs, so the step becomes about 0.213 mm and 940 x 940 fit. Giving up at the
  // coarsest step ends the loop.
  while (true) {
    m = static_cast<int>(std::ceil(lineA.length() / sample)) + 1;
    n = static_cast<int>(std::ceil(lineB.length() / sample)) + 1;
    if (static_cast<double>(m) * n <= static_cast<double>(kMaxRungCells)) break;
    if (sample >= std::max(sampleMm, kCoarsestSampleMm)) return std::nullopt;
    sample = std::min(std::max(sampleMm, kCoarsestSampleMm),
                      sample * std::sqrt(static_cast<double>(m) * n / kMaxRungCells) * 1.01);
  }
  const Rail A = sampled(lineA, m), B = sampled(lineB, n);
  const bool hook = hooked(lineA, A, rails.b) || hooked(lineB, B, rails.a);
  const double mix = hook ? 1 : 0;
  const double O = hook ? 0.15 : 1.4;
  const double Z = hook ? 3 : 0.8;

  double gap = 0;
  for (int k = 0; k < kGapPairs; ++k) {
    const double t = static_cast<double>(k) / (kGapPairs - 1);
    gap += geometry::distance(lineA.pointAt(t * lineA.length()), lineB.pointAt(t * lineB.length()));
  }
  const double y = std::max(1.0, gap / kGapPairs);
  const double longest = std::max(12.0, 2 * y);
  geometry::Bounds box;
  for (Point q : A.points) box.add(q);
  for (Point q : B.points) box.add(q);
  NearInside inside(shape, box);

  const std::size_t cells = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  // Infinity marks a pair that is no rung or cannot be reached, so later cells do not build on it.
  std::vector<float> cost(cells, INFINITY);
  std::vector<std::uint8_t> from(cells, 0);  // 1: (i-1, j-1), 2: (i-1, j), 3: (i, j-1)
  const auto at = [n](int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
  };
  const double singleF[2] = {A.step, B.step};
  const double diagonalF = std::max(A.step, B.step);
  // The order matters: the three cells a move can come from are finished before they are read.
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      const Point a = A.points[static_cast<std::size_t>(i)], b = B.points[static_cast<std::size_t>(j)];
      const Point u = b - a;
      const double k = geometry::length(u);
      if (k > longest) continue;
      // A pair no path reaches needs no inside test (the costly part).
      const bool reached = (i == 0 && j == 0) || (i > 0 && j > 0 && std::isfinite(cost[at(i - 1, j - 1)])) ||
                           (i > 0 && std::isfinite(cost[at(i - 1, j)])) || (j > 0 && std::isfinite(cost[at(i, j - 1)]));
      if (!reached) continue;
      if (!inside(geometry::lerp(a, b, 0.5)) || !inside(geometry::lerp(a, b, 0.2)) ||
          !inside(geometry::lerp(a, b, 0.8)))
        continue;
      const Point dir = k > 0 ? u * (1 / k) : Point{0, 0};
      const double X = (squaredCos(dir, A.tangents[static_cast<std::size_t>(i)]) +
                        squaredCos(dir, B.tangents[static_cast<std::size_t>(j)])) /
                       2;
      const double frac = static_cast<double>(i) / std::max(1, m - 1) - static_cast<double>(j) / std::max(1, n - 1);
      // Cost per millimetre of rail. A rung of length 2y adds 0.6, one at 45 degrees to both rails
      // 0.7 (0.075 with a hook); the small last term favours equal fractions along the rails.
      const double D = 0.15 * (k / y) * (k / y) + O * X + 0.015 * frac * frac;
      if (i == 0 && j == 0) {
        cost[0] = static_cast<float>(D);
        continue;
      }
      double best = INFINITY;
      std::uint8_t move = 0;
      // This order fixes the codes 1 to 3 stored in from; on a tie the earlier move wins, the
      // diagonal first.
      const int pi[3] = {i - 1, i - 1, i}, pj[3] = {j - 1, j, j - 1};
      for (int s = 0; s < 3; ++s) {
        if (pi[s] < 0 || pj[s] < 0) continue;
        const double before = cost[at(pi[s], pj[s])];
        if (!std::isfinite(before)) continue;
        // The rail length the move covers; weighting by it keeps path costs comparable between
        // fine and coarse samples.
        const double F = s == 0 ? diagonalF : singleF[s == 1 ? 0 : 1];
        double c = before + D * F + (s == 0 ? 0 : 0.025 * F);
        const Point pu = B.points[static_cast<std::size_t>(pj[s])] - A.points[static_cast<std::size_t>(pi[s])];
        const double pk = geometry::length(pu);
        if (k > kTurnFloorMm && pk > kTurnFloorMm) {
          const double sinTurn = geometry::cross(pu, u) / (pk * k);
          // The same turn costs more over a shorter move: without a hook, 30 degrees in 0.16 mm
          // adds 0.8 x 0.25 / 0.28, about 0.71. The 0.12 limits the charge for tiny steps.
          c += Z * sinTurn * sinTurn / (F + 0.12);
        }
        if (c < best) {
          best = c;
          move = static_cast<std::uint8_t>(s + 1);
        }
      }
      if (move == 0) continue;
      cost[at(i, j)] = static_cast<float>(best);
      from[at(i, j)] = move;
    }
  }
  // The path has to end on the rails' last points, so an end pair that is too long or leaves the
  // shape also gives nothing.
  if (!std::isfinite(cost[at(m - 1, n - 1)])) return std::nullopt;
  std::vector<Rung> rungs;
  int i = m - 1, j = n - 1;
  while (true) {
    const Point a = A.points[static_cast<std::size_t>(i)], b = B.points[static_cast<std::size_t>(j)];
    const double len = geometry::distance(a, b);
    // A 2 mm rung loses 0.015 mm at each end, a 0.1 mm one only 0.008, so a short rung cannot turn
    // over.
    const double pull = std::min(0.015, 0.08 * len);
    const Point d = len > 0 ? (b - a) * (1 / len) : Point{0, 0};
    Rung r = rungBetween(a + d * pull, b - d * pull);
    r.widthMm = std::min(geometry::distance(r.a, r.b), 2 * shape.distance(r.c));
    r.innerMix = mix;
    rungs.push_back(r);
    // The first pair has no back pointer, so the walk must stop before looking for one.
    if (i == 0 && j == 0) break;
    const std::uint8_t move = from[at(i, j)];
    if (move == 1 || move == 2) --i;
    if (move == 1 || move == 3) --j;
  }
  std::reverse(rungs.begin(), rungs.end());
  return rungs;
}

std::optional<RailPair> withOptimalHints(const RailPair& rails, const geometry::Rings& shape) {
  constexpr double kHintStepMm = 1;
  // Hints a millimetre apart need no finer rail samples than these.
  constexpr double kHintSampleMm = 0.4;
  constexpr std::size_t kCacheEntries = 256;
  constexpr std::size_t kCacheBytes = 8000000;
  static geometry::SharedWeightedCache<std::optional<RailPair>> cache(kCacheEntries, kCacheBytes);
  // Old hints are left out of the key because the search ignores them and the result replaces
  // them.
  std::string key;
  geometry::appendRingBits(key, {rails.a, rails.b});
  key += '|';
  geometry::appendRingBits(key, shape);
  if (const std::optional<RailPair>* hit = cache.find(key)) return *hit;
  std::optional<RailPair> out;
  const ArcLine a(rails.a, false), b(rails.b, false);
  const std::optional<std::vector<Rung>> rungs = a.length() > 0 && b.length() > 0
                                                     ? optimalRungs(rails, geometry::RegionIndex(shape), kHintSampleMm)
                                                     : std::nullopt;
  if (rungs) {
    out = RailPair{rails.a, rails.b, {}};
    double lastA = 0, lastB = 0;
    for (const Rung& r : *rungs) {
      const double sa = a.project(r.a), sb = b.project(r.b);
      // Both positions must grow from hint to hint: after (5, 5) mm a rung at (6.2, 5) is passed
      // over, while one at (6.2, 5.1) is taken.
      if (sa <= lastA || sb <= lastB || std::max(sa - lastA, sb - lastB) < kHintStepMm) continue;
      // Stopping a millimetre before either rail's end keeps both fractions below 1.
      if (sa >= a.length() - kHintStepMm || sb >= b.length() - kHintStepMm) break;
      out->hints.push_back({sa / a.length(), sb / b.length()});
      lastA = sa;
      lastB = sb;
    }
  }
  cache.insert(key, out, 16 * (out ? out->hints.size() : 0) + 32 * (rails.a.size() + rails.b.size()));
  return out;
}

}  // namespace engine::stitch::satin
