// Free satin ends: whether the end of an "auto"-capped satin touches
// another object's line (then it gets no rounded cap), and a signature of
// the lines that decide it, for the caches.
//
//   SatinFreeEnds ends = satinFreeEnds(project.objects);
//   bool capped = ends.isFreeEnd(endPoint, halfWidth, object.id);
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/geometry/affine.h"
#include "engine/geometry/point.h"
#include "engine/model/design.h"

namespace engine::stitch::satin {

class SatinFreeEnds {
 public:
  // "-" when no visible satin has cap "auto" (every end is free).
  const std::string& signature() const { return signature_; }
  // False when a piece of another owner's open line lies within
  // max(0.8, 2 x width) of the point.
  bool isFreeEnd(geometry::Point p, double width, const std::string& owner) const;

 private:
  friend SatinFreeEnds satinFreeEnds(const std::vector<model::DesignObject>& objects);
  friend SatinFreeEnds placedFreeEnds(const SatinFreeEnds& ends, const geometry::Affine& placement,
                                      const std::string& owner);
  struct Piece {
    geometry::Point a;
    geometry::Point b;
    std::size_t owner;
  };
  std::string signature_ = "-";
  std::vector<std::string> owners_;
  std::vector<Piece> pieces_;
  std::map<std::pair<long, long>, std::vector<std::size_t>> cells_;  // pieces per 4 mm cell
  // A placed view tests through the ends it was made from.
  const SatinFreeEnds* base_ = nullptr;
  geometry::Affine placement_ = geometry::kIdentity;
  std::string placedOwner_;
};

// Only when some visible object is a satin with cap "auto": the open
// sub-paths (flattened at 0.4 mm) of every visible object whose mode is not
// "none", cut into pieces of at most 4 mm and indexed in 4 mm cells; the
// signature is two 32-bit hashes (FNV-1a and h x 33 xor c) of every such
// object's id + ":" + path signature + "|", joined with ":".
SatinFreeEnds satinFreeEnds(const std::vector<model::DesignObject>& objects);

// The test for a placed copy generated in its own frame: each point is
// mapped by the placement into the design before it is tested, the line
// owned by `owner` (the copy's own id, whatever id its prototype carries)
// does not count, and the signature gains "|" and the placement's six
// numbers. The view refers to `ends`, which must outlive it.
SatinFreeEnds placedFreeEnds(const SatinFreeEnds& ends, const geometry::Affine& placement, const std::string& owner);

}  // namespace engine::stitch::satin
