// The object compile: one design object into its compile items (runs and
// stops in sewing order), by the generator of its stitch mode, with the
// options every mode shares: planned starts, trim after, stop after, the
// placement matrix and the compile-items cache.
//
//   PlannedStart planned{.startNear = needle, .trimMm = snap.trimThresholdMm};
//   CalcResult<Items> items = compileObjectRuns(object, snap, &planned, later);
//   if (!items) return items.error();   // names the object and its stage
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/plan_item.h"
#include "engine/compile/planned_start.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"
#include "engine/stitch/satin/satin_free_ends.h"

namespace engine::compile {

// The in-the-hoop kinds this engine can sew.
bool ithKindAvailable(std::string_view kind);
// Fails with "ith.error.unavailable" (stage "ith-validation", naming the
// object) for a visible in-the-hoop object of a kind that is not available.
CalcStatus checkIthAvailable(const model::DesignObject& object);
// The same test for in-the-hoop parameters given without an object.
CalcStatus checkIthParams(const json& params);

// True for an object that sews something: a mode other than "none".
bool isStitching(const model::DesignObject& object);

// The object's compile items. planned is nullptr when the object starts
// without a planned start; laterObjects are the objects sewn after it;
// freeEnds tells "auto"-capped satins which ends touch other lines (nullptr:
// all are free). Failures carry the object and the stage of its generator.
CalcResult<Items> compileObjectRuns(const model::DesignObject& object, const model::Snap& snap,
                                    const PlannedStart* planned,
                                    const std::vector<const model::DesignObject*>& laterObjects,
                                    const stitch::satin::SatinFreeEnds* freeEnds = nullptr);

// The uncached work of compileObjectRuns for an object sewn where it is
// drawn (no placement): the glyph's stitches or the mode's generator, runs
// under 2 points dropped, runs spread where the mode asks, the object's
// trimAfter on its last run, then the planned-start rotation.
CalcResult<Items> objectRuns(const model::DesignObject& object, const model::Snap& snap, const PlannedStart* planned,
                             const std::vector<const model::DesignObject*>& laterObjects,
                             const stitch::satin::SatinFreeEnds* freeEnds);

// True for a satin whose caps depend on what its ends touch (cap "auto").
bool isAutoCapped(const model::DesignObject& object);

// What covers a fill, as two key lines joined by a newline: the cover-thin
// signature ("-" unless a cover-thin fill), then the cover signature ("-"
// for other modes).
std::string coverKeyLines(const model::DesignObject& object,
                          const std::vector<const model::DesignObject*>& laterObjects);

// The key of the compile-items cache: everything the object's items depend on.
std::string compileKey(const model::DesignObject& object, const model::Snap& snap, const PlannedStart* planned,
                       const stitch::satin::SatinFreeEnds* freeEnds = nullptr,
                       const std::vector<const model::DesignObject*>& laterObjects = {});

// A placed copy seen in its own frame, where it is generated so that every
// copy sews alike: its prototype (the object mapped by the inverse of its
// placement matrix, every number of path and params rounded to 9 decimals,
// under the id of its symmetry source), the later objects mapped there (for
// a fill, which hides its travel under them) and its satin free-end test
// (points mapped back into the design, the copy's own line not counting).
struct PlacementPrototype {
  model::DesignObject object;
  std::vector<model::DesignObject> covers;
  std::optional<stitch::satin::SatinFreeEnds> freeEnds;

  std::vector<const model::DesignObject*> laterObjects() const;
  const stitch::satin::SatinFreeEnds* freeEndTest() const { return freeEnds ? &*freeEnds : nullptr; }
};
// Fails for a singular matrix. freeEnds must outlive the result.
CalcResult<PlacementPrototype> placementPrototype(const model::DesignObject& object,
                                                  const std::vector<const model::DesignObject*>& laterObjects = {},
                                                  const stitch::satin::SatinFreeEnds* freeEnds = nullptr);

}  // namespace engine::compile
