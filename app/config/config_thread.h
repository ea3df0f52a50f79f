// The configuration thread: start-up builds the configuration on a thread of
// its own with an 8 MiB stack and waits for it.
//
// The configuration builder is one large routine that builds every value
// inline; it needs more stack than the main thread's default gives. A builder
// that fails (an error or an exception) ends the process with exit status
// 101 after one line on standard error, and so does a configuration thread
// that cannot be started.
//
//   config::AppConfig config = config::build_on_config_thread(config::build_config);
#pragma once

#include <cstddef>
#include <functional>

#include "app/config/app_config.h"

namespace config {

inline constexpr std::size_t kConfigThreadStackBytes = 8 * 1024 * 1024;
inline constexpr int kConfigFailureStatus = 101;

// Runs `builder` on the configuration thread and answers the configuration;
// does not return when the builder fails or the thread cannot be started.
AppConfig build_on_config_thread(const std::function<engine::Result<AppConfig>()>& builder);

}  // namespace config
