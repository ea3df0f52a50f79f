/*
 * Turns a path into satin cover and underlay runs by finding columns in its shape.
 * closedOutlineColumns flattens the path to rings, then takes one of three routes: rungs across a
 * band, chains of the skeleton, or the caller's fallback. The skeleton route joins branches into
 * chains, cuts them at junction zones and gives each chain one rung per point. The routes share
 * one ColumnContext, whose recorded columns feed the underlay, so the cover has to be built first.
 * An empty result tells the caller to sew the shape another way.
 */
#include "engine/stitch/satin/closed_outline_columns.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/disjoint_sets.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/branch_cleanup.h"
#include "engine/stitch/satin/column_stitcher.h"
#include "engine/stitch/satin/column_underlay.h"
#include "engine/stitch/satin/junction_zones.h"
#include "engine/stitch/satin/optimal_rungs.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/satin_clip.h"
#include "engine/stitch/satin/stroke_pieces.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.02;
// One skeleton pixel is about 0.083 mm.
constexpr double kChainPxPerMm = 12;
constexpr double kChainPruneMm = 0.8;
constexpr double kLinkMm = 0.65;
constexpr double kBeyondMm = 0.28;
// Each open branch gives two ends, so this bounds the path tables at 128 x 128 and the
// shortest-path loop at about two million steps.
constexpr std::size_t kMaxChainBranches = 64;
// Compared with the full width before halving: the shortest rung is 0.05 mm long, 0.025 mm to
// either side.
constexpr double kMinHalfWidthMm = 0.05;
constexpr double kUnderlayLongestMm = 4;
// The clipped underlay drops points closer than this on straight stretches
// where the shortcut keeps this clearance.
constexpr double kUnderlayMinPointMm = 0.2;
constexpr double kUnderlayClearanceMm = 0.3;
// Also the least stretch of its own line that an end ignores, which matters on branches narrower
// than 0.7 mm.
constexpr double kMeetMm = 0.7;
constexpr double kJunctionMarginMm = 0.9;
constexpr double kJunctionChordShare = 1.4;
constexpr double kStrokeChordShare = 1.75;
constexpr double kPieceFlattenMm = 0.05;

// Points and widths are pushed in pairs, so index i means the same place in both. Reading
// backwards lets a branch join at either of its ends.
void appendBranch(Branch& chain, const Branch& b, bool reversedWay) {
  const std::size_t n = b.points.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = reversedWay ? n - 1 - k : k;
    // A point shared by two joined branches is kept once, with the earlier branch's width. Linked
    // ends that lie apart are both kept, and the chain bridges the gap with a straight step.
    if (!chain.points.empty() && geometry::distance(chain.points.back(), b.points[i]) < 1e-9) continue;
    chain.points.push_back(b.points[i]);
    chain.widths.push_back(b.widths[i]);
  }
}

// An anchor not marked smooth with a side that has no handle or its handle
// on the point: the outline may turn there.
bool cornerAnchor(const model::Anchor& a) {
  const auto onPoint = [&](const std::optional<Point>& h) { return !h || geometry::distance(*h, a.p) < 1e-9; };
  return !a.smooth && (onPoint(a.hIn) || onPoint(a.hOut));
}

// Gives 0 where no run has two points.
double longestStitch(const std::vector<Line>& runs) {
  double longest = 0;
  for (const Line& r : runs) {
    for (std::size_t i = 1; i < r.size(); ++i) longest = std::max(longest, geometry::distance(r[i - 1], r[i]));
  }
  return longest;
}

// The places where centre lines meet: every open branch end within 0.7 mm
// of another branch, or of its own points more than a width away along it,
// is the centre of a zone reaching 0.9 mm beyond the widest branch there.
// A zone is kept only when its centre lies in no zone found before.
std::vector<JunctionZone> branchJunctions(const std::vector<Branch>& branches) {
  std::vector<JunctionZone> zones;
  const auto inZone = [&](Point p) {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const JunctionZone& z) { return geometry::distance(p, z.center) <= z.r; });
  };
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const Branch& b = branches[i];
    // A closed branch has no ends to test, but other branches' ends can still meet it in the inner
    // loop.
    if (b.closed || b.points.size() < 2) continue;
    for (const bool atStart : {true, false}) {
      const Point end = atStart ? b.points.front() : b.points.back();
      const double endWidth = atStart ? b.widths.front() : b.widths.back();
      double widest = 0;
      bool meets = false;
      for (std::size_t j = 0; j < branches.size(); ++j) {
        const Branch& o = branches[j];
        const ArcLine along(o.points, o.closed);
        // Where this end lies along its own branch: 0 for the start, the full length for the end.
        const double endAt = j == i ? (atStart ? 0.0 : along.length()) : 0.0;
        for (std::size_t k = 0; k < o.points.size(); ++k) {
          // Without this every end would meet its own neighbouring points. With an end width of 2
          // mm, the branch's last 2 mm are ignored, while a point 3 mm back along a curl that
          // returns to within 0.7 mm still counts.
          if (j == i && std::abs(along.at(k) - endAt) <= std::max(endWidth, kMeetMm)) continue;
          if (geometry::distance(end, o.points[k]) < kMeetMm) {
            meets = true;
            widest = std::max(widest, o.widths[k]);
          }
        }
      }
      // The result depends on branch order: the first end found at a junction centres the zone,
      // and later ends inside it add none.
      if (!meets || inZone(end)) continue;
      // With a widest branch of 3 mm and an end 2 mm wide, the radius is 3 / 2 + 0.9 = 2.4 mm.
      zones.push_back({end, std::max(widest, endWidth) / 2 + kJunctionMarginMm, {}});
    }
  }
  return zones;
}

}  // namespace

std::vector<Rung> chainRungs(const Branch& chain) {
  std::vector<Rung> out;
  const std::size_t n = chain.points.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A closed chain wraps round: with 10 points, point 0 reads points 8 and 2. Adding n before
    // subtracting keeps the unsigned index from going below zero. An open chain clamps at its
    // ends, so point 0 reads points 0 and 2.
    const std::size_t before = chain.closed ? (i + n - 2) % n : (i >= 2 ? i - 2 : 0);
    const std::size_t after = chain.closed ? (i + 2) % n : std::min(n - 1, i + 2);
    const Point normal = geometry::leftNormal(geometry::normalized(chain.points[after] - chain.points[before]));
    const double half = std::max(kMinHalfWidthMm, chain.widths[i]) / 2;
    // The normal is subtracted first for each rung, so the a ends all lie on one side of the
    // running direction and the b ends on the other.
    out.push_back(rungBetween(chain.points[i] - normal * half, chain.points[i] + normal * half));
  }
  return out;
}

// Linked ends become nodes and open branches become edges. All-pairs shortest paths then give the
// farthest pair of nodes in each connected group, and the way between them is walked back into one
// chain.
std::vector<Branch> skeletonChains(const geometry::Rings& rings) {
  const std::vector<Branch> branches = skeletonBranches(rings, kChainPxPerMm, kChainPruneMm);
  if (branches.empty() || branches.size() > kMaxChainBranches) return {};
  const geometry::RegionIndex index(rings);
  std::vector<Branch> chains;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    // Closed branches have no ends to link, so they bypass the graph and rejoin the result at the
    // end.
    if (branches[i].closed) {
      chains.push_back(branches[i]);
    } else {
      open.push_back(i);
    }
  }
  // End 2k is the start of open branch k, 2k + 1 its end.
  const int ends = static_cast<int>(open.size() * 2);
  const auto endPoint = [&](int e) {
    const Branch& b = branches[open[static_cast<std::size_t>(e / 2)]];
    return e % 2 == 0 ? b.points.front() : b.points.back();
  };
  geometry::DisjointSets nodes(static_cast<std::size_t>(ends));
  for (int e = 0; e < ends; ++e) {
    for (int f = e + 1; f < ends; ++f) {
      const Point p = endPoint(e), q = endPoint(f);
      // The midpoint test keeps ends on two sides of a narrow gap apart. Linking carries over: if
      // A is 0.5 mm from B and B 0.5 mm from C, all three are one node even where A and C are 1 mm
      // apart.
      if (geometry::distance(p, q) < kLinkMm && index.contains(geometry::lerp(p, q, 0.5))) nodes.unite(e, f);
    }
  }
  // Shortest paths between ends' nodes over branch lengths.
  const std::size_t N = static_cast<std::size_t>(ends);
  // Only the rows and columns of each set's representative are filled in; the other ends keep
  // infinity except to themselves. Later loops therefore skip ends that are not their own
  // representative.
  std::vector<double> dist(N * N, INFINITY);
  std::vector<int> via(N * N, -1);   // the next node on the way
  std::vector<int> edge(N * N, -1);  // the branch of a direct step
  for (std::size_t v = 0; v < N; ++v) {
    dist[v * N + v] = 0;
    via[v * N + v] = static_cast<int>(v);
  }
  std::vector<double> lengths(open.size());
  for (std::size_t k = 0; k < open.size(); ++k) {
    lengths[k] = geometry::polylineLength(branches[open[k]].points, false);
    const std::size_t u = static_cast<std::size_t>(nodes.find(static_cast<int>(2 * k)));
    const std::size_t v = static_cast<std::size_t>(nodes.find(static_cast<int>(2 * k + 1)));
    // Both ends share a node, so the branch is a loop by itself. As an edge it would lead nowhere,
    // so it is closed and kept whole.
    if (u == v) {
      Branch loop = branches[open[k]];
      loop.closed = true;
      chains.push_back(loop);
      continue;
    }
    // Of several branches between the same two nodes only the shortest becomes the edge. A longer
    // one can still return below as an extra chain.
    if (lengths[k] < dist[u * N + v]) {
      dist[u * N + v] = dist[v * N + u] = lengths[k];
      via[u * N + v] = static_cast<int>(v);
      via[v * N + u] = static_cast<int>(u);
      edge[u * N + v] = edge[v * N + u] = static_cast<int>(k);
    }
  }
  // Floyd-Warshall: the intermediate node k must be the outermost loop, or some detours would be
  // missed. With i to k at 5 mm and k to j at 7 mm, a direct 15 mm becomes 12 mm, and the first
  // step from i to j becomes the first step towards k.
  for (std::size_t k = 0; k < N; ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!std::isfinite(dist[i * N + k])) continue;
      for (std::size_t j = 0; j < N; ++j) {
        const double d = dist[i * N + k] + dist[k * N + j];
        if (d < dist[i * N + j]) {
          dist[i * N + j] = d;
          via[i * N + j] = via[i * N + k];
        }
      }
    }
  }
  // Per group (by its smallest node) the farthest pair of nodes.
  std::vector<bool> used(open.size(), false);
  std::vector<bool> groupDone(N, false);
  std::vector<Branch> mains;
  for (std::size_t g = 0; g < N; ++g) {
    // Nodes rise in order, so the first representative not yet done opens a new group, and
    // everything reachable from it is marked done.
    if (nodes.find(static_cast<int>(g)) != static_cast<int>(g) || groupDone[g]) continue;
    double far = -1;
    std::size_t from = g, to = g;
    for (std::size_t i = 0; i < N; ++i) {
      if (nodes.find(static_cast<int>(i)) != static_cast<int>(i) || !std::isfinite(dist[g * N + i])) continue;
      groupDone[i] = true;
      for (std::size_t j = 0; j < N; ++j) {
        if (nodes.find(static_cast<int>(j)) != static_cast<int>(j)) continue;
        const double d = dist[i * N + j];
        if (std::isfinite(d) && d > far) {
          far = d;
          from = i;
          to = j;
        }
      }
    }
    // A node joined to no other has only its zero distance to itself, and so gives no main chain.
    if (!(far > 0)) continue;
    Branch chain;
    // Each via entry is a direct neighbour on the way to the goal, so its edge names the branch to
    // append.
    for (std::size_t at = from; at != to;) {
      const std::size_t next = static_cast<std::size_t>(via[at * N + to]);
      const int k = edge[at * N + next];
      if (k < 0) break;
      used[static_cast<std::size_t>(k)] = true;
      // A branch stored as starting at the current node is read forwards, otherwise from its end.
      const bool forward = static_cast<std::size_t>(nodes.find(2 * k)) == at;
      appendBranch(chain, branches[open[static_cast<std::size_t>(k)]], !forward);
      at = next;
    }
    if (chain.points.size() >= 2) mains.push_back(std::move(chain));
  }
  // Branches no main chain covers.
  const auto covered = [&](Point p) {
    for (const Branch& m : mains) {
      for (std::size_t i = 0; i < m.points.size(); ++i) {
        if (geometry::distance(p, m.points[i]) - m.widths[i] / 2 <= kBeyondMm) return true;
      }
    }
    return false;
  };
  // Held apart from the main chains until the loop ends, because covered reads those: an extra
  // chain must not hide another one.
  std::vector<Branch> extra;
  for (std::size_t k = 0; k < open.size(); ++k) {
    if (used[k]) continue;
    const Branch& b = branches[open[k]];
    if (static_cast<std::size_t>(nodes.find(static_cast<int>(2 * k))) ==
        static_cast<std::size_t>(nodes.find(static_cast<int>(2 * k + 1))))
      continue;
    // One uncovered point is enough to add the whole branch.
    if (std::any_of(b.points.begin(), b.points.end(), [&](Point p) { return !covered(p); })) extra.push_back(b);
  }
  mains.insert(mains.end(), extra.begin(), extra.end());
  mains.insert(mains.end(), chains.begin(), chains.end());
  std::vector<Branch> out;
  for (Branch& b : withExtendedEnds(std::move(mains), index)) {
    if (b.points.size() >= 2) out.push_back(std::move(b));
  }
  return out;
}

std::optional<ClosedOutline> closedOutlineColumns(const model::Path& path, const SatinParams& p,
                                                  const ColumnFallback& fallback) {
  ClosedOutline sewn;
  const bool allClosed =
      std::all_of(path.subpaths.begin(), path.subpaths.end(), [](const model::Subpath& s) { return s.closed; });
  // all_of is true for an empty list, so a path without sub-paths would otherwise pass as closed.
  if (path.subpaths.empty()) return std::nullopt;
  // A shape with corners that cuts into strokes is sewn stroke by stroke.
  const bool corners = std::any_of(path.subpaths.begin(), path.subpaths.end(), [](const model::Subpath& sub) {
    return std::any_of(sub.anchors.begin(), sub.anchors.end(), cornerAnchor);
  });
  if (allClosed && corners && !strokePieces(geometry::pathRings(path, kPieceFlattenMm)).empty()) return std::nullopt;
  if (allClosed) {
    sewn.rings = geometry::pathRings(path, kFlattenMm);
  } else if (auto rails = openRails(path)) {
    // When no rails are found the rings stay empty, and the check below gives nothing.
    sewn.rings = {railOutline(*rails)};
  }
  if (sewn.rings.empty()) return std::nullopt;
  for (const geometry::Ring& r : sewn.rings) {
    if (r.size() < 3) return std::nullopt;
  }
  const geometry::RegionIndex index(sewn.rings);
  // The context points at the index, which therefore has to outlive it. Columns recorded here
  // while the cover is sewn are what the underlay is built from.
  ColumnContext context{&index, std::max(kMinSpacingMm, p.spacingMm), {}};
  std::vector<Line> cover;
  // The skeleton's median and largest width, where chains are sewn.
  double strokeWidth = 0, widest = 0;
  // A run of fewer than two points makes no stitch. Dropping it lets an empty cover mean that
  // nothing was sewn.
  const auto keep = [&](Line run) {
    if (run.size() >= 2) cover.push_back(std::move(run));
  };
  const std::optional<Band> band = allClosed && path.subpaths.size() == 1 ? ribbonBand(path, true) : std::nullopt;
  if (band) {
    if (auto rungs = optimalRungs(band->pair, index)) keep(columnStitcher(*rungs, context, {.rungsAsGiven = true}));
    if (cover.empty()) {
      // The failed attempt may have left columns behind, which would get underlay with no cover
      // above them.
      context.columns.clear();
      keep(railColumn(band->pair, {.spacing = context.spacing, .context = &context}).run);
    }
  } else if (std::vector<Branch> chains = skeletonChains(sewn.rings); chains.empty()) {
    // Calling an empty std::function throws. Without a fallback the cover stays empty and the
    // function returns nothing.
    if (fallback) {
      for (Line& run : fallback(context)) keep(std::move(run));
    }
  } else {
    // Where centre lines meet, a chain turning through the junction would
    // sew long chords aslant across it: the chains are cut there, the
    // widest passes through and the others run on to meet it.
    std::vector<JunctionZone> zones = junctionZones(sewn.rings);
    // Read again as single branches, because a main chain runs on through a junction and has no
    // end there for branchJunctions to find.
    const std::vector<Branch> branches = skeletonBranches(sewn.rings, kChainPxPerMm, kChainPruneMm);
    std::vector<double> widths;
    for (const Branch& b : branches) widths.insert(widths.end(), b.widths.begin(), b.widths.end());
    if (!widths.empty()) {
      // Only the middle element needs its sorted place. For an even count this is the upper of the
      // middle two: 2, 3, 4, 5 gives 4. There is one width per skeleton point, so longer branches
      // weigh more.
      std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
      strokeWidth = widths[widths.size() / 2];
      widest = *std::max_element(widths.begin(), widths.end());
    }
    for (JunctionZone& z : branchJunctions(branches)) {
      // Zones already in the list win, so the ones from junctionZones take precedence over a
      // branch end inside them.
      const bool inCornerZone = std::any_of(zones.begin(), zones.end(), [&](const JunctionZone& c) {
        return geometry::distance(z.center, c.center) <= c.r;
      });
      if (!inCornerZone) zones.push_back(std::move(z));
    }
    if (!zones.empty()) chains = cutAtZones(chains, zones, index);
    // Where the chords through a junction still run well beyond the
    // stroke's width or the widest point of its centre lines, the columns
    // do not meet there: the stroke-wise styles sew it.
    const double chordLimit = std::min(kJunctionChordShare * widest, kStrokeChordShare * strokeWidth);
    for (const Branch& chain : chains) {
      if (chain.points.size() < 2) continue;
      keep(columnStitcher(chainRungs(chain), context, {.closed = chain.closed}));
      // Tested on the run as stitched, before clipping to the largest stitch could split a long
      // chord and hide it. One such chord gives up the whole shape, including chains already sewn.
      if (widest > 0 && !cover.empty() && longestStitch({cover.back()}) > chordLimit) return std::nullopt;
    }
  }
  if (cover.empty()) return std::nullopt;
  sewn.cover = clipSatinRuns(cover, index, p.maxStitchMm);
  if (p.underlay != "none") {
    // A largest stitch of zero or less sets no limit here, leaving 4 mm; 3 mm gives 3, and 8 mm
    // gives 4.
    const double longest = p.maxStitchMm > 0 ? std::min(kUnderlayLongestMm, p.maxStitchMm) : kUnderlayLongestMm;
    sewn.underlay = clipSatinRuns(columnUnderlay(context.columns, index, p.underlay), index, longest,
                                  kUnderlayMinPointMm, kUnderlayClearanceMm);
  }
  return sewn;
}

}  // namespace engine::stitch::satin
