/*
 * Checks the parser against literal meminfo texts and the file reader against the running machine.
 * The table covers rounding, a last line without a newline, and the malformed inputs that must
 * give nullopt instead of a number.
 */
#include "app/platform/available_memory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AvailableMemory, ReadsMemAvailableInMiB) {
  const struct {
    const char* name;
    std::string_view text;
    std::optional<std::uint64_t> mib;
  } cases[] = {
      {"kernel text", "MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   12157952 kB\nBuffers: 1 kB\n",
       11873},
      {"last line without newline", "MemAvailable: 2048 kB", 2},
      {"below one MiB", "MemAvailable: 1023 kB\n", 0},
      {"missing", "MemTotal: 1024 kB\nMemFree: 512 kB\n", std::nullopt},
      {"not a number", "MemAvailable: lots kB\n", std::nullopt},
      {"negative", "MemAvailable: -5 kB\n", std::nullopt},
      {"other unit", "MemAvailable: 5 MB\n", std::nullopt},
      {"no unit", "MemAvailable: 5\n", std::nullopt},
      {"too large", "MemAvailable: 99999999999999999999999 kB\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mem_available_mib(c.text), c.mib);
  }
}

// Needs a Linux machine whose kernel reports MemAvailable and that has at least 1 MiB to spare,
// since anything less rounds down to 0.
TEST(AvailableMemory, ThisMachineAnswers) {
  const auto mib = available_memory_mib();
  ASSERT_TRUE(mib.has_value());
  EXPECT_GT(*mib, 0u);
}

}  // namespace
}  // namespace platform
