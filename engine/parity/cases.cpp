#include "engine/parity/cases.h"

#include "engine/version.h"

namespace engine::parity {

json versionCase(const json&) { return engineVersion(); }

const std::vector<CaseKind>& caseKinds() {
  static const std::vector<CaseKind> kinds = {
      {"version", versionCase},
  };
  return kinds;
}

}  // namespace engine::parity
