// libFuzzer target: the model's record checks on arbitrary text. The first
// byte picks the check, the rest is the record; every failure must carry a
// listed code.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/error_codes.h"
#include "engine/model/model_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kChecks[] = {"params",      "paramsByMode", "ith",           "positionCompensation",
                                            "threadColor", "widthProfile", "branchProfile", "stitchGlyph",
                                            "stitchFont"};
  if (size == 0) return 0;
  const char* check = kChecks[data[0] % std::size(kChecks)];
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto answer = engine::model::checkModelRecord(check, record, "object 1");
  if (!answer && !engine::isErrorCode(answer.error().code)) __builtin_trap();
  return 0;
}
