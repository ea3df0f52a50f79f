// Pairing the odd nodes of a line network so that it can be walked in one
// go: shortest ways between nodes within a relaxation budget, and the
// fallback that pairs them along a spanning tree when the budget runs out.
// Centre lines (over skeleton branches) and quilt routes (over redwork
// sections) both pair over this small graph.
//
//   PairingGraph g(nodeCount);
//   g.add(u, v, length);                         // edge 0, 1, ...
//   ShortestWays w;
//   if (!shortestWays(g, odd[0], budget, w)) ... // budget ran out
//   std::vector<int> doubled = wayTo(g, w, odd[1]);
//   doubled = pairAlongTree(g, wanted, {root});
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace engine::stitch::redwork {

// An undirected multigraph with edge lengths; a loop is listed once at its node.
struct PairingGraph {
  struct Edge {
    int u, v;
    double length;
  };
  explicit PairingGraph(std::size_t nodeCount) : at(nodeCount) {}
  int add(int u, int v, double length);
  int other(int edge, int node) const;
  std::size_t nodeCount() const { return at.size(); }

  std::vector<Edge> edges;
  std::vector<std::vector<int>> at;  // edge indices per node
};

// Shortest distances from one node and the edge each node was reached by
// (-1: the start or unreached); reached is the node the search stopped at.
struct ShortestWays {
  std::vector<double> dist;
  std::vector<int> via;
  int from = -1;
  int reached = -1;
};

// Dijkstra from `from` over the edges allowEdge accepts (all without it);
// with stop, it ends at the first settled node other than `from` that stop
// accepts (reached, else -1). Each edge relaxation spends one unit of
// budget; false when the budget ran out.
bool shortestWays(const PairingGraph& g, int from, std::size_t& budget, ShortestWays& out,
                  const std::function<bool(int)>& stop = {}, const std::function<bool(int)>& allowEdge = {});

// The edges of the shortest way from out.from to `to`, in walking order
// (empty when `to` is the start or was not reached).
std::vector<int> wayTo(const PairingGraph& g, const ShortestWays& ways, int to);

// Pairs the wanted nodes along a spanning forest grown breadth first from
// the roots in order (nodes no root reaches are left alone): a tree edge is
// answered once for each time the part below it holds an odd number of
// wanted nodes. Walking those edges once more makes every wanted node even.
std::vector<int> pairAlongTree(const PairingGraph& g, std::vector<char> wanted, const std::vector<int>& roots);

}  // namespace engine::stitch::redwork
