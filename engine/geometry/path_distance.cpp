/*
 * Finds the closest points of two paths by flattening them to segments, building a box tree over
 * each, and opening pairs of tree nodes from the nearest boxes outward. Distant parts can thus be
 * ruled out without testing their segments. nearestOnPath asks a single tree built the same way.
 */
#include "engine/geometry/path_distance.h"

#include <queue>
#include <tuple>

#include "engine/geometry/box_tree.h"
#include "engine/geometry/flatten.h"

namespace engine::geometry {

namespace {

constexpr double kFlattenMm = 0.05;
constexpr std::size_t kPairBudget = 100000;

// Every edge of the flattened path; a lone point becomes a zero-length edge.
std::vector<Segment> pathSegments(const model::Path& path) {
  std::vector<Segment> out;
  for (const model::Subpath& sub : path.subpaths) {
    const auto pts = flattenSubpath(sub, kFlattenMm);
    if (pts.size() == 1) out.push_back({pts[0], pts[0]});
    for (std::size_t i = 1; i < pts.size(); ++i) out.push_back({pts[i - 1], pts[i]});
    // With two points the closing edge would only retrace the first, so it needs at least three.
    if (sub.closed && pts.size() > 2) out.push_back({pts.back(), pts.front()});
  }
  return out;
}

}  // namespace

std::optional<PathDistance> pathDistance(const model::Path& pa, const model::Path& pb) {
  const BoxTree ta(pathSegments(pa)), tb(pathSegments(pb));
  if (ta.empty() || tb.empty()) return std::nullopt;
  const auto& na = ta.nodes();
  const auto& nb = tb.nodes();
  PathDistance best{{}, {}, INFINITY, true};
  std::size_t tests = 0;
  // Node pairs best-first by box distance, ties by the order they were queued.
  using Entry = std::tuple<double, std::size_t, std::uint32_t, std::uint32_t>;
  // std::greater puts the smallest tuple on top. The serial is unique, so equal distances resolve
  // in queue order and the node indices never decide.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  std::size_t serial = 0;
  queue.push({boxDistance(na[0].box, nb[0].box), serial++, 0, 0});
  while (!queue.empty()) {
    const auto [d, seq, ia, ib] = queue.top();
    queue.pop();
    // A box distance is a lower bound for the segments inside, and later entries are no nearer, so
    // nothing left can improve on best. Once the paths touch, best is 0 and the next entry ends
    // the search.
    if (d >= best.distance) break;
    const auto& A = na[ia];
    const auto& B = nb[ib];
    const bool leafA = A.count > 0, leafB = B.count > 0;
    if (leafA && leafB) {
      for (std::uint32_t i = A.first; i < A.first + A.count; ++i) {
        for (std::uint32_t j = B.first; j < B.first + B.count; ++j) {
          // The result here is the best pair so far, so its distance may be larger than the true
          // minimum.
          if (tests == kPairBudget) {
            best.complete = false;
            return best;
          }
          ++tests;
          Point onA, onB;
          const double dist =
              segmentSegmentDistance(ta.segments()[ta.order()[i]], tb.segments()[tb.order()[j]], &onA, &onB);
          // The strict comparison keeps the first pair found among equals.
          if (dist < best.distance) best = {onA, onB, dist, true};
        }
      }
      continue;
    }
    // Open the node with the larger box (a leaf never opens).
    const bool openA = !leafA && (leafB || A.box.width() + A.box.height() >= B.box.width() + B.box.height());
    if (openA) {
      for (std::uint32_t c : {A.left, A.right}) queue.push({boxDistance(na[c].box, B.box), serial++, c, ib});
    } else {
      // B is an inner node here: two leaves were handled above, and openA is true whenever B alone
      // is a leaf.
      for (std::uint32_t c : {B.left, B.right}) queue.push({boxDistance(A.box, nb[c].box), serial++, ia, c});
    }
  }
  return best;
}

std::optional<Point> nearestOnPath(const model::Path& path, Point p) {
  const BoxTree tree(pathSegments(path));
  if (tree.empty()) return std::nullopt;
  return tree.nearest(p).point;
}

}  // namespace engine::geometry
