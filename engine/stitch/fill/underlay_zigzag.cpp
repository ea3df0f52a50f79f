/*
 * Plans the zigzag underlay of a fill: rows across the fill angle, with narrow parts walked down
 * their middle. Each island is routed alone, then the islands' runs are ordered towards the target
 * and joined. Within an island the skeleton decides the method: a simple narrow shape is only
 * walked, a branching or mixed one has its rows sewn branch by branch along a tour of the
 * skeleton, and others get plain rows. Candidates compete on the number of runs first and on the
 * distance from the last stitch to the target second.
 */
#include "engine/stitch/fill/underlay_zigzag.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>

#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/skeleton.h"
#include "engine/stitch/fill/euler_row_fill.h"
#include "engine/stitch/fill/fill_angle.h"
#include "engine/stitch/fill/row_frame.h"
#include "engine/stitch/fill/underlay.h"
#include "engine/stitch/routing/ring_router.h"
#include "engine/stitch/routing/run_joining.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;
using geometry::Rings;
using geometry::SkeletonBranch;

constexpr double kSkeletonPxPerMm = 4;
// Ends this close share one graph node. Cuts keep the same distance from a branch's ends, since a
// nearer cut would make a piece whose two ends fall into one node.
constexpr double kJunctionMm = 1.4;
constexpr double kSampleStepMm = 0.4;
constexpr double kSampleCellMm = 3;
constexpr double kMinRowMm = 8;
constexpr double kMaxBridgeMm = 12;
constexpr double kRowBucketMm = 2;
constexpr double kMinStretchMm = 0.6;
constexpr double kCloseEnoughMm = 8;
// Outweighs distance in the score: one run ending 300 mm from the target scores 10300 and beats
// two runs that end exactly on it, at 20000.
constexpr double kRunPenalty = 10000;
constexpr double kChainMm = 0.6;

struct Sample {
  int branch;
  double arc;
  double width;
  Point at;
};

// Skeleton samples in 3 mm cells, for the nearest sample to a point.
class SampleGrid {
 public:
  // The lowest and highest occupied cells are kept so that a search from far outside knows how
  // many rings it may need.
  explicit SampleGrid(std::vector<Sample> samples) : samples_(std::move(samples)) {
    for (int k = 0; k < static_cast<int>(samples_.size()); ++k) {
      const auto c = cellOf(samples_[static_cast<std::size_t>(k)].at);
      cells_[c].push_back(k);
      minCell_ = {std::min(minCell_.first, c.first), std::min(minCell_.second, c.second)};
      maxCell_ = {std::max(maxCell_.first, c.first), std::max(maxCell_.second, c.second)};
    }
  }

  // Searches square rings of cells outwards from the cell of p. The result points into the grid's
  // own samples, so it is valid only while the grid lives; it is null when there are no samples.
  const Sample* nearest(Point p) const {
    if (samples_.empty()) return nullptr;
    const auto c = cellOf(p);
    const long reach = std::max({std::labs(c.first - minCell_.first), std::labs(c.first - maxCell_.first),
                                 std::labs(c.second - minCell_.second), std::labs(c.second - maxCell_.second)});
    int best = -1;
    double bestDistance = INFINITY;
    // A hit in ring 0 does not end the search, because a neighbouring cell may hold a closer
    // sample. With a best of 2.5 mm, ring 1 is still searched (the bound is 0), and the loop stops
    // before ring 2, where the bound is 3 mm.
    for (long r = 0; r <= reach; ++r) {
      // Every sample beyond ring r lies at least r cells away.
      if (best >= 0 && bestDistance <= (r - 1) * kSampleCellMm) break;
      for (long i = c.first - r; i <= c.first + r; ++i) {
        for (long j = c.second - r; j <= c.second + r; ++j) {
          if (std::max(std::labs(i - c.first), std::labs(j - c.second)) != r) continue;
          const auto it = cells_.find({i, j});
          if (it == cells_.end()) continue;
          for (int k : it->second) {
            const double d = distance(samples_[static_cast<std::size_t>(k)].at, p);
            // On equal distances the lowest sample index wins, so the result does not depend on
            // the order in which cells are visited.
            if (d < bestDistance || (d == bestDistance && k < best)) {
              bestDistance = d;
              best = k;
            }
          }
        }
      }
    }
    return best < 0 ? nullptr : &samples_[static_cast<std::size_t>(best)];
  }

 private:
  std::vector<Sample> samples_;
  std::map<std::pair<long, long>, std::vector<int>> cells_;
  std::pair<long, long> minCell_{LONG_MAX, LONG_MAX}, maxCell_{LONG_MIN, LONG_MIN};

  // Rounds down rather than towards zero: x = -1 belongs to cell -1, not cell 0. Otherwise cell 0
  // would be twice as wide and the distance bound in nearest would fail.
  static std::pair<long, long> cellOf(Point p) {
    return {static_cast<long>(std::floor(p.x / kSampleCellMm)), static_cast<long>(std::floor(p.y / kSampleCellMm))};
  }
};

std::vector<double> arcLengths(const Line& pts) {
  std::vector<double> arc(pts.size(), 0);
  for (std::size_t k = 1; k < pts.size(); ++k) arc[k] = arc[k - 1] + distance(pts[k - 1], pts[k]);
  return arc;
}

struct Cut {
  double arc;
  Point at;
};

// Open branch ends that stop just short of another branch's interior cut
// that branch there, so that the graph of branches meets at its junctions.
std::vector<SkeletonBranch> cutAtJunctions(const std::vector<SkeletonBranch>& branches,
                                           const geometry::RegionIndex& index) {
  // Cuts are collected for all branches before one is split, so that the branch numbers and arcs
  // stored here keep referring to the uncut branches.
  std::vector<std::vector<Cut>> cuts(branches.size());
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const SkeletonBranch& b = branches[i];
    if (b.closed || b.points.size() < 2) continue;
    for (const Point end : {b.points.front(), b.points.back()}) {
      // An end already close to another open branch's end needs no cut, as nodeAt will merge the
      // two into one node.
      bool nearEnd = false;
      for (std::size_t j = 0; j < branches.size() && !nearEnd; ++j) {
        if (j == i || branches[j].closed || branches[j].points.empty()) continue;
        nearEnd = distance(end, branches[j].points.front()) <= kJunctionMm ||
                  distance(end, branches[j].points.back()) <= kJunctionMm;
      }
      if (nearEnd) continue;
      std::optional<std::pair<std::size_t, Cut>> best;
      double bestDistance = INFINITY;
      for (std::size_t j = 0; j < branches.size(); ++j) {
        const SkeletonBranch& o = branches[j];
        if (j == i || o.closed || o.points.size() < 2) continue;
        const std::vector<double> arc = arcLengths(o.points);
        const double total = arc.back();
        for (std::size_t k = 1; k < o.points.size(); ++k) {
          const double t = geometry::projectOnSegment(end, o.points[k - 1], o.points[k]);
          const Point q = geometry::lerp(o.points[k - 1], o.points[k], t);
          const double s = arc[k - 1] + t * (arc[k] - arc[k - 1]);
          const double d = distance(end, q);
          // On a 20 mm branch only arcs from 1.4 to 18.6 can be cut. The end must also lie within
          // 1.4 mm of the cut and closer than the best one so far, so each end makes at most one
          // cut.
          if (s < kJunctionMm || s > total - kJunctionMm || d > kJunctionMm || !(d < bestDistance)) continue;
          // Stops a branch from being cut by an end that lies across a gap or a hole.
          if (!insideSegment(end, q, index)) continue;
          bestDistance = d;
          best = {j, Cut{s, q}};
        }
      }
      if (best) cuts[best->first].push_back(best->second);
    }
  }
  std::vector<SkeletonBranch> out;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const SkeletonBranch& b = branches[i];
    if (cuts[i].empty()) {
      out.push_back(b);
      continue;
    }
    std::sort(cuts[i].begin(), cuts[i].end(), [](const Cut& x, const Cut& y) { return x.arc < y.arc; });
    const std::vector<double> arc = arcLengths(b.points);
    SkeletonBranch piece;
    std::size_t next = 0;
    for (std::size_t k = 0; k < b.points.size(); ++k) {
      // One segment may hold several cuts, hence the loop, which relies on the cuts being sorted
      // by arc. With points at arcs 4 and 10 and a cut at 5, t is 1/6 and the width is taken a
      // sixth of the way between the two.
      while (next < cuts[i].size() && k > 0 && cuts[i][next].arc <= arc[k]) {
        const double span = arc[k] - arc[k - 1];
        const double t = span > 0 ? (cuts[i][next].arc - arc[k - 1]) / span : 0;
        const double w = b.widths[k - 1] + t * (b.widths[k] - b.widths[k - 1]);
        piece.points.push_back(cuts[i][next].at);
        piece.widths.push_back(w);
        if (piece.points.size() >= 2) out.push_back(piece);
        // The next piece starts on the very point where the last one ended, so both ends meet in
        // the same node of the graph.
        piece = SkeletonBranch{{cuts[i][next].at}, {w}, false};
        ++next;
      }
      piece.points.push_back(b.points[k]);
      piece.widths.push_back(b.widths[k]);
    }
    if (piece.points.size() >= 2) out.push_back(std::move(piece));
  }
  return out;
}

struct Edge {
  int a = 0;
  int b = 0;
  double length = 0;
  int branch = -1;  // -1 for a bridge
};

using Groups = geometry::DisjointSets;

struct Piece {
  double arc;
  Line points;
};

// Sews rows in the order of a walk over the skeleton. The constructor cuts, samples and links the
// branches once; sew then gives each row to the branch of its nearest sample, plans a tour that
// ends near the target and sews the branches along it. Rows, marks and runs are reset on each
// call, so one object serves several angles.
class SkeletonZigzag {
 public:
  SkeletonZigzag(const Rings& rings, const std::vector<SkeletonBranch>& skeleton, double stitchLen)
      : index_(rings), L_(stitchLen) {
    branches_ = cutAtJunctions(skeleton, index_);
    // Samples carry the shape's width across them: twice their distance to
    // the outline (a simplified branch keeps widths only at its corners).
    std::vector<Sample> samples;
    branchSamples_.resize(branches_.size());
    for (int b = 0; b < static_cast<int>(branches_.size()); ++b) {
      const SkeletonBranch& br = branches_[static_cast<std::size_t>(b)];
      const std::vector<double> arc = arcLengths(br.points);
      auto& own = branchSamples_[static_cast<std::size_t>(b)];
      const auto add = [&](double s, Point q) { own.push_back({b, s, 2 * index_.distance(q), q}); };
      for (std::size_t k = 0; k < br.points.size(); ++k) {
        if (k > 0) {
          // A segment of 1 mm is split into ceil(1 / 0.4) = 3 steps: two samples between the
          // corners, and the corner itself is added after the loop.
          const int steps = std::max(1, static_cast<int>(std::ceil((arc[k] - arc[k - 1]) / kSampleStepMm)));
          for (int st = 1; st < steps; ++st) {
            const double t = static_cast<double>(st) / steps;
            add(arc[k - 1] + t * (arc[k] - arc[k - 1]), geometry::lerp(br.points[k - 1], br.points[k], t));
          }
        }
        add(arc[k], br.points[k]);
      }
      samples.insert(samples.end(), own.begin(), own.end());
    }
    // Mixed: a branch narrows between two wide parts (narrow tips do not count).
    for (const auto& own : branchSamples_) {
      const auto wide = [](const Sample& x) { return x.width >= kZigzagNarrowMm; };
      const auto first = std::find_if(own.begin(), own.end(), wide);
      const auto last = std::find_if(own.rbegin(), own.rend(), wide);
      if (first == own.end()) continue;
      // Looks only between the first and the last wide sample; last.base() is one past the latter.
      // Widths of narrow, wide, narrow, wide, narrow count as mixed because of the middle one,
      // while wide, narrow does not.
      mixed_ = mixed_ || std::any_of(first, last.base(), [&](const Sample& x) { return !wide(x); });
    }
    samples_ = std::make_unique<SampleGrid>(std::move(samples));
    buildGraph();
  }

  // Whether some of the skeleton runs through narrow parts and some through wide.
  bool mixedWidths() const { return mixed_; }

  std::vector<Line> sew(const Rings& inset, double angleDeg, Point target) {
    rows_.assign(branches_.size(), {});
    FillRows fr;
    fr.angleDeg = angleDeg;
    fr.spacingMm = kUnderlayRowSpacingMm;
    fr.stitchMm = L_;
    const auto frame = rowFrame(inset, fr);
    if (!frame) return {};
    for (const Row& row : frame->rows) {
      for (const RowSegment& seg : row) {
        if (seg.x1 - seg.x0 < kMinRowMm) continue;
        // The middle of the row decides which branch it belongs to. If the nearest sample is
        // narrow the row is dropped, because sewBranch covers that part with a walk along the
        // centre.
        const Sample* s = samples_->nearest(frame->toDesign({(seg.x0 + seg.x1) / 2, seg.y}));
        if (!s || s->width < kZigzagNarrowMm) continue;
        Line pts;
        for (double x : rowNeedles(seg.x0, seg.x1, L_, 0)) pts.push_back(frame->toDesign({x, seg.y}));
        rows_[static_cast<std::size_t>(s->branch)].push_back({s->arc, std::move(pts)});
      }
    }
    out_.clear();
    current_.clear();
    sewn_.assign(branches_.size(), 0);
    for (const auto& [edge, forward] : route(target)) sewBranch(edge, forward);
    finishRun();
    return out_;
  }

 private:
  geometry::RegionIndex index_;
  double L_;
  std::vector<SkeletonBranch> branches_;
  std::vector<std::vector<Sample>> branchSamples_;
  std::unique_ptr<SampleGrid> samples_;
  bool mixed_ = false;
  std::vector<Point> nodes_;
  std::vector<Edge> edges_;
  std::vector<std::vector<Piece>> rows_;  // per branch
  std::vector<char> sewn_;
  std::vector<Line> out_;
  Line current_;

  // Takes the first node within reach, not the nearest, and leaves that node where it was created.
  // The numbering therefore depends on the order in which branches are added.
  int nodeAt(Point p) {
    for (int k = 0; k < static_cast<int>(nodes_.size()); ++k) {
      if (distance(nodes_[static_cast<std::size_t>(k)], p) <= kJunctionMm) return k;
    }
    nodes_.push_back(p);
    return static_cast<int>(nodes_.size()) - 1;
  }

  void buildGraph() {
    for (int b = 0; b < static_cast<int>(branches_.size()); ++b) {
      const SkeletonBranch& br = branches_[static_cast<std::size_t>(b)];
      const int a = nodeAt(br.points.front());
      const int z = br.closed ? a : nodeAt(br.points.back());
      // A closed branch becomes a loop on a single node. It adds two to that node's degree and so
      // does not change whether the degree is odd.
      edges_.push_back({a, z, geometry::polylineLength(br.points, br.closed), b});
    }
    // Bridges between the closest nodes of different components.
    Groups groups(nodes_.size());
    for (const Edge& e : edges_) groups.unite(e.a, e.b);
    // Each pass links two components by the shortest bridge that stays inside the shape, then
    // looks again, as the groups have changed. It ends when no pair within 12 mm is left;
    // components still apart are toured separately.
    for (;;) {
      int bestA = -1, bestB = -1;
      double best = kMaxBridgeMm;
      for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
        for (int j = i + 1; j < static_cast<int>(nodes_.size()); ++j) {
          if (groups.find(i) == groups.find(j)) continue;
          const double d = distance(nodes_[static_cast<std::size_t>(i)], nodes_[static_cast<std::size_t>(j)]);
          if (d > best || (d == best && bestA >= 0)) continue;
          if (!insideSegment(nodes_[static_cast<std::size_t>(i)], nodes_[static_cast<std::size_t>(j)], index_))
            continue;
          best = d;
          bestA = i;
          bestB = j;
        }
      }
      if (bestA < 0) break;
      edges_.push_back({bestA, bestB, best, -1});
      groups.unite(bestA, bestB);
    }
  }

  // The edges in tour order, each with whether it is walked from a to b.
  std::vector<std::pair<int, bool>> route(Point target) {
    const std::size_t n = nodes_.size();
    std::vector<int> order(edges_.size());
    std::iota(order.begin(), order.end(), 0);
    // Taking the edges by length makes the forest a shortest one: an edge joins the tree only if
    // it connects two groups not yet linked. This keeps the stretches that may have to be walked
    // twice short.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return edges_[static_cast<std::size_t>(x)].length < edges_[static_cast<std::size_t>(y)].length;
    });
    Groups forest(n), all(n);
    std::vector<char> inTree(edges_.size(), 0);
    for (int e : order)
      inTree[static_cast<std::size_t>(e)] =
          forest.unite(edges_[static_cast<std::size_t>(e)].a, edges_[static_cast<std::size_t>(e)].b);
    for (const Edge& e : edges_) all.unite(e.a, e.b);
    // One root per group: its node nearest the target; farthest roots first.
    std::map<int, int> rootOf;
    for (int v = 0; v < static_cast<int>(n); ++v) {
      const int g = all.find(v);
      const auto it = rootOf.find(g);
      if (it == rootOf.end() || distance(nodes_[static_cast<std::size_t>(v)], target) <
                                    distance(nodes_[static_cast<std::size_t>(it->second)], target))
        rootOf[g] = v;
    }
    std::vector<int> roots;
    for (const auto& [g, r] : rootOf) roots.push_back(r);
    // The group whose root is nearest the target comes last, so that the sewing finishes there.
    std::stable_sort(roots.begin(), roots.end(), [&](int x, int y) {
      return distance(nodes_[static_cast<std::size_t>(x)], target) >
             distance(nodes_[static_cast<std::size_t>(y)], target);
    });
    std::vector<std::vector<int>> treeAdj(n);
    for (int e = 0; e < static_cast<int>(edges_.size()); ++e) {
      if (!inTree[static_cast<std::size_t>(e)]) continue;
      treeAdj[static_cast<std::size_t>(edges_[static_cast<std::size_t>(e)].a)].push_back(e);
      treeAdj[static_cast<std::size_t>(edges_[static_cast<std::size_t>(e)].b)].push_back(e);
    }
    std::vector<int> degree(n, 0);
    for (const Edge& e : edges_) {
      ++degree[static_cast<std::size_t>(e.a)];
      ++degree[static_cast<std::size_t>(e.b)];
    }
    std::vector<char> doubled(edges_.size(), 0);
    std::vector<std::pair<int, bool>> tour;
    for (const int root : roots) {
      // The tree from the root, breadth first.
      std::vector<int> bfs{root}, parentEdge(n, -1);
      std::vector<char> seen(n, 0);
      seen[static_cast<std::size_t>(root)] = 1;
      for (std::size_t k = 0; k < bfs.size(); ++k) {
        const int u = bfs[k];
        for (int e : treeAdj[static_cast<std::size_t>(u)]) {
          const int v = other(e, u);
          if (seen[static_cast<std::size_t>(v)]) continue;
          seen[static_cast<std::size_t>(v)] = 1;
          parentEdge[static_cast<std::size_t>(v)] = e;
          bfs.push_back(v);
        }
      }
      // Odd nodes, leaves first, double the edge to their parent.
      std::vector<int> parity(n, 0);
      for (int v : bfs) parity[static_cast<std::size_t>(v)] = degree[static_cast<std::size_t>(v)] % 2;
      // Children come before their parents, and doubling an edge flips both its ends. In a line
      // root, x, y with degrees 1, 2, 1, y doubles its edge, which makes x odd, and x then doubles
      // the edge to the root. The root always ends up even, since the degrees of a group add up to
      // an even number.
      for (auto it = bfs.rbegin(); it != bfs.rend(); ++it) {
        const int v = *it, e = parentEdge[static_cast<std::size_t>(v)];
        if (e < 0 || !parity[static_cast<std::size_t>(v)]) continue;
        doubled[static_cast<std::size_t>(e)] ^= 1;
        parity[static_cast<std::size_t>(v)] ^= 1;
        parity[static_cast<std::size_t>(other(e, v))] ^= 1;
      }
      // Start where undoubling the way to the root saves the most.
      std::vector<double> potential(n, 0);
      // The potential is the change in tour length if every edge from the root to v switched
      // between single and double. With two doubled edges of 10 and 5 mm in line, the nodes get 0,
      // -10 and -15, so the tour starts at the far end and walks the line once.
      int start = root;
      for (int v : bfs) {
        const int e = parentEdge[static_cast<std::size_t>(v)];
        if (e < 0) continue;
        const double len = edges_[static_cast<std::size_t>(e)].length;
        potential[static_cast<std::size_t>(v)] =
            potential[static_cast<std::size_t>(other(e, v))] + (doubled[static_cast<std::size_t>(e)] ? -len : len);
        if (potential[static_cast<std::size_t>(v)] < potential[static_cast<std::size_t>(start)]) start = v;
      }
      // Afterwards only start and root have an odd degree, so a trail from start must end at the
      // root, the node nearest the target. If start is the root itself, nothing changes and the
      // tour is a closed one.
      for (int v = start; parentEdge[static_cast<std::size_t>(v)] >= 0;
           v = other(parentEdge[static_cast<std::size_t>(v)], v)) {
        doubled[static_cast<std::size_t>(parentEdge[static_cast<std::size_t>(v)])] ^= 1;
      }
      const auto trail = eulerTrail(seen, doubled, start);
      tour.insert(tour.end(), trail.begin(), trail.end());
    }
    return tour;
  }

  // For a loop, where a and b are equal, this returns v itself.
  int other(int e, int v) const {
    const Edge& x = edges_[static_cast<std::size_t>(e)];
    return x.a == v ? x.b : x.a;
  }

  // Hierholzer's walk over the group's edges and the doubled copies.
  std::vector<std::pair<int, bool>> eulerTrail(const std::vector<char>& inGroup, const std::vector<char>& doubled,
                                               int start) const {
    struct Arc {
      int edge;
      int to;
      bool forward;
      int copy;
    };
    std::map<int, std::vector<Arc>> adj;
    std::vector<std::pair<int, int>> copies;  // (edge, copy)
    for (int e = 0; e < static_cast<int>(edges_.size()); ++e) {
      const Edge& x = edges_[static_cast<std::size_t>(e)];
      if (!inGroup[static_cast<std::size_t>(x.a)]) continue;
      for (int c = 0; c < (doubled[static_cast<std::size_t>(e)] ? 2 : 1); ++c) {
        const int id = static_cast<int>(copies.size());
        copies.push_back({e, c});
        // Both directions share one copy number, so walking the edge one way also uses up the
        // other. A doubled edge has two numbers and can be walked twice.
        adj[x.a].push_back({e, x.b, true, id});
        adj[x.b].push_back({e, x.a, false, id});
      }
    }
    std::vector<char> used(copies.size(), 0);
    std::map<int, std::size_t> nextArc;
    // The first entry carries edge -1, a marker for the start that is left out of the trail.
    std::vector<std::pair<int, Arc>> stack{{start, Arc{-1, start, true, -1}}};
    std::vector<std::pair<int, bool>> trail;
    while (!stack.empty()) {
      const int v = stack.back().first;
      auto& arcs = adj[v];
      std::size_t& k = nextArc[v];
      while (k < arcs.size() && used[static_cast<std::size_t>(arcs[k].copy)]) ++k;
      if (k == arcs.size()) {
        // An edge is recorded only once its far node has no unused arcs left. Side loops are
        // thereby spliced in at the right place, and the trail comes out back to front, which the
        // reversal after the loop corrects.
        const Arc via = stack.back().second;
        stack.pop_back();
        if (via.edge >= 0) trail.push_back({via.edge, via.forward});
        continue;
      }
      const Arc a = arcs[k];
      used[static_cast<std::size_t>(a.copy)] = 1;
      stack.push_back({a.to, a});
    }
    std::reverse(trail.begin(), trail.end());
    return trail;
  }

  void finishRun() {
    if (current_.size() >= 2) out_.push_back(std::move(current_));
    current_.clear();
  }

  void sewBranch(int e, bool forward) {
    const int b = edges_[static_cast<std::size_t>(e)].branch;
    // Bridges only steer the order and have no stitches. A doubled branch appears twice in the
    // tour but is sewn on the first pass, in that pass's direction.
    if (b < 0 || sewn_[static_cast<std::size_t>(b)]) return;
    sewn_[static_cast<std::size_t>(b)] = 1;
    const std::vector<Sample>& samples = branchSamples_[static_cast<std::size_t>(b)];
    std::vector<Piece> pieces;
    // Narrow stretches, from the sample before the first narrow one.
    for (std::size_t k = 0; k < samples.size();) {
      if (samples[k].width >= kZigzagNarrowMm) {
        ++k;
        continue;
      }
      // Starting one sample early lets the walk reach into the wide part before it. If samples 5
      // to 9 are narrow, the walk covers 4 to 9.
      const std::size_t from = k > 0 ? k - 1 : 0;
      std::size_t to = k;
      while (to + 1 < samples.size() && samples[to + 1].width < kZigzagNarrowMm) ++to;
      Line stretch;
      for (std::size_t i = from; i <= to; ++i) stretch.push_back(samples[i].at);
      if (stretch.size() >= 2 && geometry::polylineLength(stretch, false) >= kMinStretchMm) {
        pieces.push_back({samples[from].arc, geometry::resample(stretch, L_)});
      }
      k = to + 1;
    }
    // Rows in 2 mm buckets of arc, each bucket in row order.
    std::vector<Piece> rows = rows_[static_cast<std::size_t>(b)];
    // Neighbouring rows can land on samples slightly out of order. Arcs 5.3 and 4.1 both become 4,
    // and the stable sort then keeps them in the order of the rows instead of jumping back and
    // forth.
    for (Piece& r : rows) r.arc = std::floor(r.arc / kRowBucketMm) * kRowBucketMm;
    std::stable_sort(rows.begin(), rows.end(), [](const Piece& x, const Piece& y) { return x.arc < y.arc; });
    pieces.insert(pieces.end(), rows.begin(), rows.end());
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) { return x.arc < y.arc; });
    // Only the order of the pieces is turned here; the direction of each piece is chosen below, by
    // whichever end is nearer to the last stitch.
    if (!forward) std::reverse(pieces.begin(), pieces.end());
    for (Piece& piece : pieces) {
      Line& pts = piece.points;
      if (pts.size() < 2) continue;
      if (!current_.empty() && distance(current_.back(), pts.back()) < distance(current_.back(), pts.front())) {
        std::reverse(pts.begin(), pts.end());
      }
      // With 3 mm stitches a gap of 5 mm inside the shape is stitched across, while one of 7 mm,
      // or one that leaves the shape, starts a new run.
      if (!current_.empty() && distance(current_.back(), pts.front()) <= 2 * L_ &&
          insideSegment(current_.back(), pts.front(), index_)) {
        const Line step = divideRoute({current_.back(), pts.front()}, L_);
        // Both ends of the step are left out: the first is already the last point of the run, and
        // the second comes with the piece.
        current_.insert(current_.end(), step.begin() + 1, step.end() - 1);
        current_.insert(current_.end(), pts.begin(), pts.end());
      } else {
        finishRun();
        current_ = pts;
      }
    }
  }
};

double candidateScore(const std::vector<Line>& runs, Point target) {
  // An infinite score can never be below the best so far, so an empty candidate is never taken.
  if (runs.empty()) return INFINITY;
  return static_cast<double>(runs.size()) * kRunPenalty + distance(runs.back().back(), target);
}

// Handles one island. At most two branches that are narrow throughout are simply walked. Otherwise
// up to two row directions are tried, guided by the skeleton where that helps, and the best
// scoring result is returned; it is empty if no attempt gives a run.
std::vector<Line> routeComponent(const Rings& rings, const std::vector<bool>& holes, const FillParams& p, Point target,
                                 const RouteFn& router) {
  const double L = p.maxStitchLenMm;
  geometry::SkeletonOptions options;
  options.pxPerMm = kSkeletonPxPerMm;
  const std::vector<SkeletonBranch> skeleton = geometry::skeleton(rings, options);
  const auto narrow = [](const SkeletonBranch& b) {
    return std::all_of(b.widths.begin(), b.widths.end(), [](double w) { return w < kZigzagNarrowMm; });
  };
  if (!skeleton.empty() && skeleton.size() <= 2 && std::all_of(skeleton.begin(), skeleton.end(), narrow)) {
    std::vector<Line> walks;
    for (const SkeletonBranch& b : skeleton) walks.push_back(geometry::resample(b.points, L, b.closed, true));
    std::vector<Line> out = orderToEndNear(chainRuns(walks, kChainMm), target);
    if (!out.empty()) return out;
  }
  const Rings inset = underlayInset(rings, holes);
  const geometry::RegionIndex index(rings);
  std::vector<Line> best;
  double bestScore = INFINITY;
  const auto consider = [&](std::vector<Line> runs) {
    const double s = candidateScore(runs, target);
    if (s < bestScore) {
      bestScore = s;
      best = std::move(runs);
    }
  };
  // A single run that ends within 8 mm of the target is good enough to skip the remaining
  // attempts.
  const auto done = [&] { return best.size() == 1 && distance(best.back().back(), target) <= kCloseEnoughMm; };
  // The skeleton guides the rows where it branches, or where it runs
  // through both narrow and wide parts (a dumbbell's bar between its ends).
  std::optional<SkeletonZigzag> guided;
  if (!skeleton.empty()) guided.emplace(rings, skeleton, L);
  // With fewer than three branches and no narrow part between wide ones, plain rows do the job, so
  // the guide is dropped.
  if (guided && skeleton.size() < 3 && !guided->mixedWidths()) guided.reset();
  const double across = effectiveFillAngle(p) + 90;
  // Half a turn keeps the rows parallel but reverses the frame they are built in, which can lead
  // to a different order and a different end. The second direction is tried only if the first is
  // not good enough.
  for (const double angle : {across, across + 180}) {
    std::vector<Line> sewn = guided ? guided->sew(inset, angle, target) : std::vector<Line>{};
    if (!sewn.empty()) {
      std::vector<Line> joined = joinUnderlayRuns(sewn, rings, L, router);
      // Done after joining, so that spikes made by the connections are removed as well.
      for (Line& r : joined) r = removeSpikes(r, L, index);
      consider(std::move(joined));
      if (done()) break;
      continue;
    }
    consider(joinUnderlayRuns(orderToEndNear(underlayRows(inset, angle, L), target), rings, L, router));
    // More than two runs left means the plain rows broke up, so another ordering of the rows
    // competes at the same angle.
    if (best.size() > 2) {
      FillRows fr;
      fr.angleDeg = angle;
      fr.spacingMm = kUnderlayRowSpacingMm;
      fr.stitchMm = L;
      consider(joinUnderlayRuns(orderToEndNear(eulerRowFill(inset, fr, true), target), rings, L, router));
    }
    if (done()) break;
  }
  return best;
}

}  // namespace

std::vector<Line> routeZigzagUnderlay(const Rings& rings, const std::vector<bool>& holes, const FillParams& p,
                                      Point target, const RouteFn& router) {
  const auto components = geometry::islands(rings, holes);
  if (components.size() <= 1) return routeComponent(rings, holes, p, target, router);
  std::vector<Line> all;
  for (const auto& island : components) {
    // The outline goes first and its holes follow, so the ring numbers change and the hole flags
    // are worked out anew for the part.
    Rings part{rings[island.outline]};
    for (std::size_t h : island.holes) part.push_back(rings[h]);
    for (Line& r : routeComponent(part, geometry::holeFlags(part), p, target, router)) all.push_back(std::move(r));
  }
  // Each island already aimed for the target, but only this step settles the order between
  // islands; the joining uses the rings of the whole shape.
  return joinUnderlayRuns(orderToEndNear(std::move(all), target), rings, p.maxStitchLenMm, router);
}

}  // namespace engine::stitch::fill
