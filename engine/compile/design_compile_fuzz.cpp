// libFuzzer target: the design compile on arbitrary project JSON, as a
// project file would bring it: every stitch mode, grouped patches, cover
// gaps, placed copies and position compensation settings. Inputs are capped
// at 16 KiB so that one run stays a small design.
#include <cstdint>
#include <string>

#include "engine/compile/design_compile.h"
#include "engine/model/defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine;
  if (size > 16384) return 0;
  const auto j = nlohmann::json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (j.is_discarded()) return 0;
  auto project = model::projectFromJson(j);
  if (!project) return 0;
  (void)compile::compileDesign(*project, compile::compileOptionsFromJson(j.value("options", nlohmann::json())),
                               model::defaultSnap());
  return 0;
}
