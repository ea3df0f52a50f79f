/*
 * Turns a closed path into the three sewing steps of an appliqué: placement, tack and cover.
 * readAppliqueParams first settles the settings from a JSON record and the defaults. appliqueSteps
 * then sews the placement line from the path itself, while tack and cover work on flattened rings
 * that remember where each anchor landed. Those anchor positions let cover gaps, which are given
 * as anchor indices, be cut out of the ring before the remaining arcs are sewn as running stitch
 * or satin.
 */
#include "engine/stitch/applique/applique.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/model/defaults.h"
#include "engine/stitch/running.h"
#include "engine/stitch/satin/contour_satin.h"

namespace engine::stitch::applique {

namespace {

using geometry::Point;
using nlohmann::json;

// The floor for stitch lengths and satin spacing, so that a zero or negative setting cannot reach
// the stitching code.
constexpr double kMinLenMm = 0.1;
constexpr double kFlattenMm = 0.05;
constexpr double kSamePointMm = 1e-9;
constexpr double kFabricInsetMm = 0.5;
constexpr double kPlacementCornerDeg = 30;
constexpr double kTackCornerDeg = 45;
constexpr double kSatinCornerDeg = 18;

// Falls back when the record is no object or the value is missing, not a number or not finite.
// Calls are nested below: the record wins, then the defaults, then a literal.
double number(const json& j, const char* key, double fallback) {
  if (j.is_object() && j.contains(key) && j[key].is_number()) {
    const double v = j[key].get<double>();
    if (std::isfinite(v)) return v;
  }
  return fallback;
}

// A whole number an int holds: the record checks refuse larger gap indices,
// and a gap read without them is left out rather than overflow.
bool isInteger(const json& v) {
  if (!v.is_number()) return false;
  // A value such as 2.0 passes and 2.5 does not. NaN fails the first comparison and infinity the
  // second.
  const double d = v.get<double>();
  return std::floor(d) == d && std::abs(d) <= std::numeric_limits<int>::max();
}

// A sub-path flattened into a ring, with the ring index of each anchor.
struct AnchoredRing {
  // The index in the path's own list, which can differ from the ring's position because ringsOf
  // leaves out sub-paths.
  std::size_t sub = 0;
  geometry::Ring points;
  // Holds one entry per anchor, in anchor order; anchors that fall on one point share an index.
  std::vector<std::size_t> anchorAt;
  int sign = 1;  // -1 for a hole
};

// Walks the anchors in order, wrapping from the last to the first, so the ring is closed whatever
// the sub-path's own flag says. Straight segments add no points between their anchors.
AnchoredRing flattenAnchored(const model::Subpath& sub) {
  AnchoredRing r;
  const auto& a = sub.anchors;
  const auto add = [&](Point p) {
    if (r.points.empty() || geometry::distance(r.points.back(), p) > kSamePointMm) r.points.push_back(p);
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    add(a[i].p);
    // When add skipped the anchor as a repeat, this is the index of the point it coincides with.
    r.anchorAt.push_back(r.points.size() - 1);
    const model::Anchor& next = a[(i + 1) % a.size()];
    if (geometry::segmentIsStraight(a[i], next)) continue;
    std::vector<Point> pts;
    geometry::flattenCubic(geometry::segmentCubic(a[i], next), kFlattenMm, pts);
    if (!pts.empty()) pts.pop_back();  // the next anchor adds its own point
    for (const Point& p : pts) add(p);
  }
  // The closing point may repeat the first.
  while (r.points.size() > 1 && geometry::distance(r.points.back(), r.points.front()) <= kSamePointMm) {
    const std::size_t last = r.points.size() - 1;
    r.points.pop_back();
    // Anchors that pointed at the removed last point move to point 0, which lies at the same
    // place; otherwise their index would run past the ring.
    for (std::size_t& k : r.anchorAt) {
      if (k == last) k = 0;
    }
  }
  return r;
}

std::vector<AnchoredRing> ringsOf(const model::Path& path) {
  std::vector<AnchoredRing> rings;
  for (std::size_t s = 0; s < path.subpaths.size(); ++s) {
    if (path.subpaths[s].anchors.size() < 3) continue;
    AnchoredRing r = flattenAnchored(path.subpaths[s]);
    // Set here because flattenAnchored sees only the sub-path, not its index.
    r.sub = s;
    if (r.points.size() >= 3) rings.push_back(std::move(r));
  }
  // Nesting depth decides what is a hole: a ring inside one other is a hole, a ring inside two is
  // an outline again. Only the first point is tested, which presumes that rings do not cross.
  for (std::size_t i = 0; i < rings.size(); ++i) {
    int inside = 0;
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (j != i && geometry::pointInRing(rings[i].points.front(), rings[j].points)) ++inside;
    }
    rings[i].sign = inside % 2 == 1 ? -1 : 1;
  }
  return rings;
}

// The ring moved 0.5 mm into the fabric: inwards for an outline, outwards
// for a hole. Nothing when the ring is too small for it.
std::optional<geometry::Ring> intoFabric(const AnchoredRing& r) {
  return geometry::offsetRing(r.points, r.sign > 0 ? -kFabricInsetMm : kFabricInsetMm);
}

std::vector<Point> cornerPointsOf(const geometry::Ring& ring, bool closed, double angleDeg) {
  std::vector<Point> out;
  for (const geometry::Corner& c : geometry::corners(ring, closed, angleDeg)) out.push_back(ring[c.index]);
  return out;
}

// The stretches of a ring left after its gaps, as index lists into the ring
// (a closed stretch repeats its first index at the end). No gap: the whole
// ring closed; all gaps: nothing.
std::vector<std::vector<std::size_t>> coveredArcs(const AnchoredRing& r, const std::vector<CoverGap>& gaps,
                                                  std::size_t anchorCount) {
  const std::size_t n = r.points.size();
  std::vector<bool> bare(n, false);  // edge k runs from point k to point k + 1
  bool anyGap = false;
  for (const CoverGap& g : gaps) {
    // Skips gaps of other sub-paths, empty ones and those naming an anchor that does not exist,
    // since from and to index anchorAt below.
    if (g.sub != static_cast<int>(r.sub) || g.from == g.to || g.from < 0 || g.to < 0 ||
        g.from >= static_cast<int>(anchorCount) || g.to >= static_cast<int>(anchorCount)) {
      continue;
    }
    std::size_t k = r.anchorAt[static_cast<std::size_t>(g.from)];
    const std::size_t end = r.anchorAt[static_cast<std::size_t>(g.to)];
    // Anchors on one point leave nothing to remove.
    if (k == end) continue;
    anyGap = true;
    // A gap runs forward from one anchor to the other and may wrap. With 15 points and anchors at
    // 0, 5 and 10, a gap from the third anchor to the second bares edges 10 to 14 and 0 to 4.
    for (; k != end; k = (k + 1) % n) bare[k] = true;
  }
  std::vector<std::vector<std::size_t>> arcs;
  if (!anyGap) {
    std::vector<std::size_t> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = k;
    all.push_back(0);
    arcs.push_back(std::move(all));
    return arcs;
  }
  // Walk the edges once, starting after a bare one, so that no arc is cut
  // where the ring's numbering wraps.
  std::size_t start = 0;
  while (!bare[start]) ++start;
  std::vector<std::size_t> arc;
  // With 4 points and only edge 1 bare, the walk visits 2, 3, 0 and then 1, giving the single arc
  // 2, 3, 0, 1 across the wrap.
  for (std::size_t step = 1; step <= n; ++step) {
    const std::size_t k = (start + step) % n;
    if (bare[k]) {
      if (!arc.empty()) {
        // The point where the bare edge begins is also the end of the last covered edge, so the
        // arc needs it.
        arc.push_back(k);
        arcs.push_back(std::move(arc));
        arc.clear();
      }
      continue;
    }
    arc.push_back(k);
  }
  return arcs;  // the walk ends on the bare edge it started after, so no arc is left open
}

std::vector<Point> pick(const geometry::Ring& ring, const std::vector<std::size_t>& indices) {
  std::vector<Point> out;
  out.reserve(indices.size());
  for (std::size_t k : indices) out.push_back(ring[k]);
  return out;
}

// Only the whole ring from coveredArcs repeats its first index; an arc beside a gap has distinct
// indices, and two indices are a single edge.
bool closedArc(const std::vector<std::size_t>& arc) { return arc.size() > 2 && arc.front() == arc.back(); }

std::vector<Line> placementRuns(const model::Path& path, const AppliqueParams& p, double deviation) {
  std::vector<Line> runs;
  const double len = std::max(kMinLenMm, p.placementStitchLenMm);
  // Taken by value, so that closing the sub-path leaves the caller's path as it was.
  for (model::Subpath sub : path.subpaths) {
    sub.closed = true;
    Line line = geometry::stitchSubpath(sub, len, kFlattenMm, kPlacementCornerDeg, deviation);
    if (line.size() >= 2) runs.push_back(std::move(line));
  }
  return runs;
}

// Sews around each ring just inside the fabric. A ring too small for the inset gets no tack line,
// and corners are looked for on the inset ring because that is the line sewn.
std::vector<Line> tackRuns(const std::vector<AnchoredRing>& rings, const AppliqueParams& p, double deviation) {
  std::vector<Line> runs;
  const double len = std::max(kMinLenMm, p.tackStitchLenMm);
  for (const AnchoredRing& r : rings) {
    const auto tack = intoFabric(r);
    if (!tack) continue;
    Line line = geometry::stitchLine(*tack, cornerPointsOf(*tack, true, kTackCornerDeg), len, true, deviation);
    if (line.size() >= 2) runs.push_back(std::move(line));
  }
  return runs;
}

std::vector<Line> runningCover(const AnchoredRing& r, const std::vector<std::vector<std::size_t>>& arcs,
                               const AppliqueParams& p, double deviation) {
  std::vector<Line> runs;
  auto inset = intoFabric(r);
  // The inset keeps one vertex per ring point; where it fails the cover
  // follows the cut edge itself.
  const geometry::Ring& along = inset && inset->size() == r.points.size() ? *inset : r.points;
  const double len = std::max(kMinLenMm, p.coverRunStitchLenMm);
  for (const auto& arc : arcs) {
    const bool closed = closedArc(arc);
    std::vector<Point> pts = pick(along, arc);
    // The closed flag stands for the return to the start, so the repeated first point is taken
    // off.
    if (closed) pts.pop_back();
    Line line = geometry::stitchLine(pts, cornerPointsOf(pts, closed, kTackCornerDeg), len, closed, deviation);
    // Triples the finished stitches rather than the outline, so the stitch length is settled
    // before the repeats are made.
    if (p.coverRunBean) line = geometry::tripleRun(line);
    if (line.size() >= 2) runs.push_back(std::move(line));
  }
  return runs;
}

// Lays satin along the cut edge itself, without the inset that the running cover uses. Every arc
// receives the corner points of the whole sub-path, including those inside gaps.
std::vector<Line> satinCover(const AnchoredRing& r, const model::Subpath& sub,
                             const std::vector<std::vector<std::size_t>>& arcs, const AppliqueParams& p,
                             double largestSatinStitchMm) {
  satin::ContourSatinOptions o;
  o.width = p.coverWidthMm;
  o.spacing = std::max(kMinLenMm, p.coverSpacingMm);
  // A limit set in the record replaces the caller's largest satin stitch, even when it is the
  // larger of the two.
  o.maxStitch = p.maxStitchLenMm.value_or(largestSatinStitchMm);
  // Corners come from the original anchors, so the joints between flattened pieces of a curve are
  // not taken for corners.
  for (std::size_t a : geometry::cornerAnchors(sub, kSatinCornerDeg)) o.cornerPoints.push_back(sub.anchors[a].p);
  std::vector<Line> runs;
  for (const auto& arc : arcs) {
    const bool closed = closedArc(arc);
    std::vector<Point> pts = pick(r.points, arc);
    if (closed) pts.pop_back();
    Line line = satin::contourSatin(pts, closed, o);
    if (line.size() >= 2) runs.push_back(std::move(line));
  }
  return runs;
}

}  // namespace

AppliqueParams readAppliqueParams(const json& params) {
  const json& d = model::modeDefaults("applique");
  AppliqueParams p;
  // A record without a cover stitch is sewn as the engine defaults file says.
  p.coverStitch = model::omittedDefault("applique", "coverStitch").get<std::string>();
  p.placementStitchLenMm = number(params, "placementStitchLenMm", number(d, "placementStitchLenMm", 2.5));
  p.tackStitchLenMm = number(params, "tackStitchLenMm", number(d, "tackStitchLenMm", 2));
  if (params.is_object() && params.contains("coverStitch") && params["coverStitch"].is_string()) {
    const std::string c = params["coverStitch"].get<std::string>();
    // An unknown word leaves the default in place.
    if (c == "satin" || c == "running" || c == "none") p.coverStitch = c;
  }
  p.coverWidthMm = number(params, "coverWidthMm", number(d, "coverWidthMm", 3));
  p.coverSpacingMm = number(params, "coverSpacingMm", number(d, "coverSpacingMm", 0.24));
  p.coverRunStitchLenMm = number(params, "coverRunStitchLenMm", number(d, "coverRunStitchLenMm", 2.5));
  // Has no entry looked up in the defaults: a missing or non-boolean value means a single run.
  p.coverRunBean = params.is_object() && params.contains("coverRunBean") && params["coverRunBean"].is_boolean() &&
                   params["coverRunBean"].get<bool>();
  if (params.is_object() && params.contains("coverGaps") && params["coverGaps"].is_array()) {
    for (const json& g : params["coverGaps"]) {
      // A malformed gap is dropped alone and the others still count. Whether the indices exist is
      // decided in coveredArcs, where the path is known.
      if (!g.is_object() || !g.contains("sub") || !g.contains("from") || !g.contains("to")) continue;
      if (!isInteger(g["sub"]) || !isInteger(g["from"]) || !isInteger(g["to"])) continue;
      p.coverGaps.push_back({g["sub"].get<int>(), g["from"].get<int>(), g["to"].get<int>()});
    }
  }
  if (params.is_object() && params.contains("maxStitchLenMm") && params["maxStitchLenMm"].is_number()) {
    const double m = params["maxStitchLenMm"].get<double>();
    // Zero, negative or non-finite limits leave the field unset, and satinCover then takes the
    // limit passed to appliqueSteps.
    if (std::isfinite(m) && m > 0) p.maxStitchLenMm = m;
  }
  return p;
}

// Builds the runs in sewing order. Gaps affect the cover only; placement and tack go all the way
// round.
AppliqueSteps appliqueSteps(const model::Path& path, const AppliqueParams& p, double largestSatinStitchMm,
                            double dynamicStrength) {
  const double deviation = curveDeviation(dynamicStrength);
  const std::vector<AnchoredRing> rings = ringsOf(path);
  std::vector<Line> cover;
  if (p.coverStitch != "none") {
    for (const AnchoredRing& r : rings) {
      const model::Subpath& sub = path.subpaths[r.sub];
      const auto arcs = coveredArcs(r, p.coverGaps, sub.anchors.size());
      // Anything other than running is sewn as satin here, none having been ruled out above.
      auto runs = p.coverStitch == "running" ? runningCover(r, arcs, p, deviation)
                                             : satinCover(r, sub, arcs, p, largestSatinStitchMm);
      for (Line& run : runs) cover.push_back(std::move(run));
    }
  }
  // The result has three steps in a fixed order even when a step has no runs. Without a cover
  // stitch, the tack step also carries the trim hint in its last field.
  AppliqueSteps out;
  out.steps.push_back({"placement", "", placementRuns(path, p, deviation), ""});
  out.steps.push_back(
      {"tack", kPlaceFabricHint, tackRuns(rings, p, deviation), p.coverStitch == "none" ? kTrimFabricHint : ""});
  out.steps.push_back({"cover", kTrimFabricHint, std::move(cover), ""});
  return out;
}

}  // namespace engine::stitch::applique
