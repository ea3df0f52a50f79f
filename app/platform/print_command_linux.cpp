/*
 * Starts lpr without blocking the caller and leaves the waiting to a detached thread, which reaps
 * the child and then calls the callback.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>

#include "app/platform/print_command.h"

extern char** environ;

namespace platform {

engine::Status start_print_command(const std::filesystem::path& file, std::function<void()> exited) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string command = "lpr", argument = file.string();
  // argv wants writable char pointers, hence the local strings, which outlive the spawn call.
  char* argv[] = {command.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // glibc's posix_spawnp reports a failed exec (no lpr on PATH) as its result.
  int failure = posix_spawnp(&pid, "lpr", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::string message = std::system_category().message(failure);
    return engine::Error{message, "starting lpr: " + message};
  }
  std::thread([pid, exited = std::move(exited)] {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; exited() then runs whatever status lpr
    // ended with.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exited();
  }).detach();
  return engine::Ok{};
}

}  // namespace platform
