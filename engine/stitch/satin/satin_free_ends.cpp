/*
 * Splits the open lines of visible objects into short pieces, files them in a coarse grid, and
 * answers whether a satin end has another object's line close by. satinFreeEnds builds the pieces,
 * their owners and the grid in one pass, and hashes the same objects into the signature. A query
 * then measures only the pieces filed near its point. A placed view holds no pieces of its own: it
 * maps the point and hands the question to the ends it was made from.
 */
#include "engine/stitch/satin/satin_free_ends.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/geometry/flatten.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch::satin {

namespace {

constexpr double kFlattenMm = 0.4;
constexpr double kPieceMm = 4;
constexpr double kCellMm = 4;
constexpr double kMinReachMm = 0.8;

long cellOf(double v) { return static_cast<long>(std::floor(v / kCellMm)); }

std::string pointText(geometry::Point p) { return num::numberToText(p.x) + "," + num::numberToText(p.y); }

// Per sub-path "c" or "o", per anchor point>in>out (a missing handle "*")
// ended by ";", then "|".
std::string pathSignature(const model::Path& path) {
  // The handles are part of the text because moving one reshapes the flattened line even when the
  // anchors stay put.
  std::string s;
  for (const model::Subpath& sub : path.subpaths) {
    s += sub.closed ? "c" : "o";
    for (const model::Anchor& a : sub.anchors) {
      s += pointText(a.p) + ">" + (a.hIn ? pointText(*a.hIn) : "*") + ">" + (a.hOut ? pointText(*a.hOut) : "*") + ";";
    }
    s += "|";
  }
  return s;
}

bool autoCappedSatin(const model::DesignObject& o) {
  return o.visible && o.mode == "satin" && o.params.contains("cap") && o.params["cap"] == "auto";
}

}  // namespace

bool SatinFreeEnds::isFreeEnd(geometry::Point p, double width, const std::string& owner) const {
  if (base_) return base_->isFreeEnd(geometry::applyAffine(placement_, p), width, placedOwner_);
  // No pieces means no line can touch, which is also the state when no satin asked for automatic
  // caps.
  if (pieces_.empty()) return true;
  // A width of 1.5 searches 3 mm around the point; below 0.4 the 0.8 mm floor takes over.
  const double reach = std::max(kMinReachMm, 2 * width);
  for (long cx = cellOf(p.x - reach); cx <= cellOf(p.x + reach); ++cx) {
    for (long cy = cellOf(p.y - reach); cy <= cellOf(p.y + reach); ++cy) {
      const auto it = cells_.find({cx, cy});
      if (it == cells_.end()) continue;
      for (std::size_t k : it->second) {
        const Piece& piece = pieces_[k];
        // Ownership is compared by id, so an object's own other sub-paths never block its end.
        if (owners_[piece.owner] == owner) continue;
        if (geometry::distanceToSegment(p, piece.a, piece.b) <= reach) return false;
      }
    }
  }
  return true;
}

SatinFreeEnds satinFreeEnds(const std::vector<model::DesignObject>& objects) {
  SatinFreeEnds ends;
  // Returning early leaves the signature at "-", so edits to lines do not alter it while no satin
  // depends on them.
  if (std::none_of(objects.begin(), objects.end(), autoCappedSatin)) return ends;
  std::uint32_t fnv = 2166136261u, djb = 5381u;
  for (const model::DesignObject& o : objects) {
    if (!o.visible || o.mode.empty() || o.mode == "none") continue;
    const std::string text = o.id + ":" + pathSignature(o.path) + "|";
    for (unsigned char c : text) {
      fnv = (fnv ^ c) * 16777619u;
      djb = (djb * 33u) ^ c;
    }
    const std::size_t owner = ends.owners_.size();
    ends.owners_.push_back(o.id);
    for (const model::Subpath& sub : o.path.subpaths) {
      // Closed sub-paths are hashed above but not indexed, so they change the signature without
      // ever blocking an end.
      if (sub.closed) continue;
      const geometry::Line line = geometry::flattenSubpath(sub, kFlattenMm);
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const geometry::Point a = line[i], b = line[i + 1];
        // A 10 mm segment gives ceil(10 / 4) = 3 parts of 3.33 mm; a zero-length one still gives
        // one part.
        const int parts = std::max(1, static_cast<int>(std::ceil(geometry::distance(a, b) / kPieceMm)));
        for (int k = 0; k < parts; ++k) {
          const geometry::Point p = geometry::lerp(a, b, static_cast<double>(k) / parts);
          const geometry::Point q = geometry::lerp(a, b, static_cast<double>(k + 1) / parts);
          const std::size_t index = ends.pieces_.size();
          ends.pieces_.push_back({p, q, owner});
          // Filing the piece under every cell its bounding box touches lets a query find it from
          // any side; a repeated test does no harm.
          for (long cx = cellOf(std::min(p.x, q.x)); cx <= cellOf(std::max(p.x, q.x)); ++cx) {
            for (long cy = cellOf(std::min(p.y, q.y)); cy <= cellOf(std::max(p.y, q.y)); ++cy)
              ends.cells_[{cx, cy}].push_back(index);
          }
        }
      }
    }
  }
  ends.signature_ = std::to_string(fnv) + ":" + std::to_string(djb);
  return ends;
}

SatinFreeEnds placedFreeEnds(const SatinFreeEnds& ends, const geometry::Affine& placement, const std::string& owner) {
  SatinFreeEnds view;
  view.base_ = &ends;
  view.placement_ = placement;
  view.placedOwner_ = owner;
  view.signature_ = ends.signature_ + "|[";
  for (std::size_t i = 0; i < placement.size(); ++i)
    view.signature_ += (i ? "," : "") + num::numberToText(placement[i]);
  view.signature_ += "]";
  return view;
}

}  // namespace engine::stitch::satin
