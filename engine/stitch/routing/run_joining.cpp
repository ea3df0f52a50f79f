/*
 * Turns many runs into fewer, longer lines in two ways. chainRuns treats runs as edges of a graph
 * whose nodes are their merged ends and walks each connected part, sewing over finished runs to
 * get out of dead ends. joinRunsInside instead links separate runs with routes from a router:
 * first neighbours in the given order, then, if the order may change, whole chains spliced into
 * one another. Both work within budgets, and a spent budget leaves more separate lines rather than
 * dropping runs.
 */
#include "engine/stitch/routing/run_joining.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <tuple>

#include "engine/stitch/routing/ring_router.h"

namespace engine::stitch {

namespace {

using geometry::distance;

// Appends a run's points, leaving out a first point that repeats the end.
void append(Line& to, const Line& run) {
  auto from = run.begin();
  // This tolerance is far tighter than the one that merges nodes, so ends that merely share a node
  // both stay in the line, joined by a short step.
  if (!to.empty() && from != run.end() && distance(to.back(), *from) <= 1e-9) ++from;
  to.insert(to.end(), from, run.end());
}

Line reversed(const Line& run) { return {run.rbegin(), run.rend()}; }

// The graph of chainRuns: nodes are run ends merged within the tolerance.
struct EndGraph {
  struct Edge {
    int run;
    int to;
    bool forward;  // walking from this node sews the run as drawn
  };
  // Both vectors are indexed by node number and must grow together, as nodeAt does.
  std::vector<Point> nodes;
  std::vector<std::vector<Edge>> adjacent;

  // Returns the first node within the tolerance, and a node stays where its first point was.
  // Merging therefore does not chain: at tolerance 0.1, ends at 0, 0.08 and 0.16 give two nodes,
  // since 0.16 is measured from 0 and not from 0.08.
  int nodeAt(Point p, double tolerance) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (distance(nodes[i], p) <= tolerance) return static_cast<int>(i);
    }
    nodes.push_back(p);
    adjacent.emplace_back();
    return static_cast<int>(nodes.size() - 1);
  }
};

}  // namespace

std::vector<Line> chainRuns(const std::vector<Line>& runs, double tolerance) {
  std::vector<Line> apart;
  std::vector<const Line*> open;
  for (const Line& r : runs) {
    // Closed runs, single points and empty runs offer no two ends to chain, so they pass through
    // unchanged after the chained lines. The size test comes first, so front() is not called on an
    // empty run.
    if (r.size() < 2 || distance(r.front(), r.back()) <= tolerance) {
      apart.push_back(r);
    } else {
      open.push_back(&r);
    }
  }
  EndGraph g;
  std::vector<double> lengths;
  for (std::size_t i = 0; i < open.size(); ++i) {
    const int a = g.nodeAt(open[i]->front(), tolerance);
    const int b = g.nodeAt(open[i]->back(), tolerance);
    // Each run is listed at both of its ends, once per direction. The used flag belongs to the
    // run, so sewing it one way retires both entries.
    g.adjacent[a].push_back({static_cast<int>(i), b, true});
    g.adjacent[b].push_back({static_cast<int>(i), a, false});
    lengths.push_back(routeLength(*open[i]));
  }
  const int n = static_cast<int>(g.nodes.size());
  std::vector<int> component(n, -1);
  std::vector<std::vector<int>> members;
  for (int s = 0; s < n; ++s) {
    if (component[s] >= 0) continue;
    const int c = static_cast<int>(members.size());
    members.emplace_back();
    std::vector<int> stack{s};
    component[s] = c;
    while (!stack.empty()) {
      const int u = stack.back();
      stack.pop_back();
      members[c].push_back(u);
      for (const auto& e : g.adjacent[u]) {
        if (component[e.to] < 0) {
          component[e.to] = c;
          stack.push_back(e.to);
        }
      }
    }
    // Nodes are numbered in the order the runs first touch them, so sorting makes the walk's start
    // depend on input order and not on the search order.
    std::sort(members[c].begin(), members[c].end());
  }

  std::vector<char> used(open.size(), 0);
  // Sews the run of an edge onto the line; answers the node it ends at.
  const auto sew = [&](Line& line, const EndGraph::Edge& e) {
    append(line, e.forward ? *open[e.run] : reversed(*open[e.run]));
    return e.to;
  };
  const auto hasUnused = [&](int u) {
    return std::any_of(g.adjacent[u].begin(), g.adjacent[u].end(), [&](const auto& e) { return !used[e.run]; });
  };
  // The way over sewn runs from `from` to the nearest node with unused runs.
  const auto wayBack = [&](int from) -> std::vector<EndGraph::Edge> {
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    std::vector<std::pair<int, EndGraph::Edge>> prev(n, {-1, {}});
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    dist[from] = 0;
    heap.push({0, from});
    int target = -1;
    while (!heap.empty()) {
      const auto [d, u] = heap.top();
      heap.pop();
      // Improved distances are pushed again instead of updated in place, so outdated entries are
      // skipped when they surface.
      if (d > dist[u]) continue;
      // Nodes leave the heap by rising distance, so the first one with unused runs is the nearest.
      // Stopping before its edges are followed also means the way uses sewn runs only.
      if (hasUnused(u)) {
        target = u;
        break;
      }
      for (const auto& e : g.adjacent[u]) {
        if (d + lengths[e.run] < dist[e.to]) {
          dist[e.to] = d + lengths[e.run];
          prev[e.to] = {u, e};
          heap.push({dist[e.to], e.to});
        }
      }
    }
    std::vector<EndGraph::Edge> way;
    // The predecessors lead from the target back to the start, hence the reversal afterwards.
    for (int v = target; v >= 0 && v != from; v = prev[v].first) way.push_back(prev[v].second);
    std::reverse(way.begin(), way.end());
    return way;
  };

  std::vector<Line> out;
  // Shared by all components, so one tangled part can use up the budget of those after it.
  std::size_t walkBacks = 0;
  for (const auto& nodes : members) {
    int start = nodes.front();
    for (int u : nodes) {
      // A walk that takes each run once has to start at a node with an odd number of runs, if
      // there is one. For runs A-B, B-C and C-D that is A or D; starting at B would force a walk
      // back. With only even nodes the first one serves.
      if (g.adjacent[u].size() % 2 == 1) {
        start = u;
        break;
      }
    }
    Line line;
    int at = start;
    while (true) {
      const auto next =
          std::find_if(g.adjacent[at].begin(), g.adjacent[at].end(), [&](const auto& e) { return !used[e.run]; });
      if (next != g.adjacent[at].end()) {
        used[next->run] = 1;
        at = sew(line, *next);
        continue;
      }
      // The walk is stuck here; unused runs can remain elsewhere in the component, because the
      // next run is picked without looking ahead.
      const bool left = std::any_of(nodes.begin(), nodes.end(), hasUnused);
      if (!left) break;
      if (++walkBacks <= kMaxChainWalkBacks) {
        // These runs are sewn a second time so the line stays unbroken. The component is
        // connected, so a way exists while unused runs are left.
        for (const auto& e : wayBack(at)) at = sew(line, e);
        continue;
      }
      // Out of budget: a new walk from the next node with unused runs.
      if (line.size() >= 2) out.push_back(std::move(line));
      line.clear();
      at = *std::find_if(nodes.begin(), nodes.end(), hasUnused);
    }
    if (line.size() >= 2) out.push_back(std::move(line));
  }
  out.insert(out.end(), apart.begin(), apart.end());
  return out;
}

namespace {

class Joiner {
 public:
  Joiner(const JoinParams& p, RouteFn router) : p_(p), router_(std::move(router)) {}

  // The route linking run end a to run start b, when both it and the
  // straight distance are at most maxLen (memoised per pair).
  const Route& link(Point a, Point b) {
    // The key is the exact coordinates in travel order, so a link and its reverse are separate
    // entries.
    const auto key = std::make_tuple(a.x, a.y, b.x, b.y);
    if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
    Route r;
    // No route is shorter than the straight distance, so pairs too far apart are refused without
    // spending a router call.
    if (distance(a, b) <= p_.maxLen && calls_ < kMaxJoinRouterCalls) {
      ++calls_;
      r = router_(a, b);
      if (r && routeLength(*r) > p_.maxLen + 1e-9) r.reset();
    }
    // Refusals are stored as well, including those due to a spent budget. The returned reference
    // survives later calls, as a std::map does not move its entries.
    return memo_.emplace(key, std::move(r)).first->second;
  }

  std::vector<Line> join(const std::vector<Line>& runs) {
    std::vector<std::vector<Line>> chains;
    for (const Line& r : runs) {
      if (r.empty()) continue;
      // Only the last chain is tried, with the run as drawn, so this pass keeps the input order.
      // An unlinked run opens a chain of its own.
      if (!chains.empty() && link(chains.back().back().back(), r.front())) {
        chains.back().push_back(r);
      } else {
        chains.push_back({r});
      }
    }
    if (!p_.keepOrder) {
      // Each success removes one chain, so the loop ends even without the probe budget.
      while (chains.size() > 1 && spliceOnce(chains)) {
      }
    }
    std::vector<Line> out;
    for (const auto& chain : chains) {
      Line line = chain.front();
      for (std::size_t i = 1; i < chain.size(); ++i) {
        const Route& r = link(line.back(), chain[i].front());
        const Line divided = divideRoute(r ? *r : Line{line.back(), chain[i].front()}, p_.step);
        // The line already holds the link's first point and the next run brings its last.
        line.insert(line.end(), divided.begin() + 1, divided.end() - 1);
        append(line, chain[i]);
      }
      out.push_back(std::move(line));
    }
    return out;
  }

 private:
  // Held by reference, so the parameters must outlive the joiner.
  const JoinParams& p_;
  RouteFn router_;
  std::map<std::tuple<double, double, double, double>, Route> memo_;
  std::size_t calls_ = 0;
  // Never reset, so the budget covers the whole join and not a single splice.
  std::size_t probes_ = 0;

  struct Insertion {
    std::size_t target;
    std::size_t position;  // before run `position` of the target (its size: after the last)
    bool reverse;
  };

  // Reverses the order of the runs as well as each run, so the chain is travelled from its end
  // back to its start.
  static std::vector<Line> flipped(const std::vector<Line>& chain) {
    std::vector<Line> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.push_back(reversed(*it));
    return out;
  }

  // The straight junction distances of an insertion; infinite when one is
  // longer than maxLen.
  double reach(const std::vector<Line>& c, const std::vector<Line>& t, const Insertion& at) const {
    // Works out the ends of a flipped chain without building it, which keeps a probe cheap. At the
    // front or back of the target only one junction counts.
    const Point first = at.reverse ? c.back().back() : c.front().front();
    const Point last = at.reverse ? c.front().front() : c.back().back();
    double total = 0;
    if (at.position > 0) total += distance(t[at.position - 1].back(), first);
    if (at.position < t.size()) total += distance(last, t[at.position].front());
    const bool far = (at.position > 0 && distance(t[at.position - 1].back(), first) > p_.maxLen) ||
                     (at.position < t.size() && distance(last, t[at.position].front()) > p_.maxLen);
    return far ? std::numeric_limits<double>::infinity() : total;
  }

  bool tryInsert(std::vector<std::vector<Line>>& chains, std::size_t ci, const Insertion& at) {
    // A copy, so that growing the target cannot disturb the runs being inserted.
    const std::vector<Line> c = at.reverse ? flipped(chains[ci]) : chains[ci];
    std::vector<Line>& t = chains[at.target];
    // Both junctions are checked before anything is moved, so a refusal leaves the chains as they
    // were.
    if (at.position > 0 && !link(t[at.position - 1].back(), c.front().front())) return false;
    if (at.position < t.size() && !link(c.back().back(), t[at.position].front())) return false;
    t.insert(t.begin() + static_cast<long>(at.position), c.begin(), c.end());
    // Erasing comes after the insertion, because it shifts the later chains and would leave the
    // target's index and reference pointing at the wrong one.
    chains.erase(chains.begin() + static_cast<long>(ci));
    return true;
  }

  // One successful splice, or false when none is found (or the budget is spent).
  bool spliceOnce(std::vector<std::vector<Line>>& chains) {
    // With few chains, the first insertion that links is taken. With many, candidates are ranked
    // by straight distance and only the nearest few are put to the router.
    const bool exhaustive = chains.size() <= kMaxExhaustiveChains;
    for (std::size_t ci = 0; ci < chains.size(); ++ci) {
      std::vector<std::pair<double, Insertion>> near;
      for (std::size_t ti = 0; ti < chains.size(); ++ti) {
        if (ti == ci) continue;
        // The end position is included: a target of 3 runs has 4 positions, and with both
        // directions costs 8 probes.
        for (std::size_t pos = 0; pos <= chains[ti].size(); ++pos) {
          for (bool rev : {false, true}) {
            if (++probes_ > kMaxSpliceProbes) return false;
            const Insertion at{ti, pos, rev};
            const double d = reach(chains[ci], chains[ti], at);
            if (!std::isfinite(d)) continue;
            if (exhaustive) {
              if (tryInsert(chains, ci, at)) return true;
            } else {
              near.push_back({d, at});
            }
          }
        }
      }
      // A stable sort keeps scan order among equal distances, so the result is repeatable.
      std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      if (near.size() > kNearestInsertions) near.resize(kNearestInsertions);
      for (const auto& [d, at] : near) {
        // Returns at once, since a splice makes the remaining indices stale; the caller starts a
        // fresh scan.
        if (tryInsert(chains, ci, at)) return true;
      }
    }
    return false;
  }
};

}  // namespace

std::vector<Line> joinRunsInside(const std::vector<Line>& runs, const Rings& rings, const JoinParams& params) {
  // Declared at function level so a router built here lives until join has finished. The rings are
  // used only when the caller supplies no router.
  std::unique_ptr<InShapeRouter> own;
  RouteFn router = params.router;
  if (!router) {
    own = std::make_unique<InShapeRouter>(rings);
    router = own->fn();
  }
  return Joiner(params, router).join(runs);
}

}  // namespace engine::stitch
