// The object compile: one design object into its compile items (runs and
// stops in sewing order), by the generator of its stitch mode, with the
// options every mode shares: planned starts, trim after, stop after, the
// placement matrix and the compile-items cache.
//
//   PlannedStart planned{.startNear = needle, .trimMm = snap.trimThresholdMm};
//   CalcResult<Items> items = compileObjectRuns(object, snap, &planned, later);
//   if (!items) return items.error();   // names the object and its stage
#pragma once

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

// The key of the compile-items cache: everything the object's items depend on.
std::string compileKey(const model::DesignObject& object, const model::Snap& snap, const PlannedStart* planned,
                       const stitch::satin::SatinFreeEnds* freeEnds = nullptr,
                       const std::vector<const model::DesignObject*>& laterObjects = {});

// The object as its placement matrix's prototype: the path mapped by the
// inverse matrix, every number of path and params rounded to 9 decimals,
// the id of its symmetry source. Fails for a singular matrix.
CalcResult<model::DesignObject> placementPrototype(const model::DesignObject& object);

}  // namespace engine::compile
