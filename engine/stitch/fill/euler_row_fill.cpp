/*
 * Sews parallel rows as a walk through a graph: row segments are edges, and the outline between
 * their ends supplies the links. sew builds the rows first, since they create the nodes that the
 * outline links join, then doubles links until the nodes have an even number of edges, and lets
 * tours walk each connected component in one tour. Everything up to the tiny-stitch cleanup
 * happens in the row frame, where rows are horizontal; the points are turned to the design at the
 * end. Too many segments or no frame give no runs.
 */
#include "engine/stitch/fill/euler_row_fill.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/geometry/affine.h"
#include "engine/geometry/box_tree.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/fill/edge_contour.h"
#include "engine/stitch/fill/row_frame.h"
#include "engine/stitch/fill/run_cleanup.h"
#include "engine/stitch/routing/graph_search.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

constexpr double kNodeGridMm = 0.05;
constexpr double kInwardMm = 0.5;
constexpr double kInsideMarginMm = 0.05;
constexpr std::size_t kMinMovedTravelPoints = 3;
constexpr double kMinMovedTravelMm = 3;

// An edge can be walked either way. A row edge uses seg and leaves path empty, an outline edge the
// reverse; length is the weight for the shortest paths.
struct Edge {
  int a = 0;
  int b = 0;
  bool row = false;
  RowSegment seg;  // row edges
  Line path;       // outline edges: from a's point to b's point
  double length = 0;
};

class EulerFill {
 public:
  // index_ is built from frame_.rings, so frame_ has to stay declared before it; the parameter has
  // been moved from by then.
  EulerFill(RowFrame frame, const FillRows& p, bool edgeContour)
      : frame_(std::move(frame)),
        index_(frame_.rings),
        p_(p),
        edgeContour_(edgeContour),
        h_(std::max(0.3, p.stitchMm)),
        v_(frame_.growth + kInsideMarginMm) {}

  std::vector<Line> sew() {
    std::size_t segments = 0;
    for (const Row& row : frame_.rows) segments += row.size();
    if (segments == 0 || segments > kMaxEulerRowSegments) return {};
    buildRowEdges();
    buildOutlineEdges();
    evenOutOddNodes();
    std::vector<Line> runs = tours();
    // appendEdgeContour adds to the last run only, so the contour is sewn just when a single run
    // holds the fill.
    if (runs.size() == 1 && edgeContour_) {
      appendEdgeContour(runs, frame_.rings, geometry::holeFlags(frame_.rings), p_.pullCompMm, h_);
    }
    const auto inside = [&](Point a, Point b) { return insideSegment(a, b, index_, v_); };
    for (Line& run : runs) {
      // The inside test works in frame coordinates, so this comes before the points are turned.
      run = dropTinyStitches(run, tinyStitchLength(h_), h_, inside);
      for (Point& q : run) q = frame_.toDesign(q);
    }
    return runs;
  }

 private:
  RowFrame frame_;
  geometry::RegionIndex index_;
  FillRows p_;
  bool edgeContour_;
  double h_, v_;
  std::vector<Point> nodes_;
  std::map<std::pair<long long, long long>, int> nodeAt_;
  std::vector<Edge> edges_;
  std::vector<std::vector<int>> incident_;  // edge indices per node

  // Points that round to the same 0.05 mm grid position share a node, and the first one keeps its
  // place: x = 1.03 and x = 1.07 both round to 21, while 1.02 rounds to 20.
  int node(Point p) {
    const std::pair<long long, long long> key{std::llround(p.x / kNodeGridMm), std::llround(p.y / kNodeGridMm)};
    auto it = nodeAt_.find(key);
    if (it != nodeAt_.end()) return it->second;
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back(p);
    incident_.emplace_back();
    nodeAt_.emplace(key, id);
    return id;
  }

  // e is taken by value, which lets evenOutOddNodes pass an element of edges_ although the push
  // may reallocate.
  void addEdge(Edge e) {
    const int id = static_cast<int>(edges_.size());
    incident_[e.a].push_back(id);
    if (e.b != e.a) incident_[e.b].push_back(id);
    edges_.push_back(std::move(e));
  }

  void buildRowEdges() {
    for (const Row& row : frame_.rows) {
      for (const RowSegment& seg : row) {
        Edge e;
        e.a = node({seg.x0, seg.y});
        e.b = node({seg.x1, seg.y});
        e.row = true;
        e.seg = seg;
        e.length = seg.x1 - seg.x0;
        addEdge(std::move(e));
      }
    }
  }

  // The point moved inward by kInwardMm across the chord of its neighbours,
  // or the point itself when neither side is inside.
  Point inward(Point before, Point p, Point after) const {
    const Point n = geometry::leftNormal(geometry::normalized(after - before));
    if (index_.contains(p + n * kInwardMm)) return p + n * kInwardMm;
    if (index_.contains(p - n * kInwardMm)) return p - n * kInwardMm;
    return p;
  }

  // Interior points moved inward where the stitches to both neighbours stay
  // inside and no longer than maxLen.
  Line movedInward(const Line& path, double maxLen = INFINITY) const {
    Line out = path;
    for (std::size_t k = 1; k + 1 < path.size(); ++k) {
      const Point q = inward(path[k - 1], path[k], path[k + 1]);
      // The check runs from the neighbour already settled to the next one not yet moved. If the
      // next point then stays put, the stitch to it has been checked; if it moves, its own turn
      // checks the new stitch.
      const bool fits = distance(out[k - 1], q) <= maxLen && distance(q, path[k + 1]) <= maxLen &&
                        insideSegment(out[k - 1], q, index_, v_) && insideSegment(q, path[k + 1], index_, v_);
      if (fits) out[k] = q;
    }
    return out;
  }

  // Each node joins its nearest ring; consecutive nodes along a ring are
  // linked by the ring between them, and every other such link (the
  // alternation that is shorter in all) is doubled, 0.5 mm inside.
  void buildOutlineEdges() {
    std::vector<geometry::Segment> segments;
    std::vector<std::pair<std::size_t, std::size_t>> owner;  // ring, edge
    std::vector<std::vector<double>> arcStart(frame_.rings.size());
    for (std::size_t r = 0; r < frame_.rings.size(); ++r) {
      const auto& ring = frame_.rings[r];
      double along = 0;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        segments.push_back({ring[i], ring[(i + 1) % ring.size()]});
        owner.push_back({r, i});
        arcStart[r].push_back(along);
        along += distance(ring[i], ring[(i + 1) % ring.size()]);
      }
    }
    const geometry::BoxTree tree(segments);
    struct OnRing {
      double along;
      int node;
      std::size_t edge;
    };
    std::vector<std::vector<OnRing>> onRing(frame_.rings.size());
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      const auto hit = tree.nearest(nodes_[n]);
      const auto [r, i] = owner[hit.segment];
      const double along = arcStart[r][i] + distance(frame_.rings[r][i], hit.point);
      onRing[r].push_back({along, static_cast<int>(n), i});
    }
    for (std::size_t r = 0; r < frame_.rings.size(); ++r) {
      auto& list = onRing[r];
      if (list.size() < 2) continue;
      std::stable_sort(list.begin(), list.end(), [](const OnRing& x, const OnRing& y) {
        return x.along < y.along || (x.along == y.along && x.node < y.node);
      });
      const auto& ring = frame_.rings[r];
      std::vector<Edge> links;
      for (std::size_t k = 0; k < list.size(); ++k) {
        const OnRing& from = list[k];
        const OnRing& to = list[(k + 1) % list.size()];
        Edge e;
        e.a = from.node;
        e.b = to.node;
        e.path = {nodes_[from.node]};
        // The ring's vertices after from's edge up to to's edge (wrapping).
        std::size_t i = from.edge;
        const bool wraps = k + 1 == list.size();
        // Edge i starts at vertex i. On a ring of 4, going from edge 3 to edge 1 passes vertices 0
        // and 1. Two nodes on one edge need no vertex between them, except for the closing link,
        // which has to go round the whole ring; hence a loop that steps before it tests.
        if (from.edge != to.edge || wraps) {
          do {
            i = (i + 1) % ring.size();
            e.path.push_back(ring[i]);
          } while (i != to.edge);
        }
        e.path.push_back(nodes_[to.node]);
        e.length = geometry::polylineLength(e.path, false);
        links.push_back(std::move(e));
      }
      double even = 0, odd = 0;
      for (std::size_t k = 0; k < links.size(); ++k) (k % 2 == 0 ? even : odd) += links[k].length;
      // Lengths 3, 1, 2, 1 sum to 5 at even and 2 at odd places, so links 1 and 3 are doubled. A
      // node with one row end then has 1 + 2 + 1 = 4 edges. An odd number of links leaves a node
      // uneven, which evenOutOddNodes settles.
      const std::size_t doubled = even <= odd ? 0 : 1;
      for (std::size_t k = 0; k < links.size(); ++k) {
        if (k % 2 == doubled) {
          // The copy keeps the length of the original though its path moves. It must be taken
          // before links[k] is moved away below.
          Edge copy = links[k];
          copy.path = movedInward(copy.path);
          addEdge(std::move(copy));
        }
        addEdge(std::move(links[k]));
      }
    }
  }

  std::vector<int> componentOf() const {
    std::vector<int> comp(nodes_.size(), -1);
    int count = 0;
    for (std::size_t s = 0; s < nodes_.size(); ++s) {
      if (comp[s] >= 0) continue;
      std::vector<int> stack{static_cast<int>(s)};
      comp[s] = count;
      while (!stack.empty()) {
        const int u = stack.back();
        stack.pop_back();
        for (int e : incident_[u]) {
          const int w = edges_[e].a == u ? edges_[e].b : edges_[e].a;
          if (comp[w] < 0) {
            comp[w] = count;
            stack.push_back(w);
          }
        }
      }
      ++count;
    }
    return comp;
  }

  // The edges of the shortest path from a to b (by length), from b's end
  // back to a; none when b is not reachable.
  std::vector<int> shortestPath(int a, int b) const {
    const auto found = stitch::shortestPath(nodes_.size(), a, b, [&](int u, const auto&, auto&& visit) {
      for (int e : incident_[u]) visit(edges_[e].a == u ? edges_[e].b : edges_[e].a, edges_[e].length, e);
    });
    if (!found) return {};
    return {found->edges.rbegin(), found->edges.rend()};
  }

  // Pairs the odd nodes of each component in index order and doubles the
  // shortest path between each pair.
  void evenOutOddNodes() {
    // The components stay valid while edges are added, because a doubled path joins nodes that
    // were connected already.
    const std::vector<int> comp = componentOf();
    std::map<int, std::vector<int>> odd;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      if (incident_[n].size() % 2 == 1) odd[comp[n]].push_back(static_cast<int>(n));
    }
    for (const auto& [c, list] : odd) {
      for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
        // Doubling a path adds two edges at each inner node and one at either end, so only the
        // ends change parity: degrees 3, 4, 3 become 4, 6, 4.
        for (int e : shortestPath(list[k], list[k + 1])) addEdge(edges_[e]);
      }
    }
  }

  // Outline travel thinned: from each point, the farthest later point of
  // the path within one stitch length that a straight inside line reaches.
  Line thinned(const Line& path) const {
    Line out{path.front()};
    std::size_t i = 0;
    while (i + 1 < path.size()) {
      // The next point is taken even when it is farther than a stitch or fails the inside test, so
      // the loop always advances; appendCut splits a long step.
      std::size_t reach = i + 1;
      for (std::size_t j = i + 2; j < path.size(); ++j) {
        if (distance(path[i], path[j]) > h_) break;
        if (insideSegment(path[i], path[j], index_, v_)) reach = j;
      }
      appendCut(out, path[reach], h_);
      i = reach;
    }
    return out;
  }

  void sewEdge(const Edge& e, bool forward, Line& run, std::vector<char>& travel) const {
    const auto add = [&](Point q, bool isTravel) {
      // A point already under the needle is skipped in both lists, which keeps travel the same
      // length as run; the point keeps the flag it got first.
      if (!run.empty() && distance(run.back(), q) <= 1e-9) return;
      run.push_back(q);
      travel.push_back(isTravel ? 1 : 0);
    };
    if (e.row) {
      std::optional<RowJitter> jitter;
      if (p_.offsetRule.jitterMm() > 0) jitter = RowJitter{e.seg.row, p_.offsetRule.jitterMm()};
      // Needles are laid from x0 to x1 and only then reversed, so their pattern does not depend on
      // the direction the tour takes.
      std::vector<double> xs = rowNeedles(e.seg.x0, e.seg.x1, h_, p_.offsetRule.offset(e.seg.row, h_), jitter);
      if (!forward) std::reverse(xs.begin(), xs.end());
      for (double x : xs) add({x, e.seg.y}, false);
      return;
    }
    Line path = e.path;
    if (!forward) std::reverse(path.begin(), path.end());
    for (const Point& q : thinned(path)) add(q, true);
  }

  // Stretches of travel of at least 3 points and 3 mm move 0.5 mm inward.
  void moveTravelInward(Line& run, const std::vector<char>& travel) const {
    std::size_t k = 1;
    while (k < run.size()) {
      if (!travel[k]) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end + 1 < run.size() && travel[end + 1]) ++end;
      // The stretch includes the point before the travel, and its two ends stay fixed. For flags 0
      // 0 1 1 1 0 it spans points 1 to 4, and only 2 and 3 may move.
      const std::size_t first = k - 1;
      const Line stretch(run.begin() + first, run.begin() + end + 1);
      if (stretch.size() >= kMinMovedTravelPoints && geometry::polylineLength(stretch, false) >= kMinMovedTravelMm) {
        const Line moved = movedInward(stretch, h_);
        for (std::size_t j = 1; j + 1 < moved.size(); ++j) run[first + j] = moved[j];
      }
      k = end + 1;
    }
  }

  // One Euler tour per component (Hierholzer), from its lowest node.
  std::vector<Line> tours() const {
    std::vector<char> used(edges_.size(), 0);
    std::vector<std::size_t> next(nodes_.size(), 0);
    std::vector<Line> runs;
    for (std::size_t start = 0; start < nodes_.size(); ++start) {
      if (next[start] >= incident_[start].size()) continue;
      // (node, edge taken to reach it, direction)
      std::vector<std::tuple<int, int, bool>> stack{{static_cast<int>(start), -1, true}};
      std::vector<std::tuple<int, int, bool>> tour;
      while (!stack.empty()) {
        const int u = std::get<0>(stack.back());
        while (next[u] < incident_[u].size() && used[incident_[u][next[u]]]) ++next[u];
        // A node without unused edges is finished and goes to the tour, so the tour comes out
        // backwards. Popping back to a node that still has edges starts a detour there, which
        // lands at the right place in the order.
        if (next[u] == incident_[u].size()) {
          tour.push_back(stack.back());
          stack.pop_back();
          continue;
        }
        const int e = incident_[u][next[u]];
        used[e] = 1;
        const bool forward = edges_[e].a == u;
        stack.push_back({forward ? edges_[e].b : edges_[e].a, e, forward});
      }
      std::reverse(tour.begin(), tour.end());
      Line run;
      std::vector<char> travel;
      for (const auto& [u, e, forward] : tour) {
        if (e >= 0) sewEdge(edges_[e], forward, run, travel);
      }
      if (run.size() < 2) continue;
      // Needs the whole run, as a stretch of travel can span several edges.
      moveTravelInward(run, travel);
      runs.push_back(std::move(run));
    }
    return runs;
  }
};

}  // namespace

std::vector<Line> eulerRowFill(const geometry::Rings& rings, const FillRows& rows, bool edgeContour) {
  auto frame = rowFrame(rings, rows);
  if (!frame) return {};
  return EulerFill(std::move(*frame), rows, edgeContour).sew();
}

}  // namespace engine::stitch::fill
