/*
 * Builds the default parameter record for an outline and finds a place for its turning opening.
 * ithTemplate assembles layers and steps by kind, then withAutoOpenings fills the opening list for
 * the kinds that need one. autoOpenings looks at the outer rings only, trying long straight edges
 * first, then nearly straight windows along curves, and halves the opening when neither fits.
 * Lengths are in millimetres, and positions are fractions of the flattened ring's perimeter.
 */
#include "engine/ith/ith_template.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/model/stitch_params.h"

namespace engine::ith {

namespace {

using geometry::Point;

constexpr double kOpeningTolerance = 0.05;
// Both limits end the halving: from 30 mm the ninth size is about 0.117 and the next falls below
// 0.1, while ten sizes is the limit that counts for lengths above about 51 mm.
constexpr int kOpeningSizes = 10;
constexpr double kSmallestOpening = 0.1;
constexpr std::size_t kMaxWindows = 512;
constexpr int kWindowSamples = 9;
constexpr double kMinChordShare = 0.96;
constexpr double kMaxSampleTurnDeg = 22.5;
constexpr double kMaxTotalTurnDeg = 60;

struct OuterRing {
  std::size_t index;  // the sub-path's index, which openings name as their ring
  std::vector<Point> points;
  double perimeter;
};

// Open sub-paths and those with fewer than 3 flattened points are skipped, but each ring keeps its
// original sub-path index, since that is what an opening stores.
std::vector<OuterRing> outerRings(const model::Path& path) {
  std::vector<OuterRing> rings;
  for (std::size_t i = 0; i < path.subpaths.size(); ++i) {
    if (!path.subpaths[i].closed) continue;
    std::vector<Point> points = geometry::flattenSubpath(path.subpaths[i], kOpeningTolerance);
    if (points.size() < 3) continue;
    const double perimeter = geometry::polylineLength(points, true);
    rings.push_back({i, std::move(points), perimeter});
  }
  std::vector<OuterRing> outer;
  for (const OuterRing& r : rings) {
    bool inside = false;
    for (const OuterRing& other : rings) {
      // Tests only the ring's first point, so it presumes rings that do not cross. A ring within
      // another is dropped at any depth, including an island inside a hole.
      inside = inside || (&other != &r && geometry::pointInRing(r.points[0], other.points));
    }
    if (!inside) outer.push_back(r);
  }
  return outer;
}

struct Candidate {
  double length;
  double y;
  std::size_t ring;
  double position;
};

// Orders the best candidate first, for min_element: longer, then larger y, then lower ring index,
// then smaller position. The last two make the choice repeatable when lengths and heights tie.
bool better(const Candidate& a, const Candidate& b) {
  if (a.length != b.length) return a.length > b.length;
  if (a.y != b.y) return a.y > b.y;
  if (a.ring != b.ring) return a.ring < b.ring;
  return a.position < b.position;
}

// The middle of every flattened edge at least `minLength` long.
std::vector<Candidate> edgeCandidates(const OuterRing& r, double minLength) {
  std::vector<Candidate> out;
  double along = 0;
  for (std::size_t k = 0; k < r.points.size(); ++k) {
    const Point a = r.points[k], b = r.points[(k + 1) % r.points.size()];
    const double len = geometry::distance(a, b);
    // On a 40 by 20 rectangle starting with a long side, that side's middle lies at 20 of 120, so
    // its position is about 0.167.
    if (len >= minLength) out.push_back({len, (a.y + b.y) / 2, r.index, (along + len / 2) / r.perimeter});
    along += len;
  }
  return out;
}

// Whether the ring runs nearly straight over the window of `width` centred at s.
bool straightWindow(const geometry::PolylineWalker& walker, double perimeter, double s, double width) {
  Point samples[kWindowSamples];
  for (int j = 0; j < kWindowSamples; ++j) {
    double at = s - width / 2 + width * j / (kWindowSamples - 1);
    at -= std::floor(at / perimeter) * perimeter;
    samples[j] = walker.at(at).p;
  }
  if (geometry::distance(samples[0], samples[kWindowSamples - 1]) < kMinChordShare * width) return false;
  double total = 0;
  for (int j = 1; j + 1 < kWindowSamples; ++j) {
    const double turn = geometry::turnDegrees(samples[j] - samples[j - 1], samples[j + 1] - samples[j]);
    if (turn > kMaxSampleTurnDeg) return false;
    total += turn;
  }
  return total <= kMaxTotalTurnDeg;
}

std::vector<Candidate> windowCandidates(const OuterRing& r, double width) {
  std::vector<Candidate> out;
  // A window may cover at most half the ring.
  if (r.perimeter < 2 * width) return out;
  const geometry::PolylineWalker walker(r.points, true);
  // Windows start about 5 mm apart, so a 100 mm ring gets 20; past 2560 mm the cap of 512 spreads
  // them wider.
  const std::size_t count = std::min(kMaxWindows, static_cast<std::size_t>(std::ceil(r.perimeter / 5)));
  for (std::size_t k = 0; k < count; ++k) {
    const double s = r.perimeter * static_cast<double>(k) / static_cast<double>(count);
    // Every window has the same length, so `better` decides between them by height first.
    if (straightWindow(walker, r.perimeter, s, width))
      out.push_back({width, walker.at(s).p.y, r.index, s / r.perimeter});
  }
  return out;
}

Json point(Point p) { return Json{{"x", p.x}, {"y", p.y}}; }

Json step(const char* id, const char* kind) { return Json{{"id", id}, {"kind", kind}}; }

Json action(const char* id, const std::string& messageKey, const char* layerId) {
  Json s = step(id, "action");
  s["messageKey"] = messageKey;
  s["layerIds"] = Json::array({layerId});
  return s;
}

Json layer(const char* id, const char* name, const char* location, const char* face) {
  return Json{{"id", id}, {"name", name}, {"location", location}, {"face", face}};
}

bool takesTurningOpening(const Json& kind) { return kind != "raw-edge" && kind != "envelope"; }

}  // namespace

Json autoOpenings(const model::Path& path, double lengthMm) {
  const std::vector<OuterRing> rings = outerRings(path);
  double o = lengthMm;
  for (int size = 0; size < kOpeningSizes && o >= kSmallestOpening; ++size, o /= 2) {
    // Asks for straight room beyond the opening itself, a quarter of its length but at most 4 mm:
    // 30 needs 34, and 15 needs 18.75.
    const double width = o + std::min(4.0, o / 4);
    std::vector<Candidate> found;
    for (const OuterRing& r : rings) {
      for (const Candidate& c : edgeCandidates(r, width)) found.push_back(c);
    }
    // Windows are tried only when no ring has a long enough edge at this size, so a straight edge
    // wins over a curve.
    if (found.empty()) {
      for (const OuterRing& r : rings) {
        for (const Candidate& c : windowCandidates(r, width)) found.push_back(c);
      }
    }
    // Moves on to half the length. A 30 mm square has no side of 34 mm and no window straight
    // enough, so it gets a 15 mm opening in the middle of a side.
    if (found.empty()) continue;
    const Candidate best = *std::min_element(found.begin(), found.end(), better);
    return Json::array({Json{{"ring", best.ring}, {"position", best.position}, {"lengthMm", o}, {"purpose", "turn"}}});
  }
  // Reached when no size fits or the length asked for is under 0.1 mm; callers must expect an
  // empty list.
  return Json::array();
}

std::optional<Json> withAutoOpenings(const model::Path& path, const Json& params) {
  // A record without a kind counts as taking an opening, because null equals neither excluded
  // name.
  if (!params.is_object() || !takesTurningOpening(params.value("kind", Json()))) return std::nullopt;
  const auto openings = params.find("openings");
  // A missing or empty list is filled; one with entries, or a value that is not an array, is left
  // alone. The caller's record is not changed, as the filling is done on a copy.
  if (openings != params.end() && !(openings->is_array() && openings->empty())) return std::nullopt;
  Json filled = params;
  filled["openings"] = autoOpenings(path);
  return filled;
}

Result<Json> ithTemplate(const model::Path& path, std::string_view kind) {
  if (kind != "turn-flat" && kind != "turn-filled" && kind != "raw-edge" && kind != "envelope" && kind != "zip-pouch") {
    return makeError(model::kModelInvalid, "invalid ITH parameters");
  }
  const bool rawEdge = kind == "raw-edge", envelope = kind == "envelope";
  Json params{
      {"mode", "ith"},    {"kind", std::string(kind)}, {"stitchLenMm", 2.5}, {"passes", 2}, {"frontSeamOffsetMm", 0.5},
      {"allowanceMm", 5}, {"openings", Json::array()}};

  // The layer ids must match those given to the action steps below, which refer to layers by id.
  Json layers =
      Json::array({layer("front", "ith.layer.front", "top", "right"),
                   rawEdge ? layer("back", "ith.layer.back", "bottom", "right")
                           : layer("back", envelope ? "ith.layer.envelope1" : "ith.layer.back", "top", "wrong")});
  if (envelope) layers.push_back(layer("back-overlap", "ith.layer.envelope2", "top", "wrong"));
  params["layers"] = std::move(layers);

  Json motif = step("motif", "motif");
  motif["objectIds"] = Json::array();
  Json seam = step("seam", "seam");
  // An envelope is closed without an opening, so its seam must not ask for one: ithStepLines fails
  // when openings are wanted and the list is empty. Raw-edge keeps true with an empty list because
  // that check exempts it.
  seam["useOpenings"] = !envelope;
  Json finish = step("finish", "finish");
  finish["messageKey"] = rawEdge                 ? "ith.finish.raw"
                         : envelope              ? "ith.finish.envelope"
                         : kind == "turn-filled" ? "ith.finish.filled"
                                                 : "ith.finish.flat";
  // The order is the sewing order: each fabric's action comes before the stitching that holds it,
  // so the back pieces precede the seam.
  Json steps = Json::array({step("placement", "placement"), action("front", "ith.action.front", "front"),
                            step("fix", "fix"), std::move(motif),
                            action("back",
                                   rawEdge    ? "ith.action.backRaw"
                                   : envelope ? "ith.action.envelope1"
                                              : "ith.action.back",
                                   "back")});
  if (envelope) steps.push_back(action("back-overlap", "ith.action.envelope2", "back-overlap"));
  steps.push_back(std::move(seam));
  steps.push_back(std::move(finish));
  params["steps"] = std::move(steps);
  params["preparedPartIds"] = Json::array();

  if (envelope) {
    geometry::Bounds b = geometry::pathBounds(path);
    // An outline without points still gets finite numbers, which the
    // workflow check then refuses.
    if (b.empty()) b = geometry::Bounds{0, 0, 0, 0};
    const double middleY = (b.minY + b.maxY) / 2;
    // The line crosses the bounds from left to right at mid-height. The overlap is a third of the
    // height, rounded down to 0.1 mm and capped at 20: a height of 40 gives 13.3, and 60 or more
    // gives 20.
    params["envelope"] = Json{{"start", point({b.minX, middleY})},
                              {"end", point({b.maxX, middleY})},
                              {"overlapMm", std::min(20.0, std::floor(b.height() / 3 * 10) / 10)},
                              {"hemMm", 10}};
  }
  // Comes last because it reads the kind and the still empty list; for raw-edge and envelope it
  // returns nothing and the record goes out as built.
  if (auto filled = withAutoOpenings(path, params)) return std::move(*filled);
  return params;
}

}  // namespace engine::ith
