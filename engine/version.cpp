/*
 * Returns the version text fixed by a macro at compile time.
 */
#include "engine/version.h"

namespace engine {

std::string engineVersion() { return TESSALINE_VERSION; }

}  // namespace engine
