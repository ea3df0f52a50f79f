/*
 * Answers containment, distance, cutting and clearance queries against a fixed set of rings. The
 * constructor puts the edges into a box tree and, for larger sets, also lists them by horizontal
 * band, so that contains reads a single band. Bands and tree both refer to edges by their index in
 * tree_.segments(). Query points that are not finite or lie beyond kIndexLimit bypass both
 * structures and are tested against the rings or every edge.
 */
#include "engine/geometry/region_index.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/geometry/keys.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::geometry {

namespace {

constexpr double kBandMm = 0.5;
constexpr std::size_t kBandMinPoints = 32;
constexpr double kMaxBands = 65536;
constexpr double kIndexLimit = 1e9;

// Counts crossings to the right of p. An end exactly at p.y counts as below, so a vertex shared by
// two edges is not counted twice where the ring passes through, and horizontal edges drop out
// before the division.
bool crosses(const Segment& e, Point p) {
  if ((e.a.y > p.y) == (e.b.y > p.y)) return false;
  return p.x < e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
}

std::vector<Segment> ringEdges(const Rings& rings) {
  std::vector<Segment> edges;
  for (const Ring& r : rings) {
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) edges.push_back({r[j], r[i]});
  }
  return edges;
}

// The parameter along ab of the point where ab meets edge e, or of the ends
// of e's overlap with ab when they are collinear.
void cutsWithEdge(Point a, Point b, const Segment& e, std::vector<double>& out) {
  const Point r = b - a, s = e.b - e.a;
  const double denom = cross(r, s);
  const Point q = e.a - a;
  if (denom != 0) {
    // For ab from (0, 0) to (10, 0) and e from (4, -1) to (4, 1), t = 8 / 20 = 0.4 and u = 10 / 20
    // = 0.5, so the cut is at 0.4.
    const double t = cross(q, s) / denom, u = cross(q, r) / denom;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.push_back(t);
    return;
  }
  if (cross(q, r) != 0) return;  // parallel, apart
  const double rr = dot(r, r);
  if (rr == 0) return;
  for (const Point& p : {e.a, e.b}) {
    const double t = dot(p - a, r) / rr;
    if (t >= 0 && t <= 1) out.push_back(t);
  }
}

}  // namespace

// The tree is built from rings_, not from the moved parameter, so rings_ must be declared before
// tree_.
RegionIndex::RegionIndex(Rings rings) : rings_(std::move(rings)), tree_(ringEdges(rings_)) {
  std::size_t points = 0;
  for (const Ring& r : rings_) points += r.size();
  // Each early return leaves bands_ empty, which contains takes as the sign to test the rings
  // directly.
  if (points < kBandMinPoints || tree_.empty()) return;
  const Bounds box = tree_.nodes()[0].box;
  if (!std::isfinite(box.minY) || !std::isfinite(box.maxY) || std::fabs(box.minY) > kIndexLimit ||
      std::fabs(box.maxY) > kIndexLimit) {
    return;
  }
  // The extra band holds the top edge: a height of 10 mm gives 21 bands, and y = maxY falls into
  // band 20.
  const double count = std::floor((box.maxY - box.minY) / kBandMm) + 1;
  if (count > kMaxBands) return;
  bandMinY_ = box.minY;
  bands_.resize(static_cast<std::size_t>(count));
  const auto& edges = tree_.segments();
  for (std::uint32_t i = 0; i < edges.size(); ++i) {
    const double y0 = std::min(edges[i].a.y, edges[i].b.y), y1 = std::max(edges[i].a.y, edges[i].b.y);
    // Uses the same formula as contains, so the band of a point lists every edge whose y range
    // reaches it.
    const auto from = static_cast<std::size_t>(std::floor((y0 - bandMinY_) / kBandMm));
    const auto to = static_cast<std::size_t>(std::floor((y1 - bandMinY_) / kBandMm));
    for (std::size_t k = from; k <= to && k < bands_.size(); ++k) bands_[k].push_back(i);
  }
}

bool RegionIndex::indexed(Point p) const {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kIndexLimit && std::fabs(p.y) <= kIndexLimit;
}

bool RegionIndex::contains(Point p) const {
  if (bands_.empty() || !indexed(p)) return pointInRings(p, rings_);
  const double k = std::floor((p.y - bandMinY_) / kBandMm);
  if (k < 0 || k >= static_cast<double>(bands_.size())) return false;
  bool inside = false;
  const auto& edges = tree_.segments();
  for (std::uint32_t i : bands_[static_cast<std::size_t>(k)]) {
    if (crosses(edges[i], p)) inside = !inside;
  }
  return inside;
}

double RegionIndex::distance(Point p) const {
  if (!indexed(p)) {
    double best = INFINITY;
    for (const Segment& e : tree_.segments()) best = std::min(best, segmentPointDistance(e, p));
    return best;
  }
  return tree_.nearest(p).distance;
}

std::vector<double> RegionIndex::segmentCuts(Point a, Point b) const {
  std::vector<double> cuts{0, 1};
  const auto& edges = tree_.segments();
  if (indexed(a) && indexed(b)) {
    Bounds box;
    box.add(a);
    box.add(b);
    tree_.overlapping(box, [&](std::uint32_t i) { cutsWithEdge(a, b, edges[i], cuts); });
  } else {
    for (const Segment& e : edges) cutsWithEdge(a, b, e, cuts);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<double> out;
  for (double t : cuts) {
    // Edges that share a vertex each report the cut there; near-equal values collapse into the
    // first.
    if (out.empty() || t - out.back() > 1e-10) out.push_back(t);
  }
  // If the merging swallowed the final 1, the last cut kept is moved to it, so the list still ends
  // exactly at b.
  if (out.back() != 1) out.back() = 1;
  return out;
}

bool RegionIndex::clearSegment(Point a, Point b, double clearance) const {
  if (!contains(a) || !contains(b)) return false;
  const Segment s{a, b};
  const auto& edges = tree_.segments();
  const auto blocks = [&](std::uint32_t i) {
    // With no positive clearance this compares a distance with 0 and is never true, so crossing or
    // touching is then tested by cutsWithEdge. With a positive one, a touching edge is already
    // caught here.
    if (segmentSegmentDistance(s, edges[i], nullptr, nullptr) < std::max(clearance, 0.0)) return true;
    if (clearance > 0) return false;
    std::vector<double> hit;
    cutsWithEdge(a, b, edges[i], hit);
    return !hit.empty();
  };
  if (!indexed(a) || !indexed(b)) {
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
      if (blocks(i)) return false;
    }
    return true;
  }
  Bounds box;
  box.add(a);
  box.add(b);
  // Brings in edges outside the segment's own box that are still nearer than the clearance.
  box.minX -= clearance, box.minY -= clearance, box.maxX += clearance, box.maxY += clearance;
  // The first blocking edge settles the answer, so walk the tree here and stop
  // there. Median splits keep the tree balanced: a depth-first walk holds at
  // most one node per level plus one.
  const auto& nodes = tree_.nodes();
  const auto& order = tree_.order();
  if (nodes.empty()) return true;
  std::array<std::uint32_t, 64> stack;
  std::size_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const BoxTree::Node& n = nodes[stack[--top]];
    if (!n.box.overlaps(box)) continue;
    if (n.count > 0) {
      for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
        if (blocks(order[k])) return false;
      }
    } else {
      stack[top++] = n.right;
      stack[top++] = n.left;
    }
  }
  return true;
}

std::size_t RegionIndex::bandEntries() const {
  std::size_t n = 0;
  for (const auto& band : bands_) n += band.size();
  return n;
}

std::shared_ptr<const RegionIndex> cachedRegionIndex(const Rings& rings) {
  std::size_t points = 0;
  for (const Ring& r : rings) points += r.size();
  // Small sets have no bands and skip the cache, so each call builds its own index.
  if (points < kBandMinPoints) return std::make_shared<const RegionIndex>(rings);
  static SharedWeightedCache<std::shared_ptr<const RegionIndex>> cache(128);
  const std::string key = ringKey(rings);
  // Returns a copy of the shared pointer, so the index outlives its cache entry while a caller
  // holds it.
  if (const auto* hit = cache.find(key)) return *hit;
  auto index = std::make_shared<const RegionIndex>(rings);
  cache.insert(key, index, 384 * points + 4 * index->bandEntries());
  return index;
}

}  // namespace engine::geometry
