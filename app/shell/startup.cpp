/*
 * Wires the program together and runs it: configuration, work queues, command router, shell and
 * dialogs are built in that order, then the shell's main loop takes over until the application
 * ends. Everything lives in the frame of run(), and the router's dispatcher and the shell's
 * handlers refer to it by reference, which holds because run() never returns but ends the process
 * itself.
 */
#include "app/shell/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

#include "app/assets/embedded_assets.h"
#include "app/commands/registrations.h"
#include "app/config/app_config.h"
#include "app/config/config_thread.h"
#include "app/known_paths/known_paths.h"
#include "app/opened_files/opened_files.h"
#include "app/platform/folders.h"
#include "app/protected_documents/storage.h"
#include "app/shell/dialogs_gtk.h"
#include "app/shell/logging.h"
#include "app/shell/shell.h"
#include "app/util/work_queue.h"

namespace app_lib {
namespace {

// Writes to stderr rather than the log, since it also reports that the log could not be set up.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "tessaline: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

// Milliseconds since `since`, for the start-up line of the log.
long long ms_since(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int run(int argc, char** argv) {
  const auto entered = std::chrono::steady_clock::now();
  bool automation = false;
  // Matches the whole word at any position after the program name. The flag is not removed, so it
  // stays in the arguments the shell receives.
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;

  config::AppConfig config = config::build_on_config_thread(config::build_config);
  const long long config_ms = ms_since(entered);

  util::WorkQueue router_thread("router", 1);
  util::WorkQueue tasks("tasks", 8);
  util::WorkQueue blocking("blocking", 16);
  // Each command's `runs` value picks the queue for its job. There is no default branch, so a new
  // value needs its own case or its jobs would be dropped.
  commands::Router router(commands::register_all_commands(), [&](commands::Runs runs, std::function<void()> job) {
    switch (runs) {
      case commands::Runs::router:
        router_thread.post(std::move(job));
        break;
      case commands::Runs::task:
        tasks.post(std::move(job));
        break;
      case commands::Runs::blocking:
        blocking.post(std::move(job));
        break;
    }
  });

  shell::Shell shell(config, assets::embedded_assets(), {.automation = automation});
  shell.set_router(&router);
  // Looks the window up at each use: none exists yet at this point, and the pointer may be null
  // later.
  shell::GtkDialogs dialogs([&shell] { return shell.main_window(); });
  platform::install_dialogs(&dialogs);
  shell.set_handlers({
      .setup =
          [&](const std::vector<std::string>& arguments) {
            // Taken on entry to setup, so it covers everything up to the created main window; the
            // sweep is the difference, 180 - 150 = 30 ms for example.
            const long long window_ms = ms_since(entered);
            protected_documents::remove_stale_temporaries_at_start(protected_documents::application_storage(),
                                                                   platform::folders().documents());
            const long long sweep_ms = ms_since(entered) - window_ms;
            opened_files::hand_over_files(shell, opened_files::opened_paths(arguments));
            // Only the primary process gets this far, so a later launch that just hands over its
            // arguments does not install logging.
            if (auto logging = shell::install_logging(); !logging)
              fatal("building the application failed: " + logging.error().detail);
            spdlog::info(
                "start-up: configuration built {} ms after the entry, main window created after {} ms, "
                "stale temporaries swept in {} ms",
                config_ms, window_ms, sweep_ms);
            spdlog::default_logger()->flush();
          },
      .second_launch =
          [&](const std::vector<std::string>& arguments) {
            shell.present_main_window();
            opened_files::hand_over_files(shell, opened_files::opened_paths(arguments));
          },
      .open_request =
          [&](const std::vector<std::string>& paths) {
            // Paths are remembered before the page hears of them.
            for (const std::string& path : paths) known_paths::remember_path(path);
            opened_files::hand_over_files(shell, paths);
          },
  });
  int status = shell.run(argc, argv);
  spdlog::default_logger()->flush();
  // Work still running on the executors ends with the process: writes replace
  // files by rename, so an interrupted one leaves the old file in place.
  std::fflush(stdout);
  // Skips destructors and exit handlers and flushes nothing, which is why the log and stdout are
  // flushed by hand first.
  std::_Exit(status);
}

}  // namespace app_lib
