/*
 * Turns elliptical arcs into cubic pieces, chains them onto sub-paths, and turns sub-paths into
 * points. arcPieceCount chooses how many pieces arcCubics cuts a span into, and appendCubic joins
 * them to a sub-path whose start anchor the caller has already pushed. flattenWithin charges its
 * points to the caller's budget in place, so later calls work with what earlier ones left.
 */
#include "engine/import/curves.h"

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::import {

Point ArcFrame::at(double t) const { return centre + u * num::cos(t) + v * num::sin(t); }

int arcPieceCount(double span, int minPieces) {
  const double quarters = std::fabs(span) / (geometry::kPi / 2);
  // The 1e-9 absorbs rounding: a quarter turn computed as 1.0000000001 quarters stays one piece
  // instead of becoming two.
  const int n = num::saturatingCast<int>(std::ceil(quarters - 1e-9));
  return std::max(n, minPieces);
}

std::vector<Cubic> arcCubics(const ArcFrame& f, double start, double span, int pieces) {
  std::vector<Cubic> out;
  if (pieces < 1) return out;
  // A negative span makes step and k both negative, so the handles still point along the direction
  // of travel.
  const double step = span / pieces;
  // tan(step / 4) from the engine's sin and cos: the C library's tan differs between builds.
  const double k = 4.0 / 3.0 * (num::sin(step / 4) / num::cos(step / 4));
  for (int i = 0; i < pieces; ++i) {
    const double t0 = start + step * i, t1 = start + step * (i + 1);
    const Point p0 = f.at(t0), p3 = f.at(t1);
    const Point d0 = f.v * num::cos(t0) - f.u * num::sin(t0);
    const Point d1 = f.v * num::cos(t1) - f.u * num::sin(t1);
    out.push_back({p0, p0 + d0 * k, p3 - d1 * k, p3});
  }
  return out;
}

void appendCubic(model::Subpath& sub, const Cubic& c) {
  // c.p0 is not stored: it is taken to be the last anchor's position. On an empty sub-path the
  // curve's start and out-handle would be lost.
  if (!sub.anchors.empty()) sub.anchors.back().hOut = c.p1;
  sub.anchors.push_back({c.p3, c.p2, std::nullopt, false});
}

std::optional<std::vector<Point>> flattenWithin(const model::Subpath& sub, double tolerance, ImportBudget& budget) {
  // A cubic flattens to at most 2^16 points: spend that much before each one,
  // so that no single call can run far past the budget, and give back what
  // was not used.
  constexpr std::size_t kMaxPerCubic = 1 << 16;
  std::vector<Point> out;
  const auto& anchors = sub.anchors;
  if (anchors.empty()) return out;
  const std::size_t n = anchors.size();
  if (!ImportBudget::spend(budget.flattenedPoints, 1)) return std::nullopt;
  out.push_back(anchors[0].p);
  const std::size_t segments = sub.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const model::Anchor& a = anchors[i];
    const model::Anchor& b = anchors[(i + 1) % n];
    if (geometry::segmentIsStraight(a, b)) {
      if (!ImportBudget::spend(budget.flattenedPoints, 1)) return std::nullopt;
      out.push_back(b.p);
      continue;
    }
    if (!ImportBudget::spend(budget.flattenedPoints, kMaxPerCubic)) return std::nullopt;
    const std::size_t before = out.size();
    geometry::flattenCubic(geometry::segmentCubic(a, b), tolerance, out);
    // A cubic that added 20 points gets 65,516 of its 65,536 back.
    budget.flattenedPoints += kMaxPerCubic - (out.size() - before);
  }
  while (sub.closed && out.size() > 1 && geometry::distance(out.back(), out.front()) <= 1e-9) out.pop_back();
  return out;
}

model::Path transformPath(const model::Path& path, const geometry::Affine& m) {
  model::Path out = path;
  for (model::Subpath& sub : out.subpaths) {
    for (model::Anchor& a : sub.anchors) {
      a.p = geometry::applyAffine(m, a.p);
      if (a.hIn) a.hIn = geometry::applyAffine(m, *a.hIn);
      if (a.hOut) a.hOut = geometry::applyAffine(m, *a.hOut);
    }
  }
  return out;
}

}  // namespace engine::import
