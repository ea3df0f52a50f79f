// A bounding-box tree over line segments: the search structure behind the
// region index and the nearest-point search between paths.
//
// Leaves hold at most 8 segments; a node splits at the median of its
// segments' box centres along its longer side (ties by index, so both builds
// grow the same tree).
//
//   BoxTree tree(segments);
//   auto hit = tree.nearest({3, 4});   // segment index, point, distance
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::geometry {

struct Segment {
  Point a;
  Point b;
};

// Distance from p to segment s, and the nearest point of s.
double segmentPointDistance(const Segment& s, Point p, Point* nearest = nullptr);
// The nearest points of two segments (0 where they meet) and their distance.
double segmentSegmentDistance(const Segment& s, const Segment& t, Point* onS, Point* onT);

class BoxTree {
 public:
  struct Node {
    Bounds box;
    std::uint32_t first = 0;  // into order(): leaves only
    std::uint32_t count = 0;  // > 0 for leaves
    std::uint32_t left = 0;   // children: inner nodes only
    std::uint32_t right = 0;
  };

  BoxTree() = default;
  explicit BoxTree(std::vector<Segment> segments);

  bool empty() const { return segments_.empty(); }
  const std::vector<Segment>& segments() const { return segments_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  // Segment indices, leaf by leaf.
  const std::vector<std::uint32_t>& order() const { return order_; }

  struct Nearest {
    std::size_t segment = 0;
    Point point;
    double distance = INFINITY;
  };
  // The segment nearest to p (the lowest index among equals); distance is
  // infinite for an empty tree.
  Nearest nearest(Point p) const;

  // Calls visit(index) for every segment whose box overlaps the given box.
  template <typename Visit>
  void overlapping(const Bounds& box, Visit visit) const {
    if (nodes_.empty()) return;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
      const Node& n = nodes_[stack.back()];
      stack.pop_back();
      if (!n.box.overlaps(box)) continue;
      if (n.count > 0) {
        for (std::uint32_t k = n.first; k < n.first + n.count; ++k) visit(order_[k]);
      } else {
        stack.push_back(n.right);
        stack.push_back(n.left);
      }
    }
  }

 private:
  std::vector<Segment> segments_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> order_;
  std::uint32_t build(std::uint32_t first, std::uint32_t count);
};

// Distance between two boxes (0 when they overlap).
double boxDistance(const Bounds& a, const Bounds& b);
double boxPointDistance(const Bounds& a, Point p);

}  // namespace engine::geometry
