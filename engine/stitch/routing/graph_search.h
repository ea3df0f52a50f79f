// Graph search for routing: the one shortest-path search (Dijkstra) that the
// routers and the Euler-tour fill share, over nodes 0..n-1 and edges of
// non-negative length that the caller lists.
//
//   auto path = shortestPath(nodes.size(), from, to, [&](int u, const auto& settled, auto&& visit) {
//     for (const Edge& e : edgesOf[u]) visit(e.to, e.length, e.id);
//   });
//   if (path) for (int e : path->edges) ...;   // edges[i] joins nodes[i] and nodes[i + 1]
//
//   auto way = shortestPathOver(points, 0, last, [&](int u, int v) { return clear(points[u], points[v]); });
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::stitch {

// A way through the graph: its nodes from start to end, and the edge ids
// between them (the ids the caller passed to visit, -1 where it passed none).
struct GraphPath {
  std::vector<int> nodes;
  std::vector<int> edges;
};

// What the search knows while u's edges are listed: whether an edge of a
// given length from u would shorten the way found so far to v. An edge for
// which it is false changes nothing, so a caller whose edge test is costly
// can skip the test.
struct SearchFront {
  const std::vector<double>& dist;
  int u;
  bool improves(int v, double length) const { return dist[u] + length < dist[v]; }
};

// The shortest way from `from` to `to`, or nothing when `to` is not
// reachable. forEachEdge(u, front, visit) calls visit(v, length, edgeId)
// for each edge leaving u.
//
// Nodes are settled by distance, ties to the lower index, and an equal
// length never replaces the way found first, so equal inputs give equal
// paths natively and in WebAssembly.
template <typename ForEachEdge>
std::optional<GraphPath> shortestPath(std::size_t nodeCount, int from, int to, ForEachEdge&& forEachEdge) {
  std::vector<double> dist(nodeCount, std::numeric_limits<double>::infinity());
  std::vector<int> prev(nodeCount, -1), prevEdge(nodeCount, -1);
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  dist[from] = 0;
  heap.push({0, from});
  while (!heap.empty()) {
    const auto [d, u] = heap.top();
    heap.pop();
    if (d > dist[u]) continue;
    if (u == to) break;
    forEachEdge(u, SearchFront{dist, u}, [&, d = d, u = u](int v, double length, int edge = -1) {
      if (d + length < dist[v]) {
        dist[v] = d + length;
        prev[v] = u;
        prevEdge[v] = edge;
        heap.push({dist[v], v});
      }
    });
  }
  if (!std::isfinite(dist[to])) return std::nullopt;
  GraphPath path;
  for (int v = to; v != from; v = prev[v]) {
    path.nodes.push_back(v);
    path.edges.push_back(prevEdge[v]);
  }
  path.nodes.push_back(from);
  std::reverse(path.nodes.begin(), path.nodes.end());
  std::reverse(path.edges.begin(), path.edges.end());
  return path;
}

// The shortest way over the points between from and to, where every pair
// that `visible` answers true for is joined by its straight segment (the
// dense visibility graph): the point indices, or nothing.
std::optional<std::vector<int>> shortestPathOver(const std::vector<geometry::Point>& pts, int from, int to,
                                                 const std::function<bool(int, int)>& visible);

}  // namespace engine::stitch
