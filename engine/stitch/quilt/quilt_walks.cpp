#include "engine/stitch/quilt/quilt_walks.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "engine/geometry/polyline.h"
#include "engine/stitch/redwork/odd_pairing.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Point;
using redwork::PairingGraph;
using redwork::RedworkSection;
using redwork::RedworkSummary;
using redwork::RouteStep;
using redwork::ShortestWays;

// The sections as the edges of a pairing graph over the network's nodes.
PairingGraph sectionGraph(const RedworkSummary& g) {
  PairingGraph pg(g.nodes.size());
  for (const RedworkSection& s : g.sections) pg.add(s.from, s.to, geometry::polylineLength(s.points, false));
  return pg;
}

const RedworkSection& sectionOf(const RedworkSummary& g, int s) { return g.sections[static_cast<std::size_t>(s)]; }

// Whether walking section s away from node leaves from its to end.
bool leavesBackwards(const RedworkSection& s, int node) { return !s.closed() && s.to == node; }

// One pass over a section, as an Euler walk sees it.
struct Use {
  int section;
  bool travel;
};

// An Euler walk over the uses from the start node (Hierholzer). At each node
// the walk goes on along the unused section that turns least, so that
// pattern lines are mostly sewn straight through their crossings.
std::vector<WalkStep> eulerWalk(const RedworkSummary& g, const std::vector<Use>& uses, int start) {
  const auto& sections = g.sections;
  std::vector<std::vector<int>> at(g.nodes.size());
  for (std::size_t u = 0; u < uses.size(); ++u) {
    const RedworkSection& s = sectionOf(g, uses[u].section);
    at[static_cast<std::size_t>(s.from)].push_back(static_cast<int>(u));
    if (!s.closed()) at[static_cast<std::size_t>(s.to)].push_back(static_cast<int>(u));
  }
  std::vector<char> used(uses.size(), 0);
  // The direction a traversal leaves its start node, and arrives at its end.
  const auto leaving = [&](int u, bool reversed) {
    const auto& pts = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(u)].section)].points;
    return reversed ? geometry::normalized(pts[pts.size() - 2] - pts.back()) : geometry::normalized(pts[1] - pts[0]);
  };
  const auto arriving = [&](int u, bool reversed) {
    const auto& pts = sections[static_cast<std::size_t>(uses[static_cast<std::size_t>(u)].section)].points;
    return reversed ? geometry::normalized(pts[0] - pts[1]) : geometry::normalized(pts.back() - pts[pts.size() - 2]);
  };
  struct Frame {
    int node;
    int use;
    bool reversed;
  };
  std::vector<Frame> stack{{start, -1, false}};
  std::vector<WalkStep> walk;
  while (!stack.empty()) {
    const Frame in = stack.back();
    auto& list = at[static_cast<std::size_t>(in.node)];
    list.erase(std::remove_if(list.begin(), list.end(), [&](int u) { return used[static_cast<std::size_t>(u)] != 0; }),
               list.end());
    if (!list.empty()) {
      // The straightest way on (the first use among equals).
      std::size_t pick = 0;
      if (in.use >= 0) {
        const Point dir = arriving(in.use, in.reversed);
        double bestDot = -2;
        for (std::size_t k = 0; k < list.size(); ++k) {
          const RedworkSection& s = sectionOf(g, uses[static_cast<std::size_t>(list[k])].section);
          const double d = geometry::dot(dir, leaving(list[k], leavesBackwards(s, in.node)));
          if (d > bestDot + 1e-12) {
            bestDot = d;
            pick = k;
          }
        }
      }
      const int u = list[pick];
      used[static_cast<std::size_t>(u)] = 1;
      const RedworkSection& s = sectionOf(g, uses[static_cast<std::size_t>(u)].section);
      const bool reversed = leavesBackwards(s, in.node);
      stack.push_back({reversed ? s.from : s.to, u, reversed});
    } else {
      if (in.use >= 0) {
        const Use& use = uses[static_cast<std::size_t>(in.use)];
        walk.push_back({use.section, in.reversed, use.travel, true});
      }
      stack.pop_back();
    }
  }
  std::reverse(walk.begin(), walk.end());
  return walk;
}

// The steps along a way of sections (pairing-graph edges) from a node.
void appendWay(const RedworkSummary& g, const std::vector<int>& way, int from, bool travel,
               std::vector<WalkStep>& out) {
  int node = from;
  for (std::size_t k = 0; k < way.size(); ++k) {
    const RedworkSection& s = sectionOf(g, way[k]);
    const bool reversed = leavesBackwards(s, node);
    out.push_back({way[k], reversed, travel, k == 0});
    node = reversed ? s.from : s.to;
  }
}

}  // namespace

std::vector<Stroke> quiltStrokes(const RedworkSummary& g, std::size_t ringCount) {
  // Each network edge (a node pair) and the section position it lies at.
  std::unordered_map<std::uint64_t, std::pair<int, std::size_t>> edgeAt;  // only looked up
  const auto key = [](int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b))) << 32) |
           static_cast<std::uint32_t>(std::max(a, b));
  };
  for (std::size_t s = 0; s < g.sections.size(); ++s) {
    const auto& np = g.sections[s].nodePath;
    for (std::size_t k = 0; k + 1 < np.size(); ++k)
      edgeAt.emplace(key(np[k], np[k + 1]), std::pair{static_cast<int>(s), k});
  }
  std::vector<Stroke> strokes;
  std::vector<char> covered(g.sections.size(), 0);
  for (std::size_t li = 0; li < g.lineNodes.size(); ++li) {
    const std::vector<int>& chain = g.lineNodes[li];
    Stroke stroke;
    stroke.boundary = li < ringCount;
    bool whole = chain.size() >= 2;
    for (std::size_t i = 0; whole && i + 1 < chain.size();) {
      const auto it = edgeAt.find(key(chain[i], chain[i + 1]));
      if (it == edgeAt.end()) {
        whole = false;
        break;
      }
      const auto [s, pos] = it->second;
      const auto& np = sectionOf(g, s).nodePath;
      const std::size_t len = np.size() - 1;
      const bool room = i + len < chain.size();
      if (room && pos == 0 && std::equal(np.begin(), np.end(), chain.begin() + static_cast<std::ptrdiff_t>(i))) {
        stroke.steps.push_back({s, false});
      } else if (room && pos + 1 == len &&
                 std::equal(np.rbegin(), np.rend(), chain.begin() + static_cast<std::ptrdiff_t>(i))) {
        stroke.steps.push_back({s, true});
      } else {
        whole = false;  // the line covers only part of this section
        break;
      }
      i += len;
    }
    if (!whole || stroke.steps.empty()) continue;
    stroke.closed = chain.front() == chain.back();
    for (const RouteStep& st : stroke.steps) covered[static_cast<std::size_t>(st.section)] = 1;
    strokes.push_back(std::move(stroke));
  }
  for (std::size_t s = 0; s < g.sections.size(); ++s) {
    if (!covered[s]) strokes.push_back({{{static_cast<int>(s), false}}, g.sections[s].closed(), false});
  }
  return strokes;
}

std::optional<std::vector<WalkStep>> strokeWalk(const RedworkSummary& g, const std::vector<Stroke>& strokes, bool twice,
                                                bool returnToStart, std::size_t budget) {
  const std::size_t sectionCount = g.sections.size(), nodeCount = g.nodes.size();
  if (strokes.empty() || sectionCount == 0) return std::nullopt;
  const PairingGraph pg = sectionGraph(g);
  const int full = twice ? 2 : 1;
  std::vector<int> due(sectionCount, full);  // passes still to sew per section
  std::vector<char> ringSection(sectionCount, 0);
  std::vector<std::vector<int>> strokesOf(sectionCount), strokesAt(nodeCount);
  const auto stepStart = [&](const RouteStep& st) {
    const RedworkSection& s = sectionOf(g, st.section);
    return st.reversed ? s.to : s.from;
  };
  const auto stepEnd = [&](const RouteStep& st) {
    const RedworkSection& s = sectionOf(g, st.section);
    return st.reversed ? s.from : s.to;
  };
  for (std::size_t k = 0; k < strokes.size(); ++k) {
    const int ki = static_cast<int>(k);
    for (const RouteStep& st : strokes[k].steps) {
      strokesOf[static_cast<std::size_t>(st.section)].push_back(ki);
      if (strokes[k].boundary) ringSection[static_cast<std::size_t>(st.section)] = 1;
      for (int node : {stepStart(st), stepEnd(st)}) {
        auto& list = strokesAt[static_cast<std::size_t>(node)];
        if (list.empty() || list.back() != ki) list.push_back(ki);
      }
    }
  }
  for (auto& list : strokesAt) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // A stroke is live while it may still be sewn whole: in one pass while it
  // has an unsewn section, in two while none of its sections was sewn yet.
  std::vector<std::size_t> fresh(strokes.size());  // steps over sections with every pass due
  std::vector<std::size_t> open(strokes.size());   // steps over sections with a pass due
  std::size_t livePattern = 0;
  const auto live = [&](std::size_t k) { return twice ? fresh[k] == strokes[k].steps.size() : open[k] > 0; };
  for (std::size_t k = 0; k < strokes.size(); ++k) {
    fresh[k] = open[k] = strokes[k].steps.size();
    if (!strokes[k].boundary) ++livePattern;
  }
  std::vector<WalkStep> walk;
  bool outOfBudget = false;
  const auto pass = [&](int section, bool reversed, bool seam) {
    if (budget == 0) {
      outOfBudget = true;
      return;
    }
    --budget;
    int& d = due[static_cast<std::size_t>(section)];
    const bool sews = d > 0;
    if (sews) {
      for (int k : strokesOf[static_cast<std::size_t>(section)]) {
        const auto ku = static_cast<std::size_t>(k);
        const bool was = live(ku);
        if (d == full) --fresh[ku];
        if (d == 1) --open[ku];
        if (was && !live(ku) && !strokes[ku].boundary) --livePattern;
      }
      --d;
    }
    walk.push_back({section, reversed, !sews, seam});
  };
  // Whether stroke k may be sewn from node now: live, rings only after the
  // pattern, and in two passes from an end only (an out-and-back over part
  // of it would use up that part's passes).
  const auto available = [&](std::size_t k, int node) {
    const Stroke& st = strokes[k];
    if (!live(k) || (st.boundary && livePattern > 0)) return false;
    return !twice || st.closed || stepStart(st.steps.front()) == node || stepEnd(st.steps.back()) == node;
  };
  const auto strokeAt = [&](int node) -> int {
    for (int k : strokesAt[static_cast<std::size_t>(node)]) {
      if (available(static_cast<std::size_t>(k), node)) return k;
    }
    return -1;
  };
  // Sews stroke k whole from node; answers the node it ends at.
  const auto sewStroke = [&](std::size_t k, int node) {
    const std::vector<RouteStep>& steps = strokes[k].steps;
    const std::size_t n = steps.size();
    std::size_t at = 0;
    while (at < n && stepStart(steps[at]) != node) ++at;
    bool seam = true;
    const auto forward = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i, seam = false) pass(steps[i].section, steps[i].reversed, seam);
    };
    const auto backward = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = to; i-- > from; seam = false) pass(steps[i].section, !steps[i].reversed, seam);
    };
    const auto length = [&](std::size_t from, std::size_t to) {
      double l = 0;
      for (std::size_t i = from; i < to; ++i) l += pg.edges[static_cast<std::size_t>(steps[i].section)].length;
      return l;
    };
    if (strokes[k].closed && at < n) {
      forward(at, n);
      forward(0, at);
      return node;
    }
    if (at == 0) {
      forward(0, n);
      return stepEnd(steps.back());
    }
    if (at == n) {  // node is the far end
      backward(0, n);
      return stepStart(steps.front());
    }
    // From inside: out to the nearer end, back, and on to the other.
    if (length(0, at) <= length(at, n)) {
      backward(0, at);
      forward(0, n);
      return stepEnd(steps.back());
    }
    forward(at, n);
    backward(at, n);
    backward(0, at);
    return stepStart(steps.front());
  };

  // Start: the stroke whose first section lies nearest the middle, closed
  // pattern strokes first, then open pattern strokes, then any.
  geometry::Bounds box;
  for (Point p : g.nodes) box.add(p);
  const Point middle{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  int first = -1;
  for (int tier = 0; tier < 3 && first < 0; ++tier) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < strokes.size(); ++k) {
      const Stroke& st = strokes[k];
      if ((tier < 2 && st.boundary) || (tier == 0 && !st.closed)) continue;
      const auto& pts = sectionOf(g, st.steps.front().section).points;
      Point c{0, 0};
      for (Point p : pts) c = c + p;
      c = c * (1.0 / static_cast<double>(pts.size()));
      const double d = geometry::distance(c, middle);
      if (d < best) {
        best = d;
        first = static_cast<int>(k);
      }
    }
  }
  const int start = stepStart(strokes[static_cast<std::size_t>(first)].steps.front());
  int node = start;
  ShortestWays ways;
  for (;;) {
    if (const int k = strokeAt(node); k >= 0) {
      node = sewStroke(static_cast<std::size_t>(k), node);
      if (outOfBudget) return std::nullopt;
      continue;
    }
    if (twice) break;
    if (std::none_of(due.begin(), due.end(), [](int d) { return d > 0; })) break;
    // Travel over sewn sections and the rings to the nearest node with a stroke.
    const bool searched = redwork::shortestWays(
        pg, node, budget, ways, [&](int v) { return strokeAt(v) >= 0; },
        [&](int s) { return due[static_cast<std::size_t>(s)] == 0 || ringSection[static_cast<std::size_t>(s)]; });
    if (!searched || ways.reached < 0) return std::nullopt;
    const std::vector<int> way = redwork::wayTo(pg, ways, ways.reached);
    for (std::size_t i = 0; i < way.size(); ++i) {
      const RedworkSection& s = sectionOf(g, way[i]);
      const bool reversed = leavesBackwards(s, node);
      pass(way[i], reversed, i == 0);
      node = reversed ? s.from : s.to;
    }
    if (outOfBudget) return std::nullopt;
  }
  if (twice) {
    // What is left (every section at least once more) has odd nodes at most
    // here and at the start when each stroke crossed its sections once or
    // twice: an Euler walk from here then ends at the start. A stroke that
    // runs over one section a third time leaves other odd nodes, and the
    // way back below closes the walk.
    std::vector<Use> rest;
    for (std::size_t s = 0; s < sectionCount; ++s) {
      for (int k = 0; k < due[s]; ++k) rest.push_back({static_cast<int>(s), false});
    }
    if (rest.size() > budget) return std::nullopt;
    budget -= rest.size();
    std::vector<WalkStep> tail = eulerWalk(g, rest, node);
    if (tail.size() != rest.size()) return std::nullopt;
    for (std::size_t i = 0; i < tail.size(); ++i) tail[i].seam = i == 0;
    walk.insert(walk.end(), tail.begin(), tail.end());
    if (!walk.empty()) {
      const RedworkSection& last = sectionOf(g, walk.back().section);
      node = walk.back().reversed ? last.from : last.to;
    }
  }
  if (returnToStart && node != start) {
    if (!redwork::shortestWays(pg, node, budget, ways, [&](int v) { return v == start; }) || ways.reached != start)
      return std::nullopt;
    appendWay(g, redwork::wayTo(pg, ways, start), node, true, walk);
  }
  return walk;
}

std::vector<WalkStep> postmanWalk(const RedworkSummary& g, bool twice, bool returnToStart, std::size_t budget) {
  const auto& sections = g.sections;
  const PairingGraph pg = sectionGraph(g);
  std::vector<Use> uses;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    uses.push_back({static_cast<int>(s), false});
    if (twice) uses.push_back({static_cast<int>(s), false});
  }
  int start = sections.empty() ? 0 : sections[0].from;
  if (twice) return eulerWalk(g, uses, start);
  const std::size_t n = g.nodes.size();
  std::vector<char> odd(n, 0);
  for (const RedworkSection& s : sections) {
    if (s.closed()) continue;
    odd[static_cast<std::size_t>(s.from)] ^= 1;
    odd[static_cast<std::size_t>(s.to)] ^= 1;
  }
  // Each odd node in turn paired with its nearest odd node.
  struct Way {
    int from;
    std::vector<int> sections;
    double length;
  };
  std::vector<Way> ways;
  ShortestWays found;
  for (std::size_t v = 0; v < n; ++v) {
    if (!odd[v]) continue;
    const int from = static_cast<int>(v);
    if (!redwork::shortestWays(pg, from, budget, found, [&](int u) { return odd[static_cast<std::size_t>(u)] != 0; }))
      break;
    if (found.reached < 0) continue;  // left to the tree pairing
    odd[v] = 0;
    odd[static_cast<std::size_t>(found.reached)] = 0;
    ways.push_back(
        {from, redwork::wayTo(pg, found, found.reached), found.dist[static_cast<std::size_t>(found.reached)]});
  }
  if (std::any_of(odd.begin(), odd.end(), [](char c) { return c != 0; })) {
    std::vector<int> roots(n);
    for (std::size_t v = 0; v < n; ++v) roots[v] = static_cast<int>(v);
    for (int s : redwork::pairAlongTree(pg, odd, roots)) uses.push_back({s, true});
  }
  // Without a start to return to, the longest way is left out: the walk
  // runs between its two ends instead.
  std::size_t longest = ways.size();
  if (!returnToStart) {
    for (std::size_t i = 0; i < ways.size(); ++i) {
      if (longest == ways.size() || ways[i].length > ways[longest].length) longest = i;
    }
  }
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (i == longest) continue;
    for (int s : ways[i].sections) uses.push_back({s, true});
  }
  if (longest < ways.size()) start = ways[longest].from;
  return eulerWalk(g, uses, start);
}

}  // namespace engine::stitch::quilt
