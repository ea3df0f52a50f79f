#include "app/shell/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

#include "app/assets/embedded_assets.h"
#include "app/commands/registrations.h"
#include "app/config/app_config.h"
#include "app/known_paths/known_paths.h"
#include "app/opened_files/opened_files.h"
#include "app/platform/folders.h"
#include "app/platform/renderer_choice.h"
#include "app/protected_documents/storage.h"
#include "app/shell/dialogs_gtk.h"
#include "app/shell/logging.h"
#include "app/shell/shell.h"
#include "app/util/work_queue.h"

namespace app_lib {
namespace {

constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "tessaline: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

// The configuration builder needs a larger stack than a default thread has.
config::AppConfig build_config_on_own_thread() {
  struct Job {
    std::optional<engine::Result<config::AppConfig>> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStackBytes);
  pthread_t thread;
  int error = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        pthread_setname_np(pthread_self(), "config");
        try {
          job->result = config::build_config();
        } catch (...) {
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (error != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    std::fprintf(stderr, "tessaline: the generated configuration failed during its creation\n");
    std::exit(101);
  }
  return std::move(**job.result);
}

}  // namespace

int run(int argc, char** argv) {
  platform::choose_renderer();
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;

  config::AppConfig config = build_config_on_own_thread();

  util::WorkQueue router_thread("router", 1);
  util::WorkQueue tasks("tasks", 8);
  util::WorkQueue blocking("blocking", 16);
  commands::Router router(commands::register_all_commands(),
                          [&](commands::Runs runs, std::function<void()> job) {
                            switch (runs) {
                              case commands::Runs::router: router_thread.post(std::move(job)); break;
                              case commands::Runs::task: tasks.post(std::move(job)); break;
                              case commands::Runs::blocking: blocking.post(std::move(job)); break;
                            }
                          });

  shell::Shell shell(config, assets::embedded_assets(), {.automation = automation});
  shell.set_router(&router);
  shell::GtkDialogs dialogs([&shell] { return shell.main_window(); });
  platform::install_dialogs(&dialogs);
  shell.set_handlers({
      .setup =
          [&](const std::vector<std::string>& arguments) {
            protected_documents::remove_stale_temporaries_at_start(protected_documents::application_storage(),
                                                                   platform::folders().documents());
            opened_files::hand_over_files(shell, opened_files::opened_paths(arguments));
            if (auto logging = shell::install_logging(); !logging)
              fatal("building the application failed: " + logging.error().detail);
          },
      .second_launch =
          [&](const std::vector<std::string>& arguments) {
            shell.present_main_window();
            opened_files::hand_over_files(shell, opened_files::opened_paths(arguments));
          },
      .open_request =
          [&](const std::vector<std::string>& paths) {
            for (const std::string& path : paths) known_paths::remember_path(path);
            opened_files::hand_over_files(shell, paths);
          },
  });
  int status = shell.run(argc, argv);
  spdlog::default_logger()->flush();
  // Work still running on the executors ends with the process: writes replace
  // files by rename, so an interrupted one leaves the old file in place.
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace app_lib
