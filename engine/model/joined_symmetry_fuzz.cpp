// libFuzzer target: joined symmetry's queries on arbitrary argument text, as
// a project file's stored source reaches them. The first byte picks the
// query, the rest is the arguments; every failure must carry a listed
// code.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/error_codes.h"
#include "engine/model/joined_symmetry_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kQueries[] = {"components", "clip",     "clampPolyline",
                                             "clampPoint", "sectorOf", "transforms"};
  if (size == 0) return 0;
  const char* query = kQueries[data[0] % std::size(kQueries)];
  const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto answer = engine::model::joinedSymmetryQuery(query, args);
  if (!answer && !engine::isErrorCode(answer.error().code)) __builtin_trap();
  return 0;
}
