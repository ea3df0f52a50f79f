/*
 * Runs the shared shortest-path search over a dense graph of points, offering each other point as
 * a neighbour. The cheap length check comes before the visible callback, so settled points never
 * reach that callback.
 */
#include "engine/stitch/routing/graph_search.h"

namespace engine::stitch {

std::optional<std::vector<int>> shortestPathOver(const std::vector<geometry::Point>& pts, int from, int to,
                                                 const std::function<bool(int, int)>& visible) {
  const int n = static_cast<int>(pts.size());
  auto path = shortestPath(pts.size(), from, to, [&](int u, const SearchFront& front, auto&& visit) {
    for (int v = 0; v < n; ++v) {
      if (v == u) continue;
      const double length = distance(pts[u], pts[v]);
      if (front.improves(v, length) && visible(u, v)) visit(v, length);
    }
  });
  if (!path) return std::nullopt;
  return std::move(path->nodes);
}

}  // namespace engine::stitch
