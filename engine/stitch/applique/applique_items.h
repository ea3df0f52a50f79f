// The appliqué mode as the object compile calls it: the three steps of the
// appliqué generator as compile items, each step's runs marked with its
// phase and framed by the operator stops it asks for.
//
//   {"applique", stitch::applique::appliqueItems},   // the row of engine/compile/mode_generators.cpp
#pragma once

#include "engine/compile/mode_generators.h"

namespace engine::stitch::applique {

compile::CalcResult<compile::Items> appliqueItems(const compile::ModeInput& in);

}  // namespace engine::stitch::applique
