#include "engine/stitch/satin/generate_satin.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/region.h"
#include "engine/geometry/region_index.h"
#include "engine/model/satin_outline.h"
#include "engine/stitch/routing/in_shape_routers.h"
#include "engine/stitch/routing/run_joining.h"
#include "engine/stitch/satin/arc_line.h"
#include "engine/stitch/satin/branch_cleanup.h"
#include "engine/stitch/satin/chained_covers.h"
#include "engine/stitch/satin/centre_column.h"
#include "engine/stitch/satin/bridged_holes.h"
#include "engine/stitch/satin/closed_outline_columns.h"
#include "engine/stitch/satin/figure_eight.h"
#include "engine/stitch/satin/satin_coverage.h"
#include "engine/stitch/satin/smoothed_satin_path.h"
#include "engine/stitch/satin/contour_satin.h"
#include "engine/stitch/satin/rail_column.h"
#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/optimal_rungs.h"
#include "engine/stitch/satin/piece_band.h"
#include "engine/stitch/satin/ring_column.h"
#include "engine/stitch/satin/satin_clip.h"
#include "engine/stitch/satin/satin_style.h"
#include "engine/stitch/satin/skeleton_branches.h"
#include "engine/stitch/satin/stroke_pieces.h"
#include "engine/stitch/satin/tilted_satin.h"

namespace engine::stitch::satin {

namespace {

constexpr double kContourFlattenMm = 0.05;
constexpr double kProfileFlattenMm = 0.02;
constexpr double kShapeFlattenMm = 0.05;
constexpr double kCornerAnchorDeg = 18;
constexpr double kUnderlayShrinkMm = 0.8;
constexpr double kMergeLimitMm = 4;
constexpr double kMergeStepMm = 2;
constexpr double kMergeSampleMm = 0.2;
constexpr double kTravelStepMm = 2.5;
constexpr double kShortTravelMm = 4;
constexpr double kLongTravelMm = 200;
// A contour satin's travel band is cut this much beyond its open ends.
constexpr double kEndCutMarginMm = 0.01;
constexpr double kSlopeProbe = 1e-3;
constexpr std::size_t kMaxBranches = 64;
// Stroke pieces are cut again at most this deep.
constexpr int kMaxStrokeDepth = 3;
// How much a smoothed or bridged copy may lose, and must gain, against the
// plain centre-line satin (coverage in percent, stitch lengths in mm).
constexpr double kSmoothBareSlack = 0.5;
constexpr double kSmoothLongSlack = 0.5;
constexpr double kBridgeSlack = 0.3;
constexpr double kLongFloorMm = 4.5;
constexpr double kClearGainPct = 1;
constexpr double kClearGainMm = 0.8;
constexpr double kFlipGain = 0.5;

Line reversedLine(Line l) {
  std::reverse(l.begin(), l.end());
  return l;
}

// The contour style: one piece per sub-path.
void contourPieces(const model::Path& path, const SatinParams& p, const FreeEndTest& isFreeEnd, SatinPieces& out) {
  const double su = p.underlaySpacing();
  if (hasWidthProfile(path, p)) out.profileOutline = model::satinOutline(path, p.raw);
  for (std::size_t i = 0; i < path.subpaths.size(); ++i) {
    const model::Subpath& sub = path.subpaths[i];
    const WidthFn widthAt = subpathWidth(path, p, i);
    const Line points = geometry::flattenSubpath(sub, widthAt ? kProfileFlattenMm : kContourFlattenMm);
    if (points.size() < 2) continue;
    std::vector<Point> corners;
    for (std::size_t a : geometry::cornerAnchors(sub, kCornerAnchorDeg)) corners.push_back(sub.anchors[a].p);
    const double startW = widthAt ? widthAt(0) : p.widthMm, endW = widthAt ? widthAt(1) : p.widthMm;
    SatinPiece piece;
    if (p.tiltDeg != 0 && !p.foam) {
      piece.cover = tiltedSatin(points, sub.closed, p.widthMm, p.spacingMm, p.tiltDeg, widthAt);
    } else {
      ContourSatinOptions o;
      o.width = p.widthMm;
      o.spacing = p.spacingMm;
      o.cornerPoints = corners;
      o.maxStitch = p.maxStitchMm;
      o.foam = p.foam;
      o.caps = satinCaps(p.cap, points, sub.closed, startW, isFreeEnd, endW);
      o.widthAt = widthAt;
      if (widthAt) {
        const double len = geometry::polylineLength(points, false);
        if (len > 0) {
          o.startSlope = -(widthAt(kSlopeProbe) - widthAt(0)) / (kSlopeProbe * len) / 2;
          o.endSlope = (widthAt(1) - widthAt(1 - kSlopeProbe)) / (kSlopeProbe * len) / 2;
        }
      }
      piece.cover = contourSatin(points, sub.closed, o);
    }
    if (piece.cover.size() < 2) continue;
    if (p.zigzagUnderlay()) {
      ContourSatinOptions u;
      u.width = std::max({p.widthMm - kUnderlayShrinkMm, 0.4 * p.widthMm, 0.4});
      u.spacing = su;
      u.cornerPoints = corners;
      if (widthAt)
        u.widthAt = [widthAt](double t) {
          const double w = widthAt(t);
          return std::max(0.4 * w, w - kUnderlayShrinkMm);
        };
      Line zigzag = contourSatin(points, sub.closed, u);
      if (zigzag.size() >= 2) piece.underlay.push_back(std::move(zigzag));
    }
    if (p.centreWalkUnderlay()) {
      Line walk = geometry::resample(points, kCentreWalkStitchMm, sub.closed);
      if (walk.size() >= 2) piece.underlay.push_back(std::move(walk));
    }
    out.centreLines.push_back(sub.closed ? [&] { Line l = points; l.push_back(points.front()); return l; }() : points);
    out.pieces.push_back(std::move(piece));
  }
}

// With a column context the covers go through the column stitcher.
SatinPiece railPiece(const RailPair& pair, const SatinParams& p, ColumnContext* context = nullptr) {
  SatinPiece piece;
  piece.cover = railColumn(pair, {.spacing = p.spacingMm, .context = context}).run;
  if (piece.cover.size() < 2) return {};
  if (p.zigzagUnderlay()) {
    Line zigzag = railColumn(pair, {.spacing = p.underlaySpacing(), .underlay = true}).run;
    if (zigzag.size() >= 2) piece.underlay.push_back(std::move(zigzag));
  }
  if (p.centreWalkUnderlay()) piece.underlay.push_back(geometry::resample(railCentre(pair), kCentreWalkStitchMm));
  return piece;
}

SatinPiece ringPiece(const RingPair& pair, const SatinParams& p, ColumnContext* context = nullptr) {
  SatinPiece piece;
  piece.cover = ringColumn(pair, p.spacingMm, {.context = context}).run;
  if (piece.cover.size() < 2) return {};
  if (p.zigzagUnderlay()) {
    Line zigzag = ringColumn(pair, p.underlaySpacing(), {.underlay = true}).run;
    if (zigzag.size() >= 2) piece.underlay.push_back(std::move(zigzag));
  }
  if (p.centreWalkUnderlay()) piece.underlay.push_back(geometry::resample(ringCentre(pair), kCentreWalkStitchMm));
  return piece;
}

// The centre-line style: a piece per centre-line branch, and the small
// rings. With a column context the branches' covers go through the column
// stitcher.
void centreLinePieces(const SatinParams& p, SatinPieces& out, ColumnContext* context = nullptr) {
  const geometry::RegionIndex index(out.shape);
  const std::vector<Branch> branches = skeletonBranches(out.shape);
  // A shape of more branches than this is no stroke: it goes as a contour satin.
  if (branches.size() > kMaxBranches) return;
  const CentreLines lines = centreLineBranches(branches, out.shape, index);
  for (const Branch& b : lines.branches) {
    SatinPiece piece;
    piece.cover = context ? columnStitcher(chainRungs(b), *context, {.closed = b.closed})
                          : centreColumn(b, p.spacingMm, 0, index).run;
    if (piece.cover.size() < 2) continue;
    if (p.zigzagUnderlay()) {
      Line zigzag = centreColumn(b, p.underlaySpacing(), kUnderlayInsetMm, index, lines.robustUnderlay).run;
      if (zigzag.size() >= 2) piece.underlay.push_back(std::move(zigzag));
    }
    if (p.centreWalkUnderlay()) {
      Line walk = geometry::resample(b.points, kCentreWalkStitchMm, b.closed);
      if (walk.size() >= 2) piece.underlay.push_back(std::move(walk));
    }
    out.pieces.push_back(std::move(piece));
  }
  for (const geometry::Ring& ring : smallRings(out.shape, branches)) {
    SatinPiece piece;
    piece.cover = smallRingColumn(ring, p.spacingMm).run;
    if (piece.cover.size() >= 2) out.pieces.push_back(std::move(piece));
  }
}

// The shape cut into stroke pieces, each sewn as rails along its band or
// else again as a centre-line satin one level deeper. False when the shape
// does not split.
bool strokeSatinPieces(const SatinParams& p, const FreeEndTest& isFreeEnd, int depth, SatinPieces& out) {
  const std::vector<StrokePiece> pieces = strokePieces(out.shape);
  const std::size_t from = out.pieces.size();
  for (const StrokePiece& piece : pieces) {
    if (std::optional<Band> band = pieceBand(piece, p.spacingMm)) {
      const std::optional<RailPair> square = withOptimalHints(band->pair, piece.rings);
      SatinPiece sewn = railPiece(square ? *square : band->pair, p);
      if (sewn.cover.size() >= 2) {
        out.pieces.push_back(std::move(sewn));
        continue;
      }
    }
    SatinPieces inner = satinPieces(piece.path, p, isFreeEnd, depth + 1, "centerline");
    for (SatinPiece& sewn : inner.pieces) out.pieces.push_back(std::move(sewn));
  }
  chainCovers(out.pieces, from, !pieces.empty() && pieces.front().first);
  return !pieces.empty();
}

bool allClosed(const model::Path& path) {
  return !path.subpaths.empty() &&
         std::all_of(path.subpaths.begin(), path.subpaths.end(), [](const model::Subpath& sub) { return sub.closed; });
}

// All sub-paths closed and the shape has centre lines.
bool hasSkeletonBranches(const model::Path& path) {
  return allClosed(path) && !skeletonBranches(geometry::pathRings(path, kShapeFlattenMm)).empty();
}

// True when no centre-line point and no small ring's centre lies at least
// 0.5 mm inside the shape: an underlay would find no room in it.
bool tooThinForUnderlay(const geometry::Rings& shape) {
  constexpr double kRoomMm = 0.5;
  const geometry::RegionIndex index(shape);
  const auto roomAt = [&](Point c) { return index.contains(c) && index.distance(c) >= kRoomMm; };
  const std::vector<Branch> branches = skeletonBranches(shape);
  for (const Branch& b : branches) {
    if (std::any_of(b.points.begin(), b.points.end(), roomAt)) return false;
  }
  for (const geometry::Ring& ring : smallRings(shape, branches)) {
    Point centre{0, 0};
    for (Point c : ring) centre = centre + c;
    if (!ring.empty() && roomAt(centre * (1.0 / static_cast<double>(ring.size())))) return false;
  }
  return true;
}

bool anyCover(const SatinPieces& s) {
  return std::any_of(s.pieces.begin(), s.pieces.end(), [](const SatinPiece& x) { return x.cover.size() >= 2; });
}

// The rails style: the ring pairs, else the ribbon band.
void railsPieces(const model::Path& path, const SatinParams& p, SatinPieces& out, ColumnContext* context = nullptr) {
  for (const RingPair& pair : ringPairs(path)) {
    SatinPiece piece = ringPiece(pair, p, context);
    if (piece.cover.size() >= 2) out.pieces.push_back(std::move(piece));
  }
  if (anyCover(out)) return;
  if (auto band = ribbonBand(path)) {
    SatinPiece piece = railPiece(band->pair, p, context);
    if (piece.cover.size() >= 2) out.pieces.push_back(std::move(piece));
  }
}

// Squared distances beyond the trim threshold count first, then their sum.
struct EndCost {
  int far = 0;
  double squares = 0;
  bool operator<(const EndCost& o) const { return far != o.far ? far < o.far : squares < o.squares; }
};

EndCost endCost(const Line& run, const SatinContext& c) {
  EndCost cost;
  if (c.startNear) {
    const double d = geometry::distance(*c.startNear, run.front());
    cost.far += d > c.trimMm ? 1 : 0;
    cost.squares += d * d;
  }
  if (c.endNear) {
    const double d = geometry::distance(run.back(), *c.endNear);
    cost.far += d > c.trimMm ? 1 : 0;
    cost.squares += d * d;
  }
  return cost;
}

// Consecutive runs merged where the gap is at most `limit` and every
// sample along it passes `inside`; the gap is cut into 2 mm steps.
template <class Inside>
std::vector<Line> mergeRuns(const std::vector<Line>& runs, double limit, const Inside& inside) {
  std::vector<Line> out;
  for (const Line& run : runs) {
    if (run.size() < 2) continue;
    if (!out.empty()) {
      const Point a = out.back().back(), b = run.front();
      const double gap = geometry::distance(a, b);
      bool ok = gap <= limit;
      const int samples = std::max(1, static_cast<int>(std::ceil(gap / kMergeSampleMm)));
      for (int k = 0; ok && k <= samples; ++k) ok = inside(geometry::lerp(a, b, static_cast<double>(k) / samples));
      if (ok) {
        const int steps = std::max(1, static_cast<int>(std::ceil(gap / kMergeStepMm)));
        for (int k = 1; k < steps; ++k) out.back().push_back(geometry::lerp(a, b, static_cast<double>(k) / steps));
        out.back().insert(out.back().end(), run.begin() + (gap < 1e-9 ? 1 : 0), run.end());
        continue;
      }
    }
    out.push_back(run);
  }
  return out;
}

// The cover triangles of a satin: three consecutive stitches among the first
// and the last 32 of each cover run, where a merged gap lies under cover.
class CoverTriangles {
 public:
  explicit CoverTriangles(const std::vector<Line>& covers) {
    constexpr std::size_t kEndStitches = 32;
    for (const Line& c : covers) {
      for (std::size_t i = 0; i + 2 < c.size(); ++i) {
        if (i + 2 >= kEndStitches && i + kEndStitches < c.size()) continue;
        triangles_.push_back({c[i], c[i + 1], c[i + 2]});
        for (Point q : triangles_.back()) box_.add(q);
      }
    }
  }

  bool contains(Point q) const {
    if (q.x < box_.minX || q.x > box_.maxX || q.y < box_.minY || q.y > box_.maxY) return false;
    return std::any_of(triangles_.begin(), triangles_.end(), [&](const std::array<Point, 3>& t) {
      const double a = geometry::cross(t[1] - t[0], q - t[0]), b = geometry::cross(t[2] - t[1], q - t[1]),
                   c = geometry::cross(t[0] - t[2], q - t[2]);
      return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
    });
  }

 private:
  std::vector<std::array<Point, 3>> triangles_;
  geometry::Bounds box_;
};

double distanceToLines(Point p, const std::vector<Line>& lines) {
  double best = INFINITY;
  for (const Line& l : lines) best = std::min(best, distanceToPolyline(p, l, false));
  return best;
}

// The band of half-width h round the lines, cut square at the ends of open
// ones, where the cover stops.
geometry::Rings squareEndedBand(const std::vector<Line>& lines, double h) {
  if (!(h > 0)) return {};
  const double d = h + kEndCutMarginMm;
  geometry::Region area;
  for (const Line& l : lines) {
    auto band = geometry::bufferShapes({}, {l}, h, true);
    if (!band || l.size() < 2) continue;
    geometry::Rings ends;
    if (l.front() != l.back()) {
      for (const auto& [end, before] : {std::pair{l.back(), l[l.size() - 2]}, std::pair{l.front(), l[1]}}) {
        const Point out = geometry::normalized(end - before);
        const Point n = geometry::leftNormal(out) * d;
        if (n.x != 0 || n.y != 0) ends.push_back({end + n, end + n + out * d, end - n + out * d, end - n});
      }
    }
    area = geometry::regionUnion(area, geometry::regionDifference(*band, geometry::unionOfRings(ends)));
  }
  return geometry::regionRings(area);
}

// A contour satin's covers without underlay: joined by short travel inside
// the area the satin covers (its profiled outline, else the square-ended
// band of half its largest width), then merged and joined once more.
template <class Inside>
std::vector<Line> joinedContourCovers(const std::vector<Line>& covers, const SatinPieces& s, const Inside& underCover) {
  if (covers.size() < 2) return covers;
  const geometry::Rings area =
      s.profileOutline.empty() ? squareEndedBand(s.centreLines, s.largestWidthMm / 2) : s.profileOutline;
  if (area.empty()) return mergeRuns(covers, kMergeLimitMm, underCover);
  InShapeRouter router(area);
  const auto join = [&](const std::vector<Line>& runs) {
    return joinRunsInside(runs, area,
                          {.step = kTravelStepMm, .maxLen = kShortTravelMm, .router = router.fn(), .keepOrder = true});
  };
  return join(mergeRuns(join(covers), kMergeLimitMm, underCover));
}

std::vector<Line> joinPieces(SatinPieces s, const SatinParams& p, const SatinContext& c) {
  std::vector<Line> covers;
  for (const SatinPiece& piece : s.pieces) {
    if (piece.cover.size() >= 2) covers.push_back(piece.cover);
  }
  if (covers.empty()) return {};
  std::vector<Line> underlay;
  for (auto it = s.pieces.rbegin(); it != s.pieces.rend(); ++it) {
    for (const Line& u : it->underlay) {
      if (u.size() >= 2) underlay.push_back(u);
    }
  }
  if (covers.size() == 1 && (c.startNear || c.endNear || c.lockStart)) {
    const Line flipped = reversedLine(covers[0]);
    bool better;
    if (c.lockStart) {
      const Point first = underlay.empty() ? covers[0].front() : underlay.front().front();
      better = !underlay.empty() &&
               geometry::distanceSquared(flipped.front(), first) < geometry::distanceSquared(covers[0].front(), first);
    } else {
      better = endCost(flipped, c) < endCost(covers[0], c);
    }
    if (better) covers[0] = flipped;
  }
  // Each underlay run ends where the next one (finally the cover) begins.
  Point next = covers.front().front();
  for (auto it = underlay.rbegin(); it != underlay.rend(); ++it) {
    if (geometry::distance(it->front(), next) < geometry::distance(it->back(), next)) *it = reversedLine(*it);
    next = it->front();
  }
  std::vector<Line> all = underlay;
  all.insert(all.end(), covers.begin(), covers.end());

  const CoverTriangles triangles(covers);
  const auto underCover = [&](Point q) { return triangles.contains(q); };
  if (s.style == "contour" && !s.railsFromLines) {
    if (underlay.empty()) return joinedContourCovers(all, s, underCover);
    const double reach = s.largestWidthMm / 2 + 0.01;
    const geometry::RegionIndex outline(s.profileOutline);
    const auto inside = [&](Point q) {
      return s.profileOutline.empty() ? distanceToLines(q, s.centreLines) <= reach : outline.contains(q);
    };
    return mergeRuns(all, std::max(kMergeLimitMm, s.largestWidthMm / 2), inside);
  }
  if (s.shape.empty()) return all;
  // Rail and centre-line columns travel along the shape's centre lines and
  // may travel far between underlay runs; other styles (two open rails of
  // a contour satin) keep to short in-shape travel and are merged and
  // joined once more at the end.
  const bool columns = s.style == "rails" || s.style == "centerline";
  std::optional<CentreLineFirstRouter> centreFirst;
  std::optional<InShapeRouter> inShape;
  if (columns) {
    centreFirst.emplace(s.shape);
  } else {
    inShape.emplace(s.shape);
  }
  const auto join = [&](std::vector<Line> runs, double maxLen, bool keepOrder) {
    return joinRunsInside(runs, s.shape,
                          {.step = kTravelStepMm,
                           .maxLen = maxLen,
                           .router = columns ? centreFirst->within(maxLen) : inShape->fn(),
                           .keepOrder = keepOrder});
  };
  const double underlayTravel = columns ? kLongTravelMm : kShortTravelMm;
  if (!underlay.empty()) underlay = join(mergeRuns(underlay, kMergeLimitMm, underCover), underlayTravel, true);
  // Covers of the centre-line style, or sewn over an underlay, may change
  // order: a chain of them is spliced into another wherever both ends link.
  covers = join(covers, kShortTravelMm, !(s.style == "centerline" || !underlay.empty()));
  std::vector<Line> out = underlay;
  if (columns && !out.empty()) {
    // The last underlay run goes into the first cover run: straight on
    // where the gap lies under cover, else by travel.
    std::vector<Line> link = mergeRuns({out.back(), covers.front()}, kMergeLimitMm, underCover);
    if (link.size() != 1) link = join({out.back(), covers.front()}, kLongTravelMm, true);
    if (link.size() == 1) {
      out.back() = link.front();
      covers.erase(covers.begin());
    }
  }
  out.insert(out.end(), covers.begin(), covers.end());
  if (!columns) out = mergeRuns(out, kMergeLimitMm, underCover);
  out = join(out, kShortTravelMm, true);
  if (s.railsFromLines) return out;
  const geometry::RegionIndex index(s.shape);
  return clipSatinRuns(out, index, p.maxStitchMm);
}

// A result's longest stitch, and its bare area, which is costly to
// measure and so taken only when the longest stitch leaves a choice open.
struct Measured {
  std::vector<Line> runs;
  double longest = 0;
  double bare(const geometry::Rings& shape) {
    if (!bare_) bare_ = uncoveredPercent(shape, runs);
    return *bare_;
  }

 private:
  std::optional<double> bare_;
};

Measured measured(std::vector<Line> runs) {
  Measured m;
  for (const Line& r : runs) {
    for (std::size_t i = 1; i < r.size(); ++i) m.longest = std::max(m.longest, geometry::distance(r[i - 1], r[i]));
  }
  m.runs = std::move(runs);
  return m;
}

// The cost of a single run's ends: squared distances from the needle and to
// the next start, a million more for each beyond the trim distance.
double endsCost(const Line& run, const SatinContext& c) {
  double cost = 0;
  const auto add = [&](double d) { cost += d * d + (d > c.trimMm ? 1e6 : 0); };
  if (c.startNear) add(geometry::distance(*c.startNear, run.front()));
  if (c.endNear) add(geometry::distance(run.back(), *c.endNear));
  return cost;
}

// The centre-line style compared with its smoothed and bridged copies.
std::vector<Line> sewnWithAlternatives(const model::Path& path, const SatinParams& p, const FreeEndTest& freeEnd,
                                       const SatinContext& c) {
  SatinPieces pieces = satinPieces(path, p, freeEnd);
  const bool compare = pieces.style == "centerline" && !pieces.closedOutline && satinStyleOf(path, p) == "centerline" &&
                       !isFigureEight(path);
  std::vector<Line> best = joinPieces(std::move(pieces), p, c);
  if (!compare || best.empty()) return best;
  const geometry::Rings shape = geometry::pathRings(path, kShapeFlattenMm);
  const geometry::RegionIndex index(shape);
  // A copy's runs are cut to the shape itself, which the copy only nears.
  const auto sewCopy = [&](const model::Path& copy) {
    return clipSatinRuns(joinPieces(satinPieces(copy, p, freeEnd, 1, "centerline"), p, c), index, p.maxStitchMm);
  };
  Measured plain = measured(std::move(best));
  if (auto smooth = smoothedSatinPath(path)) {
    Measured m = measured(sewCopy(*smooth));
    if (!m.runs.empty() && m.longest <= std::max(plain.longest + kSmoothLongSlack, kLongFloorMm) &&
        m.bare(shape) <= plain.bare(shape) + kSmoothBareSlack) {
      const bool better =
          plain.runs.size() <= m.runs.size() ||
          (m.bare(shape) <= plain.bare(shape) - kClearGainPct && m.longest <= plain.longest + kSmoothLongSlack) ||
          m.longest <= plain.longest - kClearGainMm;
      if (better) plain = std::move(m);
    }
  }
  if (auto bridged = bridgedHoles(path)) {
    Measured m = measured(sewCopy(*bridged));
    if (!m.runs.empty() && m.longest <= std::max(plain.longest + kBridgeSlack, kLongFloorMm) &&
        m.bare(shape) <= plain.bare(shape) + kBridgeSlack &&
        (m.longest <= plain.longest - kClearGainMm || m.bare(shape) <= plain.bare(shape) - kClearGainPct)) {
      plain = std::move(m);
    }
  }
  best = std::move(plain.runs);
  if (best.size() == 1 && p.underlay == "none" && (c.startNear || c.endNear)) {
    const Line flipped = reversedLine(best[0]);
    if (endsCost(flipped, c) < endsCost(best[0], c) - kFlipGain) best[0] = flipped;
  }
  return best;
}

model::Path shifted(const model::Path& path, Point d) {
  model::Path out = path;
  for (model::Subpath& sub : out.subpaths) {
    for (model::Anchor& a : sub.anchors) {
      a.p = a.p + d;
      if (a.hIn) a.hIn = *a.hIn + d;
      if (a.hOut) a.hOut = *a.hOut + d;
    }
  }
  return out;
}

}  // namespace

std::string satinStyleOf(const model::Path& path, const SatinParams& p) {
  if (p.foam || p.centreLinePath || hasWidthProfile(path, p)) return "contour";
  return resolveSatinStyle(path, p.style);
}

SatinPieces satinPieces(const model::Path& path, const SatinParams& p, const FreeEndTest& isFreeEnd, int depth,
                        const std::string& style) {
  SatinPieces s;
  s.style = style.empty() ? satinStyleOf(path, p) : style;
  s.largestWidthMm = largestWidth(p);
  const bool profiled = hasWidthProfile(path, p);
  if (depth == 0 && !p.foam && !profiled && s.style != "contour" && hasSkeletonBranches(path)) {
    // Without skeleton chains the style's own builders sew the columns,
    // through the column stitcher and without underlay of their own.
    const auto builders = [&](ColumnContext& context) {
      SatinParams bare = p;
      bare.underlay = "none";
      SatinPieces sewn;
      sewn.shape = geometry::pathRings(path, kShapeFlattenMm);
      if (s.style == "rails") railsPieces(path, bare, sewn, &context);
      if (!anyCover(sewn)) centreLinePieces(bare, sewn, &context);
      std::vector<Line> covers;
      for (SatinPiece& piece : sewn.pieces) covers.push_back(std::move(piece.cover));
      return covers;
    };
    if (auto sewn = closedOutlineColumns(path, p, builders)) {
      s.style = "centerline";
      s.closedOutline = true;
      s.shape = std::move(sewn->rings);
      for (std::size_t i = 0; i < sewn->cover.size(); ++i) {
        SatinPiece piece;
        piece.cover = std::move(sewn->cover[i]);
        if (i == 0) piece.underlay = std::move(sewn->underlay);
        s.pieces.push_back(std::move(piece));
      }
      return s;
    }
  }
  if (!p.foam && !profiled) {
    if (auto pair = openRails(path)) {
      SatinPiece piece = railPiece(*pair, p);
      if (piece.cover.size() >= 2) {
        s.railsFromLines = true;
        s.shape = {railOutline(*pair)};
        s.pieces.push_back(std::move(piece));
        return s;
      }
    }
  }
  if (s.style == "rails" || s.style == "centerline") s.shape = geometry::pathRings(path, kShapeFlattenMm);
  // A closed shape too thin for an underlay anywhere is sewn without one.
  SatinParams q = p;
  if (!s.shape.empty() && p.underlay != "none" && allClosed(path) && tooThinForUnderlay(s.shape)) q.underlay = "none";
  if (s.style == "rails") {
    railsPieces(path, q, s);
    if (anyCover(s)) return s;
  }
  if (s.style == "rails" || s.style == "centerline") {
    if (depth < kMaxStrokeDepth && !isFigureEight(path)) strokeSatinPieces(q, isFreeEnd, depth, s);
    if (!anyCover(s)) centreLinePieces(q, s);
    if (anyCover(s)) {
      s.style = "centerline";
      return s;
    }
  }
  s.style = "contour";
  s.shape.clear();
  s.pieces.clear();
  contourPieces(path, p, isFreeEnd, s);
  return s;
}

std::vector<Line> generateSatin(const model::Path& path, const SatinParams& p, const FreeEndTest& isFreeEnd,
                                const SatinContext& context) {
  // Generate at the origin, so the stitches do not depend on where the
  // shape lies (floating-point steps are the same everywhere).
  Point origin{0, 0};
  if (!path.subpaths.empty() && !path.subpaths[0].anchors.empty()) {
    const Point a = path.subpaths[0].anchors[0].p;
    if (std::isfinite(a.x) && std::isfinite(a.y)) origin = a;
  }
  const model::Path local = shifted(path, origin * -1);
  SatinContext c = context;
  if (c.startNear) c.startNear = *c.startNear - origin;
  if (c.endNear) c.endNear = *c.endNear - origin;
  FreeEndTest freeEnd;
  if (isFreeEnd) freeEnd = [&](Point q, double h) { return isFreeEnd(q + origin, h); };
  std::vector<Line> runs = sewnWithAlternatives(local, p, freeEnd, c);
  for (Line& run : runs) {
    for (Point& q : run) q = q + origin;
  }
  return runs;
}

}  // namespace engine::stitch::satin
