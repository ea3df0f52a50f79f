// The satin mode as the object compile calls it: the satin generator's runs
// for one design object, a foam satin's outline and stop before its cover,
// the start search that turns a contour satin towards the needle, and the
// lead-in that reaches a rail or centre-line satin's first stitch inside
// its shape.
//
//   {"satin", stitch::satin::satinItems},   // the row of engine/compile/mode_generators.cpp
#pragma once

#include "engine/compile/mode_generators.h"

namespace engine::stitch::satin {

// Lead-ins longer than this are refused (the compile travels instead).
inline constexpr double kMaxLeadInMm = 60;

// True when the closed sub-path, flattened at 0.1 mm, turns by more than
// 30 degrees against its own orientation at its first point (between the
// points 1 mm before and after it): a satin cannot start there unseen.
bool startsAtConcaveCorner(const model::Subpath& sub);

compile::CalcResult<compile::Items> satinItems(const compile::ModeInput& in);

}  // namespace engine::stitch::satin
