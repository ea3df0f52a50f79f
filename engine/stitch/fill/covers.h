// What later objects cover of a fill: their cover regions (the area their
// stitches lie over), the corridors a fill's travel may hide in, and the
// signatures by which the compile's caches see a cover change.
//
//   Rings band = coverRegion(laterSatin);               // the satin's band
//   std::vector<Rings> c = coverCorridors(fill, later); // every usable cover
//   std::string sig = fillCoverSignature(fill, later);  // "-" for no cover
#pragma once

#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/design.h"

namespace engine::stitch::fill {

using ObjectList = std::vector<const model::DesignObject*>;

// The area an object's stitches cover, flattened at tolerance: the path of
// a fill or appliqué; a satin's outline when it has a width profile, else
// the band of half its width around its sub-paths (nothing up to 0.05 mm).
// Nothing for invisible objects, registration marks and other modes.
geometry::Rings coverRegion(const model::DesignObject& object, double tolerance = 0.2);

// Two gradient fills of one generator never cover each other.
bool gradientPartners(const model::DesignObject& a, const model::DesignObject& b);
// A fill spaced wider than 1.2 mm hides nothing.
bool isOpenFill(const model::DesignObject& object);

// The cover regions of the later objects that are neither gradient
// partners of the object nor open fills, non-empty ones only.
std::vector<geometry::Rings> coverCorridors(const model::DesignObject& object, const ObjectList& later,
                                            double tolerance = 0.2);

// The later objects that may hide the object's travel: visible, no
// registration marks, no gradient partners, no open fills, with a cover
// region whose box meets the object's (grown by the cover's largest satin
// width, else 0.5 mm).
ObjectList overlappingCovers(const model::DesignObject& object, const ObjectList& later);

// Every object that can cover (visible, no registration mark; fills and
// appliqués; satins wider than 0.1 mm with a sub-path of 2 anchors) with
// what its cover depends on; "-" when there is none.
std::string coverSignature(const ObjectList& objects);

// The cover signature of the fill's overlapping covers; "-" for other modes.
std::string fillCoverSignature(const model::DesignObject& object, const ObjectList& later);

}  // namespace engine::stitch::fill
