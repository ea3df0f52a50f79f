// Disjoint sets of the integers 0 ... n - 1 (union-find with path halving):
// which items a set of links has joined into one group. A group is named by
// its smallest member, so the answer does not depend on the order of links.
//
//   DisjointSets groups(ends);
//   groups.unite(a, b);
//   if (groups.find(c) == groups.find(a)) ...
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace engine::geometry {

struct DisjointSets {
  std::vector<int> parent;
  explicit DisjointSets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int x) {
    while (parent[static_cast<std::size_t>(x)] != x)
      x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    return x;
  }
  // False when x and y were in one group already.
  bool unite(int x, int y) {
    x = find(x);
    y = find(y);
    if (x == y) return false;
    parent[static_cast<std::size_t>(std::max(x, y))] = std::min(x, y);
    return true;
  }
};

}  // namespace engine::geometry
