// Any /proc/meminfo-like text: the MemAvailable reader answers or declines, never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/platform/available_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)platform::mem_available_mib(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
