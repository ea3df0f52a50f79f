/*
 * Repeats the part of a path that lies in one symmetry sector under the axis transforms and joins
 * the copies that meet into components. joinedComponents limits the work, clips the path and picks
 * one of two routes. Closed outlines go through closedComponents, which groups the moved pieces
 * that touch and unites their regions. Open lines go through centerlineComponents, which merges
 * and cuts the copies as edges, groups them by point keys and traces chains with their width
 * profiles. Both routes collect the variants, meaning transform indices, that took part;
 * assignKeys names the components from them at the end.
 */
#include "engine/model/joined_components.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/model/stitch_params.h"

namespace engine::model {

namespace {

using geometry::Bounds;
using geometry::cross;
using geometry::distance;
using geometry::dot;
using geometry::Region;
using geometry::Rings;

// Counts anchors after repetition by 2 · axis.count. With 8 mirror lines the factor is 16, so 1562
// anchors (24992) pass and 1563 (25008) fail.
constexpr std::size_t kMaxTransformedAnchors = 25000;
constexpr std::size_t kMaxStops = 16384;
constexpr std::size_t kMaxComponents = 10000;
// Distance below which points count as touching; pointKey rounds to a grid of the same 1e-7 step.
constexpr double kTolerance = 1e-7;
constexpr int kRefinements = 8;
constexpr double kRefineTolerance = 0.015;

// ---- shared ----------------------------------------------------------------

Path transformPath(const Path& path, const Affine& m) {
  Path out = path;
  for (Subpath& sub : out.subpaths) {
    for (Anchor& a : sub.anchors) {
      a.p = geometry::applyAffine(m, a.p);
      if (a.hIn) a.hIn = geometry::applyAffine(m, *a.hIn);
      if (a.hOut) a.hOut = geometry::applyAffine(m, *a.hOut);
    }
  }
  return out;
}

// Mapping the four control points is enough, since an affine map of a Bezier curve is the curve of
// the mapped points.
Cubic transformCubic(const Cubic& c, const Affine& m) {
  return {geometry::applyAffine(m, c.p0), geometry::applyAffine(m, c.p1), geometry::applyAffine(m, c.p2),
          geometry::applyAffine(m, c.p3)};
}

// Union-find whose roots are the smallest member, so that groups come out
// in the order of their first element.
class Groups {
 public:
  explicit Groups(std::size_t n) : parent_(n) {
    for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
  }
  std::size_t find(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void unite(std::size_t a, std::size_t b) {
    // The smaller root wins whichever way the arguments come, which numbered() relies on.
    a = find(a);
    b = find(b);
    if (a < b) parent_[b] = a;
    else if (b < a) parent_[a] = b;
  }
  // Each element's group index, groups numbered by their first element.
  std::vector<std::size_t> numbered(std::size_t& groupCount) {
    // SIZE_MAX marks a root not numbered yet. With four elements and 1 joined to 3, the answer is
    // 0, 1, 2, 1 and groupCount is 3.
    std::vector<std::size_t> index(parent_.size(), SIZE_MAX), out(parent_.size());
    groupCount = 0;
    for (std::size_t i = 0; i < parent_.size(); ++i) {
      const std::size_t r = find(i);
      if (index[r] == SIZE_MAX) index[r] = groupCount++;
      out[i] = index[r];
    }
    return out;
  }

 private:
  std::vector<std::size_t> parent_;
};

// Keeps the list sorted and free of repeats: {0, 3} with {1, 3} becomes {0, 1, 3}. assignKeys
// needs this order, so that equal sets give equal text.
void addVariants(std::vector<int>& into, const std::vector<int>& more) {
  into.insert(into.end(), more.begin(), more.end());
  std::stable_sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

// Builds keys such as "0.1#0" and "0.1#1": the variants joined by dots, then the count of earlier
// components with the same set. A change in the order of components therefore changes keys.
void assignKeys(std::vector<JoinedComponent>& components) {
  std::map<std::string, int> running;
  for (JoinedComponent& c : components) {
    std::string set;
    for (std::size_t i = 0; i < c.variants.size(); ++i) set += (i ? "." : "") + std::to_string(c.variants[i]);
    c.key = set + "#" + std::to_string(running[set]++);
  }
}

// ---- closed sources: region pieces -------------------------------------------

struct Piece {
  int variant;
  Region region;
  // Outline flattened to points for the touch test; the box encloses these points.
  Rings flat;
  Bounds box;
};

// Clamping t keeps the nearest point on the segment, and a segment of zero length falls back to
// the distance from a.
double segmentDistance(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = dot(ab, ab);
  const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return distance(p, a + ab * t);
}

bool within(const Bounds& box, Point p) {
  return p.x >= box.minX - kTolerance && p.x <= box.maxX + kTolerance && p.y >= box.minY - kTolerance &&
         p.y <= box.maxY + kTolerance;
}

// A vertex of x lies within 1e-7 of an edge of y.
bool vertexOnEdge(const Piece& x, const Piece& y) {
  for (const auto& ring : x.flat) {
    for (Point v : ring) {
      if (!within(y.box, v)) continue;
      for (const auto& other : y.flat) {
        for (std::size_t i = 0; i < other.size(); ++i) {
          if (segmentDistance(v, other[i], other[(i + 1) % other.size()]) <= kTolerance) return true;
        }
      }
    }
  }
  return false;
}

// The vertex test runs both ways because contact may show from one side alone: a small square
// resting on the middle of a long edge has vertices on that edge, while the long edge has none on
// the square.
bool touches(const Piece& x, const Piece& y) {
  const bool apart = y.box.minX > x.box.maxX + kTolerance || y.box.maxX < x.box.minX - kTolerance ||
                     y.box.minY > x.box.maxY + kTolerance || y.box.maxY < x.box.minY - kTolerance;
  return !apart && (vertexOnEdge(x, y) || vertexOnEdge(y, x));
}

// Cuts the clipped outline into polygons once, repeats them under each transform and joins the
// copies that touch. Groups keep the order of their first piece, which is by transform and then by
// polygon.
Result<std::vector<JoinedComponent>> closedComponents(const Path& clipped, const Sector& sector,
                                                      const std::vector<Affine>& transforms) {
  std::vector<Path> polygons;
  for (const auto& polygon : joinedRegion(clipped)) {
    auto path = joinedRegionPath({polygon}, {clipped});
    if (!path) continue;
    Path held = holdToBoundary(sector, *path);
    if (!held.subpaths.empty()) polygons.push_back(std::move(held));
  }
  std::vector<Path> sources;
  std::vector<Piece> pieces;
  for (std::size_t v = 0; v < transforms.size(); ++v) {
    // Kept beside the pieces because joinedRegionPath is later given the whole moved curves, not
    // the flattened outlines.
    sources.push_back(transformPath(clipped, transforms[v]));
    for (const Path& polygon : polygons) {
      const Path moved = transformPath(polygon, transforms[v]);
      Piece piece{static_cast<int>(v), joinedRegion(moved), geometry::pathRings(moved, 0.02), {}};
      for (const auto& ring : piece.flat) piece.box.add(geometry::pointsBounds(ring));
      pieces.push_back(std::move(piece));
    }
  }
  Groups groups(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      // Comparing roots first spares the costly touch test for pieces already joined through
      // others.
      if (groups.find(i) != groups.find(j) && touches(pieces[i], pieces[j])) groups.unite(i, j);
    }
  }
  std::size_t groupCount = 0;
  const std::vector<std::size_t> groupOf = groups.numbered(groupCount);
  if (groupCount > kMaxComponents) return makeError("symmetry.joined.empty", "more than 10,000 components");
  std::vector<JoinedComponent> out(groupCount);
  std::vector<std::vector<Region>> regions(groupCount);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    regions[groupOf[i]].push_back(pieces[i].region);
    addVariants(out[groupOf[i]].variants, {pieces[i].variant});
  }
  for (std::size_t g = 0; g < groupCount; ++g) {
    auto merged = geometry::robustUnion(regions[g]);
    if (!merged) return merged.error();
    std::vector<Path> curves;
    for (int v : out[g].variants) curves.push_back(sources[v]);
    auto path = joinedRegionPath(*merged, curves);
    // Unlike the sector polygons above, which are skipped, a group without a path fails the call.
    if (!path) return makeError("symmetry.joined.empty", "a joined outline has no area");
    out[g].path = std::move(*path);
  }
  return out;
}

// ---- open sources: the centreline network ------------------------------------

// Edge parameter u in [lo, hi] stands for the source arc position a + b·u.
struct WidthMap {
  // An edge covering source positions 0.25 to 1 has a = 0.25 and b = 0.75, so u = 0.2 stands for
  // 0.4. b is negative where the edge runs against its source.
  double a, b, lo, hi;
};

// One cubic of the network. startKey and endKey must stay the keys of c.p0 and c.p3, because
// grouping and tracing compare keys and not points. Several width maps may cover the same stretch
// once edges are merged.
struct Edge {
  Cubic c;
  std::vector<int> variants;
  std::string startKey, endKey;
  double length = 0;
  std::vector<double> knots;  // profile stops inside the edge, in its parameter
  std::vector<WidthMap> width;
};

// Rounds to 1e-7 steps so that ends computed through different transforms can match as text. The
// cast to an integer also gives -0 and 0 the same key. Points on either side of a rounding
// boundary get different keys, however close they are.
std::string pointKey(Point p) {
  auto scaled = [](double v) { return std::to_string(static_cast<long long>(num::jsRound(v * 1e7))); };
  return scaled(p.x) + "," + scaled(p.y);
}

std::string cubicKey(const Cubic& c) {
  return pointKey(c.p0) + ";" + pointKey(c.p1) + ";" + pointKey(c.p2) + ";" + pointKey(c.p3);
}

Cubic reversed(const Cubic& c) { return {c.p3, c.p2, c.p1, c.p0}; }

void sortKnots(std::vector<double>& knots) {
  std::stable_sort(knots.begin(), knots.end());
  knots.erase(std::unique(knots.begin(), knots.end(), [](double x, double y) { return y - x <= 1e-12; }), knots.end());
}

// The width map seen through the edge parameter u = alpha + beta·w, for the
// part of w in [0, 1] where it applies; nothing when that part is empty.
std::optional<WidthMap> throughLinear(const WidthMap& m, double alpha, double beta) {
  // beta must not be 0; a negative one, from an edge running the other way, swaps the limits.
  // Example: the map a = 0, b = 1 over [0, 1] with alpha = 0.25, beta = 0.5 gives limits -0.5 and
  // 1.5, cut to [0, 1], and the map 0.25 + 0.5·w.
  double lo = (m.lo - alpha) / beta, hi = (m.hi - alpha) / beta;
  if (lo > hi) std::swap(lo, hi);
  lo = std::max(lo, 0.0);
  hi = std::min(hi, 1.0);
  if (lo > hi) return std::nullopt;
  return WidthMap{m.a + m.b * alpha, m.b * beta, lo, hi};
}

// Part [u0, u1] of an edge, as a straight edge from p to q.
Edge straightPart(const Edge& e, double u0, double u1, Point p, Point q) {
  // Knots and width maps are rescaled to the part: a knot at 0.4 in the part 0.2 to 0.6 lands at
  // 0.5. Knots at the part's ends are left out, as chainProfile samples the ends anyway.
  Edge out{straightCubic(p, q), e.variants, pointKey(p), pointKey(q), e.length * (u1 - u0), {}, {}};
  const double span = u1 - u0;
  for (double k : e.knots) {
    const double w = (k - u0) / span;
    if (w > 1e-9 && w < 1 - 1e-9) out.knots.push_back(w);
  }
  for (const WidthMap& m : e.width) {
    if (auto part = throughLinear(m, u0, span)) out.width.push_back(*part);
  }
  return out;
}

// The widest of the maps covering u counts. Where none covers it, the nearest map is read at its
// closer end, and an edge without maps gives 0. The 1e-9 margin absorbs rounding in limits that
// were recomputed.
double widthOf(const Edge& e, double u, const WidthCurve& curve) {
  double best = -1;
  for (const WidthMap& m : e.width) {
    if (u >= m.lo - 1e-9 && u <= m.hi + 1e-9) best = std::max(best, curve.at(m.a + m.b * u));
  }
  if (best < 0 && !e.width.empty()) {
    const WidthMap* nearest = &e.width[0];
    auto gap = [u](const WidthMap& m) { return u < m.lo ? m.lo - u : (u > m.hi ? u - m.hi : 0); };
    for (const WidthMap& m : e.width) {
      if (gap(m) < gap(*nearest)) nearest = &m;
    }
    best = curve.at(nearest->a + nearest->b * std::clamp(u, nearest->lo, nearest->hi));
  }
  return std::clamp(best, 0.0, 8.0);
}

// Turns the open sub-paths into one edge per segment and transform. Positions run from 0 to 1 over
// each sub-path by its own length, so the width profile applies to each sub-path in full.
std::vector<Edge> sourceEdges(const Path& clipped, const std::vector<Affine>& transforms,
                              const std::vector<WidthStop>& stops) {
  std::vector<Edge> edges;
  for (std::size_t v = 0; v < transforms.size(); ++v) {
    for (const Subpath& sub : clipped.subpaths) {
      std::vector<Cubic> segments;
      std::vector<double> lengths;
      double total = 0;
      for (std::size_t k = 0; k + 1 < sub.anchors.size(); ++k) {
        segments.push_back(segmentAsCubic(sub.anchors[k], sub.anchors[k + 1]));
        lengths.push_back(geometry::cubicLength(segments.back()));
        total += lengths.back();
      }
      double along = 0;
      for (std::size_t k = 0; k < segments.size(); ++k) {
        // Positions come from the untransformed lengths, so copies of a segment share them. For
        // segments of 10 and 30 mm the second spans 0.25 to 1, and a stop at 0.4 becomes the knot
        // 0.2.
        const double pos0 = total > 0 ? along / total : 0;
        along += lengths[k];
        const double pos1 = total > 0 ? along / total : 0;
        const Cubic c = transformCubic(segments[k], transforms[v]);
        const double length = geometry::cubicLength(c);
        // Skipped after `along` has advanced, so the positions of later segments stay right.
        if (length <= kTolerance) continue;
        Edge e{c, {static_cast<int>(v)}, pointKey(c.p0), pointKey(c.p3), length, {}, {{pos0, pos1 - pos0, 0, 1}}};
        for (const WidthStop& s : stops) {
          if (s.position > pos0 && s.position < pos1) e.knots.push_back((s.position - pos0) / (pos1 - pos0));
        }
        edges.push_back(std::move(e));
      }
    }
  }
  return edges;
}

bool onLine(Point p, Point center, Point direction) { return std::fabs(cross(direction, p - center)) <= kTolerance; }

// Besides lying on the line, the handles must sit where straightCubic puts them. An edge with
// other handles passes through mergeMirrorLines unchanged, since the merging there treats the
// parameter as even along the line.
bool isLineEdge(const Edge& e, Point center, Point direction) {
  const Cubic& c = e.c;
  for (Point p : {c.p0, c.p1, c.p2, c.p3}) {
    if (!onLine(p, center, direction)) return false;
  }
  const Cubic straight = straightCubic(c.p0, c.p3);
  return distance(c.p1, straight.p1) <= kTolerance && distance(c.p2, straight.p2) <= kTolerance;
}

// lo and hi are signed distances from the centre along the mirror line. The end points are carried
// along, so that results reuse given coordinates rather than recomputed ones.
struct Span {
  double lo, hi;
  Point loPoint, hiPoint;
  std::size_t edge;
};

// `at` is a distance along the mirror line in mergeMirrorLines and a fraction of the edge in
// cutAtEndpoints.
struct Cut {
  double at;
  Point point;
};

// Edges that run along a mirror line, as the transforms repeat them onto
// each other: merged into intervals and cut at their ends, the centre and
// where other edges end on them; each part carries the variants and the
// widest width of the edges covering it.
std::vector<Edge> mergeMirrorLines(const std::vector<Edge>& edges, const SymmetryAxisGeometry& axis) {
  const Point c = axis.center;
  // -1 marks an edge on no mirror line; otherwise the first line that fits is taken.
  std::vector<int> lineOf(edges.size(), -1);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (int k = 0; k < axis.count && lineOf[i] < 0; ++k) {
      if (isLineEdge(edges[i], c, mirrorDirection(axis, k))) lineOf[i] = k;
    }
  }
  std::vector<Edge> out;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (lineOf[i] < 0) out.push_back(edges[i]);
  }
  for (int k = 0; k < axis.count; ++k) {
    const Point d = mirrorDirection(axis, k);
    std::vector<Span> spans;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (lineOf[i] != k) continue;
      const Point p = edges[i].c.p0, q = edges[i].c.p3;
      const double sp = dot(p - c, d), sq = dot(q - c, d);
      spans.push_back(sp <= sq ? Span{sp, sq, p, q, i} : Span{sq, sp, q, p, i});
    }
    // The sweep below needs the spans by their low end. Spans [0, 5], [3, 8], [8, 10] and [12, 15]
    // give the intervals [0, 10] and [12, 15].
    std::stable_sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.lo < y.lo; });
    for (std::size_t first = 0; first < spans.size();) {
      std::size_t last = first;
      Span merged = spans[first];
      while (last + 1 < spans.size() && spans[last + 1].lo <= merged.hi + kTolerance) {
        ++last;
        if (spans[last].hi > merged.hi) {
          merged.hi = spans[last].hi;
          merged.hiPoint = spans[last].hiPoint;
        }
      }
      std::vector<Cut> cuts{{merged.lo, merged.loPoint}, {merged.hi, merged.hiPoint}};
      // With several mirror lines the centre is where they cross, so an interval running through
      // it is cut there.
      if (axis.count > 1 && merged.lo < -kTolerance && merged.hi > kTolerance) cuts.push_back({0, c});
      for (std::size_t j = 0; j < edges.size(); ++j) {
        // Edges on this same line are skipped: their inner ends become knots below, not cuts.
        if (lineOf[j] == k) continue;
        for (Point q : {edges[j].c.p0, edges[j].c.p3}) {
          const double s = dot(q - c, d);
          if (onLine(q, c, d) && s > merged.lo + kTolerance && s < merged.hi - kTolerance) cuts.push_back({s, q});
        }
      }
      std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.at < y.at; });
      std::vector<Cut> distinct;
      for (const Cut& cut : cuts) {
        if (distinct.empty() || cut.at - distinct.back().at > kTolerance) distinct.push_back(cut);
      }
      for (std::size_t i = 0; i + 1 < distinct.size(); ++i) {
        const Cut from = distinct[i], to = distinct[i + 1];
        Edge part{straightCubic(from.point, to.point),
                  {},
                  pointKey(from.point),
                  pointKey(to.point),
                  distance(from.point, to.point),
                  {},
                  {}};
        for (std::size_t s = first; s <= last; ++s) {
          if (std::min(spans[s].hi, to.at) - std::max(spans[s].lo, from.at) <= kTolerance) continue;
          const Edge& e = edges[spans[s].edge];
          addVariants(part.variants, e.variants);
          const double e0 = dot(e.c.p0 - c, d), e3 = dot(e.c.p3 - c, d);
          // alpha is the edge's parameter at the start of the part and beta its change over the
          // part. For the part from 2 to 6, an edge running 0 to 10 gives 0.2 and 0.4, one running
          // 10 to 0 gives 0.8 and -0.4.
          const double alpha = (from.at - e0) / (e3 - e0), beta = (to.at - from.at) / (e3 - e0);
          for (const WidthMap& m : e.width) {
            if (auto mapped = throughLinear(m, alpha, beta)) part.width.push_back(*mapped);
          }
          // The covering edge's own ends are marks as well, because the widest width may jump
          // where an edge stops.
          std::vector<double> marks{0, 1};
          marks.insert(marks.end(), e.knots.begin(), e.knots.end());
          for (double u : marks) {
            const double w = (u - alpha) / beta;
            if (w > 1e-9 && w < 1 - 1e-9) part.knots.push_back(w);
          }
        }
        sortKnots(part.knots);
        out.push_back(std::move(part));
      }
      first = last + 1;
    }
  }
  return out;
}

bool isStraightEdge(const Edge& e) {
  const Point chord = e.c.p3 - e.c.p0;
  const double len2 = dot(chord, chord);
  // Turns away chords under 1e-7, so that cutAtEndpoints can divide by the squared length.
  if (len2 < 1e-14) return false;
  // The cross product grows with the chord, so the tolerance does too: for a chord of 100 the
  // limit 1e-5 again means 1e-7 off the line.
  const double tol = kTolerance * std::max(1.0, std::sqrt(len2));
  return std::fabs(cross(e.c.p1 - e.c.p0, chord)) <= tol && std::fabs(cross(e.c.p2 - e.c.p0, chord)) <= tol;
}

// Straight edges cut wherever another edge ends strictly inside them.
std::vector<Edge> cutAtEndpoints(const std::vector<Edge>& edges) {
  std::vector<Edge> out;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& e = edges[i];
    if (!isStraightEdge(e)) {
      out.push_back(e);
      continue;
    }
    const Point p0 = e.c.p0, chord = e.c.p3 - e.c.p0;
    const double len2 = dot(chord, chord);
    const double tol = kTolerance * std::max(1.0, std::sqrt(len2));
    const Bounds box = geometry::pointsBounds({e.c.p0, e.c.p3});
    std::vector<Cut> cuts;
    for (std::size_t j = 0; j < edges.size(); ++j) {
      if (j == i) continue;
      for (Point q : {edges[j].c.p0, edges[j].c.p3}) {
        if (q.x < box.minX - tol || q.x > box.maxX + tol || q.y < box.minY - tol || q.y > box.maxY + tol) continue;
        if (std::fabs(cross(q - p0, chord)) > tol) continue;
        const double t = dot(q - p0, chord) / len2;
        if (t > kTolerance && t < 1 - kTolerance) cuts.push_back({t, q});
      }
    }
    if (cuts.empty()) {
      out.push_back(e);
      continue;
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.at < y.at; });
    std::vector<Cut> stops{{0, e.c.p0}};
    for (const Cut& cut : cuts) {
      // A cut sharing its key with the one before is dropped, since a part between them would
      // start and end at the same node.
      if (pointKey(cut.point) != pointKey(stops.back().point)) stops.push_back(cut);
    }
    if (pointKey(stops.back().point) == pointKey(e.c.p3)) stops.pop_back();
    stops.push_back({1, e.c.p3});
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
      out.push_back(straightPart(e, stops[k].at, stops[k + 1].at, stops[k].point, stops[k + 1].point));
    }
  }
  return out;
}

// Edges with the same control points, forwards or backwards, become one.
std::vector<Edge> mergeDuplicates(const std::vector<Edge>& edges) {
  // The first copy keeps its direction and collects the variants, knots and width maps of the
  // others. Two coincident edges left apart could be traced as a loop there and back.
  std::vector<Edge> out;
  std::map<std::string, std::size_t> index;
  for (const Edge& e : edges) {
    auto forward = index.find(cubicKey(e.c));
    auto backward = forward == index.end() ? index.find(cubicKey(reversed(e.c))) : index.end();
    if (forward == index.end() && backward == index.end()) {
      index.emplace(cubicKey(e.c), out.size());
      out.push_back(e);
      continue;
    }
    const bool flip = forward == index.end();
    Edge& into = out[flip ? backward->second : forward->second];
    addVariants(into.variants, e.variants);
    for (double k : e.knots) into.knots.push_back(flip ? 1 - k : k);
    sortKnots(into.knots);
    // Seen backwards, u becomes 1 - u. The map a = 0.25, b = 0.5 over [0, 0.5] turns into a =
    // 0.75, b = -0.5 over [0.5, 1].
    for (const WidthMap& m : e.width) into.width.push_back(flip ? WidthMap{m.a + m.b, -m.b, 1 - m.hi, 1 - m.lo} : m);
  }
  return out;
}

// Points into the edge vector of centerlineComponents, which must not change while chains are in
// use.
struct ChainStep {
  const Edge* edge;
  bool backward;
};

Cubic orientedCubic(const ChainStep& s) { return s.backward ? reversed(s.edge->c) : s.edge->c; }

// Chains of one component: from every endpoint where not exactly two edges
// meet, then around the loops that remain.
std::vector<std::vector<ChainStep>> traceChains(const std::vector<const Edge*>& edges) {
  // Lists the edges at each node; an edge whose ends share a key is listed twice. `order` keeps
  // nodes as first met, as the map would sort them by text.
  std::map<std::string, std::vector<std::size_t>> incident;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (const std::string* key : {&edges[i]->startKey, &edges[i]->endKey}) {
      auto& list = incident[*key];
      if (list.empty()) order.push_back(*key);
      list.push_back(i);
    }
  }
  std::vector<bool> taken(edges.size(), false);
  std::vector<std::vector<ChainStep>> chains;
  auto trace = [&](const std::string& start, std::size_t first) {
    std::vector<ChainStep> chain;
    std::string at = start;
    std::size_t edge = first;
    while (true) {
      taken[edge] = true;
      const bool backward = edges[edge]->startKey != at;
      chain.push_back({edges[edge], backward});
      at = backward ? edges[edge]->startKey : edges[edge]->endKey;
      const auto& here = incident[at];
      if (here.size() != 2) break;
      // At a node of two edges one is the edge just walked, so the way on is the other. If that is
      // taken too, the loop has closed.
      const std::size_t next = taken[here[0]] ? here[1] : here[0];
      if (taken[next]) break;
      edge = next;
    }
    chains.push_back(std::move(chain));
  };
  for (const std::string& key : order) {
    const auto list = incident[key];
    // Edges a-j, j-b and j-c give three chains, as the junction j holds three edges and ends a
    // walk that reaches it.
    if (list.size() == 2) continue;
    for (std::size_t e : list) {
      if (!taken[e]) trace(key, e);
    }
  }
  // What remains has two edges at each node, so these are loops, begun at their first edge.
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (!taken[e]) trace(edges[e]->startKey, e);
  }
  return chains;
}

// The chain must not be empty. Closure follows the node keys that traceChains used, and the two
// corrections below bring the answer of chainCubics in line with them.
Subpath chainPath(const std::vector<ChainStep>& chain) {
  std::vector<Cubic> cubics;
  for (const ChainStep& s : chain) cubics.push_back(orientedCubic(s));
  const std::string& start = chain.front().backward ? chain.front().edge->endKey : chain.front().edge->startKey;
  const std::string& end = chain.back().backward ? chain.back().edge->startKey : chain.back().edge->endKey;
  Subpath sub = chainCubics(cubics, true);
  if (start == end && !sub.closed) {
    // Ends that share a key close the chain even where they differ below it.
    sub.anchors.pop_back();
    // The dropped last anchor stood for the same node as the first, so its incoming handle moves
    // there.
    sub.anchors[0].hIn = cubics.back().p2;
    sub.closed = true;
  } else if (start != end && sub.closed) {
    sub = chainCubics(cubics, false);
  }
  return sub;
}

// The width profile along a chain: stops at the knots and at eighths of
// every edge, refined where the interpolation strays more than 0.015 mm.
Result<std::vector<WidthStop>> chainProfile(const std::vector<ChainStep>& chain, const WidthCurve& curve) {
  std::vector<double> starts;
  double total = 0;
  for (const ChainStep& s : chain) {
    starts.push_back(total);
    total += s.edge->length;
  }
  // `local` runs along the chain, so edges walked backwards need 1 - local; their knots are turned
  // the same way below.
  auto widthAtEdge = [&](const ChainStep& s, double local) {
    return widthOf(*s.edge, s.backward ? 1 - local : local, curve);
  };
  auto trueWidth = [&](double x) {
    const double along = x * total;
    std::size_t k = 0;
    while (k + 1 < chain.size() && starts[k] + chain[k].edge->length < along) ++k;
    const double len = chain[k].edge->length;
    return widthAtEdge(chain[k], len > 0 ? std::clamp((along - starts[k]) / len, 0.0, 1.0) : 0.0);
  };
  std::vector<WidthStop> stops;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const double len = chain[k].edge->length;
    std::vector<double> locals;
    for (int i = 0; i <= 8; ++i) locals.push_back(i / 8.0);
    for (double knot : chain[k].edge->knots) locals.push_back(chain[k].backward ? 1 - knot : knot);
    for (double local : locals) stops.push_back({(starts[k] + local * len) / total, widthAtEdge(chain[k], local)});
  }
  // Sorts the stops, clamps widths to 0 to 8 mm and merges those at the same position. Where one
  // edge ends at 3 mm and the next starts at 4, the joint keeps 4.
  auto settle = [](std::vector<WidthStop>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const WidthStop& x, const WidthStop& y) { return x.position < y.position; });
    std::vector<WidthStop> merged;
    for (const WidthStop& s : list) {
      const WidthStop clamped{s.position, std::clamp(s.widthMm, 0.0, 8.0)};
      if (!merged.empty() && clamped.position - merged.back().position <= 1e-10) {
        merged.back().widthMm = std::max(merged.back().widthMm, clamped.widthMm);
      } else {
        merged.push_back(clamped);
      }
    }
    list = std::move(merged);
  };
  settle(stops);
  // A round tests the quarter points between neighbours and adds the true width where the curve is
  // off; between 0.2 and 0.3 it tests 0.225, 0.25 and 0.275. What is still off after the last
  // round stays.
  for (int round = 0; round < kRefinements && stops.size() >= 2 && stops.size() <= kMaxStops; ++round) {
    const WidthCurve interpolated(stops);
    std::vector<WidthStop> added;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
      for (double f : {0.25, 0.5, 0.75}) {
        const double x = stops[i].position + f * (stops[i + 1].position - stops[i].position);
        const double w = trueWidth(x);
        if (std::fabs(interpolated.at(x) - w) > kRefineTolerance) added.push_back({x, w});
      }
    }
    if (added.empty()) break;
    stops.insert(stops.end(), added.begin(), added.end());
    settle(stops);
  }
  if (stops.size() > kMaxStops) return makeError("symmetry.tooLarge", "a width profile needs more than 16,384 stops");
  // Sums and division can leave the last position a hair off 1, so both ends are pinned.
  stops.front().position = 0;
  stops.back().position = 1;
  return stops;
}

Result<std::vector<JoinedComponent>> centerlineComponents(const Path& clipped, const SymmetryAxisGeometry& axis,
                                                          const std::vector<Affine>& transforms,
                                                          const std::optional<WidthCurve>& curve,
                                                          const std::vector<WidthStop>& stops) {
  std::vector<Edge> edges = sourceEdges(clipped, transforms, stops);
  // The order matters: merging and cutting can give overlapping copies the same control points, so
  // duplicates are looked for last.
  edges = mergeDuplicates(cutAtEndpoints(mergeMirrorLines(edges, axis)));
  std::map<std::string, std::size_t> nodes;
  for (const Edge& e : edges) {
    // emplace leaves a known key alone, so nodes.size() gives the next free number and the numbers
    // have no gaps.
    nodes.emplace(e.startKey, nodes.size());
    nodes.emplace(e.endKey, nodes.size());
  }
  Groups groups(nodes.size());
  for (const Edge& e : edges) groups.unite(nodes[e.startKey], nodes[e.endKey]);
  std::vector<std::size_t> rootOrder;  // component roots by first edge
  std::vector<std::vector<const Edge*>> members;
  for (const Edge& e : edges) {
    const std::size_t root = groups.find(nodes[e.startKey]);
    auto at = std::find(rootOrder.begin(), rootOrder.end(), root);
    if (at == rootOrder.end()) {
      rootOrder.push_back(root);
      members.emplace_back();
      at = rootOrder.end() - 1;
    }
    members[static_cast<std::size_t>(at - rootOrder.begin())].push_back(&e);
    if (members.size() > kMaxComponents) return makeError("symmetry.joined.empty", "more than 10,000 components");
  }
  std::vector<JoinedComponent> out;
  for (const auto& component : members) {
    JoinedComponent joined;
    joined.centerline = true;
    for (const Edge* e : component) addVariants(joined.variants, e->variants);
    for (const auto& chain : traceChains(component)) {
      // One sub-path per chain; with a curve, profiles gets an entry for each, so the two lists
      // run in parallel.
      joined.path.subpaths.push_back(chainPath(chain));
      if (curve) {
        auto profile = chainProfile(chain, *curve);
        if (!profile) return profile.error();
        joined.profiles.push_back(std::move(*profile));
      }
    }
    out.push_back(std::move(joined));
  }
  return out;
}

}  // namespace

// Answers the clipped source together with its joined components. The anchor count is checked
// before the clipping, and a clipped source with both open and closed sub-paths fails, as each
// route handles one kind.
Result<JoinedResult> joinedComponents(const Path& path, const SymmetryAxisGeometry& axis, int sector,
                                      const nlohmann::json& widthProfile) {
  std::size_t anchors = 0;
  for (const Subpath& sub : path.subpaths) anchors += sub.anchors.size();
  if (anchors * 2 * static_cast<std::size_t>(axis.count) > kMaxTransformedAnchors) {
    return makeError("symmetry.tooLarge", "more than 25,000 transformed anchors");
  }
  auto clipped = clipToSector(path, axis, sector);
  if (!clipped) return clipped.error();
  if (clipped->subpaths.empty()) return makeError("symmetry.joined.empty", "nothing of the source lies in the sector");
  bool anyClosed = false, anyOpen = false;
  for (const Subpath& sub : clipped->subpaths) (sub.closed ? anyClosed : anyOpen) = true;
  if (anyClosed && anyOpen) return makeError("symmetry.joined.unsupported", "open and closed sub-paths mixed");
  const std::vector<Affine> transforms = axisTransforms(axis);
  Result<std::vector<JoinedComponent>> components = std::vector<JoinedComponent>{};
  if (anyClosed) {
    components = closedComponents(*clipped, Sector(axis, sector), transforms);
  } else {
    std::optional<WidthCurve> curve;
    std::vector<WidthStop> stops;
    // A null profile, or one that fails its check, is no error: the components then carry no
    // profiles. Closed sources do not read the profile at all.
    if (!widthProfile.is_null() && validateWidthProfile(widthProfile)) {
      stops = stopsFromJson(widthProfile);
      curve.emplace(stops);
    }
    components = centerlineComponents(*clipped, axis, transforms, curve, stops);
  }
  if (!components) return components.error();
  if (components->empty() || components->size() > kMaxComponents) {
    return makeError("symmetry.joined.empty", "the source gives no component");
  }
  // Runs when the order of the components is final, because the keys count along that order.
  assignKeys(*components);
  return JoinedResult{std::move(*clipped), std::move(*components)};
}

}  // namespace engine::model
