#include "engine/geometry/raster.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/flatten.h"

namespace engine::geometry {

namespace {

constexpr double kMaxPixels = 2048 - 5;
constexpr int kMargin = 2;
constexpr double kDiagonal = 1.4142135623730951;

}  // namespace

Raster rasterize(const Rings& rings, double pxPerMm) {
  Raster r;
  Bounds b;
  for (const Ring& ring : rings) b.add(pointsBounds(ring));
  const double side = std::max(b.width(), b.height());
  // An extent that is not finite (a derived point beyond the engine's range) has no raster.
  if (b.empty() || !(pxPerMm > 0) || !std::isfinite(side)) return r;
  if (side * pxPerMm > kMaxPixels) pxPerMm = kMaxPixels / side;
  r.pxPerMm = pxPerMm;
  r.w = static_cast<int>(std::ceil(b.width() * pxPerMm)) + 2 * kMargin;
  r.h = static_cast<int>(std::ceil(b.height() * pxPerMm)) + 2 * kMargin;
  r.cx0 = b.minX - (kMargin - 0.5) / pxPerMm;
  r.cy0 = b.minY - (kMargin - 0.5) / pxPerMm;
  r.mask.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
  // Each edge is listed under the rows its y range may cross (a row either
  // side to spare rounding), in ring and edge order, so that a row tests
  // only its own edges and finds its crossings in the same order.
  struct Edge {
    Point a, c;
  };
  // Row numbers are clamped into the raster before they become integers.
  const auto rowIn = [&](double row, int lo, int hi) {
    if (!(row >= lo)) return row > hi ? hi : lo;
    return row > hi ? hi : static_cast<int>(row);
  };
  const auto rowOf = [&](double y) { return (y - r.cy0) * pxPerMm; };
  const auto firstRow = [&](const Edge& e) { return rowIn(std::floor(rowOf(std::min(e.a.y, e.c.y))) - 1, 0, r.h); };
  const auto lastRow = [&](const Edge& e) { return rowIn(std::ceil(rowOf(std::max(e.a.y, e.c.y))) + 1, -1, r.h - 1); };
  std::vector<Edge> edges;
  for (const Ring& ring : rings) {
    for (std::size_t i = 0, k = ring.size() - 1; i < ring.size(); k = i++) edges.push_back({ring[k], ring[i]});
  }
  std::vector<std::size_t> start(static_cast<std::size_t>(r.h) + 1, 0);
  for (const Edge& e : edges) {
    for (int j = firstRow(e); j <= lastRow(e); ++j) ++start[static_cast<std::size_t>(j) + 1];
  }
  for (std::size_t j = 1; j < start.size(); ++j) start[j] += start[j - 1];
  std::vector<std::uint32_t> rowEdges(start.back());
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t k = 0; k < edges.size(); ++k) {
    for (int j = firstRow(edges[k]); j <= lastRow(edges[k]); ++j)
      rowEdges[fill[static_cast<std::size_t>(j)]++] = static_cast<std::uint32_t>(k);
  }
  std::vector<double> xs;
  for (int j = 0; j < r.h; ++j) {
    const double y = r.cy0 + j / pxPerMm;
    xs.clear();
    for (std::size_t n = start[static_cast<std::size_t>(j)]; n < start[static_cast<std::size_t>(j) + 1]; ++n) {
      const Point a = edges[rowEdges[n]].a, c = edges[rowEdges[n]].c;
      if ((a.y > y) != (c.y > y)) xs.push_back(a.x + (y - a.y) * (c.x - a.x) / (c.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    // A centre is inside when an odd number of crossings lie right of it:
    // the spans [xs[n-2m-2], xs[n-2m-1]) counted from the right. Centres
    // grow with i, so those within a span are one stretch.
    std::uint8_t* row = r.mask.data() + static_cast<std::ptrdiff_t>(j) * r.w;
    const auto centre = [&](int i) { return r.cx0 + i / pxPerMm; };
    for (std::size_t m = xs.size() % 2; m + 1 < xs.size(); m += 2) {
      int from = std::max(0, static_cast<int>(std::ceil((xs[m] - r.cx0) * pxPerMm)));
      int to = std::min(r.w - 1, static_cast<int>(std::ceil((xs[m + 1] - r.cx0) * pxPerMm)) - 1);
      while (from <= to && !(centre(from) >= xs[m])) ++from;
      while (to >= from && !(centre(to) < xs[m + 1])) --to;
      if (from <= to) std::fill(row + from, row + to + 1, std::uint8_t{1});
    }
  }
  return r;
}

DistanceField distanceFieldOf(Raster raster) {
  DistanceField f;
  distanceFieldInto(std::move(raster), f);
  return f;
}

void distanceFieldInto(Raster raster, DistanceField& f) {
  const int w = raster.w, h = raster.h;
  // Worked in a copy framed by a pixel at 0 all round: beyond the raster
  // counts as outside, and neighbours need no bounds checks. The copy is
  // kept between calls, so that its memory is not asked for anew each time.
  static thread_local std::vector<double> framed;
  const int W = w + 2;
  framed.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(h + 2), 0);
  const auto at = [&](int i, int j) { return framed.data() + static_cast<std::ptrdiff_t>(j + 1) * W + (i + 1); };
  for (int j = 0; j < h; ++j) {
    double* p = at(0, j);
    for (int i = 0; i < w; ++i) p[i] = raster.mask[static_cast<std::size_t>(j * w + i)] ? INFINITY : 0;
  }
  // Each pass takes a pixel's minimum over the row already done first (no
  // pixel depends on another there, so it runs wide), then along its own
  // row, where each pixel waits for the one before. Every value is at least
  // 0, so the pixels outside stay 0, and a minimum is the same in any order.
  for (int j = 0; j < h; ++j) {
    double* p = at(0, j);
    const double* up = p - W;
    for (int i = 0; i < w; ++i) {
      p[i] = std::min(std::min(p[i], up[i] + 1), std::min(up[i - 1], up[i + 1]) + kDiagonal);
    }
    for (int i = 0; i < w; ++i) p[i] = std::min(p[i], p[i - 1] + 1);
  }
  for (int j = h - 1; j >= 0; --j) {
    double* p = at(0, j);
    const double* down = p + W;
    for (int i = 0; i < w; ++i) {
      p[i] = std::min(std::min(p[i], down[i] + 1), std::min(down[i - 1], down[i + 1]) + kDiagonal);
    }
    for (int i = w - 1; i >= 0; --i) p[i] = std::min(p[i], p[i + 1] + 1);
  }
  f.distance.clear();
  f.distance.reserve(raster.mask.size());
  for (int j = 0; j < h; ++j) f.distance.insert(f.distance.end(), at(0, j), at(0, j) + w);
  f.raster = std::move(raster);
}

std::optional<DistanceField> distanceField(const Rings& rings, double pxPerMm) {
  Raster r = rasterize(rings, pxPerMm);
  if (std::none_of(r.mask.begin(), r.mask.end(), [](std::uint8_t v) { return v != 0; })) return std::nullopt;
  return distanceFieldOf(std::move(r));
}

}  // namespace engine::geometry
