/*
 * Converts the entities readDxf finds into design objects in millimetres, one sub-path each, then
 * joins nested outlines. importDxf feeds each entity to DxfBuilder, which picks the conversion by
 * type, maps the result to design coordinates and records its layer beside the object. Warnings
 * follow, first for skipped kinds and then for names found by scanning the raw text. The hole
 * merge runs last, because it shrinks the object list and so ends the pairing of objects with
 * layers. One budget is drawn down across all these steps, and running out of it ends the import
 * with an error.
 */
#include "engine/import/dxf_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "engine/geometry/affine.h"
#include "engine/geometry/fit_curve.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/import/curves.h"
#include "engine/import/dxf_reader.h"
#include "engine/model/corner_anchor.h"

namespace engine::import {

namespace {

using geometry::kPi;
using geometry::Point;
using model::Path;
using model::Subpath;

// In drawing units when polyline ends are compared, and in radians for an ellipse's span. Spline
// points are already in millimetres when compared, so there it is multiplied by factor_.
constexpr double kSameEnd = 0.000001;
constexpr double kSplineSimplifyMm = 0.02;
constexpr double kSplineFitMm = 0.2;
// Coarse, because the flattened rings only decide which outline lies in which; the imported
// objects keep their curves.
constexpr double kHoleFlattenMm = 0.3;

// entity() passes over these without counting them, since unreadableKinds() warns of them from the
// raw text. A name in neither list is counted and reported as skipped. A name added to kHandled
// also needs its own branch in subpath(), whose last branch treats whatever is left as a SPLINE.
constexpr std::array<std::string_view, 12> kNotRead = {"HATCH", "LEADER", "MLEADER", "REGION", "MESH",  "3DSOLID",
                                                       "BODY",  "IMAGE",  "WIPEOUT", "TRACE",  "XLINE", "RAY"};
constexpr std::array<std::string_view, 7> kHandled = {"LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE",
                                                      "ARC",  "ELLIPSE",    "SPLINE"};

// Millimetres per drawing unit: 25.4 for inches, 10 for centimetres. A missing or unlisted code
// gives 1, so such drawings are taken to be in millimetres.
double unitFactor(std::optional<int> insunits) {
  switch (insunits.value_or(0)) {
    case 1:
      return 25.4;
    case 2:
      return 304.8;
    case 5:
      return 10;
    case 6:
      return 1000;
    default:
      return 1;
  }
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Drops a closed sub-path's last anchor when it repeats the first, handing its in-handle on.
void dropRepeatedEnd(Subpath& s) {
  if (s.anchors.size() > 1 && distance(s.anchors.back().p, s.anchors.front().p) <= kSameEnd) {
    // Once the repeat is gone, the closing segment ends at the first anchor. Without the in-handle
    // moved there, the last curve would lose its shape at that end.
    s.anchors.front().hIn = s.anchors.back().hIn;
    s.anchors.pop_back();
  }
}

void appendArc(Subpath& s, const ArcFrame& frame, double start, double span, int minPieces) {
  for (const Cubic& c : arcCubics(frame, start, span, arcPieceCount(span, minPieces))) {
    appendCubic(s, c);
    // size() - 2 is the anchor where the piece just added begins. After the first piece there are
    // two anchors, so the start stays a corner; after the second, anchor 1 becomes smooth. This
    // relies on s holding just the start anchor on entry.
    s.anchors[s.anchors.size() - 2].smooth = s.anchors.size() > 2;
  }
}

// An angle beyond a turn either way as the same direction within one turn
// (a file may write any multiple of 360 degrees); one within a turn is kept
// to the bit.
double withinOneTurn(double a) { return std::fabs(a) <= 2 * kPi ? a : std::fmod(a, 2 * kPi); }

// The bulge arc from a to b (a's anchor is already in s).
void appendBulge(Subpath& s, Point a, Point b, double bulge) {
  const double chord = distance(a, b);
  if (std::fabs(bulge) < 1e-9 || chord < 1e-9) {
    s.anchors.push_back(model::cornerAnchor(b));
    return;
  }
  // A bulge is the tangent of a quarter of the arc's angle, negative for clockwise. A bulge of 1
  // from (0, 0) to (10, 0) gives angle pi, half pi / 2, radius 10 / 2 = 5 and centre (5, 0).
  const double angle = 4 * num::atan2(bulge, 1);
  const double half = std::fabs(angle) / 2;
  const double radius = chord / (2 * num::sin(half));
  const Point dir = (b - a) * (1 / chord);
  const Point side = geometry::leftNormal(dir) * (bulge > 0 ? 1.0 : -1.0);
  // Past a half circle (a bulge beyond 1 either way) cos(half) turns negative and moves the centre
  // across the chord, so large arcs need no case of their own.
  const Point centre = lerp(a, b, 0.5) + side * (radius * num::cos(half));
  const double start = num::atan2(a.y - centre.y, a.x - centre.x);
  const std::size_t first = s.anchors.size();
  for (const Cubic& c : arcCubics({centre, {radius, 0}, {0, radius}}, start, angle, arcPieceCount(angle, 1)))
    appendCubic(s, c);
  // Joints inside the arc become smooth; a's anchor and the last one, at b, keep their corners.
  for (std::size_t k = first; k + 1 < s.anchors.size(); ++k) s.anchors[k].smooth = true;
  // Puts the end exactly on the vertex. The computed end carries rounding, which would otherwise
  // shift the start of the next segment.
  s.anchors.back().p = b;
}

Subpath polylineSubpath(const DxfEntity& e) {
  Subpath s;
  const auto& v = e.vertices;
  if (v.empty()) return s;
  // Closed by flag bit 1, or because more than two vertices end where they began. Two coinciding
  // vertices alone do not count as an outline.
  s.closed = (e.flags & 1) || (v.size() > 2 && distance(v.front().p, v.back().p) <= kSameEnd);
  s.anchors.push_back(model::cornerAnchor(v[0].p));
  for (std::size_t i = 0; i + 1 < v.size(); ++i) appendBulge(s, v[i].p, v[i + 1].p, v[i].bulge);
  if (s.closed) {
    // A vertex's bulge shapes the segment that leaves it, so the last vertex's bulge belongs to
    // the closing segment. If the ends already meet there is no such segment. Either way the last
    // anchor then lies on the first, and dropRepeatedEnd folds the two together.
    if (distance(v.front().p, v.back().p) > kSameEnd) appendBulge(s, v.back().p, v.front().p, v.back().bulge);
    dropRepeatedEnd(s);
  }
  return s;
}

// de Boor's evaluation of the B-spline at u in [knots[d], knots[n]].
Point deBoor(const std::vector<Point>& ctrl, const std::vector<double>& knots, int d, double u) {
  const int n = static_cast<int>(ctrl.size());
  // Finds the knot span holding u. Stopping at n - 1 lets u = knots[n], the curve's end, use the
  // last span instead of running past the control points.
  int k = d;
  while (k < n - 1 && u >= knots[static_cast<std::size_t>(k + 1)]) ++k;
  // Four slots are enough for degree 3, the highest splinePoints passes in.
  std::array<Point, 4> work;
  for (int j = 0; j <= d; ++j) work[static_cast<std::size_t>(j)] = ctrl[static_cast<std::size_t>(j + k - d)];
  for (int r = 1; r <= d; ++r) {
    // j runs downwards because work is overwritten in place: work[j - 1] must still hold the
    // previous round's point when work[j] is computed.
    for (int j = d; j >= r; --j) {
      const double lo = knots[static_cast<std::size_t>(j + k - d)], hi = knots[static_cast<std::size_t>(j + 1 + k - r)];
      // Repeated knots give a span of zero width; alpha is then 0, which avoids dividing by zero.
      const double alpha = hi > lo ? (u - lo) / (hi - lo) : 0;
      work[static_cast<std::size_t>(j)] =
          lerp(work[static_cast<std::size_t>(j - 1)], work[static_cast<std::size_t>(j)], alpha);
    }
  }
  return work[static_cast<std::size_t>(d)];
}

// The spline's points in drawing units, or nothing once the sample budget runs out.
std::optional<std::vector<Point>> splinePoints(const DxfEntity& e, ImportBudget& budget) {
  // Fit points win over control points. They are returned as they are, without sampling or
  // spending budget, and subpath() fits its curve through them.
  if (e.fitPoints.size() >= 2) return e.fitPoints;
  const auto& ctrl = e.controlPoints;
  const int count = static_cast<int>(ctrl.size());
  if (count < 2) return std::vector<Point>{};
  // Degree d needs d + 1 control points, so two points give a straight line whatever degree the
  // file states. The upper limit of 3 matches deBoor's work array.
  const int d = std::min(std::clamp(e.degree, 1, 3), count - 1);
  std::vector<double> knots = e.knots;
  const bool ordered = std::is_sorted(knots.begin(), knots.end());
  // The size test comes first so that the two lookups below stay in bounds. It also rejects the
  // file's knots when the degree was lowered above, as their number no longer fits.
  if (knots.size() != static_cast<std::size_t>(count + d + 1) || !ordered ||
      !(knots[static_cast<std::size_t>(count)] > knots[static_cast<std::size_t>(d)])) {
    knots.clear();  // clamped uniform: d + 1 zeros, inner steps, d + 1 ones
    // Five control points of degree 3 give 0, 0, 0, 0, 1, 2, 2, 2, 2: the ends repeat d + 1 times,
    // so the curve starts and ends on its outer control points.
    for (int i = 0; i < count + d + 1; ++i)
      knots.push_back(std::clamp(static_cast<double>(i - d), 0.0, static_cast<double>(count - d)));
  }
  // Eight steps per control point and at least 16, plus one so that both ends are sampled: three
  // control points give 25 samples.
  const std::size_t samples = std::max<std::size_t>(16, 8 * static_cast<std::size_t>(count)) + 1;
  if (!ImportBudget::spend(budget.splineSamples, samples)) return std::nullopt;
  const double u0 = knots[static_cast<std::size_t>(d)], u1 = knots[static_cast<std::size_t>(count)];
  std::vector<Point> out;
  out.reserve(samples);
  for (std::size_t i = 0; i < samples; ++i)
    out.push_back(deBoor(ctrl, knots, d, u0 + (u1 - u0) * (static_cast<double>(i) / static_cast<double>(samples - 1))));
  return out;
}

struct Drawn {
  Subpath sub;
  bool read = true;  // false: the entity is not one of the handled kinds
};

// Keeps references to the result and the budget, so both must outlive it; the document is read
// just for its units. Call entity() for every entity before reportSkipped() and mergeHoles(), and
// mergeHoles() once, at the end.
class DxfBuilder {
 public:
  DxfBuilder(const DxfDocument& doc, ImportResult& out, ImportBudget& budget)
      : factor_(unitFactor(doc.insunits)), out_(out), budget_(budget) {}

  // Ok also covers entities that were left out, so one bad entity does not stop the import. An
  // error comes back only when subpath() runs out of budget.
  Status entity(const DxfEntity& e) {
    if (std::find(kHandled.begin(), kHandled.end(), e.type) == kHandled.end()) {
      if (std::find(kNotRead.begin(), kNotRead.end(), e.type) != kNotRead.end()) return Ok{};
      auto it = std::find_if(skipped_.begin(), skipped_.end(), [&](const auto& k) { return k.first == e.type; });
      if (it == skipped_.end()) skipped_.push_back({e.type, 1});
      else ++it->second;
      return Ok{};
    }
    if (!entityFinite(e)) return invalidCoordinates(e);
    auto sub = subpath(e);
    if (!sub) return sub.error();
    // Nothing to draw: a circle without a positive radius, a polyline of one vertex or an empty
    // spline ends here without a warning.
    if (sub->anchors.size() < 2) return Ok{};
    ImportObject o;
    o.path.subpaths.push_back(std::move(*sub));
    // Finite coordinates can still lie beyond the engine's range once in millimetres.
    if (!inEngineRange(o.path)) return invalidCoordinates(e);
    o.kind = o.path.subpaths[0].closed ? StitchKind::Fill : StitchKind::Running;
    o.color = 0;
    // Numbers count the objects kept so far, not the entities in the file, and are given before
    // the merge, so merging can leave gaps.
    o.name = (e.layer.empty() ? "DXF " : e.layer + " ") + std::to_string(out_.objects.size() + 1);
    out_.objects.push_back(std::move(o));
    layers_.push_back(e.layer);
    return Ok{};
  }

  void reportSkipped() {
    for (const auto& [kind, count] : skipped_) {
      out_.warn("import.dxf.unsupportedKind", {{"count", count}, {"kind", kind}},
                std::to_string(count) + " × " + kind + " übersprungen (nicht unterstützt)");
    }
  }

  // Closed outlines inside others of the same layer become their holes.
  Status mergeHoles() {
    struct Candidate {
      std::size_t object;
      std::vector<Point> ring;
      geometry::Bounds box;
    };
    std::vector<Candidate> cands;
    for (std::size_t i = 0; i < out_.objects.size(); ++i) {
      const Path& p = out_.objects[i].path;
      if (p.subpaths.size() != 1 || !p.subpaths[0].closed) continue;
      auto ring = flattenWithin(p.subpaths[0], kHoleFlattenMm, budget_);
      if (!ring) return tooComplex("flattening");
      if (ring->size() < 3) continue;
      const geometry::Bounds box = geometry::pointsBounds(*ring);
      cands.push_back({i, std::move(*ring), box});
    }
    // Tests the inner ring's points, not its edges. The whole product of ring sizes is charged
    // before the first test, 100 by 200 points costing 20,000, even if the first point already
    // settles it.
    const auto inside = [&](const Candidate& inner, const Candidate& outer) -> Result<bool> {
      if (!ImportBudget::spend(budget_.insideTests, inner.ring.size() * outer.ring.size()))
        return tooComplex("hole merge");
      for (const Point& p : inner.ring) {
        if (!geometry::pointInRing(p, outer.ring)) return false;
      }
      return true;
    };
    const auto boxInside = [](const geometry::Bounds& a, const geometry::Bounds& b) {
      return a.minX >= b.minX && a.maxX <= b.maxX && a.minY >= b.minY && a.maxY <= b.maxY;
    };
    // Candidates by layer, then left edge: a hole's box starts inside its outline's.
    std::vector<std::size_t> byLeft(cands.size());
    for (std::size_t k = 0; k < cands.size(); ++k) byLeft[k] = k;
    const auto layerOf = [&](std::size_t k) -> const std::string& { return layers_[cands[k].object]; };
    // The lower_bound below searches with this same order, layer and then left edge; change one
    // and the other must follow.
    std::stable_sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) {
      if (layerOf(a) != layerOf(b)) return layerOf(a) < layerOf(b);
      return cands[a].box.minX < cands[b].box.minX;
    });
    std::vector<bool> consumed(out_.objects.size(), false);
    std::vector<std::size_t> within;
    for (std::size_t f = 0; f < cands.size(); ++f) {
      const Candidate& first = cands[f];
      if (consumed[first.object]) continue;
      // Compares with f directly and ignores the value argument. The result is the first candidate
      // on f's layer whose left edge is not left of f's; the scan from there stops once a left
      // edge passes f's right edge.
      auto lo = std::lower_bound(byLeft.begin(), byLeft.end(), f, [&](std::size_t k, std::size_t) {
        return layerOf(k) != layerOf(f) ? layerOf(k) < layerOf(f) : cands[k].box.minX < first.box.minX;
      });
      within.clear();
      for (auto it = lo; it != byLeft.end() && layerOf(*it) == layerOf(f) && cands[*it].box.minX <= first.box.maxX;
           ++it) {
        if (*it != f && boxInside(cands[*it].box, first.box)) within.push_back(*it);
      }
      // byLeft yields them by left edge. Sorting the indices again makes holes attach in drawing
      // order, wherever they lie.
      std::sort(within.begin(), within.end());  // in object order
      for (std::size_t k : within) {
        const Candidate& second = cands[k];
        if (consumed[second.object] || consumed[first.object]) continue;
        auto in = inside(second, first);
        if (!in) return in.error();
        if (!*in) continue;
        // Two outlines with the same points may each test as inside the other. Neither is then a
        // hole, and both stay objects.
        auto back = inside(first, second);
        if (!back) return back.error();
        if (*back) continue;
        // All of its sub-paths: holes it took before stay holes (even-odd) of the outline.
        auto& into = out_.objects[first.object].path.subpaths;
        const auto& taken = out_.objects[second.object].path.subpaths;
        into.insert(into.end(), taken.begin(), taken.end());
        consumed[second.object] = true;
      }
    }
    // Survivors keep their order. layers_ is not shortened with them, so its indices stop matching
    // the objects from here on.
    std::vector<ImportObject> kept;
    for (std::size_t i = 0; i < out_.objects.size(); ++i) {
      if (!consumed[i]) kept.push_back(std::move(out_.objects[i]));
    }
    out_.objects = std::move(kept);
    return Ok{};
  }

 private:
  double factor_;
  ImportResult& out_;
  ImportBudget& budget_;
  std::vector<std::pair<std::string, int>> skipped_;
  std::vector<std::string> layers_;  // per object

  Status invalidCoordinates(const DxfEntity& e) {
    const std::string prefix = e.layer.empty() ? "" : "Ebene „" + e.layer + "“: ";
    out_.warn(e.layer.empty() ? "import.dxf.invalidCoordinates" : "import.dxf.invalidCoordinatesOnLayer",
              {{"layer", e.layer}}, prefix + "Element mit ungültigen Koordinaten übersprungen");
    return Ok{};
  }

  // Runs before any geometry, since one NaN or infinity would spread through the arc and spline
  // arithmetic. Absent ellipse parameters count as 0 here and so pass.
  static bool entityFinite(const DxfEntity& e) {
    const auto allFinite = [](const auto& list, auto point) {
      return std::all_of(list.begin(), list.end(), [&](const auto& x) { return finite(point(x)); });
    };
    if (!allFinite(e.vertices, [](const DxfVertex& v) { return v.p; }) ||
        !std::all_of(e.vertices.begin(), e.vertices.end(), [](const DxfVertex& v) { return std::isfinite(v.bulge); })) {
      return false;
    }
    if (!allFinite(e.controlPoints, [](Point p) { return p; }) || !allFinite(e.fitPoints, [](Point p) { return p; }))
      return false;
    const double values[] = {e.centre.x,
                             e.centre.y,
                             e.radius,
                             e.startAngle,
                             e.endAngle,
                             e.majorAxis.x,
                             e.majorAxis.y,
                             e.axisRatio,
                             e.startParameter.value_or(0),
                             e.endParameter.value_or(0)};
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }) &&
           std::all_of(e.knots.begin(), e.knots.end(), [](double v) { return std::isfinite(v); });
  }

  // The entity's sub-path in millimetres, y down.
  Result<Subpath> subpath(const DxfEntity& e) {
    const geometry::Affine toDesign = {factor_, 0, 0, -factor_, 0, 0};
    Subpath s;
    if (e.type == "LINE") {
      if (e.vertices.size() < 2) return s;
      s.anchors = {model::cornerAnchor(e.vertices[0].p), model::cornerAnchor(e.vertices[1].p)};
    } else if (e.type == "LWPOLYLINE" || e.type == "POLYLINE") {
      s = polylineSubpath(e);
    } else if (e.type == "CIRCLE" || e.type == "ARC") {
      if (!(e.radius > 0)) return s;
      const ArcFrame frame{e.centre, {e.radius, 0}, {0, e.radius}};
      const bool circle = e.type == "CIRCLE";
      const double start = circle ? 0 : withinOneTurn(e.startAngle);
      double end = circle ? 2 * kPi : withinOneTurn(e.endAngle);
      // An arc from 350 to 10 degrees ends at 370, so it spans 20 degrees across zero. Equal
      // angles give a whole turn.
      if (!circle && end <= start) end += 2 * kPi;
      s.anchors.push_back(model::cornerAnchor(frame.at(start)));
      appendArc(s, frame, start, end - start, 1);
      if (circle) {
        s.closed = true;
        s.anchors.front().smooth = true;
        dropRepeatedEnd(s);
      }
    } else if (e.type == "ELLIPSE") {
      const Point m = e.majorAxis;
      // The minor axis is the major one turned a quarter left and scaled: (10, 0) with ratio 0.5
      // gives (0, 5).
      const ArcFrame frame{e.centre, m, {-m.y * e.axisRatio, m.x * e.axisRatio}};
      const double start = withinOneTurn(e.startParameter.value_or(0));
      double span = withinOneTurn(e.endParameter.value_or(2 * kPi)) - start;
      // Equal parameters and a whole turn in either direction all mean the closed ellipse, as does
      // a file that gives neither parameter.
      const bool full = std::fabs(span) <= kSameEnd || std::fabs(std::fabs(span) - 2 * kPi) <= kSameEnd;
      if (full) span = 2 * kPi;
      else if (span < 0) span += 2 * kPi;
      s.anchors.push_back(model::cornerAnchor(frame.at(start)));
      appendArc(s, frame, start, span, 2);
      if (full) {
        s.closed = true;
        s.anchors.front().smooth = true;
        dropRepeatedEnd(s);
      }
    } else {  // SPLINE
      auto pts = splinePoints(e, budget_);
      if (!pts) return tooComplex("spline sampling");
      // Mapped before simplifying and fitting because those tolerances are in millimetres. This
      // branch therefore returns its own result and must not reach transformPath below, which
      // would scale and flip it twice.
      for (Point& p : *pts) p = geometry::applyAffine(toDesign, p);
      if (pts->size() < 2) return s;
      const bool closed = (e.flags & 1) || distance(pts->front(), pts->back()) <= kSameEnd * factor_;
      // A spline closed by its flag alone has no repeated point, so its last one must stay.
      if (closed && distance(pts->front(), pts->back()) <= kSameEnd * factor_) pts->pop_back();
      const auto simple =
          closed ? geometry::simplifyRing(*pts, kSplineSimplifyMm) : geometry::simplify(*pts, kSplineSimplifyMm);
      return geometry::fitCurve(simple, closed, kSplineFitMm);
    }
    return transformPath(Path{{s}}, toDesign).subpaths[0];
  }
};

// The group-0 names of the raw text ("0" on one line, the name on the next)
// that the reader cannot read, each once in order of appearance.
std::vector<std::string> unreadableKinds(std::string_view text) {
  std::vector<std::string> found;
  std::string_view previous;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Group codes may be padded and lines may end in a carriage return, hence the trimming before
    // this comparison.
    if (previous == "0" && std::find(kNotRead.begin(), kNotRead.end(), line) != kNotRead.end() &&
        std::find(found.begin(), found.end(), line) == found.end()) {
      found.emplace_back(line);
    }
    previous = line;
    start = end + 1;
  }
  return found;
}

}  // namespace

// The budget is taken by value, so the caller's copy is unchanged and can serve the next import.
Result<ImportResult> importDxf(std::string_view text, ImportBudget budget) {
  auto doc = readDxf(text);
  if (!doc) return doc.error();
  ImportResult out;
  out.colors.push_back({kDxfColorHex, "DXF"});
  DxfBuilder builder(*doc, out, budget);
  for (const DxfEntity& e : doc->entities) {
    if (Status s = builder.entity(e); !s) return s.error();
  }
  builder.reportSkipped();
  for (const std::string& kind : unreadableKinds(text)) {
    out.warn("import.dxf.unreadableKind", {{"kind", kind}},
             kind + " kann nicht gelesen werden und fehlt in der Zeichnung");
  }
  // Tested before the merge, which cannot empty the list, since an outline is consumed only by one
  // that stays. Warnings gathered so far are dropped with out when this error returns.
  if (out.objects.empty()) return makeError("dxf.invalid", "no supported entities found");
  if (Status s = builder.mergeHoles(); !s) return s.error();
  return out;
}

}  // namespace engine::import
