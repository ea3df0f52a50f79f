// libFuzzer target: in-the-hoop job payloads of arbitrary JSON text (the
// seam, envelope, outline and package jobs, whatever kind the text names)
// through the job protocol: every payload must be answered, never abort.
#include <cstdint>
#include <string_view>

#include "engine/compile/job_dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nlohmann::json;
  json payload = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return 0;
  for (const char* kind : {"ith-seam", "ith-envelope", "ith-front", "ith-cut", "ith-package"}) {
    payload["kind"] = kind;
    (void)engine::compile::dispatchJob(payload);
  }
  return 0;
}
