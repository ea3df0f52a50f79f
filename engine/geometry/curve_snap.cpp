/*
 * Rebuilds a ring of points as a sub-path that reuses the curves of its source paths. chainsOf
 * turns the sources into cubics, snapPoint ties each ring vertex to the nearest of them, and
 * chainPiece cuts out the stretch between two neighbouring snaps, which pieceFitsEdge accepts or
 * refuses. snapRingToCurves then strings the accepted pieces together, keeping the ring's own
 * vertices as anchors. followsRing has the last word on any result, whether a whole source
 * sub-path or a joined one.
 */
#include "engine/geometry/curve_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/box_tree.h"
#include "engine/geometry/cubic.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"

namespace engine::geometry {

namespace {

constexpr double kSnapMm = 0.1;
constexpr double kPieceDeviationMm = 0.2;
constexpr double kPieceExtraLengthMm = 0.4;
constexpr double kResultDeviationMm = 0.15;
// 25 samples lie 1/24 apart, so the search window spans at most 1/12 of the parameter range; ten
// cuts to two thirds shrink it to about 0.0014.
constexpr int kSamples = 25;
constexpr int kRefinements = 10;

// One source sub-path as cubics; the three vectors share the segment index. sub points into the
// caller's sources, which must outlive the chain.
struct Chain {
  const model::Subpath* sub;
  std::vector<Cubic> segments;
  std::vector<bool> straight;  // segments without handles give straight edges back
  std::vector<Bounds> boxes;   // control-point boxes grown by the snap distance
};

// A ring vertex's place on the sources. The other fields mean something only when found is true.
struct Snap {
  bool found = false;
  std::size_t chain = 0;
  std::size_t segment = 0;
  double t = 0;
  Point p;
};

std::vector<Chain> chainsOf(const std::vector<model::Path>& sources) {
  std::vector<Chain> chains;
  for (const model::Path& path : sources) {
    for (const model::Subpath& sub : path.subpaths) {
      const std::size_t n = sub.anchors.size();
      if (n < 2) continue;
      Chain c{&sub, {}, {}, {}};
      // A closed sub-path has one more segment, from its last anchor back to the first.
      const std::size_t count = sub.closed ? n : n - 1;
      for (std::size_t i = 0; i < count; ++i) {
        const Cubic cubic = segmentCubic(sub.anchors[i], sub.anchors[(i + 1) % n]);
        Bounds b;
        for (Point q : {cubic.p0, cubic.p1, cubic.p2, cubic.p3}) b.add(q);
        b.minX -= kSnapMm, b.minY -= kSnapMm, b.maxX += kSnapMm, b.maxY += kSnapMm;
        c.segments.push_back(cubic);
        c.straight.push_back(segmentIsStraight(sub.anchors[i], sub.anchors[(i + 1) % n]));
        c.boxes.push_back(b);
      }
      chains.push_back(std::move(c));
    }
  }
  return chains;
}

Snap snapPoint(Point v, const std::vector<Chain>& chains) {
  Snap best;
  // Starts at the limit, so a point exactly 0.1 mm away still counts; on equal distances the later
  // segment wins.
  double bestD = kSnapMm;
  for (std::size_t c = 0; c < chains.size(); ++c) {
    for (std::size_t s = 0; s < chains[c].segments.size(); ++s) {
      const Bounds& b = chains[c].boxes[s];
      // A cubic stays within the box of its control points, so a vertex outside the grown box is
      // beyond snapping distance.
      if (v.x < b.minX || v.x > b.maxX || v.y < b.minY || v.y > b.maxY) continue;
      const Cubic& cubic = chains[c].segments[s];
      double t;
      if (chains[c].straight[s]) {
        // A straight segment: the exact projection.
        const Point ab = cubic.p3 - cubic.p0;
        const double l2 = dot(ab, ab);
        t = l2 > 0 ? std::clamp(dot(v - cubic.p0, ab) / l2, 0.0, 1.0) : 0;
      } else {
        int k = 0;
        double kd = INFINITY;
        for (int i = 0; i < kSamples; ++i) {
          const double d = distance(cubic.at(i / double(kSamples - 1)), v);
          if (d < kd) kd = d, k = i;
        }
        // The nearest sample's two neighbours bound the search, cut off at the curve's ends.
        double lo = std::max(0.0, (k - 1) / double(kSamples - 1)), hi = std::min(1.0, (k + 1) / double(kSamples - 1));
        for (int r = 0; r < kRefinements; ++r) {
          const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
          if (distance(cubic.at(m1), v) <= distance(cubic.at(m2), v)) {
            hi = m2;
          } else {
            lo = m1;
          }
        }
        t = (lo + hi) / 2;
      }
      const Point p = cubic.at(t);
      const double d = distance(p, v);
      if (d <= bestD) {
        bestD = d;
        best = {true, c, s, t, p};
      }
    }
  }
  return best;
}

// The part of a cubic between parameters a < b.
Cubic subCubic(const Cubic& c, double a, double b) {
  if (a <= 0 && b >= 1) return c;
  const Cubic right = a > 0 ? c.split(a).second : c;
  if (b >= 1) return right;
  // b has to be rescaled to the part left after the first split: from 0.25 to 0.75, t is 0.5 /
  // 0.75 = 2/3.
  const double t = a < 1 ? (b - a) / (1 - a) : 0;
  return right.split(t).first;
}

Cubic reversed(const Cubic& c) { return {c.p3, c.p2, c.p1, c.p0}; }

struct PieceCubic {
  Cubic cubic;
  bool straight;
};

// The chain piece from snap a to snap b going forward (or backward) along
// the chain over at most 2 segments; nothing when it would need more.
std::optional<std::vector<PieceCubic>> chainPiece(const Chain& chain, const Snap& a, const Snap& b, bool forward) {
  const std::size_t n = chain.segments.size();
  const bool closed = chain.sub->closed;
  // A backward piece is cut as the forward piece from b to a and turned round at the end, so the
  // segment logic exists for one direction.
  const Snap& from = forward ? a : b;
  const Snap& to = forward ? b : a;
  std::vector<PieceCubic> piece;
  const auto part = [&](std::size_t seg, double t0, double t1) {
    piece.push_back({subCubic(chain.segments[seg], t0, t1), chain.straight[seg]});
  };
  if (from.segment == to.segment && from.t <= to.t) {
    part(from.segment, from.t, to.t);
  } else {
    const std::size_t next = from.segment + 1;
    // On a closed chain the last segment is followed by the first: with 4 segments, a piece may
    // run from segment 3 into segment 0.
    const bool adjacent = next == to.segment || (closed && next == n && to.segment == 0);
    if (!adjacent) return std::nullopt;
    part(from.segment, from.t, 1);
    part(to.segment, 0, to.t);
  }
  if (!forward) {
    std::reverse(piece.begin(), piece.end());
    // Reversing the list alone would leave each cubic running the old way, so its control points
    // are swapped as well.
    for (PieceCubic& c : piece) c.cubic = reversed(c.cubic);
  }
  return piece;
}

bool pieceFitsEdge(const std::vector<PieceCubic>& piece, Point a, Point b) {
  double len = 0;
  for (const auto& [c, straight] : piece) {
    for (int i = 1; i <= 8; ++i) {
      if (distanceToSegment(c.at(i / 8.0), a, b) > kPieceDeviationMm) return false;
    }
    len += cubicLength(c);
  }
  // Catches a piece that doubles back while staying close to the edge: for an edge of 1 mm, up to
  // 1.4 mm of curve is accepted.
  return len <= distance(a, b) + kPieceExtraLengthMm;
}

// Measures from the curve to the ring only; in the other direction, the vertices have already been
// snapped or serve as anchors. The ring must not be empty, as the closing edge starts at its last
// point.
bool followsRing(const model::Subpath& sub, const Ring& ring) {
  std::vector<Segment> edges;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) edges.push_back({ring[j], ring[i]});
  const BoxTree tree(std::move(edges));
  for (const Point& p : flattenSubpath(sub, 0.05)) {
    if (tree.nearest(p).distance > kResultDeviationMm) return false;
  }
  return true;
}

model::Anchor cornerAnchor(Point p) { return {p, std::nullopt, std::nullopt, false}; }

}  // namespace

std::optional<model::Subpath> snapRingToCurves(const Ring& ring, const std::vector<model::Path>& sources) {
  const std::size_t n = ring.size();
  if (n < 3) return std::nullopt;
  const std::vector<Chain> chains = chainsOf(sources);
  if (chains.empty()) return std::nullopt;
  std::vector<Snap> snaps(n);
  for (std::size_t i = 0; i < n; ++i) snaps[i] = snapPoint(ring[i], chains);

  // The whole ring on one closed source sub-path: that sub-path itself.
  const bool allOnOne =
      std::all_of(snaps.begin(), snaps.end(), [&](const Snap& s) { return s.found && s.chain == snaps[0].chain; });
  if (allOnOne && chains[snaps[0].chain].sub->closed) {
    const model::Subpath& whole = *chains[snaps[0].chain].sub;
    // Snapped vertices alone don't prove a match: half a disc cut along its diameter can have all
    // its vertices on the circle, yet the other half of the circle lies far from the ring. On a
    // match the source's own anchors, start and direction are returned.
    if (followsRing(whole, ring)) return whole;
  }

  model::Subpath out;
  out.closed = true;
  // Anchors stay on the ring's own vertices (the snap search is approximate);
  // the source pieces give the handles between them.
  for (std::size_t i = 0; i < n; ++i) out.anchors.push_back(cornerAnchor(ring[i]));
  // Each edge's curve pieces; an edge without them stays straight.
  std::vector<std::vector<PieceCubic>> pieces(n);
  bool joined = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Snap& a = snaps[i];
    const Snap& b = snaps[(i + 1) % n];
    // Both ends must lie on the same sub-path, or there is no single curve to follow between them.
    if (!a.found || !b.found || a.chain != b.chain) continue;
    // The ring may run against the source's direction, so both ways are tried and the first that
    // fits is taken.
    for (bool forward : {true, false}) {
      auto piece = chainPiece(chains[a.chain], a, b, forward);
      if (piece && pieceFitsEdge(*piece, a.p, b.p)) {
        pieces[i] = std::move(*piece);
        joined = true;
        break;
      }
    }
  }
  if (!joined) return std::nullopt;
  model::Subpath sub;
  sub.closed = true;
  for (std::size_t i = 0; i < n; ++i) {
    // Already carries the in-handle that the previous edge left in out, so the edges must be
    // handled in order.
    model::Anchor start = out.anchors[i];
    const auto& piece = pieces[i];
    if (piece.empty()) {
      sub.anchors.push_back(start);
      continue;
    }
    // Picks the control point next to the piece's start or end. Here out is the parameter, not the
    // sub-path above.
    const auto handle = [](const PieceCubic& c, bool out) -> std::optional<Point> {
      if (c.straight) return std::nullopt;
      return out ? c.cubic.p1 : c.cubic.p2;
    };
    start.hOut = handle(piece.front(), true);
    sub.anchors.push_back(start);
    // A piece has at most two cubics, so this adds at most one anchor between two ring vertices.
    for (std::size_t k = 1; k < piece.size(); ++k) {
      model::Anchor joint = cornerAnchor(piece[k].cubic.p0);  // a source anchor
      joint.hIn = handle(piece[k - 1], false);
      joint.hOut = handle(piece[k], true);
      joint.smooth = joint.hIn && joint.hOut;
      sub.anchors.push_back(joint);
    }
    // The in-handle of the edge's end anchor, set when that anchor is added
    // (or, for the last edge, on the first anchor).
    const auto hIn = handle(piece.back(), false);
    if (i + 1 < n) {
      out.anchors[i + 1].hIn = hIn;
    } else {
      // The first anchor was copied into sub in the first round, so a change to out would no
      // longer reach it.
      sub.anchors.front().hIn = hIn;
    }
  }
  // The pieces were tested between the snapped points, but the anchors sit on the ring's vertices,
  // up to 0.1 mm away, so the joined curve is measured again.
  if (!followsRing(sub, ring)) return std::nullopt;
  return sub;
}

}  // namespace engine::geometry
