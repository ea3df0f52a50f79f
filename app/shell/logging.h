// The application's log: level Info, into the rotating file "tessa-line.log"
// (at most 512 KiB, one older file kept) in the application's log folder, and
// onto standard output.
//
//   if (auto installed = shell::install_logging(); !installed) fail(installed.error());
#pragma once

#include "engine/result.h"

namespace shell {

inline constexpr std::size_t kLogFileBytes = 524'288;

// Makes the file-and-stdout logger spdlog's default.
engine::Status install_logging();

}  // namespace shell
