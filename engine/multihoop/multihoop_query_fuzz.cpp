// libFuzzer target: the multi-hoop queries on arbitrary text. The first byte
// picks the query, the rest is its arguments; every failure must carry a
// listed error code or a message key the page knows.
#include <cstdint>
#include <string_view>

#include "engine/error_codes.h"
#include "engine/multihoop/multihoop_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kQueries[] = {"plannedFrames",    "fitFrameSize",       "centredFrame",
                                             "clusterFrames",    "registrationPoints", "singleMarkPoint",
                                             "registrationMark", "splitDesign",        "frameProjects"};
  if (size == 0) return 0;
  const char* query = kQueries[data[0] % std::size(kQueries)];
  const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto answer = engine::multihoop::multiHoopQuery(query, args);
  if (!answer && !engine::isErrorCode(answer.error().message) &&
      !engine::compile::isWhitelistedKey(answer.error().message)) {
    __builtin_trap();
  }
  return 0;
}
