#include "engine/stitch/fill/placed.h"

#include <cmath>

#include "engine/geometry/numeric.h"

namespace engine::stitch::fill {

namespace {

using geometry::Point;
using nlohmann::json;

double round9(double v) { return num::jsRound(v * 1e9) / 1e9; }

json roundNumbers(const json& v) {
  if (v.is_number_float()) return round9(v.get<double>());
  if (v.is_object() || v.is_array()) {
    json out = v;
    for (auto it = out.begin(); it != out.end(); ++it) *it = roundNumbers(*it);
    return out;
  }
  return v;
}

json mapPoint(const json& p, const geometry::Affine& m) {
  if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number()) return p;
  const Point q = geometry::applyAffine(m, {p["x"].get<double>(), p["y"].get<double>()});
  json out = p;
  out["x"] = q.x;
  out["y"] = q.y;
  return out;
}

// A fill's angle a means the direction (cos a, -sin a); its image under m,
// as an angle in [0, 180).
double mapFillAngle(double deg, const geometry::Affine& m) {
  double out = std::fmod(-geometry::affineAngle(m, -deg), 180.0);
  if (out < 0) out += 180;
  return out;
}

json mapFillParams(const json& params, const geometry::Affine& m) {
  if (!params.is_object() || !params.contains("mode") || params["mode"] != "fill") return params;
  json out = params;
  if (out.contains("angleDeg") && out["angleDeg"].is_number()) {
    out["angleDeg"] = mapFillAngle(out["angleDeg"].get<double>(), m);
  }
  if (out.contains("fillAngleLines") && out["fillAngleLines"].is_array()) {
    for (json& line : out["fillAngleLines"]) {
      if (!line.is_object()) continue;
      for (const char* end : {"start", "end"}) {
        if (line.contains(end)) line[end] = mapPoint(line[end], m);
      }
    }
  }
  if (out.contains("guideCurve") && out["guideCurve"].is_array()) {
    for (json& p : out["guideCurve"]) p = mapPoint(p, m);
  }
  return out;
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
      if (a.hIn) a.hIn = map(*a.hIn);
      if (a.hOut) a.hOut = map(*a.hOut);
    }
  }
  out.params = roundNumbers(mapFillParams(object.params, m));
  if (out.stitchPlacement) {
    const geometry::Affine composed = geometry::composeAffine(m, *out.stitchPlacement);
    out.stitchPlacement = composed;
  }
  return out;
}

Result<model::DesignObject> placedObject(const model::DesignObject& object) {
  auto inverse = geometry::invertAffine(*object.stitchPlacement);
  if (!inverse) return inverse.error();
  model::DesignObject p = mapObject(object, *inverse);
  p.stitchPlacement.reset();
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
