// The desktop shell: one GtkApplication with the "main" window, its WebKit
// view and context, the two URL schemes, events into the page, single
// instance and the desktop's open requests.
//
// Besides the router's commands, the ipc scheme carries the shell operations
// the page uses on its windows, answered on the main thread and only for the
// windows the configuration grants ("main", "help"):
//   window_focus {label}                         -> true, or false without such a window
//   window_create {label, url, title, width, height, minWidth, minHeight,
//                  resizable, theme}             -> null; an error when the label exists
//   window_set_theme {theme: "light"|"dark"|null} -> null
//   open_url {url}                               -> null, for mailto:, tel:, http:, https: only
//   http_fetch {url, method, headers, body}      -> {status, headers, body}, for the account
//                                                   service only (page_http.h), on a thread of its own
// GTK 3 has one dark-theme preference per application, so a theme applies to
// every window.
//
// Single instance runs over GApplication on the session bus (standalone when
// there is none): the first process is the primary; a later launch hands its
// raw argument list to the primary (the second-launch handler) and ends. The
// desktop's requests to open documents arrive as GApplication "open" (the
// open-request handler, file paths only).
//
//   shell::Shell app(config, assets::embedded_assets(), {.automation = false});
//   app.set_router(&router);
//   app.set_handlers({.setup = ..., .second_launch = ..., .open_request = ...});
//   return app.run(argc, argv);
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/asset_server.h"
#include "app/commands/router.h"
#include "app/config/app_config.h"
#include "app/events/events.h"
#include "app/util/work_queue.h"

namespace shell {

struct ShellOptions {
  // Driven by WebKitWebDriver: automation allowed on the context, the main
  // view controlled by automation and handed to the session.
  bool automation = false;
};

struct ShellHandlers {
  // Once, on the main thread, after the main window exists: the process's
  // own argument list.
  std::function<void(const std::vector<std::string>& arguments)> setup;
  // A second launch's argument list (its first entry is its program path).
  std::function<void(const std::vector<std::string>& arguments)> second_launch;
  // The file paths of one open request of the desktop.
  std::function<void(const std::vector<std::string>& paths)> open_request;
};

class Shell final : public events::EventSink {
 public:
  Shell(const config::AppConfig& config, const assets::AssetTable& assets, ShellOptions options);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void set_router(const commands::Router* router) { router_ = router; }
  void set_handlers(ShellHandlers handlers) { handlers_ = std::move(handlers); }

  // Runs the application until its last window closes; answers the exit status.
  int run(int argc, char** argv);

  // Events: to every view, from any thread.
  void emit(std::string_view event, const nlohmann::json& payload) override;

  // Un-minimises the "main" window and gives it the focus (main thread).
  void present_main_window();
  // The "main" window, or nullptr before it exists (main thread).
  GtkWindow* main_window() const;

 private:
  static void on_startup(GApplication* app, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  static int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer self);
  static void on_open(GApplication* app, GFile** files, int count, const char* hint, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);

  void create_context();
  // Creates a window with its view showing `page` (an asset path with query).
  void create_window(const config::WindowConfig& window);
  void forget_window(const std::string& label);
  std::string label_of(WebKitWebView* view) const;
  void bind_shell_operations();
  // Answers a shell operation through `respond`; false when `call` is not one.
  bool shell_operation(const commands::Call& call, const commands::Router::Respond& respond);
  void set_theme(const std::optional<std::string>& theme);

  const config::AppConfig& config_;
  assets::AssetServer asset_server_;
  ShellOptions options_;
  ShellHandlers handlers_;
  const commands::Router* router_ = nullptr;
  std::vector<std::string> arguments_;

  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, GtkWindow*> windows_;    // by label
  std::map<std::string, WebKitWebView*> views_;  // by label
  std::optional<bool> system_prefers_dark_;      // before the page set a theme
  std::map<std::string, commands::Handler, std::less<>> shell_operations_;
  // The page's HTTPS requests wait for the network here, never on the main thread.
  util::WorkQueue fetches_{"fetch", 2};
};

}  // namespace shell
