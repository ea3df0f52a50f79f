// The compile items of an in-the-hoop object's workflow steps: an action
// step is an operator stop, a placement, fix or seam step sews its lines as
// runs that trim before and after (a seam also ties in and off whatever the
// tie setting). Motif and finish steps sew nothing here: the design compile
// sews a motif step's objects in its place.
//
//   CalcResult<Items> items = ithStepItems(object, params, params.steps[k]);
//   {"ith", ithItems},   // the mode's row in compile/mode_generators.cpp
#pragma once

#include "engine/compile/mode_generators.h"
#include "engine/compile/plan_item.h"
#include "engine/ith/ith_record.h"
#include "engine/model/design.h"

namespace engine::ith {

// The items of one step of the object's workflow.
CalcResult<compile::Items> ithStepItems(const model::DesignObject& object, const IthParams& params, const Step& step);

// Every step's items in order: the in-the-hoop mode's generator.
CalcResult<compile::Items> ithItems(const compile::ModeInput& in);

}  // namespace engine::ith
