// libFuzzer target: the model's record checks on arbitrary text. The first
// byte picks the check, the rest is the record; every answer must be one of
// the two reply shapes.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/model/model_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kChecks[] = {"params",      "paramsByMode",  "ith",          "positionCompensation",
                                            "threadColor", "widthProfile", "branchProfile", "stitchGlyph", "stitchFont"};
  if (size == 0) return 0;
  const char* check = kChecks[data[0] % std::size(kChecks)];
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto reply = nlohmann::json::parse(engine::model::checkModelRecord(check, record, "object 1"), nullptr, false);
  if (reply.is_discarded() || !(reply.contains("value") || (reply.contains("error") && reply.contains("detail")))) {
    __builtin_trap();
  }
  return 0;
}
