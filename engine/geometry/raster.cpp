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
  if (b.empty() || !(pxPerMm > 0)) return r;
  const double side = std::max(b.width(), b.height());
  if (side * pxPerMm > kMaxPixels) pxPerMm = kMaxPixels / side;
  r.pxPerMm = pxPerMm;
  r.w = static_cast<int>(std::ceil(b.width() * pxPerMm)) + 2 * kMargin;
  r.h = static_cast<int>(std::ceil(b.height() * pxPerMm)) + 2 * kMargin;
  r.cx0 = b.minX - (kMargin - 0.5) / pxPerMm;
  r.cy0 = b.minY - (kMargin - 0.5) / pxPerMm;
  r.mask.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
  std::vector<double> xs;
  for (int j = 0; j < r.h; ++j) {
    const double y = r.cy0 + j / pxPerMm;
    xs.clear();
    for (const Ring& ring : rings) {
      for (std::size_t i = 0, k = ring.size() - 1; i < ring.size(); k = i++) {
        const Point a = ring[k], c = ring[i];
        if ((a.y > y) != (c.y > y)) xs.push_back(a.x + (y - a.y) * (c.x - a.x) / (c.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    // A centre is inside when an odd number of crossings lie right of it:
    // the spans [xs[n-2m-2], xs[n-2m-1]) counted from the right.
    for (std::size_t m = xs.size() % 2; m + 1 < xs.size(); m += 2) {
      const int from = std::max(0, static_cast<int>(std::ceil((xs[m] - r.cx0) * pxPerMm)));
      const int to = std::min(r.w - 1, static_cast<int>(std::ceil((xs[m + 1] - r.cx0) * pxPerMm)) - 1);
      for (int i = from; i <= to; ++i) {
        const double cx = r.cx0 + i / pxPerMm;
        if (cx >= xs[m] && cx < xs[m + 1]) r.mask[static_cast<std::size_t>(j * r.w + i)] = 1;
      }
    }
  }
  return r;
}

DistanceField distanceFieldOf(Raster raster) {
  DistanceField f;
  const int w = raster.w, h = raster.h;
  f.distance.assign(raster.mask.size(), 0);
  for (std::size_t k = 0; k < raster.mask.size(); ++k) f.distance[k] = raster.mask[k] ? INFINITY : 0;
  const auto at = [&](int i, int j) -> double& { return f.distance[static_cast<std::size_t>(j * w + i)]; };
  const auto relax = [&](int i, int j, int ni, int nj, double step) {
    if (ni < 0 || nj < 0 || ni >= w || nj >= h) {
      at(i, j) = std::min(at(i, j), step);  // beyond the raster is outside
      return;
    }
    at(i, j) = std::min(at(i, j), at(ni, nj) + step);
  };
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      if (at(i, j) == 0) continue;
      relax(i, j, i - 1, j, 1);
      relax(i, j, i - 1, j - 1, kDiagonal);
      relax(i, j, i, j - 1, 1);
      relax(i, j, i + 1, j - 1, kDiagonal);
    }
  }
  for (int j = h - 1; j >= 0; --j) {
    for (int i = w - 1; i >= 0; --i) {
      if (at(i, j) == 0) continue;
      relax(i, j, i + 1, j, 1);
      relax(i, j, i + 1, j + 1, kDiagonal);
      relax(i, j, i, j + 1, 1);
      relax(i, j, i - 1, j + 1, kDiagonal);
    }
  }
  f.raster = std::move(raster);
  return f;
}

std::optional<DistanceField> distanceField(const Rings& rings, double pxPerMm) {
  Raster r = rasterize(rings, pxPerMm);
  if (std::none_of(r.mask.begin(), r.mask.end(), [](std::uint8_t v) { return v != 0; })) return std::nullopt;
  return distanceFieldOf(std::move(r));
}

}  // namespace engine::geometry
