// Case functions of the parity corpus, one group per engine area. Each area
// defines its functions in its own *_parity.cpp beside the code it checks.
#pragma once

#include "engine/parity/parity.h"

namespace engine::parity {

json versionCase(const json& args);

}  // namespace engine::parity
