#include "engine/geometry/skeleton.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <map>
#include <string>

#include "engine/geometry/keys.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/saturating_cast.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::geometry {

namespace {

constexpr int kMaxPruneRounds = 100000;
constexpr double kSimplifyMm = 0.15;
constexpr double kMinBranchMm = 0.6;
constexpr double kMaxRiseMm = 0.6;

// The 8 neighbours in the order P2..P9 of the thinning rule: N, NE, E, SE,
// S, SW, W, NW (y down); the 4-neighbours are the even entries.
constexpr std::array<std::array<int, 2>, 8> kRing = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::array<int, 8> kFourFirst = {0, 2, 4, 6, 1, 3, 5, 7};

struct Grid {
  int w, h;
  std::vector<std::uint8_t> on;
  bool at(int i, int j) const { return i >= 0 && j >= 0 && i < w && j < h && on[static_cast<std::size_t>(j * w + i)]; }
  int id(int i, int j) const { return j * w + i; }
};

// The 8 neighbours of (i, j) as bits in kRing order (bit k set: neighbour k is on).
unsigned ringBits(const Grid& g, int i, int j) {
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) bits |= static_cast<unsigned>(g.at(i + kRing[k][0], j + kRing[k][1])) << k;
  return bits;
}

// The off-to-on steps once round the ring of neighbours.
int transitions(unsigned bits) {
  int t = 0;
  for (int k = 0; k < 8; ++k) t += !(bits >> k & 1) && (bits >> ((k + 1) % 8) & 1);
  return t;
}

// Whether a pixel with these neighbours may be removed in the given sub-pass
// of Zhang-Suen thinning: 2 to 6 neighbours, one off-to-on transition round
// the ring, and the pass's two corner conditions.
bool removable(unsigned bits, int pass) {
  const int b = std::popcount(bits);
  if (b < 2 || b > 6 || transitions(bits) != 1) return false;
  const bool p2 = bits & 1, p4 = bits >> 2 & 1, p6 = bits >> 4 & 1, p8 = bits >> 6 & 1;
  return pass == 0 ? !(p2 && p4 && p6) && !(p4 && p6 && p8) : !(p2 && p4 && p8) && !(p2 && p6 && p8);
}

// Zhang-Suen thinning, checking only pixels that can have become removable.
// A pixel with all 8 neighbours on never is, and a pixel's removability in a
// sub-pass depends only on its neighbours; so a pixel is checked in the two
// sub-passes (one of each kind) after its neighbourhood last changed (at
// first: every border pixel), which removes exactly what full scans remove.
void thin(Grid& g) {
  // A copy with a 1-pixel frame, so that neighbours need no bounds checks.
  // The working buffers are kept between calls, so that their memory is
  // not asked for anew each time.
  static thread_local std::vector<std::uint8_t> on, checksLeft;
  static thread_local std::vector<int> active, next, removed;
  const int w = g.w + 2, h = g.h + 2;
  on.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int j = 0; j < g.h; ++j) {
    std::copy_n(g.on.begin() + j * g.w, g.w, on.begin() + (j + 1) * w + 1);
  }
  // The 3 x 3 block around p read row by row as 9 bits (bit 3 r + c for
  // row r, column c), and per sub-pass whether its centre may go.
  const auto block = [&](int p) {
    const std::uint8_t* top = on.data() + p - w - 1;
    const std::uint8_t* mid = top + w;
    const std::uint8_t* bottom = mid + w;
    return static_cast<unsigned>(top[0] | top[1] << 1 | top[2] << 2 | mid[0] << 3 | mid[1] << 4 | mid[2] << 5 |
                                 bottom[0] << 6 | bottom[1] << 7 | bottom[2] << 8);
  };
  constexpr std::array<int, 8> kBlockBit = {1, 2, 5, 8, 7, 6, 3, 0};  // kRing order
  const auto ringOf = [&](unsigned blockBits) {
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) bits |= (blockBits >> kBlockBit[static_cast<std::size_t>(k)] & 1) << k;
    return bits;
  };
  std::array<std::uint8_t, 1024> table{};
  for (unsigned b = 0; b < 512; ++b) {
    table[b] = removable(ringOf(b), 0);
    table[512 + b] = removable(ringOf(b), 1);
  }
  const std::array<int, 8> offsets = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};  // kRing order
  checksLeft.assign(on.size(), 0);  // a pixel is listed in `active` while this is above 0
  active.clear();
  // At first every border pixel: on, with a neighbour off. Three on in a
  // row are summed per row first, so that each pixel reads 3 values, not 9.
  static thread_local std::vector<std::uint8_t> across;
  across.assign(on.size(), 0);
  for (std::size_t p = 1; p + 1 < on.size(); ++p) across[p] = on[p - 1] & on[p] & on[p + 1];
  for (int p = w; p < w * (h - 1); ++p) {
    const auto q = static_cast<std::size_t>(p);
    if (on[q] && !(across[q - static_cast<std::size_t>(w)] & across[q] & across[q + static_cast<std::size_t>(w)])) {
      active.push_back(p);
      checksLeft[q] = 2;
    }
  }
  // Two sub-passes that remove nothing leave every check spent: the list runs dry.
  for (int step = 0; !active.empty(); ++step) {
    const std::uint8_t* removableNow = table.data() + (step % 2) * 512;
    removed.clear();
    next.clear();
    for (int p : active) {
      auto& left = checksLeft[static_cast<std::size_t>(p)];
      if (removableNow[block(p)]) {
        removed.push_back(p);
        left = 0;
      } else if (--left > 0) {
        next.push_back(p);
      }
    }
    for (int p : removed) on[static_cast<std::size_t>(p)] = 0;
    for (int p : removed) {
      for (int d : offsets) {
        const auto q = static_cast<std::size_t>(p + d);
        if (!on[q]) continue;
        if (checksLeft[q] == 0) next.push_back(p + d);
        checksLeft[q] = 2;
      }
    }
    std::swap(active, next);
  }
  for (int j = 0; j < g.h; ++j) {
    std::copy_n(on.begin() + (j + 1) * w + 1, g.w, g.on.begin() + j * g.w);
  }
}

struct Branch {
  std::vector<int> pixels;  // pixel ids from node a to node b
  int a = -1;               // node ids; -1 for a closed loop
  int b = -1;
  bool alive = true;
};

struct Graph {
  std::vector<int> nodeOf;  // per pixel: node id or -1
  std::vector<int> nodePixel;
  std::vector<Branch> branches;

  int degree(int node) const {
    int d = 0;
    for (const Branch& br : branches) {
      if (!br.alive || br.a < 0) continue;
      d += (br.a == node) + (br.b == node);
    }
    return d;
  }
};

Graph trace(const Grid& g) {
  Graph graph;
  const std::size_t n = g.on.size();
  graph.nodeOf.assign(n, -1);
  // Nodes: ends and junctions, adjacent junction pixels merged into one node.
  std::vector<std::uint8_t> kind(n, 0);  // 0 off, 1 path, 2 node
  for (int j = 0; j < g.h; ++j) {
    for (int i = 0; i < g.w; ++i) {
      if (!g.at(i, j)) continue;
      const unsigned bits = ringBits(g, i, j);
      const int t = transitions(bits);
      kind[static_cast<std::size_t>(g.id(i, j))] = (bits == 0 || t == 1 || t > 2) ? 2 : 1;
    }
  }
  for (int j = 0; j < g.h; ++j) {
    for (int i = 0; i < g.w; ++i) {
      const int id = g.id(i, j);
      if (kind[static_cast<std::size_t>(id)] != 2 || graph.nodeOf[static_cast<std::size_t>(id)] >= 0) continue;
      const int node = static_cast<int>(graph.nodePixel.size());
      graph.nodePixel.push_back(id);
      std::vector<int> stack{id};
      graph.nodeOf[static_cast<std::size_t>(id)] = node;
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int pi = p % g.w, pj = p / g.w;
        for (const auto& d : kRing) {
          if (!g.at(pi + d[0], pj + d[1])) continue;
          const int q = g.id(pi + d[0], pj + d[1]);
          if (kind[static_cast<std::size_t>(q)] == 2 && graph.nodeOf[static_cast<std::size_t>(q)] < 0) {
            graph.nodeOf[static_cast<std::size_t>(q)] = node;
            stack.push_back(q);
          }
        }
      }
    }
  }
  std::vector<std::uint8_t> visited(n, 0);
  // Walks from `start` into path pixels until a node or a dead end.
  const auto walk = [&](int from, int first, Branch& br) {
    int prev = from, cur = first;
    br.pixels = {from, first};
    visited[static_cast<std::size_t>(first)] = 1;
    for (;;) {
      if (graph.nodeOf[static_cast<std::size_t>(cur)] >= 0) {
        br.b = graph.nodeOf[static_cast<std::size_t>(cur)];
        return;
      }
      const int ci = cur % g.w, cj = cur / g.w;
      int next = -1;
      for (int pass = 0; pass < 2 && next < 0; ++pass) {
        for (int k : kFourFirst) {
          const int ni = ci + kRing[k][0], nj = cj + kRing[k][1];
          if (!g.at(ni, nj)) continue;
          const int q = g.id(ni, nj);
          if (q == prev) continue;
          const bool node = graph.nodeOf[static_cast<std::size_t>(q)] >= 0;
          // First a node (not the one just left, unless the branch is long), then an unvisited path pixel.
          if (pass == 0 && node && !(graph.nodeOf[static_cast<std::size_t>(q)] == br.a && br.pixels.size() < 3)) {
            next = q;
            break;
          }
          if (pass == 1 && !node && !visited[static_cast<std::size_t>(q)]) {
            next = q;
            break;
          }
        }
      }
      if (next < 0) {
        br.b = -2;  // a dead end without a node
        return;
      }
      if (graph.nodeOf[static_cast<std::size_t>(next)] < 0) visited[static_cast<std::size_t>(next)] = 1;
      br.pixels.push_back(next);
      prev = cur;
      cur = next;
    }
  };
  // Each node's pixels in pixel order, so that branches leave node by node.
  std::vector<std::vector<int>> nodePixels(graph.nodePixel.size());
  for (std::size_t p = 0; p < n; ++p) {
    if (graph.nodeOf[p] >= 0) nodePixels[static_cast<std::size_t>(graph.nodeOf[p])].push_back(static_cast<int>(p));
  }
  for (int node = 0; node < static_cast<int>(nodePixels.size()); ++node) {
    for (const int p : nodePixels[static_cast<std::size_t>(node)]) {
      const int pi = p % g.w, pj = p / g.w;
      for (int k : kFourFirst) {
        const int ni = pi + kRing[k][0], nj = pj + kRing[k][1];
        if (!g.at(ni, nj)) continue;
        const int q = g.id(ni, nj);
        if (graph.nodeOf[static_cast<std::size_t>(q)] >= 0 || visited[static_cast<std::size_t>(q)]) continue;
        Branch br;
        br.a = node;
        walk(p, q, br);
        if (br.b == -2) br.b = -3;  // given a node of its own below
        graph.branches.push_back(std::move(br));
      }
    }
  }
  // Branches that ran into a dead end end at a node of their own.
  for (Branch& br : graph.branches) {
    if (br.b != -3) continue;
    const int last = br.pixels.back();
    br.b = static_cast<int>(graph.nodePixel.size());
    graph.nodePixel.push_back(last);
  }
  // What remains unvisited are loops without nodes.
  for (std::size_t p = 0; p < n; ++p) {
    if (kind[p] != 1 || visited[p]) continue;
    Branch loop;
    loop.pixels = {static_cast<int>(p)};
    visited[p] = 1;
    for (int cur = static_cast<int>(p);;) {
      const int ci = cur % g.w, cj = cur / g.w;
      int next = -1;
      for (int k : kFourFirst) {
        const int ni = ci + kRing[k][0], nj = cj + kRing[k][1];
        if (g.at(ni, nj) && !visited[static_cast<std::size_t>(g.id(ni, nj))] &&
            kind[static_cast<std::size_t>(g.id(ni, nj))] == 1) {
          next = g.id(ni, nj);
          break;
        }
      }
      if (next < 0) break;
      visited[static_cast<std::size_t>(next)] = 1;
      loop.pixels.push_back(next);
      cur = next;
    }
    if (loop.pixels.size() >= 3) graph.branches.push_back(std::move(loop));
  }
  return graph;
}

std::vector<SkeletonBranch> skeletonOf(const Rings& rings, const SkeletonOptions& options);

// The cache key: every bit of the options and of the rings. It never leaves
// this cache, so it needs no text form.
std::string skeletonKey(const Rings& rings, const SkeletonOptions& options) {
  std::string key;
  key.append(reinterpret_cast<const char*>(&options.pxPerMm), sizeof(double));
  key.append(reinterpret_cast<const char*>(&options.pruneMinMm), sizeof(double));
  appendRingBits(key, rings);
  return key;
}

}  // namespace

void thinMask(std::vector<std::uint8_t>& mask, int width, int height) {
  Grid g{width, height, std::move(mask)};
  thin(g);
  mask = std::move(g.on);
}

std::vector<SkeletonBranch> skeleton(const Rings& rings, const SkeletonOptions& options) {
  // Skeletons are costly and asked for again and again for the same shape.
  static SharedWeightedCache<std::vector<SkeletonBranch>> cache(128);
  const std::string key = skeletonKey(rings, options);
  if (const auto* hit = cache.find(key)) return *hit;
  auto branches = skeletonOf(rings, options);
  std::size_t points = 0;
  for (const auto& b : branches) points += b.points.size();
  cache.insert(key, branches, 40 * points);
  return branches;
}

namespace {

std::vector<SkeletonBranch> skeletonOf(const Rings& rings, const SkeletonOptions& options) {
  Raster shape = rasterize(rings, options.pxPerMm);
  if (std::none_of(shape.mask.begin(), shape.mask.end(), [](std::uint8_t v) { return v != 0; })) return {};
  static thread_local DistanceField field;  // kept between calls, so that its memory is reused
  distanceFieldInto(std::move(shape), field);
  const Raster& raster = field.raster;
  const double px = raster.pxPerMm;
  Grid g{raster.w, raster.h, raster.mask};
  thin(g);
  Graph graph = trace(g);

  const auto centreOf = [&](int id) { return raster.centre(id % raster.w, id / raster.w); };
  const auto widthOf = [&](int id) { return std::max(0.3, 2 * field.distance[static_cast<std::size_t>(id)] / px); };
  const auto distMm = [&](int id) { return field.distance[static_cast<std::size_t>(id)] / px; };
  const auto lengthMm = [&](const Branch& br) {
    double len = 0;
    for (std::size_t k = 1; k < br.pixels.size(); ++k)
      len += distance(centreOf(br.pixels[k - 1]), centreOf(br.pixels[k]));
    return len;
  };

  for (int round = 0; round < kMaxPruneRounds; ++round) {
    bool changed = false;
    // Spurs: a free end against a junction, or a loop hanging at one.
    for (Branch& br : graph.branches) {
      if (!br.alive || br.a < 0) continue;
      const int da = graph.degree(br.a), db = graph.degree(br.b);
      const bool loop = br.a == br.b;
      int junction = -1;
      std::vector<int> fromJunction = br.pixels;
      if (loop && da >= 3) {
        junction = br.a;
      } else if (da == 1 && db >= 3) {
        junction = br.b;
        std::reverse(fromJunction.begin(), fromJunction.end());
      } else if (db == 1 && da >= 3) {
        junction = br.a;
      }
      if (junction < 0) continue;
      const int jp = fromJunction.front();
      const double len = lengthMm(br);
      if (len >= std::max(options.pruneMinMm, std::min(0.8 * widthOf(jp), 2.5))) continue;
      if (len >= options.pruneMinMm) {
        double along = 0, rise = 0;
        for (std::size_t k = 1; k < fromJunction.size(); ++k) {
          along += distance(centreOf(fromJunction[k - 1]), centreOf(fromJunction[k]));
          rise = std::max(rise, along + distMm(fromJunction[k]) - distMm(jp));
        }
        if (rise > kMaxRiseMm) continue;
      }
      br.alive = false;
      changed = true;
    }
    // Branches through a node of degree 2 become one (a branch meeting itself closes).
    for (int node = 0; node < static_cast<int>(graph.nodePixel.size()); ++node) {
      if (graph.degree(node) != 2) continue;
      std::vector<std::size_t> at;
      for (std::size_t k = 0; k < graph.branches.size(); ++k) {
        const Branch& br = graph.branches[k];
        if (br.alive && br.a >= 0 && (br.a == node || br.b == node)) at.push_back(k);
      }
      if (at.size() == 1) {
        Branch& self = graph.branches[at[0]];
        self.a = self.b = -1;
        if (self.pixels.size() > 1 && self.pixels.front() == self.pixels.back()) self.pixels.pop_back();
        changed = true;
        continue;
      }
      Branch& x = graph.branches[at[0]];
      Branch& y = graph.branches[at[1]];
      if (x.b != node) {
        std::reverse(x.pixels.begin(), x.pixels.end());
        std::swap(x.a, x.b);
      }
      if (y.a != node) {
        std::reverse(y.pixels.begin(), y.pixels.end());
        std::swap(y.a, y.b);
      }
      x.pixels.insert(x.pixels.end(), y.pixels.begin() + 1, y.pixels.end());
      x.b = y.b;
      y.alive = false;
      changed = true;
    }
    // Short bridges between two junctions: the far junction's branches reach through to the near one.
    for (std::size_t k = 0; k < graph.branches.size(); ++k) {
      Branch& br = graph.branches[k];
      if (!br.alive || br.a < 0 || br.a == br.b) continue;
      if (graph.degree(br.a) < 3 || graph.degree(br.b) < 3) continue;
      const double limit =
          std::max(options.pruneMinMm, 0.5 * std::min(widthOf(br.pixels.front()), widthOf(br.pixels.back())));
      if (lengthMm(br) >= limit) continue;
      const int nearNode = br.a, farNode = br.b;
      const std::vector<int> bridge = br.pixels;  // near to far
      br.alive = false;
      for (Branch& other : graph.branches) {
        if (!other.alive || other.a < 0) continue;
        if (other.a == farNode) {
          other.pixels.insert(other.pixels.begin(), bridge.begin(), bridge.end() - 1);
          other.a = nearNode;
        }
        if (other.b == farNode) {
          other.pixels.insert(other.pixels.end(), bridge.rbegin() + 1, bridge.rend());
          other.b = nearNode;
        }
      }
      changed = true;
      break;  // degrees changed: look again
    }
    if (!changed) break;
  }

  // Branch ends, for telling free ends from ends that meet another branch.
  std::vector<Point> ends;
  for (const Branch& br : graph.branches) {
    if (!br.alive || br.a < 0) continue;
    ends.push_back(centreOf(br.pixels.front()));
    ends.push_back(centreOf(br.pixels.back()));
  }
  std::vector<SkeletonBranch> out;
  for (const Branch& br : graph.branches) {
    if (!br.alive || br.pixels.size() < 2) continue;
    SkeletonBranch sb;
    sb.closed = br.a < 0;
    std::vector<Point> pts;
    for (int id : br.pixels) pts.push_back(centreOf(id));
    // Douglas-Peucker on the points; a closed branch splits at its point
    // farthest from the first.
    std::vector<std::size_t> keep;
    const auto simplifyRange = [&](std::size_t from, std::size_t to) {
      const std::vector<Point> part(pts.begin() + static_cast<std::ptrdiff_t>(from),
                                    pts.begin() + static_cast<std::ptrdiff_t>(to) + 1);
      const auto kept = simplify(part, kSimplifyMm);
      std::size_t search = from;
      for (const Point& q : kept) {
        while (search <= to && !(pts[search] == q)) ++search;
        if (keep.empty() || keep.back() != search) keep.push_back(search);
      }
    };
    if (sb.closed) {
      std::size_t far = 0;
      for (std::size_t k = 1; k < pts.size(); ++k) {
        if (distance(pts[k], pts[0]) > distance(pts[far], pts[0])) far = k;
      }
      pts.push_back(pts[0]);
      simplifyRange(0, far);
      simplifyRange(far, pts.size() - 1);
      keep.pop_back();  // the repeated first point
    } else {
      simplifyRange(0, pts.size() - 1);
    }
    for (std::size_t k : keep) {
      sb.points.push_back(pts[k]);
      sb.widths.push_back(widthOf(br.pixels[k % br.pixels.size()]));
    }
    if (polylineLength(sb.points, sb.closed) < kMinBranchMm) continue;
    // Free ends grow outward along their last direction while inside.
    if (!sb.closed && sb.points.size() >= 2) {
      for (int end = 0; end < 2; ++end) {
        const std::size_t last = end == 0 ? 0 : sb.points.size() - 1;
        const std::size_t before = end == 0 ? 1 : sb.points.size() - 2;
        const Point tip = sb.points[last];
        const int others = static_cast<int>(
            std::count_if(ends.begin(), ends.end(), [&](Point e) { return distance(e, tip) * px <= 1.6; }));
        if (others > 1) continue;  // another end lies here (the tip itself counts once)
        const Point dir = normalized(tip - sb.points[before]);
        const int steps = static_cast<int>(std::ceil((sb.widths[last] / 2 + 2) * px));
        std::vector<Point> grown;
        std::vector<double> grownWidths;
        for (int s = 1; s <= steps; ++s) {
          const Point q = tip + dir * (s / px);
          const int i = num::saturatingCast<int>(std::floor((q.x - raster.cx0) * px + 0.5));
          const int j = num::saturatingCast<int>(std::floor((q.y - raster.cy0) * px + 0.5));
          if (!raster.inside(i, j)) break;
          grown.push_back(q);
          grownWidths.push_back(std::max(0.3, 2 * field.distance[static_cast<std::size_t>(j * raster.w + i)] / px));
        }
        if (end == 0) {
          sb.points.insert(sb.points.begin(), grown.rbegin(), grown.rend());
          sb.widths.insert(sb.widths.begin(), grownWidths.rbegin(), grownWidths.rend());
        } else {
          sb.points.insert(sb.points.end(), grown.begin(), grown.end());
          sb.widths.insert(sb.widths.end(), grownWidths.begin(), grownWidths.end());
        }
      }
    }
    out.push_back(std::move(sb));
  }
  return out;
}

}  // namespace

}  // namespace engine::geometry
