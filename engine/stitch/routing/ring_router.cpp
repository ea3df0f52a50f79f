/*
 * Finds travel routes inside the union of several ring sets that stay a margin away from the
 * border. Building a router unites the sets, indexes the border and prepares, for its edges,
 * points just past the margin; a grid then finds the edges near a query. Searches work outward
 * from the cheap test: a straight segment, a detour over points beside nearby edges, and last a
 * coarse route from one of two routers built on first need, whose legs go back through the local
 * search. Queries fill a memo of point answers, so they change the router, and routers are shared
 * through a static cache.
 */
#include "engine/stitch/routing/ring_router.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/geometry/keys.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/geometry/weighted_cache.h"

namespace engine::stitch {

namespace {

using geometry::Bounds;
using geometry::distance;

constexpr double kGridMm = 4;
// An edge whose bounding box covers more cells than this is kept out of the grid and tested on
// every lookup. A diagonal from (0, 0) to (60, 60) covers 16 x 16 = 256 cells and still goes in;
// one to (64, 64) covers 17 x 17 = 289 and does not.
constexpr long kMaxEdgeCells = 256;
constexpr double kProjectNearMm = 0.7;
constexpr double kProjectReachMm = 3;
// Safety tests ask for the margin less this slack, so rounding in a distance does not refuse a
// point that sits right at the margin.
constexpr double kSafeSlackMm = 1e-8;
constexpr double kEntryStepMm = 0.25;
constexpr double kRepeatMm = 1e-6;
constexpr double kRoundGridMm = 1e-6;
constexpr double kRoundOffStepMm = 2e-6;
constexpr int kUnionAttempts = 3;
constexpr double kShrunkSkeletonPxPerMm = 4;

// Floor, not truncation, keeps cells equally wide across zero: x = -1 falls in cell -1 and x = 1
// in cell 0.
std::pair<long, long> cellOf(Point p) {
  return {static_cast<long>(std::floor(p.x / kGridMm)), static_cast<long>(std::floor(p.y / kGridMm))};
}

double segmentDistance(Point p, Point a, Point b) { return geometry::distanceToSegment(p, a, b); }

// The distance between two segments (0 when they cross).
double segmentsDistance(Point a, Point b, Point c, Point d) {
  if (geometry::segmentsCross(a, b, c, d)) return 0;
  // Segments that do not cross are closest at an end of one of them, so four point distances are
  // enough. Crossing segments had to be handled first, as all four of their end distances can be
  // large.
  return std::min(
      {segmentDistance(a, c, d), segmentDistance(b, c, d), segmentDistance(c, a, b), segmentDistance(d, a, b)});
}

Rings roundedTo(const Rings& rings, double grid) {
  Rings out = rings;
  for (auto& r : out) {
    for (Point& p : r) p = {std::round(p.x / grid) * grid, std::round(p.y / grid) * grid};
  }
  return out;
}

// The union of the ring sets, each read even-odd; the round-off it needed.
Result<std::pair<Rings, double>> unitedRings(const std::vector<Rings>& sets) {
  // Checked for every set before anything else, so a single set, which skips the union, is refused
  // for short rings too.
  for (const Rings& set : sets) {
    for (const auto& r : set) {
      if (r.size() < 3) return makeError("rings.degenerate", "a ring set holds a ring of fewer than 3 points");
    }
  }
  // A lone set is returned as it came, with no union and no round-off, so its points keep their
  // exact coordinates.
  if (sets.size() == 1) return std::pair<Rings, double>{sets[0], 0.0};
  double roundOff = 0;
  for (int attempt = 0; attempt < kUnionAttempts; ++attempt) {
    std::vector<geometry::Region> pieces;
    // The first attempt uses the exact coordinates; later ones snap them to the 1e-6 mm grid.
    // Snapping moves a point by at most about 0.71e-6 mm, which the 2e-6 mm of round-off reported
    // for the second attempt covers once it is added to the margin.
    for (const Rings& set : sets)
      pieces.push_back(geometry::regionFromRings(roundOff > 0 ? roundedTo(set, kRoundGridMm) : set));
    auto united = geometry::robustUnion(pieces);
    if (united) return std::pair<Rings, double>{geometry::regionRings(*united), roundOff};
    roundOff += kRoundOffStepMm;
  }
  return makeError("rings.degenerate", "the ring sets could not be united");
}

// Every bit of every set; the key never leaves this cache.
std::string routerKey(const std::vector<Rings>& sets) {
  std::string key;
  for (const Rings& set : sets) geometry::appendRingBits(key, set);
  return key;
}

}  // namespace

// Keeps every point of the route and only adds points between them. The step must be above zero,
// as it is a divisor.
Line divideRoute(const Line& route, double step) {
  if (route.empty()) return route;
  Line out{route.front()};
  for (std::size_t i = 1; i < route.size(); ++i) {
    const double d = distance(route[i - 1], route[i]);
    // The small subtraction keeps rounding from adding a piece: 8 mm at step 4 gives 2 pieces even
    // if the distance comes out a hair over 8. A 9 mm leg gives 3 pieces of 3 mm. The minimum of
    // one piece keeps a leg of zero length as a repeated point, so a route of two points never
    // shrinks to one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(d / step - 1e-9)));
    for (int k = 1; k <= pieces; ++k) out.push_back(geometry::lerp(route[i - 1], route[i], double(k) / pieces));
  }
  return out;
}

Result<std::shared_ptr<RingRouter>> RingRouter::create(const std::vector<Rings>& sets) {
  auto united = unitedRings(sets);
  if (!united) return united.error();
  return std::shared_ptr<RingRouter>(new RingRouter(std::move(united->first), united->second));
}

// The margin is fixed here and includes the union's round-off. Rings, edges and grid do not change
// afterwards, which is what lets the point answers be remembered for the router's whole life.
RingRouter::RingRouter(Rings rings, double roundOff) : rings_(std::move(rings)), margin_(kRingMarginMm + roundOff) {
  index_ = std::make_unique<geometry::RegionIndex>(rings_);
  // With no round-off this is 0.22 + 0.005 = 0.225 mm, so candidates clear the margin by more than
  // the rounding of their own computation.
  const double reach = margin_ + kRingCandidateExtraMm;
  for (const auto& ring : rings_) {
    const std::size_t n = ring.size();
    if (n < 2) continue;
    // The ring's winding decides the sign handed to the normals, so both windings are catered for.
    // Candidates are later tried on both sides of an edge, and the safety test picks the usable
    // one.
    const int sign = geometry::signedArea(ring) >= 0 ? 1 : -1;
    std::vector<Point> normals(n);
    for (std::size_t i = 0; i < n; ++i) normals[i] = geometry::outwardNormal(ring[i], ring[(i + 1) % n], sign);
    for (std::size_t i = 0; i < n; ++i) {
      Edge e;
      e.a = ring[i];
      e.b = ring[(i + 1) % n];
      e.normal = normals[i];
      // Tips: beside each end vertex on its bisector, at the mitred distance
      // that keeps them `reach` from both edges meeting there.
      const std::pair<Point, std::pair<Point, Point>> ends[] = {
          {e.a, {normals[(i + n - 1) % n], normals[i]}},
          {e.b, {normals[i], normals[(i + 1) % n]}},
      };
      for (const auto& [v, ns] : ends) {
        // The sum of the two unit normals, scaled by reach / k, projects onto each of them with
        // length reach. At a right angle the dot product is 0 and k = 1, so the tip moves 0.225 mm
        // along both normals; on a straight border k = 2 and the tip moves 0.225 mm straight out.
        const double k = 1 + geometry::dot(ns.first, ns.second);
        // Where the border doubles back on itself the normals cancel and the scale would grow
        // without limit, so that vertex gets no tips.
        if (k < 1e-6) continue;
        const Point bis = (ns.first + ns.second) * (reach / k);
        e.tips[e.tipCount++] = v + bis;
        e.tips[e.tipCount++] = v - bis;
      }
      // The id is the edge's index in edges_, so it has to be taken before the push. The grid and
      // wideEdges_ both store these ids.
      const int id = static_cast<int>(edges_.size());
      edges_.push_back(e);
      const auto [x0, y0] = cellOf({std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y)});
      const auto [x1, y1] = cellOf({std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y)});
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxEdgeCells) {
        wideEdges_.push_back(id);
        continue;
      }
      // The edge is entered in each cell of its bounding box, including cells it does not cross,
      // so a lookup may return it without it being close.
      for (long x = x0; x <= x1; ++x) {
        for (long y = y0; y <= y1; ++y) grid_[{x, y}].push_back(id);
      }
    }
  }
}

// Returns a superset of the edges touching the box; callers measure the real distance themselves.
std::vector<int> RingRouter::edgesNear(const Bounds& box) const {
  std::vector<int> out = wideEdges_;
  const auto [x0, y0] = cellOf({box.minX, box.minY});
  const auto [x1, y1] = cellOf({box.maxX, box.maxY});
  // Walks whichever is smaller, the stored cells or the cells of the box, so a long segment's
  // large box does not cost a lookup per empty cell.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<long>(grid_.size())) {
    for (const auto& [cell, ids] : grid_) {
      if (cell.first >= x0 && cell.first <= x1 && cell.second >= y0 && cell.second <= y1)
        out.insert(out.end(), ids.begin(), ids.end());
    }
  } else {
    for (long x = x0; x <= x1; ++x) {
      for (long y = y0; y <= y1; ++y) {
        const auto it = grid_.find({x, y});
        if (it != grid_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
    }
  }
  // An edge spanning several cells is collected once per cell. Sorting lets the repeats be dropped
  // and gives callers ascending ids, so ties between candidates resolve the same way each time.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::uint64_t RingRouter::SafeMemo::bits(double v) {
  // Adding 0.0 turns -0.0 into +0.0 and leaves other numbers as they are, so both zeros share one
  // key.
  v += 0.0;
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::size_t RingRouter::SafeMemo::home(std::uint64_t x, std::uint64_t y) const {
  std::uint64_t h = x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  // The mask replaces a modulo only because the slot count is a power of two: it starts at 1024
  // and doubles.
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

std::optional<bool> RingRouter::SafeMemo::find(Point p) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t x = bits(p.x), y = bits(p.y);
  // Linear probing with wrap-around. The loop has no bound of its own; it ends because insert
  // leaves at least half of the slots empty.
  for (std::size_t k = home(x, y);; k = (k + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[k];
    if (s.state == 0) return std::nullopt;
    if (s.x == x && s.y == y) return s.state == 2;
  }
}

void RingRouter::SafeMemo::insert(Point p, bool safe) {
  // Kept at most half full, so that probes stay short and always end.
  if (2 * (used_ + 1) > slots_.size()) {
    // The table grows before the new entry is placed: with 1024 slots the 513th entry gives 2 x
    // 513 = 1026 and triggers a resize to 2048.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, 2 * old.size()), Slot{});
    used_ = 0;
    // Home slots depend on the table size, so old entries are placed anew. Their keys are
    // distinct, so the first empty slot will do.
    for (const Slot& s : old) {
      if (s.state == 0) continue;
      std::size_t k = home(s.x, s.y);
      while (slots_[k].state != 0) k = (k + 1) & (slots_.size() - 1);
      slots_[k] = s;
      ++used_;
    }
  }
  const std::uint64_t x = bits(p.x), y = bits(p.y);
  std::size_t k = home(x, y);
  while (slots_[k].state != 0 && !(slots_[k].x == x && slots_[k].y == y)) k = (k + 1) & (slots_.size() - 1);
  // Storing a known point again overwrites its answer and must not count twice.
  if (slots_[k].state == 0) ++used_;
  slots_[k] = {x, y, static_cast<std::uint8_t>(safe ? 2 : 1)};
}

bool RingRouter::safePoint(Point p) {
  if (const auto known = safeMemo_.find(p)) return *known;
  // Distance to the border says nothing about the side, so the inside test is needed as well.
  const bool safe = index_->contains(p) && index_->distance(p) >= margin_ - kSafeSlackMm;
  safeMemo_.insert(p, safe);
  return safe;
}

bool RingRouter::safeSegment(Point a, Point b) {
  // The ends go first because their answers are remembered. They also settle the side: a segment
  // wholly outside could be clear of every edge.
  return safePoint(a) && safePoint(b) && index_->clearSegment(a, b, margin_ - kSafeSlackMm);
}

std::optional<Point> RingRouter::project(Point p) {
  if (safePoint(p)) return p;
  Bounds box;
  box.add(Point{p.x - kProjectNearMm, p.y - kProjectNearMm});
  box.add(Point{p.x + kProjectNearMm, p.y + kProjectNearMm});
  const double reach = margin_ + kRingCandidateExtraMm;
  std::optional<Point> best;
  // Starts at the reach limit, as a tip at a sharp corner can lie much farther off than the edge
  // itself.
  double bestD = kProjectReachMm;
  const auto consider = [&](Point c) {
    const double d = distance(p, c);
    // The first candidate may lie at exactly 3 mm; later ones must be strictly nearer, so a tie
    // keeps the earlier edge's candidate. The safety test comes last because it costs the most.
    if (d <= bestD && (!best || d < bestD) && safePoint(c)) {
      best = c;
      bestD = d;
    }
  };
  for (int id : edgesNear(box)) {
    const Edge& e = edges_[id];
    if (segmentDistance(p, e.a, e.b) > kProjectNearMm) continue;
    const Point q = geometry::lerp(e.a, e.b, geometry::projectOnSegment(p, e.a, e.b));
    // Both sides of the foot point are offered. For (15, 0) on the U's bottom edge these are (15,
    // 0.225) and (15, -0.225), and only the first is inside.
    consider(q + e.normal * reach);
    consider(q - e.normal * reach);
    for (int t = 0; t < e.tipCount; ++t) consider(e.tips[t]);
  }
  return best;
}

// The distinct safe candidates beside the edges near the segment.
std::vector<Point> RingRouter::candidatesNear(Point a, Point b) {
  Bounds box;
  box.add(a);
  box.add(b);
  box.add(Point{box.minX - kProjectNearMm, box.minY - kProjectNearMm});
  box.add(Point{box.maxX + kProjectNearMm, box.maxY + kProjectNearMm});
  const double reach = margin_ + kRingCandidateExtraMm;
  const Point mid = geometry::lerp(a, b, 0.5);
  std::vector<Point> out;
  const auto add = [&](Point c) {
    if (!safePoint(c)) return;
    // Consecutive edges share a vertex and so yield the same tips; without this the repeats would
    // use up the candidate limit in local.
    for (const Point& o : out) {
      if (distance(o, c) <= kRepeatMm) return;
    }
    out.push_back(c);
  };
  for (int id : edgesNear(box)) {
    const Edge& e = edges_[id];
    if (segmentsDistance(a, b, e.a, e.b) > kProjectNearMm) continue;
    for (int t = 0; t < e.tipCount; ++t) add(e.tips[t]);
    // Besides the tips, each edge offers the spot nearest the segment's middle, which helps where
    // no corner is close.
    const Point q = geometry::lerp(e.a, e.b, geometry::projectOnSegment(mid, e.a, e.b));
    add(q + e.normal * reach);
    add(q - e.normal * reach);
  }
  return out;
}

Route RingRouter::local(Point a, Point b) {
  if (safeSegment(a, b)) return Line{a, b};
  const std::vector<Point> cands = candidatesNear(a, b);
  std::optional<Point> detour;
  double best = std::numeric_limits<double>::infinity();
  for (const Point& c : cands) {
    const double len = distance(a, c) + distance(c, b);
    // Length is compared first, so the costlier segment tests run only for a candidate that would
    // improve the detour.
    if (len < best && safeSegment(a, c) && safeSegment(c, b)) {
      best = len;
      detour = c;
    }
  }
  if (detour) return Line{a, *detour, b};
  // The path search may test every pair of points: 48 candidates with both ends make 50 points, or
  // 1225 pairs.
  if (cands.size() > kMaxLocalCandidates) return std::nullopt;
  // Shortest path over a, the candidates and b.
  std::vector<Point> pts{a};
  pts.insert(pts.end(), cands.begin(), cands.end());
  pts.push_back(b);
  const int last = static_cast<int>(pts.size()) - 1;
  const auto path = shortestPathOver(pts, 0, last, [&](int u, int v) {
    if (std::min(u, v) == 0 && std::max(u, v) == last) return false;  // the direct segment was refused
    return safeSegment(pts[u], pts[v]);
  });
  if (!path) return std::nullopt;
  Line out;
  for (int k : *path) out.push_back(pts[k]);
  return out;
}

// A coarse route of another router made safe: its points projected and its
// legs routed locally; a failure or a total over 2000 mm refuses it.
Route RingRouter::viaRouter(Point a, Point b, const Route& coarse) {
  if (!coarse || coarse->size() < 2) return std::nullopt;
  Line pts{a};
  // The coarse route's own ends are skipped; a and b stand in for them exactly, and only the
  // points between are projected.
  for (std::size_t i = 1; i + 1 < coarse->size(); ++i) {
    const auto q = project((*coarse)[i]);
    if (!q) return std::nullopt;
    if (distance(*q, pts.back()) > kRepeatMm) pts.push_back(*q);
  }
  pts.push_back(b);
  Line out{a};
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Route leg = local(pts[i - 1], pts[i]);
    if (!leg) return std::nullopt;
    // A leg starts at the point the previous one ended on, so its first point is left out.
    out.insert(out.end(), leg->begin() + 1, leg->end());
  }
  if (routeLength(out) > kMaxRingRouteMm) return std::nullopt;
  return out;
}

Route RingRouter::connect(Point a, Point b) {
  if (distance(a, b) > kMaxRingRouteMm || !safePoint(a) || !safePoint(b)) return std::nullopt;
  const Route direct = local(a, b);
  if (direct && routeLength(*direct) <= kMaxRingRouteMm) return direct;
  if (!shrunkBuilt_) {
    // A flag rather than a pointer test, since shrunkVisibility_ stays null when shrinking leaves
    // nothing and the offset would otherwise be computed on each call.
    shrunkBuilt_ = true;
    const Rings shrunk = geometry::offsetRings(rings_, geometry::holeFlags(rings_), -(margin_ + kRingCandidateExtraMm));
    if (!shrunk.empty()) shrunkVisibility_ = std::make_unique<VisibilityRouter>(shrunk);
    skeleton_ = std::make_unique<SkeletonRouter>(rings_, kShrunkSkeletonPxPerMm);
  }
  // The visibility route goes first; a coarse route that cannot be made safe counts as a failure
  // and moves on to the skeleton, which is built on the unshrunk rings.
  if (shrunkVisibility_) {
    if (Route r = viaRouter(a, b, shrunkVisibility_->route(a, b))) return r;
  }
  return viaRouter(a, b, skeleton_->route(a, b));
}

std::vector<Line> RingRouter::keep(const std::vector<Line>& runs, double step) {
  std::vector<Line> out;
  for (const Line& run : runs) {
    Line current;
    for (const Point& p : run) {
      const auto q = project(p);
      // A point with no safe place nearby is dropped without ending the run; the next usable point
      // is linked straight from the last kept one.
      if (!q) continue;
      if (!current.empty() && distance(current.back(), *q) <= kRepeatMm) continue;
      if (current.empty()) {
        current.push_back(*q);
        continue;
      }
      const Route link = connect(current.back(), *q);
      if (!link) {
        // The part before the failed link is emitted only if it holds a line; a lone point is
        // discarded. The point that could not be reached starts the next part.
        if (current.size() >= 2) out.push_back(std::move(current));
        current = {*q};
        continue;
      }
      const Line divided = divideRoute(*link, step);
      current.insert(current.end(), divided.begin() + 1, divided.end());
    }
    if (current.size() >= 2) out.push_back(std::move(current));
  }
  return out;
}

// Samples the run every 0.25 mm at most, but records only its own vertices and the safe point
// found, so the result retraces the run exactly. Its last point is safe, as connect demands of its
// ends.
std::optional<Line> RingRouter::coverEntry(const Line& run) {
  if (run.empty()) return std::nullopt;
  if (safePoint(run.front())) return Line{run.front()};
  Line walked{run.front()};
  for (std::size_t i = 1; i < run.size(); ++i) {
    const double d = distance(run[i - 1], run[i]);
    const int pieces = std::max(1, static_cast<int>(std::ceil(d / kEntryStepMm)));
    for (int k = 1; k <= pieces; ++k) {
      const Point q = geometry::lerp(run[i - 1], run[i], double(k) / pieces);
      if (safePoint(q)) {
        walked.push_back(q);
        return walked;
      }
    }
    walked.push_back(run[i]);
  }
  return std::nullopt;
}

// Counts only what the constructor fixed, so the weight stays the same while the memo fills.
std::size_t RingRouter::weight() const {
  std::size_t entries = 0;
  for (const auto& [cell, ids] : grid_) entries += ids.size();
  return 204800 + 256 * edges_.size() + 8 * entries + 64 * grid_.size();
}

Result<std::shared_ptr<RingRouter>> ringRouterFor(const std::vector<Rings>& sets) {
  static geometry::WeightedCache<std::shared_ptr<RingRouter>> cache(128);
  const std::string key = routerKey(sets);
  // A hit hands out the same router, with the answers and coarse routers it has gathered so far.
  // Failures return before the insert and are worked out again on the next call.
  if (const auto* hit = cache.find(key)) return *hit;
  auto router = RingRouter::create(sets);
  if (!router) return router.error();
  cache.insert(key, *router, (*router)->weight());
  return router;
}

std::vector<Line> joinThroughRouter(const std::vector<Line>& runs, const std::vector<Line>& coverRuns,
                                    RingRouter& router, double step) {
  std::vector<Line> out;
  for (const Line& run : runs) {
    if (run.empty()) continue;
    if (!out.empty()) {
      if (const Route link = router.connect(out.back().back(), run.front())) {
        const Line divided = divideRoute(*link, step);
        Line& last = out.back();
        // Both ends of the link are left out: the first is already the line's last point and the
        // last is the start of the run added next.
        last.insert(last.end(), divided.begin() + 1, divided.end() - 1);
        last.insert(last.end(), run.begin(), run.end());
        continue;
      }
    }
    out.push_back(run);
  }
  std::size_t cover = 0;
  if (!out.empty() && !coverRuns.empty() && !coverRuns.front().empty()) {
    // The cover may start on the border, where connect would refuse it. A cover starting at (30,
    // 5) and heading to (25, 5) on the U gets the entry (30, 5), (29.75, 5); the line travels to
    // (29.75, 5), steps back to (30, 5) and then sews the cover from its start.
    if (const auto entry = router.coverEntry(coverRuns.front())) {
      if (const Route link = router.connect(out.back().back(), entry->back())) {
        Line& last = out.back();
        const Line divided = divideRoute(*link, step);
        last.insert(last.end(), divided.begin() + 1, divided.end());
        // Back along the entry to the cover's start, then the cover run.
        last.insert(last.end(), entry->rbegin() + 1, entry->rend());
        last.insert(last.end(), coverRuns.front().begin() + 1, coverRuns.front().end());
        cover = 1;
      }
    }
  }
  // Skips the first cover run only when it was merged above.
  out.insert(out.end(), coverRuns.begin() + static_cast<long>(cover), coverRuns.end());
  return out;
}

}  // namespace engine::stitch
