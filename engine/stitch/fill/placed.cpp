/*
 * Carries design objects from one frame to another by an affine matrix. mapObject does the
 * mapping; placedObject and placedCovers call it with the inverse of the same placement, which is
 * what puts an object and its covers in one frame. Both read stitchPlacement directly, so it must
 * be set before either is called.
 */
#include "engine/stitch/fill/placed.h"

#include "engine/geometry/numeric.h"
#include "engine/model/transform_params.h"

namespace engine::stitch::fill {

namespace {

using geometry::Point;
using nlohmann::json;

double round9(double v) { return num::jsRound(v * 1e9) / 1e9; }

// Walks nested objects and arrays; integers, strings, booleans and nulls come back unchanged.
json roundNumbers(const json& v) {
  if (v.is_number_float()) return round9(v.get<double>());
  if (v.is_object() || v.is_array()) {
    json out = v;
    for (auto it = out.begin(); it != out.end(); ++it) *it = roundNumbers(*it);
    return out;
  }
  return v;
}

}  // namespace

model::DesignObject mapObject(const model::DesignObject& object, const geometry::Affine& m) {
  model::DesignObject out = object;
  const auto map = [&](Point p) {
    const Point q = geometry::applyAffine(m, p);
    return Point{round9(q.x), round9(q.y)};
  };
  for (model::Subpath& sub : out.path.subpaths) {
    for (model::Anchor& a : sub.anchors) {
      a.p = map(a.p);
      // Handles are mapped as positions, translation included, so they are absolute points and not
      // offsets from the anchor.
      if (a.hIn) a.hIn = map(*a.hIn);
      if (a.hOut) a.hOut = map(*a.hOut);
    }
  }
  out.params = roundNumbers(model::transformParams(object.params, m));
  if (out.stitchPlacement) {
    // m stands on the left because it acts after the placement the object already has.
    const geometry::Affine composed = geometry::composeAffine(m, *out.stitchPlacement);
    out.stitchPlacement = composed;
  }
  return out;
}

Result<model::DesignObject> placedObject(const model::DesignObject& object) {
  auto inverse = geometry::invertAffine(*object.stitchPlacement);
  if (!inverse) return inverse.error();
  model::DesignObject p = mapObject(object, *inverse);
  // mapObject has just composed the placement with its own inverse; dropping it makes the
  // prototype an ordinary object that is not mapped back again.
  p.stitchPlacement.reset();
  // The key is tested first because reading a missing key of a const json is not allowed.
  const json& symmetry = object.raw.contains("symmetry") ? object.raw["symmetry"] : json();
  if (symmetry.is_object() && symmetry.contains("sourceId") && symmetry["sourceId"].is_string()) {
    p.id = symmetry["sourceId"].get<std::string>();
  }
  return p;
}

Result<std::vector<model::DesignObject>> placedCovers(const model::DesignObject& object,
                                                      const std::vector<const model::DesignObject*>& later) {
  auto inverse = geometry::invertAffine(*object.stitchPlacement);
  if (!inverse) return inverse.error();
  std::vector<model::DesignObject> out;
  out.reserve(later.size());
  for (const model::DesignObject* o : later) out.push_back(mapObject(*o, *inverse));
  return out;
}

}  // namespace engine::stitch::fill
