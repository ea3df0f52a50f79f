// The stitch generator of each stitch mode, as the object compile calls it.
//
// Every mode has one row in the table of mode_generators.cpp. A generator
// gets the object, the settings and its neighbours and answers the object's
// compile items in sewing order; the object compile then adds what all
// modes share (planned starts, trim after, stop after, the cache).
//
// A mode whose generator is not built yet has no function in its row and
// fails its objects with the "compute.unavailable" key. To plug a generator
// in, give its mode's row the function:
//
//   CalcResult<Items> fillItems(const ModeInput& in);   // engine/stitch/fill/...
//   {"fill", fillItems, Spread::Yes},
//
// A row marked Spread::Yes has its runs spread after the generator ran (see
// spreadTinySteps): generators that place lock stitches on one spot leave
// them to be made visible here.
#pragma once

#include <string_view>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/plan_item.h"
#include "engine/compile/planned_start.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::stitch::satin {
class SatinFreeEnds;
}

namespace engine::compile {

struct ModeInput {
  const model::DesignObject& object;
  const model::Snap& snap;  // maxSatinStitchMm and runningDynamicStrength apply to generators
  // Where the needle is and where the next object begins; nullptr when the
  // object sews without a planned start.
  const PlannedStart* planned;
  // The objects sewn after this one up to the next in-the-hoop object (a
  // fill hides its travel under them).
  const std::vector<const model::DesignObject*>& laterObjects;
  // Which satin ends touch other objects' lines; nullptr: every end is free.
  const stitch::satin::SatinFreeEnds* freeEnds = nullptr;
};

using ModeGenerator = CalcResult<Items> (*)(const ModeInput& in);
enum class Spread { No, Yes };

// The generator of a stitch mode; nullptr for a mode without one (not built
// yet, or "none", which sews nothing).
ModeGenerator generatorOf(std::string_view mode);
// True when the mode's generator exists.
bool modeAvailable(std::string_view mode);
// True when the mode's runs are spread after generating.
bool modeSpreads(std::string_view mode);

// Wherever two consecutive steps of a run are both 0.05 mm or shorter, the
// middle point moves 0.3 mm forward and the next one 0.3 mm backward along
// the local stitch direction (the nearest earlier step longer than 0.05 mm,
// else the nearest later one, else +x), so that stitches on one spot show.
std::vector<Point> spreadTinySteps(const std::vector<Point>& run);

// Running stitch: one run per line of the running generator.
CalcResult<Items> runningItems(const ModeInput& in);
// Manual stitching: one run per sub-path through its anchors.
CalcResult<Items> manualItems(const ModeInput& in);

}  // namespace engine::compile
