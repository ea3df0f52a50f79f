/*
 * Checks the shared search on a table of small undirected graphs and the point-based wrapper on a
 * unit square. The expected node and edge-id lists are exact, so a change in tie order fails here
 * as well as a change in length.
 */
#include "engine/stitch/routing/graph_search.h"

#include <gtest/gtest.h>

namespace engine::stitch {
namespace {

struct Edge {
  int a, b;
  double length;
};

// Shortest path over an undirected edge list, edge ids as the list's indices.
std::optional<GraphPath> over(int nodes, const std::vector<Edge>& edges, int from, int to) {
  // Each edge is listed under both its ends with the same id, so the search can cross it either
  // way.
  std::vector<std::vector<int>> incident(nodes);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    incident[edges[e].a].push_back(static_cast<int>(e));
    incident[edges[e].b].push_back(static_cast<int>(e));
  }
  return shortestPath(nodes, from, to, [&](int u, const auto&, auto&& visit) {
    for (int e : incident[u]) visit(edges[e].a == u ? edges[e].b : edges[e].a, edges[e].length, e);
  });
}

TEST(GraphSearch, ShortestWaysAndTheirTies) {
  const struct {
    const char* name;
    int nodes;
    std::vector<Edge> edges;
    int from, to;
    std::optional<std::vector<int>> path, edgeIds;
  } cases[] = {
      {"the longer hop count when it is shorter",
       4,
       {{0, 3, 5}, {0, 1, 1}, {1, 2, 1}, {2, 3, 1}},
       0,
       3,
       std::vector<int>{0, 1, 2, 3},
       std::vector<int>{1, 2, 3}},
      {"equal lengths keep the way through the lower node",
       4,
       {{0, 2, 1}, {0, 1, 1}, {2, 3, 1}, {1, 3, 1}},
       0,
       3,
       std::vector<int>{0, 1, 3},
       std::vector<int>{1, 3}},
      {"of two parallel edges the shorter",
       2,
       {{0, 1, 2}, {0, 1, 1}},
       0,
       1,
       std::vector<int>{0, 1},
       std::vector<int>{1}},
      {"from a node to itself", 2, {{0, 1, 1}}, 1, 1, std::vector<int>{1}, std::vector<int>{}},
      {"unreachable", 3, {{0, 1, 1}}, 0, 2, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = over(c.nodes, c.edges, c.from, c.to);
    ASSERT_EQ(found.has_value(), c.path.has_value());
    // An unreachable target has neither nodes nor edge ids, so there is nothing left to compare.
    if (!found) continue;
    EXPECT_EQ(found->nodes, *c.path);
    EXPECT_EQ(found->edges, *c.edgeIds);
  }
}

TEST(GraphSearch, VisibilityGraphSkipsBlockedPairsAndSettledNodes) {
  // A square's corners; the diagonal 0-2 is blocked, so the way goes round.
  const std::vector<geometry::Point> pts{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  int settledAsked = 0;
  std::vector<char> settledSeen(pts.size(), 0);
  const auto way = shortestPathOver(pts, 0, 2, [&](int u, int v) {
    if (settledSeen[v]) ++settledAsked;
    // Questions about u come while its neighbours are listed, so u is settled by now and must not
    // turn up as v later.
    settledSeen[u] = 1;
    return !((u == 0 && v == 2) || (u == 2 && v == 0));
  });
  ASSERT_TRUE(way);
  // The ways by corner 1 and corner 3 are both 2 long. Corner 1 is settled first, and the equal
  // offer through corner 3 does not replace it.
  EXPECT_EQ(*way, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(settledAsked, 0);
}

}  // namespace
}  // namespace engine::stitch
