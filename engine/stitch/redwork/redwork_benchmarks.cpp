/*
 * Holds two benchmark cases, a grid routed as redwork lines and a square filled with a quilt
 * pattern. Each builds its path once in a static, empties the shared caches so that every run does
 * the full work, and passes a number drawn from the result to bench::keep.
 */
#include "engine/stitch/redwork/redwork_benchmarks.h"

#include <cmath>

#include "engine/bench/bench_corpus.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/quilt/quilt_routes.h"
#include "engine/stitch/redwork/redwork_lines.h"

namespace engine::stitch::redwork::benchmarks {

namespace {
model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }
}  // namespace

void redworkGrid2000Segments() {
  static const model::Path grid = [] {
    model::Path p;
    for (int i = 0; i < 100; ++i) {
      model::Subpath across{{}, false}, down{{}, false};
      for (int k = 0; k <= 10; ++k) {
        // Lines lie at 0.5, 1.5, up to 99.5 while anchors lie at 0, 10, up to 100, so crossings
        // fall inside segments and not on an anchor.
        across.anchors.push_back(corner(k * 10.0, i + 0.5));
        down.anchors.push_back(corner(i + 0.5, k * 10.0));
      }
      p.subpaths.push_back(std::move(across));
      p.subpaths.push_back(std::move(down));
    }
    return p;
  }();
  geometry::clearSharedCaches();  // the graph is built, not found
  double points = 0;
  for (const auto& line : redworkLines(grid, 2.5, 0, INFINITY)) points += static_cast<double>(line.size());
  bench::keep(points);
}

void quiltStars200mm() {
  static const model::Path square{{{{corner(0, 0), corner(200, 0), corner(200, 200), corner(0, 200)}, true}}};
  quilt::QuiltParams p;
  p.pattern = "stars";
  p.sizeMm = 10;
  geometry::clearSharedCaches();  // the network and route are built, not found
  auto routes = quilt::quiltRoutes(square, p);
  bench::keep(routes ? static_cast<double>(routes->front().points.size()) : 0);
}

}  // namespace engine::stitch::redwork::benchmarks
