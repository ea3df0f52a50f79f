/*
 * Turns a path into centre lines. Open sub-paths are flattened and kept; closed ones are grouped
 * into outlines with their holes and reduced to skeleton branches. Closed branches go straight to
 * the result, while the open branches of a shape become a multigraph over merged end points, on
 * which one Euler walk is made per connected part, with some branches walked twice to even out the
 * odd nodes. The walks of all shapes are gathered first and joined last, because ends of different
 * shapes may meet, so they stand at the end of the result.
 */
#include "engine/stitch/redwork/center_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/skeleton.h"
#include "engine/stitch/redwork/odd_pairing.h"

namespace engine::stitch::redwork {

namespace {

using geometry::Point;
using geometry::Polyline;

constexpr double kFlattenMm = 0.05;
// An outline without holes whose box diagonal is at most this long is kept as a closed line, and
// no skeleton is made for it.
constexpr double kSmallShapeMm = 1.5;
constexpr double kPruneMm = 0.8;
constexpr double kNodeMergeMm = 0.35;
constexpr double kJoinMm = 0.8;
// When walks are strung together a point closer than this to the last one is dropped, so a node
// shared by two branches appears once.
constexpr double kSamePointMm = 1e-6;

double diagonal(const geometry::Bounds& b) { return std::sqrt(b.width() * b.width() + b.height() * b.height()); }

// Small shapes get a finer scale: a diagonal of 10 mm at 32 is about 320 pixels across, one of 25
// mm at 16 is 400. Beyond that the scale stays at 8 and the pixel count grows with the shape.
double pixelsPerMm(double outlineDiagonal) {
  if (outlineDiagonal <= 12) return 32;
  if (outlineDiagonal <= 25) return 16;
  return 8;
}

// The open branches of one shape as a multigraph over their merged ends.
struct BranchGraph {
  struct Edge {
    int u, v;
    double length;
    std::size_t branch;
  };
  std::vector<Point> nodes;
  std::vector<Edge> edges;

  // The first node within reach wins, and it keeps the position of the point that created it.
  // Which ends merge can therefore depend on the order of the branches.
  int nodeAt(Point p) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (geometry::distance(nodes[i], p) <= kNodeMergeMm) return static_cast<int>(i);
    }
    nodes.push_back(p);
    return static_cast<int>(nodes.size() - 1);
  }
};

int other(const BranchGraph::Edge& e, int node) { return e.u == node ? e.v : e.u; }

// The component's branches as a pairing graph; its edge k is edgeIds[k].
PairingGraph pairingGraphOf(const BranchGraph& g, const std::vector<int>& edgeIds) {
  // The pairing graph gets all nodes of g, also those of other parts, so node numbers mean the
  // same in both graphs and only edges need mapping back.
  PairingGraph pg(g.nodes.size());
  for (int e : edgeIds) {
    const auto& edge = g.edges[static_cast<std::size_t>(e)];
    pg.add(edge.u, edge.v, edge.length);
  }
  return pg;
}

// Greedy pairing of odd nodes by shortest path, doubling each pair's path
// (as pairing-graph edges), until at most two odd nodes remain; false when
// the budget ran out.
bool pairGreedily(const PairingGraph& pg, std::vector<int>& odd, std::vector<int>& doubled, std::size_t budget) {
  const std::size_t k = odd.size();
  std::vector<ShortestWays> ways(k);
  for (std::size_t i = 0; i < k; ++i) {
    // The searches draw on one common budget. Nothing has been written to odd or doubled at this
    // point, so after a false return the caller can still pair the full list along a tree.
    if (!shortestWays(pg, odd[i], budget, ways[i])) return false;
  }
  std::vector<char> paired(k, 0);
  std::size_t left = k;
  // Each round pairs the two closest nodes still free; on a tie the first pair found stays. Six
  // odd nodes take two rounds, and the two left over become the ends of the walk.
  while (left > 2) {
    std::size_t bi = k, bj = k;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < k; ++i) {
      if (paired[i]) continue;
      for (std::size_t j = i + 1; j < k; ++j) {
        if (!paired[j] && ways[i].dist[static_cast<std::size_t>(odd[j])] < best) {
          best = ways[i].dist[static_cast<std::size_t>(odd[j])];
          bi = i;
          bj = j;
        }
      }
    }
    // No two free nodes have a finite distance, so bi and bj name no pair and must not be used as
    // indices.
    if (bi == k) break;
    const std::vector<int> way = wayTo(pg, ways[bi], odd[bj]);
    doubled.insert(doubled.end(), way.rbegin(), way.rend());
    paired[bi] = paired[bj] = 1;
    left -= 2;
  }
  std::vector<int> rest;
  for (std::size_t i = 0; i < k; ++i) {
    if (!paired[i]) rest.push_back(odd[i]);
  }
  odd = rest;
  return true;
}

void appendPoints(std::vector<Point>& walk, const std::vector<Point>& pts, bool reversed) {
  const auto add = [&](Point p) {
    if (walk.empty() || geometry::distance(walk.back(), p) >= kSamePointMm) walk.push_back(p);
  };
  if (reversed) std::for_each(pts.rbegin(), pts.rend(), add);
  else std::for_each(pts.begin(), pts.end(), add);
}

// One Euler walk per connected part of the open branches.
std::vector<Polyline> walkBranches(const std::vector<geometry::SkeletonBranch>& branches,
                                   const CenterLineOptions& options) {
  BranchGraph g;
  for (std::size_t b = 0; b < branches.size(); ++b) {
    const auto& pts = branches[b].points;
    // Closed branches have no ends to pair; centerLines puts them out itself.
    if (branches[b].closed || pts.size() < 2) continue;
    const int u = g.nodeAt(pts.front());
    const int v = g.nodeAt(pts.back());
    g.edges.push_back({u, v, geometry::polylineLength(pts, false), b});
  }
  geometry::DisjointSets parts(g.nodes.size());
  for (const auto& e : g.edges) parts.unite(e.u, e.v);
  std::vector<Polyline> walks;
  std::vector<char> done(g.nodes.size(), 0);
  for (std::size_t first = 0; first < g.edges.size(); ++first) {
    const int root = parts.find(g.edges[first].u);
    if (done[static_cast<std::size_t>(root)]) continue;
    done[static_cast<std::size_t>(root)] = 1;
    std::vector<int> edgeIds;
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
      if (parts.find(g.edges[e].u) == root) edgeIds.push_back(static_cast<int>(e));
    }
    const PairingGraph pg = pairingGraphOf(g, edgeIds);
    // A branch that returns to its own node adds two here, so it does not change whether the node
    // is odd.
    std::vector<int> degree(g.nodes.size(), 0);
    for (int e : edgeIds) {
      ++degree[static_cast<std::size_t>(g.edges[static_cast<std::size_t>(e)].u)];
      ++degree[static_cast<std::size_t>(g.edges[static_cast<std::size_t>(e)].v)];
    }
    std::vector<int> odd;
    for (std::size_t v = 0; v < g.nodes.size(); ++v) {
      if (degree[v] % 2 == 1) odd.push_back(static_cast<int>(v));
    }
    std::vector<int> doubled;
    // The number of odd nodes in a part is even. With none or two an Euler walk exists already, so
    // pairing starts at four.
    if (odd.size() > 2 && !pairGreedily(pg, odd, doubled, options.pairingBudget)) {
      // All odd nodes but the first two, paired along a spanning tree.
      std::vector<char> wanted(g.nodes.size(), 0);
      // With odd nodes A, B, C and D, only C and D are wanted: the tree path between them is
      // walked twice and the walk runs from A to B.
      for (std::size_t i = 2; i < odd.size(); ++i) wanted[static_cast<std::size_t>(odd[i])] = 1;
      doubled = pairAlongTree(pg, wanted, {g.edges[first].u});
      odd.resize(2);
    }
    // The walk's multigraph: every branch once, the doubled ones again.
    std::vector<int> uses = edgeIds;
    // The doubled edges carry pairing graph numbers, so they go through edgeIds to become edges of
    // g again.
    for (int e : doubled) uses.push_back(edgeIds[static_cast<std::size_t>(e)]);
    std::vector<std::vector<int>> out(g.nodes.size());  // use indices per node
    for (std::size_t k = 0; k < uses.size(); ++k) {
      const auto& e = g.edges[static_cast<std::size_t>(uses[k])];
      out[static_cast<std::size_t>(e.u)].push_back(static_cast<int>(k));
      if (e.v != e.u) out[static_cast<std::size_t>(e.v)].push_back(static_cast<int>(k));
    }
    std::vector<char> used(uses.size(), 0);
    std::vector<std::size_t> next(g.nodes.size(), 0);
    // An Euler walk with two odd nodes has to begin at one of them. With none it can begin
    // anywhere and comes back there.
    const int start = odd.empty() ? g.edges[first].u : odd.front();
    std::vector<std::pair<int, int>> stack{{start, -1}};  // node, use index that reached it
    std::vector<std::pair<int, int>> trail;               // (use, node it ended at), reversed
    // Hierholzer's method: go on over unused edges until stuck, then write edges to the trail
    // while backing up, which fits side loops in at the right place. The trail comes out backwards
    // and is reversed below.
    while (!stack.empty()) {
      const int v = stack.back().first;
      auto& k = next[static_cast<std::size_t>(v)];
      const auto& list = out[static_cast<std::size_t>(v)];
      while (k < list.size() && used[static_cast<std::size_t>(list[k])]) ++k;
      if (k < list.size()) {
        const int use = list[k];
        used[static_cast<std::size_t>(use)] = 1;
        stack.push_back({other(g.edges[static_cast<std::size_t>(uses[static_cast<std::size_t>(use)])], v), use});
      } else {
        if (stack.back().second >= 0) trail.push_back(stack.back());
        stack.pop_back();
      }
    }
    std::reverse(trail.begin(), trail.end());
    Polyline walk;
    for (const auto& [node, use] : trail) {
      const auto& e = g.edges[static_cast<std::size_t>(uses[static_cast<std::size_t>(use)])];
      // Branch points run from u to v; a use that ended at u ran backwards.
      const bool reversed = e.u != e.v && node == e.u;
      appendPoints(walk.points, branches[e.branch].points, reversed);
    }
    if (walk.points.size() >= 2) walks.push_back(std::move(walk));
  }
  return walks;
}

// Joins walks whose ends meet within 0.8 mm until none do.
void joinWalks(std::vector<Polyline>& walks) {
  const auto near = [](Point a, Point b) { return geometry::distance(a, b) <= kJoinMm; };
  for (bool joined = true; joined;) {
    joined = false;
    // A join changes both the ends and the indices, so the search starts over after it. Since a
    // join removes one walk, this comes to an end.
    for (std::size_t i = 0; i < walks.size() && !joined; ++i) {
      for (std::size_t j = 0; j < walks.size() && !joined; ++j) {
        if (i == j) continue;
        auto& a = walks[i].points;
        auto b = walks[j].points;
        // In the four cases the flips bring the meeting end of a to its back and that of b to its
        // front, so a single forward append serves them all. Ends that meet but differ keep both
        // points, which bridges the gap with a straight stretch.
        if (near(a.back(), b.front())) {
        } else if (near(a.back(), b.back())) {
          std::reverse(b.begin(), b.end());
        } else if (near(a.front(), b.front())) {
          std::reverse(a.begin(), a.end());
        } else if (near(a.front(), b.back())) {
          std::reverse(a.begin(), a.end());
          std::reverse(b.begin(), b.end());
        } else {
          continue;
        }
        appendPoints(a, b, false);
        walks.erase(walks.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
    }
  }
}

}  // namespace

std::vector<Polyline> centerLines(const model::Path& path, const CenterLineOptions& options) {
  std::vector<Polyline> out;
  geometry::Rings rings;
  // Open sub-paths of fewer than two points and closed ones of fewer than three are dropped, as
  // they give no line and no area.
  for (const model::Subpath& sub : path.subpaths) {
    std::vector<Point> pts = geometry::flattenSubpath(sub, kFlattenMm);
    if (!sub.closed) {
      if (pts.size() >= 2) out.push_back({std::move(pts), false});
    } else if (pts.size() >= 3) {
      rings.push_back(std::move(pts));
    }
  }
  if (rings.empty()) return out;
  const auto holes = geometry::holeFlags(rings);
  std::vector<Polyline> walks;
  for (const geometry::Island& island : geometry::islands(rings, holes)) {
    const geometry::Ring& outline = rings[island.outline];
    const double d = diagonal(geometry::pointsBounds(outline));
    if (island.holes.empty() && d <= kSmallShapeMm) {
      out.push_back({outline, true});
      continue;
    }
    geometry::Rings shape{outline};
    for (std::size_t h : island.holes) shape.push_back(rings[h]);
    const auto branches = geometry::skeleton(shape, {pixelsPerMm(d), kPruneMm});
    // Without branches the outline and its holes stand in as closed lines, so the shape does not
    // vanish from the result.
    if (branches.empty()) {
      for (const geometry::Ring& r : shape) out.push_back({r, true});
      continue;
    }
    for (const auto& b : branches) {
      if (b.closed && b.points.size() >= 3) out.push_back({b.points, true});
    }
    for (Polyline& w : walkBranches(branches, options)) walks.push_back(std::move(w));
  }
  joinWalks(walks);
  for (Polyline& w : walks) out.push_back(std::move(w));
  return out;
}

std::vector<Polyline> centerLines(const model::Path& path) { return centerLines(path, {}); }

}  // namespace engine::stitch::redwork
