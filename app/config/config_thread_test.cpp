/*
 * Checks both outcomes of the configuration thread: a builder that succeeds and reports its stack
 * size, and builders that end the process.
 */
#include "app/config/config_thread.h"

#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

namespace config {
namespace {

TEST(ConfigThread, BuildsTheConfigurationOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  AppConfig built = build_on_config_thread([&] {
    pthread_attr_t attr;
    // Asks from inside the builder, since only there is the calling thread the configuration
    // thread.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    return build_config();
  });
  EXPECT_EQ(built.product_name, "Tessaline");
  EXPECT_GE(stack, kConfigThreadStackBytes);
}

TEST(ConfigThreadDeathTest, AFailingBuilderEndsTheProcessWithStatus101) {
  // This style runs the test binary afresh for the child instead of only forking, which suits code
  // that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<engine::Result<AppConfig>()> failing[] = {
      [] {
        return engine::Result<AppConfig>(engine::Error{"config.invalid", "a broken window table"});
      },
      []() -> engine::Result<AppConfig> { throw std::runtime_error("out of memory"); },
  };
  for (const auto& builder : failing)
    EXPECT_EXIT(build_on_config_thread(builder), testing::ExitedWithCode(101),
                "the generated configuration failed during its creation");
}

}  // namespace
}  // namespace config
