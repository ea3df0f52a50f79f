// The fill mode as the object compile calls it: the fill generator's runs
// for one design object, as compile items.
//
//   {"fill", stitch::fill::fillItems},   // the row of engine/compile/mode_generators.cpp
#pragma once

#include "engine/compile/mode_generators.h"

namespace engine::stitch::fill {

// The object's fill with the planned start (unless its start is locked,
// which keeps its first island first); parameters of fill kinds not built
// yet fail with the "compute.unavailable" key.
compile::CalcResult<compile::Items> fillItems(const compile::ModeInput& in);

}  // namespace engine::stitch::fill
