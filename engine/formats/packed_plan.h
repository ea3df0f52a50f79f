// Plans in their packed transfer form, as the page hands them to the
// machine-format writers and takes them back from the readers: the
// positions as x, y pairs, one command code per entry (stitch 0, jump 1,
// trim 2, colorChange 3, stop 4, end 5) and the rest of the plan as JSON.
//
//   Result<plan::StitchPlan> p = planFromPacked(xy, commands, R"({"threadOrder":[...]})");
//   std::string meta = planMetaJson(*p);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/plan/stitch_plan.h"
#include "engine/result.h"

namespace engine::formats {

// Fails with "format.invalid" when xy does not hold two finite numbers per
// command, a command code is not 0..5, or the meta is not a JSON object
// whose threadOrder (optional) is a list of {id, hex, name, thread?}.
// Only threadOrder is taken from the meta: the writers need nothing else.
Result<plan::StitchPlan> planFromPacked(std::span<const double> xy, std::span<const std::uint8_t> commands,
                                        std::string_view metaJson);

// The meta of a plan: {threadOrder, stopHints, stats} as JSON text.
std::string planMetaJson(const plan::StitchPlan& plan);

}  // namespace engine::formats
