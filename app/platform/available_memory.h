// How much memory the system could still hand out, for the picture import's
// check before it decodes a large picture (the webview reports no such figure).
//
// Linux reads MemAvailable from /proc/meminfo (available_memory_linux.cpp);
// nullopt means unknown, and callers then skip the check.
//
//   if (auto mib = platform::available_memory_mib()) ...  // e.g. 11873
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The system's available memory in MiB, or nullopt when it cannot be read.
std::optional<std::uint64_t> available_memory_mib();

// MemAvailable of a /proc/meminfo text, in MiB (rounded down), or nullopt
// when the line is missing, malformed, not in kB or out of range.
std::optional<std::uint64_t> mem_available_mib(std::string_view meminfo);

}  // namespace platform
