// The engine's version, the same in every build of it.
#pragma once

#include <string>

namespace engine {

// The product version the engine was built for, e.g. "1.0.15".
std::string engineVersion();

}  // namespace engine
