/*
 * Finds the edges of a small multigraph to walk twice so that its odd nodes become even. Edges are
 * numbered in the order they are added; shortestWays fills a table of distances and arrival edges
 * from one node, and wayTo reads that table backwards into a path. The alternative, pairAlongTree,
 * needs neither distances nor a budget and answers in the same edge numbers.
 */
#include "engine/stitch/redwork/odd_pairing.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>

namespace engine::stitch::redwork {

int PairingGraph::add(int u, int v, double length) {
  const int e = static_cast<int>(edges.size());
  edges.push_back({u, v, length});
  at[static_cast<std::size_t>(u)].push_back(e);
  if (v != u) at[static_cast<std::size_t>(v)].push_back(e);
  return e;
}

int PairingGraph::other(int edge, int node) const {
  const Edge& e = edges[static_cast<std::size_t>(edge)];
  return e.u == node ? e.v : e.u;
}

bool shortestWays(const PairingGraph& g, int from, std::size_t& budget, ShortestWays& out,
                  const std::function<bool(int)>& stop, const std::function<bool(int)>& allowEdge) {
  const std::size_t n = g.nodeCount();
  out.dist.assign(n, std::numeric_limits<double>::infinity());
  out.via.assign(n, -1);
  out.from = from;
  out.reached = -1;
  // Ties settle the lower node first, the same in every build.
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  out.dist[static_cast<std::size_t>(from)] = 0;
  heap.push({0, from});
  while (!heap.empty()) {
    const auto [d, u] = heap.top();
    heap.pop();
    // A node is pushed again whenever its distance falls, so older entries with a longer distance
    // are passed over here.
    if (d > out.dist[static_cast<std::size_t>(u)]) continue;
    if (stop && u != from && stop(u)) {
      out.reached = u;
      return true;
    }
    for (int e : g.at[static_cast<std::size_t>(u)]) {
      // The budget is the caller's own variable, so several searches can share it. Edges that
      // allowEdge refuses cost a unit too, and after a false return out holds unfinished
      // distances.
      if (budget == 0) return false;
      --budget;
      if (allowEdge && !allowEdge(e)) continue;
      const int v = g.other(e, u);
      const double dv = d + g.edges[static_cast<std::size_t>(e)].length;
      if (dv < out.dist[static_cast<std::size_t>(v)]) {
        out.dist[static_cast<std::size_t>(v)] = dv;
        out.via[static_cast<std::size_t>(v)] = e;
        heap.push({dv, v});
      }
    }
  }
  return true;
}

std::vector<int> wayTo(const PairingGraph& g, const ShortestWays& ways, int to) {
  std::vector<int> way;
  if (to < 0 || ways.via[static_cast<std::size_t>(to)] < 0) return way;
  for (int v = to; v != ways.from;) {
    const int e = ways.via[static_cast<std::size_t>(v)];
    way.push_back(e);
    v = g.other(e, v);
  }
  std::reverse(way.begin(), way.end());
  return way;
}

std::vector<int> pairAlongTree(const PairingGraph& g, std::vector<char> wanted, const std::vector<int>& roots) {
  const std::size_t n = g.nodeCount();
  std::vector<int> parent(n, -1), order;
  std::vector<char> seen(n, 0);
  for (int root : roots) {
    if (seen[static_cast<std::size_t>(root)]) continue;
    std::queue<int> queue;
    queue.push(root);
    seen[static_cast<std::size_t>(root)] = 1;
    while (!queue.empty()) {
      const int u = queue.front();
      queue.pop();
      order.push_back(u);
      for (int e : g.at[static_cast<std::size_t>(u)]) {
        const int v = g.other(e, u);
        if (seen[static_cast<std::size_t>(v)]) continue;
        seen[static_cast<std::size_t>(v)] = 1;
        parent[static_cast<std::size_t>(v)] = e;
        queue.push(v);
      }
    }
  }
  std::vector<int> doubled;
  // Going backwards through the breadth-first order settles children before their parents. If a
  // leaf and its parent are both wanted, the leaf's edge is doubled and the parent's mark is
  // cleared. A tree needs an even number of wanted nodes, as the root has no edge to pass a mark
  // on.
  for (std::size_t i = order.size(); i-- > 0;) {
    const int v = order[i];
    const int e = parent[static_cast<std::size_t>(v)];
    if (!wanted[static_cast<std::size_t>(v)] || e < 0) continue;
    doubled.push_back(e);
    wanted[static_cast<std::size_t>(g.other(e, v))] ^= 1;
  }
  return doubled;
}

}  // namespace engine::stitch::redwork
