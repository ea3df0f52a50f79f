/*
 * Runs boolean operations on polygon regions by snapping millimetre rings to an integer grid,
 * handing them to Boost.Polygon as sets and turning the result back into ordered millimetre rings.
 * Every operation takes the same path: gather bounds, choose a Grid with gridFor, convert with
 * ringToGrid, combine sets, extract. One Grid must serve all operands and the way back, since its
 * scale and origin are chosen anew for each operation. Raw rings first pass through simpleLoops
 * and xor; Region input is inserted directly. The piecewise unions also check the area after each
 * sweep and redo a step whose result cannot be right.
 */
#include "engine/geometry/region.h"

#include <algorithm>
#include <boost/polygon/polygon.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "engine/geometry/numeric.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/saturating_cast.h"

namespace engine::geometry {

namespace {

namespace bp = boost::polygon;
using IPoint = bp::point_data<int>;
using IPoly = bp::polygon_data<int>;
using IPolyWithHoles = bp::polygon_with_holes_data<int>;
using ISet = bp::polygon_set_data<int>;
using ILoop = std::vector<IPoint>;

// Grid coordinates stay within +-2^20 around the operation's origin: the
// library then computes every intersection exactly in long double, which
// has 64 mantissa bits natively and 113 in WebAssembly, so both builds
// round every intersection to the same grid point.
constexpr double kGridLimit = 1048576.0 - 4;
constexpr double kFinestScale = 1024;
static_assert(kFinestScale == 1 / kRegionGridMm);
// The left side is 2 * 1048575 * 1024 + 1 = 2147481601, just under the int maximum of 2147483647.
static_assert(2 * kEngineRangeMm * kFinestScale + 1 <= std::numeric_limits<int>::max(),
              "a coordinate in the engine's range, less any origin in it, must fit the grid's int");

// A grid coordinate held within the grid's limits. Points in the engine's
// range always lie within them; only a derived point from beyond the range
// is moved to the grid's edge (and a NaN to 0) instead of overflowing.
int gridCoordinate(double v) { return num::saturatingCast<int>(std::clamp(v, -kGridLimit, kGridLimit)); }

// The origin is a whole number of grid units and the scale a power of two, so grids of equal scale
// share the same lattice wherever they are centred. A result fed into another operation of that
// scale lands on its old grid points again.
struct Grid {
  double scale = kFinestScale;  // grid units per millimetre
  double originX = 0;           // in grid units
  double originY = 0;

  // Rounds before the origin is taken off, so the grid point chosen does not depend on where the
  // origin lies. At scale 1024, 1.0004 mm gives floor(1024.4096 + 0.5) = 1024.
  IPoint toGrid(Point p) const {
    return IPoint(gridCoordinate(std::floor(p.x * scale + 0.5) - originX),
                  gridCoordinate(std::floor(p.y * scale + 0.5) - originY));
  }
  Point toMm(IPoint q) const { return {(q.x() + originX) / scale, (q.y() + originY) / scale}; }
};

bool finitePoint(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Leaves out the points ringToGrid skips as well, so one infinite coordinate cannot blow up the
// extent and ruin the scale for the rest.
void addRingBounds(Bounds& b, const Ring& ring) {
  for (const Point& p : ring) {
    if (finitePoint(p)) b.add(p);
  }
}

// Halves the scale until half the larger extent, plus 2 units for rounding, fits kGridLimit; half
// is enough because the origin sits in the middle. A 2000 mm span needs 1000 * 1024 + 2 = 1024002
// units and keeps the finest step, while 3000 mm would need 1536002 and drops to scale 512. The
// 1e-9 floor ends the loop even when the extent overflowed to infinity.
Grid gridFor(const Bounds& b) {
  Grid g;
  if (b.empty()) return g;
  const double half = std::max(b.width(), b.height()) / 2;
  while (g.scale > 1e-9 && half * g.scale + 2 > kGridLimit) g.scale /= 2;
  g.originX = std::floor((b.minX + b.maxX) / 2 * g.scale + 0.5);
  g.originY = std::floor((b.minY + b.maxY) / 2 * g.scale + 0.5);
  return g;
}

// Relies on holes lying within their outline, so only outlines are measured.
Bounds regionBounds(const Region& r) {
  Bounds b;
  for (const RegionPolygon& p : r) addRingBounds(b, p.outline);
  return b;
}

// Twice the signed area of the triangle o, a, b: zero when the three are collinear. Coordinates
// within 2^20 differ by less than 2^21, so each product stays below 2^42 and the result is exact
// in 64 bits.
std::int64_t cross3(IPoint o, IPoint a, IPoint b) {
  return (static_cast<std::int64_t>(a.x()) - o.x()) * (static_cast<std::int64_t>(b.y()) - o.y()) -
         (static_cast<std::int64_t>(a.y()) - o.y()) * (static_cast<std::int64_t>(b.x()) - o.x());
}

// Reducing cross products to -1, 0 or 1 lets simpleLoops multiply two of them without overflow.
int sign(std::int64_t v) { return (v > 0) - (v < 0); }

// For a point already known to be collinear, the box test is the same as lying between a and b.
// The ends themselves do not count.
bool onSegmentInterior(IPoint p, IPoint a, IPoint b) {
  if (p == a || p == b || cross3(a, b, p) != 0) return false;
  return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y() &&
         p.y() <= std::max(a.y(), b.y());
}

// The cast through uint32 keeps a negative y from spreading its sign bits over x, so different
// points get different keys.
std::uint64_t pointKey(IPoint p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x())) << 32) | static_cast<std::uint32_t>(p.y());
}

// Points that snap onto their predecessor are dropped, as is a closing duplicate, so no edge of
// the loop has zero length; edgeParam divides by that length. Fewer than 3 points may remain,
// which the callers check.
ILoop ringToGrid(const Ring& ring, const Grid& g) {
  ILoop out;
  out.reserve(ring.size());
  for (const Point& p : ring) {
    if (!finitePoint(p)) continue;
    const IPoint q = g.toGrid(p);
    if (out.empty() || out.back() != q) out.push_back(q);
  }
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

// Splits a ring at its self-intersections (crossings, touching vertices and
// overlapping edges) into loops without repeated vertices.
std::vector<ILoop> simpleLoops(const ILoop& ring) {
  const std::size_t n = ring.size();
  if (n < 3) return {};
  struct Split {
    double t;
    IPoint p;
  };
  // Edge e runs from ring[e] to ring[(e + 1) % n], and splits[e] collects the points to insert
  // along it.
  std::vector<std::vector<Split>> splits(n);
  bool anySplit = false;
  // Projects p onto the edge, so a crossing that rounding moved slightly off the line can still be
  // ordered. On the edge from (0, 0) to (10, 0), the point (4, 1) gives 40 / 100 = 0.4.
  const auto edgeParam = [&](std::size_t e, IPoint p) {
    const IPoint a = ring[e], b = ring[(e + 1) % n];
    const double dx = static_cast<double>(b.x()) - a.x(), dy = static_cast<double>(b.y()) - a.y();
    return ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / (dx * dx + dy * dy);
  };
  // A crossing may round onto an end of one edge; it is then no split there but can still split
  // the other edge.
  const auto addSplit = [&](std::size_t e, IPoint p) {
    if (p == ring[e] || p == ring[(e + 1) % n]) return;
    splits[e].push_back({edgeParam(e, p), p});
    anySplit = true;
  };
  // Sweep over the edges by their smallest y; compare with the edges whose
  // y range still reaches it.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  const auto minY = [&](std::size_t e) { return std::min(ring[e].y(), ring[(e + 1) % n].y()); };
  const auto maxY = [&](std::size_t e) { return std::max(ring[e].y(), ring[(e + 1) % n].y()); };
  // A stable sort keeps ties in ring order, where std::sort could order them differently from one
  // standard library to another.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return minY(a) < minY(b); });
  std::vector<std::size_t> active;
  for (std::size_t e : order) {
    const int y0 = minY(e);
    // Edges arrive by rising lowest y, so one that ends below y0 cannot meet this edge or a later
    // one. One ending exactly at y0 stays, since it may still touch.
    active.erase(std::remove_if(active.begin(), active.end(), [&](std::size_t o) { return maxY(o) < y0; }),
                 active.end());
    const IPoint a = ring[e], b = ring[(e + 1) % n];
    for (std::size_t o : active) {
      const IPoint c = ring[o], d = ring[(o + 1) % n];
      if (std::max(a.x(), b.x()) < std::min(c.x(), d.x()) || std::max(c.x(), d.x()) < std::min(a.x(), b.x())) continue;
      // d1 and d2 say on which side of edge e the ends of o lie, d3 and d4 the reverse. Strictly
      // opposite signs in both pairs mean a proper crossing; a zero is left to the touching tests
      // below.
      const int d1 = sign(cross3(a, b, c)), d2 = sign(cross3(a, b, d));
      const int d3 = sign(cross3(c, d, a)), d4 = sign(cross3(c, d, b));
      if (d1 * d2 < 0 && d3 * d4 < 0) {
        // A proper crossing: the point on the grid nearest to it.
        const double ax = a.x(), ay = a.y();
        const double rx = static_cast<double>(b.x()) - ax, ry = static_cast<double>(b.y()) - ay;
        const double sx = static_cast<double>(d.x()) - c.x(), sy = static_cast<double>(d.y()) - c.y();
        // Solves a + t * r = c + u * s for t; the denominator is nonzero because crossing edges
        // are not parallel. For a = (0, 0), b = (4, 4), c = (0, 4), d = (4, 0) it is -16 / -32 =
        // 0.5, so p = (2, 2).
        const double t = ((c.x() - ax) * sy - (c.y() - ay) * sx) / (rx * sy - ry * sx);
        const IPoint p(gridCoordinate(std::floor(ax + t * rx + 0.5)), gridCoordinate(std::floor(ay + t * ry + 0.5)));
        // Both edges must get the very same rounded point, because the walk below finds a crossing
        // by meeting an equal vertex again.
        addSplit(e, p);
        addSplit(o, p);
        continue;
      }
      // Touching: a vertex of one edge inside the other (also collinear overlaps).
      if (onSegmentInterior(c, a, b)) addSplit(e, c);
      if (onSegmentInterior(d, a, b)) addSplit(e, d);
      if (onSegmentInterior(a, c, d)) addSplit(o, a);
      if (onSegmentInterior(b, c, d)) addSplit(o, b);
    }
    active.push_back(e);
  }
  // The ring once more, with its splits inserted in walking order. Splits of one edge that rounded
  // to the same point are merged.
  ILoop seq;
  seq.reserve(n + 8);
  for (std::size_t e = 0; e < n; ++e) {
    seq.push_back(ring[e]);
    auto& s = splits[e];
    std::stable_sort(s.begin(), s.end(), [](const Split& x, const Split& y) { return x.t < y.t; });
    for (const Split& sp : s) {
      if (seq.back() != sp.p) seq.push_back(sp.p);
    }
  }
  while (seq.size() > 1 && seq.back() == seq.front()) seq.pop_back();
  if (!anySplit) {
    // Vertices may still repeat (a ring touching itself at a vertex).
    std::vector<std::uint64_t> keys;
    keys.reserve(seq.size());
    for (const IPoint& p : seq) keys.push_back(pointKey(p));
    std::sort(keys.begin(), keys.end());
    // Without splits or repeated vertices the ring is already simple and is returned whole.
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) return {seq};
  }
  // Cut a loop off whenever the walk comes back to a vertex on the stack.
  std::vector<ILoop> loops;
  ILoop stack;
  std::unordered_map<std::uint64_t, std::size_t> at;  // lookups only: never iterated
  // Walking A, B, C, D, B, E cuts off the loop B, C, D at the second B and goes on from A, B,
  // leaving A, B, E as the last loop.
  for (const IPoint& p : seq) {
    const auto it = at.find(pointKey(p));
    if (it == at.end()) {
      at.emplace(pointKey(p), stack.size());
      stack.push_back(p);
      continue;
    }
    const std::size_t k = it->second;
    ILoop loop(stack.begin() + static_cast<std::ptrdiff_t>(k), stack.end());
    // The vertex at k stays on the stack and in the map, since the next loop may close on it too;
    // the vertices above it are forgotten, so a later visit starts afresh.
    for (std::size_t i = k + 1; i < stack.size(); ++i) at.erase(pointKey(stack[i]));
    stack.resize(k + 1);
    // Fewer than 3 points enclose nothing, as when an edge is walked out and straight back.
    if (loop.size() >= 3) loops.push_back(std::move(loop));
  }
  if (stack.size() >= 3) loops.push_back(std::move(stack));
  return loops;
}

// Each loop gets a set of its own, because loops inserted into one set would merge where they
// overlap instead of cancelling in the xor.
ISet loopSet(const ILoop& loop) {
  ISet s;
  IPoly poly;
  poly.set(loop.begin(), loop.end());
  s.insert(poly);
  return s;
}

// The xor of sets [from, to), pairwise so that no intermediate grows large.
ISet xorAll(std::vector<ISet>& sets, std::size_t from, std::size_t to) {
  using namespace boost::polygon::operators;
  // The range must hold at least one set, as an empty one would recurse forever; both callers
  // check this. Sets are moved out, so the list is spent afterwards.
  if (to - from == 1) return std::move(sets[from]);
  const std::size_t mid = from + (to - from) / 2;
  ISet left = xorAll(sets, from, mid);
  ISet right = xorAll(sets, mid, to);
  ISet out;
  out = left ^ right;
  return out;
}

// Adds to whatever s already holds, and overlapping parts merge. An outline that collapses on the
// grid takes its holes with it, while a collapsed hole is just filled.
void insertRegion(ISet& s, const Region& r, const Grid& g) {
  for (const RegionPolygon& p : r) {
    IPolyWithHoles poly;
    const ILoop outline = ringToGrid(p.outline, g);
    if (outline.size() < 3) continue;
    std::vector<IPoly> holes;
    for (const Ring& h : p.holes) {
      const ILoop hole = ringToGrid(h, g);
      if (hole.size() < 3) continue;
      IPoly hp;
      hp.set(hole.begin(), hole.end());
      holes.push_back(std::move(hp));
    }
    poly.set(outline.begin(), outline.end());
    poly.set_holes(holes.begin(), holes.end());
    s.insert(poly);
  }
}

ISet regionSet(const Region& r, const Grid& g) {
  ISet s;
  insertRegion(s, r, g);
  return s;
}

// Shoelace sum, left undivided so that it stays whole: (0, 0), (2, 0), (2, 1) gives 2 for an area
// of 1. Starting j at the last vertex brings in the closing edge.
std::int64_t loopArea2(const ILoop& l) {
  std::int64_t sum = 0;
  for (std::size_t i = 0, j = l.size() - 1; i < l.size(); j = i++) {
    sum += static_cast<std::int64_t>(l[j].x()) * l[i].y() - static_cast<std::int64_t>(l[i].x()) * l[j].y();
  }
  return sum;
}

// Drops repeated and collinear vertices (exactly, on the grid), orients the
// loop (positive area for outlines) and starts it at its smallest (y, x).
ILoop canonicalLoop(ILoop l, bool outline) {
  while (l.size() > 1 && l.back() == l.front()) l.pop_back();
  // Dropping a vertex can make its neighbours collinear in turn, so passes repeat until one
  // changes nothing. Each changing pass removes a vertex, which guarantees an end.
  for (bool changed = true; changed && l.size() >= 3;) {
    changed = false;
    ILoop kept;
    const std::size_t n = l.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Measures from the last vertex kept, not the last one seen, so a run of dropped vertices is
      // judged from a point that remains. The first vertex is compared with l[n - 1], which this
      // pass may still drop; the next pass settles that.
      const IPoint prev = kept.empty() ? l[n - 1] : kept.back();
      if (l[i] == prev || cross3(prev, l[i], l[(i + 1) % n]) == 0) {
        changed = true;
        continue;
      }
      kept.push_back(l[i]);
    }
    l = std::move(kept);
  }
  if (l.size() < 3) return {};
  const std::int64_t a2 = loopArea2(l);
  if ((a2 > 0) != outline) std::reverse(l.begin(), l.end());
  const auto lowest = std::min_element(l.begin(), l.end(), [](IPoint a, IPoint b) {
    return std::make_tuple(a.y(), a.x()) < std::make_tuple(b.y(), b.x());
  });
  // Has to follow the reversal, which would move the starting vertex again.
  std::rotate(l.begin(), lowest, l.end());
  return l;
}

Ring loopToMm(const ILoop& l, const Grid& g) {
  Ring r;
  r.reserve(l.size());
  for (const IPoint& p : l) r.push_back(g.toMm(p));
  return r;
}

// Total order on rings: first vertex (y, x), then size, then every vertex.
bool ringLess(const Ring& a, const Ring& b) {
  // Reads the first vertex, so rings must not be empty; extract passes only canonical loops of at
  // least 3 points.
  const auto key = [](const Point& p) { return std::make_tuple(p.y, p.x); };
  if (key(a.front()) != key(b.front())) return key(a.front()) < key(b.front());
  if (a.size() != b.size()) return a.size() < b.size();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](const Point& p, const Point& q) { return key(p) < key(q); });
}

// Loops are made canonical while still on the grid, where the collinearity test is exact, and only
// then converted to millimetres. Sorting afterwards makes the order independent of the one the
// library delivers. An outline that degenerates is dropped along with its holes.
Region extract(const ISet& s, const Grid& g) {
  std::vector<IPolyWithHoles> polys;
  s.get(polys);
  Region out;
  for (const IPolyWithHoles& p : polys) {
    ILoop outline = canonicalLoop(ILoop(p.begin(), p.end()), true);
    if (outline.empty()) continue;
    RegionPolygon rp;
    rp.outline = loopToMm(outline, g);
    for (auto h = p.begin_holes(); h != p.end_holes(); ++h) {
      ILoop hole = canonicalLoop(ILoop(h->begin(), h->end()), false);
      if (!hole.empty()) rp.holes.push_back(loopToMm(hole, g));
    }
    std::stable_sort(rp.holes.begin(), rp.holes.end(), ringLess);
    out.push_back(std::move(rp));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const RegionPolygon& a, const RegionPolygon& b) { return ringLess(a.outline, b.outline); });
  return out;
}

enum class Op { Union, Intersection, Difference, Xor };

// The grid spans both operands even if the result is small, because both must be snapped with one
// scale and origin before they meet.
Region combine(const Region& a, const Region& b, Op op) {
  using namespace boost::polygon::operators;
  Bounds bounds = regionBounds(a);
  bounds.add(regionBounds(b));
  const Grid g = gridFor(bounds);
  ISet sa = regionSet(a, g);
  const ISet sb = regionSet(b, g);
  ISet out;
  switch (op) {
    case Op::Union:
      // Polygons gathered in one set are read as their union by extract, so no operator is needed.
      sa.insert(sb);
      return extract(sa, g);
    case Op::Intersection:
      out = sa & sb;
      break;
    case Op::Difference:
      // The only case where operand order matters: sb is taken away from sa.
      out = bp::polygon_set_view<ISet, ISet, 3>(sa, sb);
      break;  // 3: subtract
    case Op::Xor:
      out = sa ^ sb;
      break;
  }
  return extract(out, g);
}

// Hole edges count too, since snapping moves area along them just as along outlines.
double perimeter(const Region& r) {
  double sum = 0;
  const auto ringLength = [](const Ring& ring) {
    double len = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) len += distance(ring[j], ring[i]);
    return len;
  };
  for (const RegionPolygon& p : r) {
    sum += ringLength(p.outline);
    for (const Ring& h : p.holes) sum += ringLength(h);
  }
  return sum;
}

// The union of regions in one sweep, and whether its area is one a union can
// have: at least the largest part's, at most the parts' sum (give or take
// what snapping to the grid moves).
Region unionInOneSweep(const std::vector<const Region*>& parts, bool& plausible) {
  Bounds bounds;
  for (const Region* r : parts) bounds.add(regionBounds(*r));
  const Grid g = gridFor(bounds);
  ISet s;
  double largest = 0, sum = 0, edges = 0;
  for (const Region* r : parts) {
    insertRegion(s, *r, g);
    const double a = regionArea(*r);
    largest = std::max(largest, a);
    sum += a;
    edges += perimeter(*r);
  }
  Region out = extract(s, g);
  const double area = regionArea(out);
  // Snapping shifts an edge by no more than about a grid step, so the area moves by at most about
  // edge length times that step. Edges of 400 mm in total at scale 1024 allow 400 / 1024, about
  // 0.39 mm².
  const double slack = edges / g.scale + 1e-9;
  // Two parts of 10 mm² each must give between 10 and 20 mm²; less means that something was lost,
  // more that something was added.
  plausible = area >= largest - slack && area <= sum + slack;
  return out;
}

}  // namespace

// Loops of all rings go into one xor, so a point is inside when an odd number of them cover it. Of
// two nested squares the inner one becomes a hole, whatever their orientations.
Region regionFromRings(const Rings& rings) {
  Bounds bounds;
  for (const Ring& r : rings) addRingBounds(bounds, r);
  const Grid g = gridFor(bounds);
  std::vector<ISet> sets;
  for (const Ring& r : rings) {
    for (const ILoop& loop : simpleLoops(ringToGrid(r, g))) sets.push_back(loopSet(loop));
  }
  if (sets.empty()) return {};
  return extract(xorAll(sets, 0, sets.size()), g);
}

// Xor stays within each ring and the rings are then added up, so two overlapping rings merge here
// where regionFromRings would cancel the overlap.
Region unionOfRings(const Rings& rings) {
  Bounds bounds;
  for (const Ring& r : rings) addRingBounds(bounds, r);
  const Grid g = gridFor(bounds);
  ISet all;
  for (const Ring& r : rings) {
    const auto loops = simpleLoops(ringToGrid(r, g));
    if (loops.size() == 1) {
      all.insert(loopSet(loops[0]));
      continue;
    }
    if (loops.empty()) continue;
    std::vector<ISet> sets;
    for (const ILoop& loop : loops) sets.push_back(loopSet(loop));
    all.insert(xorAll(sets, 0, sets.size()));
  }
  return extract(all, g);
}

Region regionUnion(const Region& a, const Region& b) { return combine(a, b, Op::Union); }
Region regionIntersection(const Region& a, const Region& b) { return combine(a, b, Op::Intersection); }
Region regionDifference(const Region& a, const Region& b) { return combine(a, b, Op::Difference); }
Region regionXor(const Region& a, const Region& b) { return combine(a, b, Op::Xor); }

// Uses absolute areas, so ring orientation does not matter: a 20 x 20 outline with an 8 x 8 hole
// gives 400 - 64 = 336.
double regionArea(const Region& region) {
  double area = 0;
  for (const RegionPolygon& p : region) {
    area += std::fabs(signedArea(p.outline));
    for (const Ring& h : p.holes) area -= std::fabs(signedArea(h));
  }
  return std::max(0.0, area);
}

Rings regionRings(const Region& region) {
  Rings out;
  for (const RegionPolygon& p : region) {
    out.push_back(p.outline);
    out.insert(out.end(), p.holes.begin(), p.holes.end());
  }
  return out;
}

Result<Region> robustUnion(const std::vector<Region>& pieces) {
  Region acc;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bool plausible = false;
    // In the first round acc is empty, which adds no area but still has the piece snapped and made
    // canonical.
    Region next = unionInOneSweep({&acc, &pieces[i]}, plausible);
    if (!plausible) {
      // Move the piece by one grid step so that its edges meet the others elsewhere.
      const double step = kRegionGridMm * 2;
      // The shift is 2 / 1024 mm long, with i as an angle in radians: piece 0 moves along x, piece
      // 1 by about (0.0011, 0.0016) mm.
      const Point shift{step * num::cos(static_cast<double>(i)), step * num::sin(static_cast<double>(i))};
      // Only a copy of the new piece moves; the caller's pieces and the union so far stay where
      // they are.
      Region moved = pieces[i];
      for (RegionPolygon& p : moved) {
        for (Point& q : p.outline) q = q + shift;
        for (Ring& h : p.holes) {
          for (Point& q : h) q = q + shift;
        }
      }
      next = unionInOneSweep({&acc, &moved}, plausible);
      if (!plausible) {
        return makeError("region.unionFailed", "the union of piece " + std::to_string(i) + " failed twice");
      }
    }
    acc = std::move(next);
  }
  return acc;
}

Result<Region> chunkedUnion(const std::vector<Region>& pieces) {
  constexpr std::size_t kChunk = 32;
  if (pieces.empty()) return Region{};
  std::vector<Region> level = pieces;
  // 100 pieces become 4 regions and then 1. The body runs at least once, so a single piece also
  // comes out snapped and canonical.
  do {
    std::vector<Region> next;
    for (std::size_t i = 0; i < level.size(); i += kChunk) {
      const std::size_t end = std::min(level.size(), i + kChunk);
      std::vector<const Region*> parts;
      for (std::size_t k = i; k < end; ++k) parts.push_back(&level[k]);
      bool plausible = false;
      Region u = unionInOneSweep(parts, plausible);
      if (!plausible) {
        // Redoes only this chunk. The piece index in an error counts from the start of the chunk
        // at the current level.
        auto slow = robustUnion(std::vector<Region>(level.begin() + static_cast<std::ptrdiff_t>(i),
                                                    level.begin() + static_cast<std::ptrdiff_t>(end)));
        if (!slow) return slow.error();
        u = std::move(*slow);
      }
      next.push_back(std::move(u));
    }
    level = std::move(next);
  } while (level.size() > 1);
  return std::move(level[0]);
}

}  // namespace engine::geometry
