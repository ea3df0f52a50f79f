/*
 * Answers which later objects lie over a fill, as ring sets for routing and as text for cache
 * keys. coverRegion turns one object into the area its stitches cover, and coverCorridors gathers
 * those areas; overlappingCovers picks objects by their boxes alone, and coverSignature writes
 * down what their areas depend on. The two sides have to agree: a parameter that changes
 * coverRegion but is missing from the signature would leave a cached result in use after the cover
 * has changed.
 */
#include "engine/stitch/fill/covers.h"

#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/model/satin_outline.h"
#include "engine/model/satin_width.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::stitch::fill {

namespace {

using model::DesignObject;
using nlohmann::json;
using num::numberToText;

constexpr double kOpenFillSpacingMm = 1.2;
constexpr double kMinHalfWidthMm = 0.05;
constexpr double kBandToleranceMm = 0.15;
constexpr double kBoxMarginMm = 0.5;
constexpr double kMinCoverWidthMm = 0.1;
constexpr std::size_t kBytesPerAnchor = 96;

std::size_t anchorCount(const model::Path& path) {
  std::size_t n = 0;
  for (const model::Subpath& s : path.subpaths) n += s.anchors.size();
  return n;
}

// The band of half-width h around the path's flattened sub-paths, closed
// ones closed; remembered by width and path.
geometry::Rings satinBand(const model::Path& path, double h) {
  static geometry::WeightedCache<geometry::Rings> bands(256);
  // The flattening tolerance is a constant and so needs no place in the key.
  const std::string key = numberToText(h) + "|" + geometry::pathKey(path);
  if (const geometry::Rings* hit = bands.find(key)) return *hit;
  std::vector<geometry::Line> lines;
  for (const geometry::Polyline& line : geometry::pathPolylines(path, kBandToleranceMm)) {
    geometry::Line l = line.points;
    if (line.closed) l.push_back(l.front());
    lines.push_back(std::move(l));
  }
  auto band = geometry::bufferShapes({}, lines, h, true);
  geometry::Rings rings = band ? geometry::regionRings(*band) : geometry::Rings{};
  // A failed buffer is stored as well, so the same width and path give no rings for as long as the
  // entry is kept.
  bands.insert(key, rings, kBytesPerAnchor * anchorCount(path));
  return rings;
}

double satinWidthOf(const DesignObject& o) {
  const satin::SatinParams p = satin::readSatinParams(o.params, 8);
  return satin::largestWidth(p);
}

double spacingOf(const DesignObject& o) { return readFillParams(o.params).spacingMm; }

bool canCover(const DesignObject& o) {
  if (!o.visible || o.registration) return false;
  if (o.mode == "fill" || o.mode == "applique") return true;
  if (o.mode != "satin") return false;
  const bool anchored = std::any_of(o.path.subpaths.begin(), o.path.subpaths.end(),
                                    [](const model::Subpath& s) { return s.anchors.size() >= 2; });
  // A width of 0.1 mm is the half-width of 0.05 mm up to which coverRegion gives no plain band.
  return anchored && satin::readSatinParams(o.params, 8).widthMm > kMinCoverWidthMm;
}

// Strings come back as they are and numbers as text; a missing key, null or a boolean gives the
// fallback.
std::string textOr(const json& j, const char* key, const std::string& fallback) {
  if (!j.is_object() || !j.contains(key)) return fallback;
  if (j[key].is_string()) return j[key].get<std::string>();
  if (j[key].is_number()) return numberToText(j[key].get<double>());
  return fallback;
}

}  // namespace

geometry::Rings coverRegion(const DesignObject& o, double tolerance) {
  if (!o.visible || o.registration) return {};
  if (o.mode == "fill" || o.mode == "applique") return geometry::pathRings(o.path, tolerance);
  if (o.mode != "satin") return {};
  const satin::SatinParams p = satin::readSatinParams(o.params, 8);
  // Satins ignore the tolerance: the outline is not given it, and the band uses its own constant.
  if (satin::hasWidthProfile(o.path, p)) return model::satinOutline(o.path, o.params);
  const double h = p.widthMm / 2;
  // Written as a negation so that a width that is not a number also gives nothing.
  if (!(h > kMinHalfWidthMm)) return {};
  return satinBand(o.path, h);
}

bool gradientPartners(const DesignObject& a, const DesignObject& b) {
  if (a.mode != "fill" || b.mode != "fill" || a.genId.empty() || a.genId != b.genId) return false;
  return readFillParams(a.params).hasGradient && readFillParams(b.params).hasGradient;
}

bool isOpenFill(const DesignObject& o) { return o.mode == "fill" && spacingOf(o) > kOpenFillSpacingMm; }

std::vector<geometry::Rings> coverCorridors(const DesignObject& object, const ObjectList& later, double tolerance) {
  std::vector<geometry::Rings> out;
  for (const DesignObject* o : later) {
    if (gradientPartners(object, *o) || isOpenFill(*o)) continue;
    geometry::Rings r = coverRegion(*o, tolerance);
    // Each cover keeps a ring set of its own. Read even-odd, two overlapping covers in one list
    // would cancel each other where they overlap.
    if (!r.empty()) out.push_back(std::move(r));
  }
  return out;
}

ObjectList overlappingCovers(const DesignObject& object, const ObjectList& later) {
  const geometry::Bounds own = geometry::pathBounds(object.path);
  ObjectList out;
  if (own.empty()) return out;
  for (const DesignObject* o : later) {
    if (!o->visible || o->registration || gradientPartners(object, *o) || isOpenFill(*o) || !canCover(*o)) continue;
    geometry::Bounds b = geometry::pathBounds(o->path);
    if (b.empty()) continue;
    // The satin margin is a full width although a plain band reaches out by half of it, so the
    // test leans towards keeping: with the fill ending at x = 10, a 3 mm satin along x = 12.5
    // passes, as 12.5 - 3 = 9.5, though its band starts at 11.
    const double m = o->mode == "satin" ? satinWidthOf(*o) : kBoxMarginMm;
    if (b.minX - m > own.maxX || b.maxX + m < own.minX || b.minY - m > own.maxY || b.maxY + m < own.minY) continue;
    out.push_back(o);
  }
  return out;
}

std::string coverSignature(const ObjectList& objects) {
  std::string sig;
  for (const DesignObject* o : objects) {
    if (!canCover(*o)) continue;
    sig += o->id + ":" + (o->genId.empty() ? "-" : o->genId) + ":" + o->mode;
    if (o->mode == "fill") {
      sig += "@" + numberToText(spacingOf(*o));
    } else if (o->mode == "satin") {
      const satin::SatinParams p = satin::readSatinParams(o->params, 8);
      sig += "w" + numberToText(p.widthMm);
      if (satin::hasWidthProfile(o->path, p)) {
        sig += (o->params.contains("widthProfile") ? o->params["widthProfile"].dump() : "null") +
               textOr(o->params, "cap", "none") + textOr(o->params, "tiltDeg", "0");
      }
    }
    sig += ":" + geometry::pathKey(o->path) + "|";
  }
  return sig.empty() ? "-" : sig;
}

std::string fillCoverSignature(const DesignObject& object, const ObjectList& later) {
  if (object.mode != "fill") return "-";
  return coverSignature(overlappingCovers(object, later));
}

}  // namespace engine::stitch::fill
