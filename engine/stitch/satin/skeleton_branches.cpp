/*
 * Turns the rings of a shape into ordered centre lines and measures those lines. On a cache miss
 * the raw skeleton goes through mergeStraight, then resampledBranch, then chainOrder, so that the
 * ordering sees whole merged lines and not their pieces. A branch is a pair of parallel vectors,
 * points and widths, and each step that adds, drops or reverses points does the same to the
 * widths. The measuring functions take finished branches and compare single points, so their
 * results depend on how densely the branches are sampled.
 */
#include "engine/stitch/satin/skeleton_branches.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/keys.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/arc_line.h"

namespace engine::stitch::satin {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Used both for grouping ends into nodes and for the distance at which selfCrossingDeg sees a
// branch meet itself, so a change affects both.
constexpr double kNodeMm = 0.7;
constexpr double kDirectionMm = 1.5;
// Both directions point outwards, so two ends that continue each other straight are 180 degrees
// apart. A limit of 100 lets a line bend by up to 80 degrees and still be linked.
constexpr double kStraightDeg = 100;
constexpr double kResampleMm = 0.3;
constexpr double kSmallRingMm = 12;
constexpr std::size_t kCacheEntries = 256;
constexpr double kSelfApartMm = 8;
constexpr double kParallelShare = 0.55;
constexpr double kParallelCos = 0.9;
constexpr std::size_t kCacheBytes = 16000000;

struct End {
  std::size_t branch;
  bool atEnd;  // the branch's last point
  Point p;
  Point outward;  // from 1.5 mm inside towards the end
};

// Walks inwards from the tip until 1.5 mm are covered and takes the chord back to the tip, which
// evens out small bends near the junction. A shorter branch is used over its whole length. With
// points 1 mm apart the walk stops at the second one, 2 mm inside.
Point endDirection(const Branch& b, bool atEnd) {
  const std::size_t n = b.points.size();
  const Point tip = atEnd ? b.points[n - 1] : b.points[0];
  double walked = 0;
  Point inside = tip;
  for (std::size_t k = 1; k < n; ++k) {
    const Point q = atEnd ? b.points[n - 1 - k] : b.points[k];
    walked += geometry::distance(q, inside);
    inside = q;
    if (walked >= kDirectionMm) break;
  }
  return geometry::normalized(tip - inside);
}

// Appends b to a (b's first point meeting a's last).
void append(Branch& a, const Branch& b) {
  // The shared junction point is dropped only when it coincides. Ends of one node may lie apart,
  // and then both points stay and the gap becomes a segment of the chain.
  const bool same = !a.points.empty() && geometry::distance(a.points.back(), b.points.front()) < 1e-9;
  a.points.insert(a.points.end(), b.points.begin() + (same ? 1 : 0), b.points.end());
  a.widths.insert(a.widths.end(), b.widths.begin() + (same ? 1 : 0), b.widths.end());
}

// Links branch ends in pairs and joins the linked branches into chains. At a T the two halves of
// the bar face each other at 180 degrees and are linked, while the stem meets both at 90, under
// the limit, and stays a branch of its own.
std::vector<Branch> mergeStraight(const std::vector<Branch>& branches) {
  std::vector<End> ends;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const Branch& b = branches[i];
    if (b.closed || b.points.size() < 2) continue;
    ends.push_back({i, false, b.points.front(), endDirection(b, false)});
    ends.push_back({i, true, b.points.back(), endDirection(b, true)});
  }
  // Nodes: ends within 0.7 mm of a node's running centroid.
  std::vector<int> nodeOf(ends.size(), -1);
  std::vector<Point> centroid;
  std::vector<int> members;
  for (std::size_t e = 0; e < ends.size(); ++e) {
    for (std::size_t k = 0; k < centroid.size(); ++k) {
      if (geometry::distance(centroid[k], ends[e].p) <= kNodeMm) {
        nodeOf[e] = static_cast<int>(k);
        ++members[k];
        // Running mean, with the new end already counted: a third member 0.6 mm away moves the
        // centroid by 0.2 mm. An end joins the first node in reach, not the nearest, so the
        // grouping depends on the order of the ends.
        centroid[k] = centroid[k] + (ends[e].p - centroid[k]) * (1.0 / members[k]);
        break;
      }
    }
    if (nodeOf[e] < 0) {
      nodeOf[e] = static_cast<int>(centroid.size());
      centroid.push_back(ends[e].p);
      members.push_back(1);
    }
  }
  struct Match {
    double angle;
    std::size_t e1, e2;
  };
  std::vector<Match> candidates;
  for (std::size_t e1 = 0; e1 < ends.size(); ++e1) {
    for (std::size_t e2 = e1 + 1; e2 < ends.size(); ++e2) {
      // The two ends of one branch are not paired, so a branch that returns to its own start stays
      // open here.
      if (nodeOf[e1] != nodeOf[e2] || ends[e1].branch == ends[e2].branch) continue;
      const Point d1 = ends[e1].outward, d2 = ends[e2].outward;
      const double angle = turnDeg(d1, d2);
      if (angle >= kStraightDeg) candidates.push_back({angle, e1, e2});
    }
  }
  // The stable sort keeps equal angles in the order they were found, so the same input gives the
  // same links.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Match& x, const Match& y) { return x.angle > y.angle; });
  // Links are mutual and an end has at most one, so a chain either runs between two free ends or
  // closes on itself.
  std::vector<int> partner(ends.size(), -1);
  for (const Match& m : candidates) {
    if (partner[m.e1] >= 0 || partner[m.e2] >= 0) continue;
    partner[m.e1] = static_cast<int>(m.e2);
    partner[m.e2] = static_cast<int>(m.e1);
  }
  // Chains from unlinked ends; then whatever is left (linked rings).
  std::vector<int> endIndex(branches.size() * 2, -1);
  // Slot 2 x branch holds the first point's end and the slot after it the last point's. Closed and
  // one-point branches have no ends and keep -1.
  for (std::size_t e = 0; e < ends.size(); ++e)
    endIndex[ends[e].branch * 2 + (ends[e].atEnd ? 1 : 0)] = static_cast<int>(e);
  std::vector<bool> used(branches.size(), false);
  std::vector<Branch> out;
  // Follows links from one end: each branch is turned so that the end it is entered by comes
  // first, then left by its other end. The used flags stop the walk when a loop comes back to its
  // start.
  const auto walk = [&](std::size_t startEnd) {
    Branch chain;
    std::size_t e = startEnd;
    while (true) {
      const std::size_t bi = ends[e].branch;
      if (used[bi]) break;
      used[bi] = true;
      const Branch piece = ends[e].atEnd ? reversedBranch(branches[bi]) : branches[bi];
      append(chain, piece);
      const int other = endIndex[bi * 2 + (ends[e].atEnd ? 0 : 1)];
      if (other < 0 || partner[static_cast<std::size_t>(other)] < 0) break;
      e = static_cast<std::size_t>(partner[static_cast<std::size_t>(other)]);
    }
    return chain;
  };
  // Free ends have to go first. A walk begun at a linked end would start in the middle of an open
  // chain and cut it in two.
  for (std::size_t e = 0; e < ends.size(); ++e) {
    if (partner[e] < 0 && !used[ends[e].branch]) out.push_back(walk(e));
  }
  // Only branches linked into rings are left among those with ends, so any end can serve as the
  // start and the result is marked closed.
  for (std::size_t e = 0; e < ends.size(); ++e) {
    if (!used[ends[e].branch]) {
      Branch loop = walk(e);
      loop.closed = true;
      out.push_back(loop);
    }
  }
  // Closed branches took no part in the linking and pass through unchanged; those with fewer than
  // two points are dropped.
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (!used[i] && branches[i].points.size() >= 2) out.push_back(branches[i]);
  }
  return out;
}

}  // namespace

Branch reversedBranch(Branch b) {
  std::reverse(b.points.begin(), b.points.end());
  std::reverse(b.widths.begin(), b.widths.end());
  return b;
}

// Every branch needs at least one point, as the front and back are read unchecked.
std::vector<Branch> chainOrder(std::vector<Branch> branches) {
  std::vector<Branch> out;
  if (branches.empty()) return out;
  std::vector<bool> used(branches.size(), false);
  used[0] = true;
  out.push_back(branches[0]);
  for (std::size_t k = 1; k < branches.size(); ++k) {
    const Point at = out.back().points.back();
    double best = INFINITY;
    std::size_t pick = 0;
    bool flip = false;
    for (std::size_t i = 0; i < branches.size(); ++i) {
      if (used[i]) continue;
      const double d0 = geometry::distance(at, branches[i].points.front());
      // Reversing a ring would not bring its start nearer, so a closed branch is only met at its
      // first point.
      const double d1 = branches[i].closed ? INFINITY : geometry::distance(at, branches[i].points.back());
      if (d0 < best) {
        best = d0;
        pick = i;
        flip = false;
      }
      if (d1 < best) {
        best = d1;
        pick = i;
        flip = true;
      }
    }
    used[pick] = true;
    out.push_back(flip ? reversedBranch(branches[pick]) : branches[pick]);
  }
  return out;
}

namespace {

std::vector<Branch> tracedBranches(const Rings& rings, double pxPerMm, double pruneMm);

}  // namespace

Branch resampledBranch(const Branch& b, double maxStep) {
  Branch out;
  out.closed = b.closed;
  const std::size_t n = b.points.size();
  if (n == 0) return out;
  const std::size_t segments = b.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const Point p = b.points[i], q = b.points[(i + 1) % n];
    const double wp = b.widths[i], wq = b.widths[(i + 1) % n];
    // Rounding up keeps each part within maxStep: 0.7 mm at 0.3 gives 3 parts of about 0.233. The
    // minimum of 1 keeps points that coincide with the next one.
    const int parts = std::max(1, static_cast<int>(std::ceil(geometry::distance(p, q) / maxStep)));
    for (int k = 0; k < parts; ++k) {
      const double t = static_cast<double>(k) / parts;
      out.points.push_back(geometry::lerp(p, q, t));
      out.widths.push_back(wp + (wq - wp) * t);
    }
  }
  // The loop writes only the start of each segment, so an open branch still lacks its last point.
  // In a closed one the last segment leads back to the first point.
  if (!b.closed) {
    out.points.push_back(b.points.back());
    out.widths.push_back(b.widths.back());
  }
  return out;
}

std::vector<Branch> skeletonBranches(const Rings& rings, double pxPerMm, double pruneMm) {
  static geometry::SharedWeightedCache<std::vector<Branch>> cache(kCacheEntries, kCacheBytes);
  std::string key;
  geometry::appendRingBits(key, rings);
  // Everything the result depends on has to be in the key, so a new parameter of the tracing
  // belongs here too.
  key += "|" + num::numberToText(pxPerMm) + "|" + num::numberToText(pruneMm);
  if (const std::vector<Branch>* hit = cache.find(key)) return *hit;
  std::vector<Branch> out = tracedBranches(rings, pxPerMm, pruneMm);
  std::size_t bytes = 0;
  // Counts 24 bytes a point, for two coordinates and a width as doubles.
  for (const Branch& b : out) bytes += 24 * b.points.size();
  cache.insert(key, out, bytes);
  return out;
}

namespace {

std::vector<Branch> tracedBranches(const Rings& rings, double pxPerMm, double pruneMm) {
  const std::vector<Branch> raw = geometry::skeleton(rings, {pxPerMm, pruneMm});
  std::vector<Branch> merged = mergeStraight(raw);
  std::vector<Branch> out;
  for (const Branch& b : merged) {
    if (b.points.size() < 2) continue;
    out.push_back(resampledBranch(b, kResampleMm));
  }
  return chainOrder(std::move(out));
}

}  // namespace

// Uses the chord between both neighbours. The ends of an open branch fall back to the one
// neighbour they have, while a closed branch wraps round.
Point directionAt(const Branch& b, std::size_t i) {
  const std::size_t n = b.points.size();
  const std::size_t before = i > 0 ? i - 1 : (b.closed ? n - 1 : 0);
  const std::size_t after = i + 1 < n ? i + 1 : (b.closed ? 0 : n - 1);
  return geometry::normalized(b.points[after] - b.points[before]);
}

double medianWidth(const Branch& b) {
  if (b.widths.empty()) return 0;
  std::vector<double> v = b.widths;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::optional<double> selfCrossingDeg(const Branch& b) {
  const std::size_t n = b.points.size();
  std::vector<double> arc(n, 0);
  for (std::size_t i = 1; i < n; ++i) arc[i] = arc[i - 1] + geometry::distance(b.points[i - 1], b.points[i]);
  const double total =
      n == 0 ? 0 : arc.back() + (b.closed && n > 1 ? geometry::distance(b.points.back(), b.points.front()) : 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double apart = arc[j] - arc[i];
      // On a closed branch the shorter way round counts: in a loop of 50 mm, points at 1 and 48 mm
      // are only 3 mm apart and are passed over.
      if (apart < kSelfApartMm || (b.closed && total - apart < kSelfApartMm)) continue;
      if (geometry::distance(b.points[i], b.points[j]) >= kNodeMm) continue;
      // The absolute value ignores which way each pass runs and folds the angle into 0 to 90.
      // Capping at 1 absorbs rounding. The first pair found decides, not the closest.
      const double c = std::min(1.0, std::abs(geometry::dot(directionAt(b, i), directionAt(b, j))));
      return num::atan2(std::sqrt(std::max(0.0, 1 - c * c)), c) * 180 / kPi;
    }
  }
  return std::nullopt;
}

double parallelShare(const std::vector<Branch>& branches) {
  std::size_t total = 0, doubled = 0;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const Branch& b = branches[i];
    for (std::size_t k = 0; k < b.points.size(); ++k) {
      ++total;
      const Point p = b.points[k], d = directionAt(b, k);
      // The reach comes from this point's own width, 1.65 mm for a width of 3, so a wide branch
      // can count as doubled by a narrow one without the reverse being true.
      const double reach = kParallelShare * b.widths[k];
      bool found = false;
      for (std::size_t j = 0; j < branches.size() && !found; ++j) {
        if (j == i) continue;
        const Branch& o = branches[j];
        for (std::size_t m = 0; m < o.points.size() && !found; ++m) {
          found = geometry::distance(p, o.points[m]) <= reach &&
                  std::abs(geometry::dot(d, directionAt(o, m))) > kParallelCos;
        }
      }
      if (found) ++doubled;
    }
  }
  return total > 0 ? static_cast<double>(doubled) / static_cast<double>(total) : 0;
}

std::vector<geometry::Ring> smallRings(const Rings& rings, const std::vector<Branch>& branches) {
  std::vector<geometry::Ring> out;
  const std::vector<bool> holes = geometry::holeFlags(rings);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (holes[i] || rings[i].size() < 3) continue;
    const geometry::Bounds box = geometry::pointsBounds(rings[i]);
    if (box.maxX - box.minX > kSmallRingMm || box.maxY - box.minY > kSmallRingMm) continue;
    bool hasSkeleton = false;
    for (const Branch& b : branches) {
      for (Point p : b.points) {
        // The box test is a cheap filter that spares most distant points the full test against the
        // ring.
        if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) continue;
        hasSkeleton = hasSkeleton || geometry::pointInRing(p, rings[i]);
      }
    }
    if (!hasSkeleton) out.push_back(rings[i]);
  }
  return out;
}

}  // namespace engine::stitch::satin
