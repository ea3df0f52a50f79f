/*
 * Measures distances between points, segments and boxes, and builds a binary tree of boxes to find
 * the segment nearest to a point. Building permutes order_ instead of the segments, so results
 * keep the caller's indices. Nodes refer to each other by index, with the root at 0, and a leaf
 * covers a contiguous range of order_. The search relies on a box never being farther away than
 * the segments inside it.
 */
#include "engine/geometry/box_tree.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

#include "engine/geometry/segment_crossing.h"

namespace engine::geometry {

namespace {

constexpr std::uint32_t kLeafSize = 8;

Bounds segmentBox(const Segment& s) {
  Bounds b;
  b.add(s.a);
  b.add(s.b);
  return b;
}

}  // namespace

double segmentPointDistance(const Segment& s, Point p, Point* nearest) {
  const Point ab = s.b - s.a;
  const double l2 = dot(ab, ab);
  // A segment of zero length would divide by zero, so its start serves as the nearest point. The
  // clamp keeps q between the ends.
  const double t = l2 > 0 ? std::clamp(dot(p - s.a, ab) / l2, 0.0, 1.0) : 0;
  const Point q = s.a + ab * t;
  if (nearest) *nearest = q;
  return distance(p, q);
}

double segmentSegmentDistance(const Segment& s, const Segment& t, Point* onS, Point* onT) {
  if (const SegmentSides sides = segmentSides(s.a, s.b, t.a, t.b); sides.properCrossing()) {
    const Point x = lerp(s.a, s.b, sides.alongAb());
    if (onS) *onS = x;
    if (onT) *onT = x;
    return 0;
  }
  // Without a proper crossing, the smallest distance is reached at one of the four endpoints, so
  // each is measured against the other segment. The strict comparisons keep the earlier candidate
  // on a tie.
  Point bestS = s.a, bestT = t.a, q;
  double best = segmentPointDistance(t, s.a, &q);
  bestT = q;
  double d = segmentPointDistance(t, s.b, &q);
  if (d < best) best = d, bestS = s.b, bestT = q;
  d = segmentPointDistance(s, t.a, &q);
  if (d < best) best = d, bestS = q, bestT = t.a;
  d = segmentPointDistance(s, t.b, &q);
  if (d < best) best = d, bestS = q, bestT = t.b;
  if (onS) *onS = bestS;
  if (onT) *onT = bestT;
  return best;
}

double boxDistance(const Bounds& a, const Bounds& b) {
  // At most one of the two gaps is positive, and overlap leaves 0: the spans 0..1 and 3..4 give 2.
  const double dx = std::max({0.0, a.minX - b.maxX, b.minX - a.maxX});
  const double dy = std::max({0.0, a.minY - b.maxY, b.minY - a.maxY});
  return std::sqrt(dx * dx + dy * dy);
}

double boxPointDistance(const Bounds& a, Point p) {
  const double dx = std::max({0.0, a.minX - p.x, p.x - a.maxX});
  const double dy = std::max({0.0, a.minY - p.y, p.y - a.maxY});
  return std::sqrt(dx * dx + dy * dy);
}

BoxTree::BoxTree(std::vector<Segment> segments) : segments_(std::move(segments)) {
  // Leaves nodes_ empty, which the searches test before they touch the root.
  if (segments_.empty()) return;
  order_.resize(segments_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  nodes_.reserve(2 * segments_.size() / kLeafSize + 2);
  build(0, static_cast<std::uint32_t>(order_.size()));
}

std::uint32_t BoxTree::build(std::uint32_t first, std::uint32_t count) {
  const std::uint32_t id = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({});
  Bounds box;
  for (std::uint32_t k = first; k < first + count; ++k) box.add(segmentBox(segments_[order_[k]]));
  // Written through the index, as a reference to the node could dangle once the recursive calls
  // push more nodes.
  nodes_[id].box = box;
  if (count <= kLeafSize) {
    nodes_[id].first = first;
    nodes_[id].count = count;
    return id;
  }
  const bool alongX = box.width() >= box.height();
  const auto centre = [&](std::uint32_t i) {
    const Segment& s = segments_[i];
    // The sum of both ends is twice the centre and sorts the same way without halving.
    return alongX ? s.a.x + s.b.x : s.a.y + s.b.y;
  };
  std::stable_sort(order_.begin() + first, order_.begin() + first + count, [&](std::uint32_t a, std::uint32_t b) {
    return std::make_tuple(centre(a), a) < std::make_tuple(centre(b), b);
  });
  // Only counts above kLeafSize get here, so neither half is empty: 9 splits into 4 and 5.
  const std::uint32_t half = count / 2;
  const std::uint32_t left = build(first, half);
  const std::uint32_t right = build(first + half, count - half);
  nodes_[id].left = left;
  nodes_[id].right = right;
  return id;
}

BoxTree::Nearest BoxTree::nearest(Point p) const {
  Nearest best;
  if (nodes_.empty()) return best;
  // Best-first over nodes by box distance; ties by node id.
  using Entry = std::pair<double, std::uint32_t>;
  // std::greater puts the smallest distance on top.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  queue.push({boxPointDistance(nodes_[0].box, p), 0});
  while (!queue.empty()) {
    const auto [d, id] = queue.top();
    queue.pop();
    // Equal distances must still be opened, because such a node may hold a lower segment index at
    // the same distance. Everything left in the queue is at least this far away, so the search can
    // stop.
    if (d > best.distance) break;
    const Node& n = nodes_[id];
    if (n.count == 0) {
      queue.push({boxPointDistance(nodes_[n.left].box, p), n.left});
      queue.push({boxPointDistance(nodes_[n.right].box, p), n.right});
      continue;
    }
    for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
      const std::uint32_t i = order_[k];
      Point q;
      const double dist = segmentPointDistance(segments_[i], p, &q);
      if (dist < best.distance || (dist == best.distance && i < best.segment)) best = {i, q, dist};
    }
  }
  return best;
}

}  // namespace engine::geometry
