// The system print command, which takes a file and queues it for printing.
//
// Callers hand over a file and go on: the command is not waited for, but
// `exited` runs on a thread of its own once it has ended, so the caller can
// remove the file then (the print system has its own copy by that time).
// print_command_linux.cpp starts CUPS' "lpr", found on PATH.
//
//   auto started = platform::start_print_command(pdf, [dir] { fs::remove_all(dir); });
//   if (!started) return started.error();  // the operating system's message
#pragma once

#include <filesystem>
#include <functional>

#include "engine/result.h"

namespace platform {

// Starts the print command with `file` as its only argument (standard input
// from /dev/null) and answers at once. `exited` is called once the command
// has ended, never when it could not be started. Error: the operating
// system's message, such as "No such file or directory" without "lpr".
engine::Status start_print_command(const std::filesystem::path& file, std::function<void()> exited);

}  // namespace platform
