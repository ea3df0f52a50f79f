/*
 * Carries the points by way of a flat list of slots, each a point on the old outline with a JSON
 * pointer to the field it came from. Both public functions build that list with carriedSlots, so
 * the points a caller receives and the images it hands back match by index. The images come from
 * the caller or from the affine between the outlines, and are written through the pointers into a
 * copy of the params. The record is validated before any slot is built, because the slot code
 * reads required fields unchecked.
 */
#include "engine/ith/ith_transport.h"

#include <cmath>
#include <string>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/path_mapper.h"
#include "engine/geometry/polyline.h"
#include "engine/model/ith_params.h"
#include "engine/model/stitch_params.h"

namespace engine::ith {

namespace {

// An opening's position is a fraction of the flattened perimeter, so old and new rings share one
// tolerance; with two, a fraction could shift on an unchanged outline.
constexpr double kRingTolerance = 0.025;

// An attachment takes two slots, since an angle cannot be mapped as a point: the tip's image less
// the position's image gives the new direction.
enum class Kind { Opening, Point, AttachmentPosition, AttachmentTip };

// One carried point and the field it comes from.
struct Slot {
  Kind kind;
  // Points at the object that is rewritten: the opening, the x/y record itself, or the whole
  // attachment for both of its slots.
  Json::json_pointer at;
  Point p;
};

Point pointOf(const Json& v) { return {v["x"].get<double>(), v["y"].get<double>()}; }

// The flattened closed rings of a path, flattened once each on first use.
class Rings {
 public:
  explicit Rings(const model::Path& path) : path_(path), rings_(path.subpaths.size()) {}
  std::size_t count() const { return rings_.size(); }
  // Needs i < count(). The outer vector keeps its size, so a returned reference stays valid while
  // other rings are flattened.
  const std::vector<Point>& operator[](std::size_t i) {
    if (!rings_[i]) rings_[i] = geometry::flattenSubpath(path_.subpaths[i], kRingTolerance);
    return *rings_[i];
  }

 private:
  // Held by reference: the path must outlive this object.
  const model::Path& path_;
  std::vector<std::optional<std::vector<Point>>> rings_;
};

// The slots of a valid record, in the order ithCarriedPoints documents.
std::vector<Slot> carriedSlots(const model::Path& oldPath, const Json& params) {
  std::vector<Slot> slots;
  Rings rings(oldPath);
  const Json& openings = params["openings"];
  for (std::size_t i = 0; i < openings.size(); ++i) {
    const std::size_t ring = openings[i]["ring"].get<std::size_t>();
    // An opening on a missing ring gets no slot and keeps its fields. Slot numbers can therefore
    // lag behind opening numbers, which is why the pointer stores i.
    if (ring >= rings.count()) continue;
    const geometry::PolylineWalker walker(rings[ring], true);
    const Point p = walker.at(openings[i]["position"].get<double>() * walker.length()).p;
    slots.push_back({Kind::Opening, Json::json_pointer("/openings/" + std::to_string(i)), p});
  }
  // Envelope and zipper are optional; an absent one adds no slot.
  const auto addPoint = [&](const std::string& at) {
    const Json::json_pointer ptr(at);
    if (params.contains(ptr)) slots.push_back({Kind::Point, ptr, pointOf(params[ptr])});
  };
  addPoint("/envelope/start");
  addPoint("/envelope/end");
  addPoint("/zip/start");
  addPoint("/zip/end");
  if (params.contains("zip") && params["zip"].contains("hardware")) {
    for (std::size_t i = 0; i < params["zip"]["hardware"].size(); ++i)
      addPoint("/zip/hardware/" + std::to_string(i) + "/center");
  }
  if (params.contains("attachments")) {
    const Json& attachments = params["attachments"];
    for (std::size_t i = 0; i < attachments.size(); ++i) {
      const Json::json_pointer at("/attachments/" + std::to_string(i));
      const Point p = pointOf(attachments[i]["position"]);
      const double angle = geometry::degToRad(attachments[i]["angleDeg"].get<double>());
      slots.push_back({Kind::AttachmentPosition, at, p});
      // The tip lies 1 mm away along the angle: at 90 degrees, (50, 0) gives (50, 1).
      slots.push_back({Kind::AttachmentTip, at, {p.x + num::cos(angle), p.y + num::sin(angle)}});
    }
  }
  return slots;
}

bool sharesAnchorPoint(const model::Subpath& a, const model::Subpath& b) {
  for (const model::Anchor& x : a.anchors) {
    for (const model::Anchor& y : b.anchors) {
      if (x.p == y.p) return true;
    }
  }
  return false;
}

// The ring of newPath that an opening on oldPath's ring moves to.
std::size_t newRingOf(std::size_t oldRing, const model::Path& oldPath, const model::Path& newPath) {
  // With equal counts the index alone decides: a shape moved by 10 mm may share no anchor point
  // with its old self, yet its rings still correspond.
  if (oldPath.subpaths.size() == newPath.subpaths.size()) return oldRing;
  for (std::size_t j = 0; j < newPath.subpaths.size(); ++j) {
    if (sharesAnchorPoint(oldPath.subpaths[oldRing], newPath.subpaths[j])) return j;
  }
  // One past the last ring; the caller recognises it by the range check and leaves the position as
  // it was.
  return newPath.subpaths.size();
}

// The position of the point of a closed ring nearest to p, as a fraction of
// its perimeter in [0, 1); nothing for a ring without length.
std::optional<double> nearestFraction(const std::vector<Point>& ring, Point p) {
  const double perimeter = geometry::polylineLength(ring, true);
  // Written as a negation so that a NaN perimeter is turned away as well as zero.
  if (!(perimeter > 0)) return std::nullopt;
  double best = INFINITY, bestAlong = 0, along = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    // The modulo adds the closing segment from the last point back to the first.
    const Point a = ring[k], b = ring[(k + 1) % ring.size()];
    const double t = geometry::projectOnSegment(p, a, b);
    const double d = geometry::distanceSquared(p, geometry::lerp(a, b, t));
    const double len = geometry::distance(a, b);
    // Strictly less, so of equally near points the first along the ring wins. Squared distances
    // order the same way as distances.
    if (d < best) {
      best = d;
      bestAlong = along + t * len;
    }
    along += len;
  }
  const double fraction = bestAlong / perimeter;
  // The closing segment ends where the ring starts, so a fraction that reaches 1 is the same point
  // as 0.
  return fraction >= 1 ? 0 : fraction;
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::vector<Point> ithCarriedPoints(const model::Path& oldPath, const Json& params) {
  std::vector<Point> points;
  if (!model::validateIthParams(params)) return points;
  for (const Slot& s : carriedSlots(oldPath, params)) points.push_back(s.p);
  return points;
}

Result<std::optional<Json>> transportIthParams(const model::Path& oldPath, const model::Path& newPath,
                                               const Json& params, const std::optional<std::vector<Point>>& mapped) {
  if (!model::validateIthParams(params)) return makeError(model::kModelInvalid, "invalid ITH parameters");
  const std::vector<Slot> slots = carriedSlots(oldPath, params);
  if (slots.empty()) return std::optional<Json>();

  std::vector<Point> images;
  if (mapped) {
    // A wrong count would pair images with the wrong fields. Each attachment counts for two points
    // here.
    if (mapped->size() != slots.size()) {
      return makeError("ith.points", "expected " + std::to_string(slots.size()) + " mapped points, got " +
                                         std::to_string(mapped->size()));
    }
    for (const Point& p : *mapped) {
      if (!finite(p)) return makeError("ith.points", "a mapped point is not finite");
    }
    images = *mapped;
  } else {
    // No affine is a success without a value, not an error.
    const auto affine = geometry::pathPointMapper(oldPath, newPath);
    if (!affine) return std::optional<Json>();
    for (const Slot& s : slots) images.push_back(geometry::applyAffine(*affine, s.p));
  }

  // Working on a copy leaves the caller's params untouched and keeps the fields that no slot
  // points to.
  Json out = params;
  Rings newRings(newPath);
  // Passes the mapped position on to the tip slot, which carriedSlots puts directly after it.
  Point attachmentAt;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const Slot& s = slots[k];
    const Point q = images[k];
    Json& field = out[s.at];
    switch (s.kind) {
      case Kind::Opening: {
        // The old ring number is read from the copy here, so this must come before the next line
        // overwrites it. It is a valid index into oldPath, since openings on missing rings have no
        // slot.
        const std::size_t ring = newRingOf(field["ring"].get<std::size_t>(), oldPath, newPath);
        field["ring"] = ring;
        if (ring < newRings.count()) {
          // A new ring without length has no nearest point, so the old position stays.
          if (auto fraction = nearestFraction(newRings[ring], q)) field["position"] = *fraction;
        }
        break;
      }
      case Kind::Point:
        field["x"] = q.x;
        field["y"] = q.y;
        break;
      case Kind::AttachmentPosition:
        attachmentAt = q;
        field["position"]["x"] = q.x;
        field["position"]["y"] = q.y;
        break;
      case Kind::AttachmentTip: {
        const Point d = q - attachmentAt;
        // Subtracting the two images cancels any translation, and only the direction counts: (2,
        // 0) still gives 0 degrees. When both images coincide there is no direction, and the old
        // angle is kept instead of the 0 that atan2 would return.
        if (d.x != 0 || d.y != 0) field["angleDeg"] = geometry::radToDeg(num::atan2(d.y, d.x));
        break;
      }
    }
  }
  return std::optional<Json>(std::move(out));
}

}  // namespace engine::ith
