/*
 * Computes the needle lines of an object's seam, placement and fix steps. ithStepLines chooses by
 * step kind: a seam goes through seamLines, which keeps a cache in front of computeSeam, and the
 * two outline steps go to sewRings. For a ring with openings, sewnSpans turns the openings into
 * the spans left to sew, stretchOf cuts each span out of the ring and sewLine places its needle
 * points. Spans are arc lengths from the ring's first point and may end past the perimeter when
 * they cross it.
 */
#include "engine/ith/ith_seam.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/ith/ith_outline.h"

namespace engine::ith {

namespace {

using geometry::Line;
using geometry::Ring;

constexpr double kRingTolerance = 0.025;
constexpr double kMinStitchMm = 0.1;
constexpr double kMaxStitchMm = 12;
constexpr double kMinPerimeterMm = 0.1;
constexpr double kCornerDeg = 30;
constexpr double kMinOpeningMm = 0.001;
constexpr double kMaxOpeningMm = 100'000;

// Needle points along a line, on each of its turns of 30 degrees or more.
Line sewLine(const Line& points, bool closed, double stitchLen) {
  std::vector<Point> cornerPoints;
  for (const geometry::Corner& c : geometry::corners(points, closed, kCornerDeg))
    cornerPoints.push_back(points[c.index]);
  return geometry::stitchLine(points, cornerPoints, stitchLen, closed, std::numeric_limits<double>::infinity(), true);
}

// The line and then the line back, the turning point once.
Line bothWays(Line line) {
  const std::size_t n = line.size();
  for (std::size_t k = n - 1; k-- > 0;) line.push_back(line[k]);
  return line;
}

struct Span {
  double from, to;
};

// The stretch of the ring from arc length s0 to s1 (s1 may pass the start
// once: s0 < s1 <= s0 + perimeter).
Line stretchOf(const Ring& ring, const std::vector<double>& cum, double s0, double s1) {
  const std::size_t n = ring.size();
  const double perimeter = cum[n];
  const auto at = [&](double s) {
    s -= std::floor(s / perimeter) * perimeter;
    std::size_t k = static_cast<std::size_t>(std::upper_bound(cum.begin(), cum.end(), s) - cum.begin());
    // Keeps the edge index within 0 to n - 1 even if rounding leaves s at the full perimeter,
    // where upper_bound returns the end.
    k = std::clamp<std::size_t>(k, 1, n) - 1;
    const double seg = cum[k + 1] - cum[k];
    return geometry::lerp(ring[k], ring[(k + 1) % n], seg > 0 ? (s - cum[k]) / seg : 0);
  };
  Line out{at(s0)};
  // Vertices strictly inside the stretch, over two laps for a wrapping one.
  for (int lap = 0; lap < 2; ++lap) {
    for (std::size_t k = 0; k < n; ++k) {
      const double s = cum[k] + lap * perimeter;
      // Strict bounds keep a vertex at either end from being added twice. On a 10 mm square, 35 to
      // 45 takes the first vertex on the second lap, at 40, between the two end points.
      if (s > s0 && s < s1) out.push_back(ring[k]);
    }
  }
  out.push_back(at(s1));
  return out;
}

// The parts of a ring of this perimeter left after the openings.
std::vector<Span> sewnSpans(double perimeter, const std::vector<const Opening*>& openings) {
  std::vector<Span> cut;
  for (const Opening* o : openings) {
    if (o->lengthMm >= perimeter) return {};
    double a = o->position * perimeter - o->lengthMm / 2;
    a -= std::floor(a / perimeter) * perimeter;
    const double b = a + o->lengthMm;
    // An opening across the ring's start is cut in two: with perimeter 40, position 0 and length
    // 10, it runs from 35 to 45 and becomes 35 to 40 and 0 to 5.
    if (b > perimeter) {
      cut.push_back({a, perimeter});
      cut.push_back({0, b - perimeter});
    } else {
      cut.push_back({a, b});
    }
  }
  std::stable_sort(cut.begin(), cut.end(), [](const Span& x, const Span& y) { return x.from < y.from; });
  std::vector<Span> merged;
  for (const Span& s : cut) {
    if (!merged.empty() && s.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, s.to);
    } else {
      merged.push_back(s);
    }
  }
  std::vector<Span> sewn;
  for (std::size_t k = 0; k + 1 < merged.size(); ++k) {
    if (merged[k + 1].from > merged[k].to) sewn.push_back({merged[k].to, merged[k + 1].from});
  }
  const double head = merged.front().from, tail = merged.back().to;
  if (head > 0 && tail < perimeter) {
    // With perimeter 40 and one opening from 15 to 25, this gives 25 to 55, a single line whose
    // end wraps back to 15. Two separate spans would break the seam at the ring's first point.
    sewn.push_back({tail, perimeter + head});  // across the ring's start
  } else if (head > 0) {
    sewn.insert(sewn.begin(), {0, head});
  } else if (tail < perimeter) {
    sewn.push_back({tail, perimeter});
  }
  return sewn;
}

// The key must hold each value computeSeam's lines depend on; a new input there has to be added
// here, or stale lines are returned. An opening's purpose is left out because it does not affect
// them, and the object's id because seamLines puts it right on a hit.
std::string seamKey(const model::Path& path, const IthParams& p, bool useOpenings) {
  std::string key = geometry::pathKey(path) + "@" + num::numberToText(p.stitchLenMm) + "/" + std::to_string(p.passes);
  if (!useOpenings) return key + "/-";
  for (const Opening& o : p.openings) {
    key += "/" + std::to_string(o.ring) + ":" + num::numberToText(o.position) + ":" + num::numberToText(o.lengthMm);
  }
  return key;
}

CalcResult<Lines> computeSeam(const model::Path& path, const IthParams& params, bool useOpenings,
                              const std::string& objectId) {
  const auto fail = [&](const char* code) { return ithFailure(code, "ith-seam", objectId); };
  const double L = params.stitchLenMm;
  // Written as a negated range so that NaN is refused too.
  if (!(L >= kMinStitchMm && L <= kMaxStitchMm)) return fail("workflow");
  std::vector<Ring> rings;
  for (const model::Subpath& sub : path.subpaths) {
    if (!sub.closed || sub.anchors.size() < 3) return fail("closed");
    Ring r = geometry::flattenSubpath(sub, kRingTolerance);
    if (r.size() < 3 || geometry::polylineLength(r, true) < kMinPerimeterMm) return fail("closed");
    // Each sub-path adds one ring or fails the whole seam, so ring indexes match the sub-path
    // indexes that openings name. Skipping a sub-path here would shift them.
    rings.push_back(std::move(r));
  }
  if (rings.empty()) return fail("closed");
  std::vector<std::vector<const Opening*>> perRing(rings.size());
  if (useOpenings) {
    for (const Opening& o : params.openings) {
      const bool valid = o.ring < rings.size() && o.position >= 0 && o.position < 1 && o.lengthMm >= kMinOpeningMm &&
                         o.lengthMm <= kMaxOpeningMm;
      if (!valid) return fail("opening");
      perRing[o.ring].push_back(&o);
    }
  }
  Lines lines;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    std::vector<Line> parts;
    if (perRing[i].empty()) {
      parts.push_back(sewLine(rings[i], true, L));
    } else {
      std::vector<double> cum{0};
      for (std::size_t k = 0; k < rings[i].size(); ++k) {
        cum.push_back(cum.back() + geometry::distance(rings[i][k], rings[i][(k + 1) % rings[i].size()]));
      }
      const std::vector<Span> spans = sewnSpans(cum.back(), perRing[i]);
      if (spans.empty()) return fail("opening");
      for (const Span& s : spans) parts.push_back(sewLine(stretchOf(rings[i], cum, s.from, s.to), false, L));
    }
    for (Line& part : parts) {
      // Also protects bothWays, which cannot take an empty line.
      if (part.size() < 2) return fail("opening");
      lines.push_back(params.passes == 2 ? bothWays(std::move(part)) : std::move(part));
    }
  }
  return lines;
}

// Each ring sewn once around.
Lines sewRings(const Rings& rings, double stitchLen) {
  Lines lines;
  for (const Ring& r : rings) {
    Line line = sewLine(r, true, stitchLen);
    if (line.size() >= 2) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

CalcResult<Lines> seamLines(const model::Path& path, const IthParams& params, bool useOpenings,
                            const std::string& objectId) {
  using Outcome = CalcResult<Lines>;
  static geometry::SharedWeightedCache<Outcome> cache(64);
  const std::string key = seamKey(path, params, useOpenings);
  if (const Outcome* hit = cache.find(key)) {
    if (hit->ok()) return *hit;
    // Failures are cached as well, and the stored one names the object that first met it, so the
    // copy gets the current object's id.
    CalculationError e = hit->error();
    e.objectId = objectId;
    return e;
  }
  Outcome outcome = computeSeam(path, params, useOpenings, objectId);
  std::size_t points = 0;
  if (outcome) {
    for (const Line& l : *outcome) points += l.size();
  }
  // The weight grows with the number of needle points; a failure weighs 0.
  cache.insert(key, outcome, 16 * points);
  return outcome;
}

CalcResult<Lines> ithStepLines(const model::Path& path, const IthParams& params, std::string_view stepKind,
                               bool useOpenings, const std::string& objectId) {
  if (stepKind == "seam") {
    // seamLines does not make this check: with an empty list it would sew the ring fully closed,
    // leaving nothing to turn the article through.
    if (useOpenings && params.kind != "raw-edge" && params.openings.empty()) {
      return ithFailure("opening", "ith-seam", objectId);
    }
    return seamLines(path, params, useOpenings, objectId);
  }
  if (stepKind == "placement") {
    auto outline = placementOutline(path, params, objectId);
    if (!outline) return outline.error();
    return sewRings(*outline, params.stitchLenMm);
  }
  if (stepKind == "fix") {
    auto outline = frontOutline(path, params, objectId);
    if (!outline) return outline.error();
    return sewRings(*outline, params.stitchLenMm);
  }
  return Lines{};
}

}  // namespace engine::ith
