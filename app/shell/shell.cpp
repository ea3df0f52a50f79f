/*
 * Runs a GTK application whose windows each hold one WebKit view, and joins the pages to the
 * program. run() connects the GApplication signals; "startup" then builds the WebKit context,
 * opens the main window and calls the setup handler, so the router and the handlers must be set
 * before run(). windows_ and views_ list the open windows by label and are touched on the main
 * thread: create_window adds an entry, forget_window removes it. Calls from a page come in on the
 * ipc scheme, where label_of names the calling window and shell_operation takes the shell's own
 * names; events go out through emit.
 */
#include "app/shell/shell.h"

#include <set>

#include <spdlog/spdlog.h>

#include "app/page_http/page_http.h"
#include "app/platform/folders.h"
#include "app/shell/main_thread.h"
#include "app/shell/schemes.h"
#include "app/util/utf8.h"

namespace shell {
namespace {

assets::PolicyInputs policy_of(const config::AppConfig& config) {
  return {config.security_policy, config.shell_script_sources, config.shell_connect_sources};
}

// Joins `sub` to a platform folder, or gives an empty string when the folder lookup failed:
// "/home/u/data" with "webview" becomes "/home/u/data/webview".
std::string folder_or_empty(engine::Result<std::filesystem::path> folder, const char* sub) {
  return folder ? (*folder / sub).string() : std::string();
}

}  // namespace

// `config` is kept by reference, so it must outlive the shell. The bound operations keep `this`,
// which stays valid because a Shell can be neither copied nor moved.
Shell::Shell(const config::AppConfig& config, const assets::AssetTable& assets, ShellOptions options)
    : config_(config), asset_server_(assets, policy_of(config)), options_(options) {
  bind_shell_operations();
}

// Both pointers are still null when run() was never called, hence the checks.
Shell::~Shell() {
  if (context_) g_object_unref(context_);
  if (app_) g_object_unref(app_);
}

int Shell::run(int argc, char** argv) {
  // Comes first because emit() posts its work to the thread adopted here.
  main_thread::adopt_current_thread();
  // Copied before the application runs, since the setup step reads the list from inside
  // g_application_run.
  arguments_.assign(argv, argv + argc);
  // With HANDLES_COMMAND_LINE a launch raises "command-line" rather than "activate" or "open", so
  // files named on a command line travel in the argument list; "open" carries the desktop's own
  // requests.
  app_ = gtk_application_new(
      config_.identifier.c_str(),
      static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(app_, "open", G_CALLBACK(on_open), this);
  return g_application_run(G_APPLICATION(app_), argc, argv);
}

// GApplication emits "startup" in the primary process only, after GTK is initialised. The window
// needs the context, and the setup handler counts on the main window, so the three steps keep this
// order.
void Shell::on_startup(GApplication*, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  self->create_context();
  self->create_window(self->config_.main_window);
  if (self->handlers_.setup) self->handlers_.setup(self->arguments_);
}

void Shell::on_activate(GApplication*, gpointer data) { static_cast<Shell*>(data)->present_main_window(); }

int Shell::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  // The primary's own command line was handed over by the setup step.
  if (!g_application_command_line_get_is_remote(line)) return 0;
  // The argument array is a fresh copy that belongs to this function; g_strfreev releases it once
  // the strings are converted.
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(util::make_valid_utf8(argv[i]));
  g_strfreev(argv);
  if (self->handlers_.second_launch) self->handlers_.second_launch(arguments);
  // This value becomes the exit status of the later launch that sent the arguments.
  return 0;
}

void Shell::on_open(GApplication*, GFile** files, int count, const char*, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    // Files that are not local, or have no local path, are skipped rather than failing the
    // request. The handler then gets a shorter list, possibly an empty one, and the window is
    // presented all the same.
    if (!g_file_has_uri_scheme(files[i], "file")) continue;
    char* path = g_file_get_path(files[i]);
    if (!path) continue;
    paths.push_back(util::make_valid_utf8(path));
    g_free(path);
  }
  if (self->handlers_.open_request) self->handlers_.open_request(paths);
  self->present_main_window();
}

void Shell::create_context() {
  // A data manager of our own keeps the page's storage in the application's
  // folders, apart from any other WebKit program.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", folder_or_empty(platform::folders().data(), "webview").c_str(), "base-cache-directory",
      folder_or_empty(platform::folders().cache(), "webview").c_str(), nullptr);
  // The context takes its own reference to the manager, so the local one can go right away.
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  // The scheme handlers get `this` as a bare pointer with no destroy notice, so the shell has to
  // live as long as the context serves requests. Both schemes are registered before the first view
  // exists and loads its page.
  webkit_web_context_register_uri_scheme(
      context_, config::kAssetScheme,
      [](WebKitURISchemeRequest* request, gpointer data) {
        handle_asset_request(request, static_cast<Shell*>(data)->asset_server_);
      },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      context_, config::kIpcScheme,
      [](WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<Shell*>(data);
        // The label comes from the view that made the request, not from anything the page says, so
        // a page cannot claim another window's grants. It is looked up per request, as windows
        // come and go.
        std::string label = self->label_of(webkit_uri_scheme_request_get_web_view(request));
        handle_ipc_request(request, *self->router_, std::move(label),
                           [self](const commands::Call& call, const commands::Router::Respond& respond) {
                             return self->shell_operation(call, respond);
                           });
      },
      this, nullptr);
  // Secure schemes are not blocked as mixed content. The ipc scheme also needs CORS, because a
  // page on the asset scheme calling it crosses origins.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kIpcScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Tessaline");
  webkit_application_info_set_version(info, TESSALINE_VERSION_MAJOR, TESSALINE_VERSION_MINOR, TESSALINE_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the main view rather than a window of its own.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     // WebKit accepts only a view built with "is-controlled-by-automation" here,
                     // which create_window sets for "main" under the same option.
                     return static_cast<Shell*>(data)->views_.at("main");
                   }),
                   data);
}

void Shell::create_window(const config::WindowConfig& w) {
  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
  // Only the minimum size is filled in, and GDK_HINT_MIN_SIZE makes GTK read just those two
  // fields.
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  bool automated = options_.automation && w.label == "main";
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "is-controlled-by-automation", automated, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.automation);
  webkit_settings_set_enable_developer_extras(settings, options_.automation);
  // The view shows the application's own pages only: a link, a dropped file
  // or a script cannot navigate it elsewhere or open windows of its own.
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     // FALSE leaves responses to WebKit's default handling. Navigations and new
                     // windows are settled here: own_page can turn true for a navigation only, so
                     // a request for a new window is ignored even when it names one of the
                     // application's pages.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     bool own_page = false;
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       own_page = uri && std::string_view(uri).starts_with(config::kAssetOrigin);
                     }
                     if (own_page) webkit_policy_decision_use(decision);
                     else webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   nullptr);
  // A page or an automation session closing the view closes its window.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // The window's close button asks the page first: WebKit runs its leave-page
  // question (unsaved work) and emits "close" above only when the page lets go.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer view) -> gboolean {
                     webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
                     // TRUE stops GTK's default handler, which would destroy the window before the
                     // page has answered.
                     return TRUE;
                   }),
                   view);
  // A page's process can end under it (a crash in the web engine): the window
  // then shows nothing, and the log says why.
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer label) {
                     // The label is an interned string, which lives as long as the process; the
                     // WindowConfig it came from may be a temporary that is gone by now.
                     spdlog::error("the page of the {} window ended: {}", static_cast<const char*>(label),
                                   reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "its process crashed"
                                   : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded the memory limit"
                                                                                        : "its process was ended");
                   }),
                   const_cast<char*>(g_intern_string(w.label.c_str())));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // Carries the shell and a copy of the label to the "destroy" handler. It is allocated per window
  // and deleted by the closure's notice when the handler is disconnected.
  struct Closing {
    Shell* shell;
    std::string label;
  };
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* closing = static_cast<Closing*>(data);
        closing->shell->forget_window(closing->label);
      }),
      new Closing{this, w.label}, [](gpointer data, GClosure*) { delete static_cast<Closing*>(data); },
      GConnectFlags(0));

  // Entered before the load starts, so label_of already knows the view when the page makes its
  // first ipc call. The maps hold bare pointers; the "destroy" handler above takes them out again.
  windows_[w.label] = GTK_WINDOW(window);
  views_[w.label] = view;
  gtk_widget_show_all(window);
  std::string uri = std::string(config::kAssetOrigin) + "/" + w.page;
  webkit_web_view_load_uri(view, uri.c_str());
}

void Shell::forget_window(const std::string& label) {
  windows_.erase(label);
  views_.erase(label);
  // The manual's window may stay open alone; closing the editor ends the program.
  if (label == "main") g_application_quit(G_APPLICATION(app_));
}

std::string Shell::label_of(WebKitWebView* view) const {
  // A view that is not listed yields an empty label, and the grant check in shell_operation then
  // runs against that.
  for (const auto& [label, v] : views_)
    if (v == view) return label;
  return {};
}

void Shell::emit(std::string_view event, const nlohmann::json& payload) {
  // The script is built on the calling thread, so `payload` need not outlive the call. Only the
  // string crosses over, and views_ is read on the main thread alone, which is why no lock is
  // needed.
  std::string script = events::event_script(event, payload);
  main_thread::post([this, script = std::move(script)] {
    for (const auto& [label, view] : views_)
      webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

GtkWindow* Shell::main_window() const {
  auto it = windows_.find("main");
  return it == windows_.end() ? nullptr : it->second;
}

void Shell::present_main_window() {
  auto it = windows_.find("main");
  if (it == windows_.end()) return;
  gtk_window_deiconify(it->second);
  gtk_window_present(it->second);
}

}  // namespace shell

namespace shell {

void Shell::set_theme(const std::optional<std::string>& theme) {
  GtkSettings* settings = gtk_settings_get_default();
  // The system's preference is read once, before the first change overwrites it. With a dark
  // system, "light" sets FALSE and a later null brings TRUE back. Text other than "dark" counts as
  // light.
  if (!system_prefers_dark_) {
    // g_object_get writes a gboolean, which is an int, so the address of a bool would be too small
    // for it.
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    system_prefers_dark_ = dark;
  }
  bool dark = theme ? *theme == "dark" : *system_prefers_dark_;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

void Shell::bind_shell_operations() {
  using commands::Answer;
  using commands::Reply;
  using Call = commands::Call;
  using OptionalText = std::optional<std::string>;
  auto& ops = shell_operations_;
  ops["window_focus"] = commands::bind_body("window_focus", {"label"}, [this](const Call&, std::string label) -> Reply {
    auto it = windows_.find(label);
    if (it == windows_.end()) return Answer(false);
    gtk_window_deiconify(it->second);
    gtk_window_present(it->second);
    return Answer(true);
  });
  ops["window_set_theme"] =
      commands::bind_body("window_set_theme", {"theme"}, [this](const Call&, OptionalText theme) -> Reply {
        set_theme(theme);
        return Answer(nullptr);
      });
  ops["open_url"] = commands::bind_body("open_url", {"url"}, [this](const Call&, std::string url) -> Reply {
    if (!config::url_openable(config_, url)) return commands::fail("url not allowed: " + url);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      // The message belongs to the GError and is copied before the error is freed.
      std::string text = error->message;
      g_error_free(error);
      return commands::fail(text);
    }
    return Answer(nullptr);
  });
  ops["window_create"] = commands::bind_body(
      "window_create", {"label", "url", "title", "width", "height", "minWidth", "minHeight", "resizable", "theme"},
      [this](const Call&, std::string label, std::string url, std::string title, std::uint64_t width,
             std::uint64_t height, std::uint64_t min_width, std::uint64_t min_height, bool resizable,
             OptionalText theme) -> Reply {
        // A second window under one label would replace the first in the maps, and closing either
        // would then drop the entry of the other.
        if (windows_.contains(label)) return commands::fail("a window labelled " + label + " exists");
        // The text is appended to the asset origin and "/". Refusing any ":" rules out full
        // addresses, and also a page whose query holds one: "help.html?t=1" passes,
        // "help.html?t=1:2" does not.
        if (url.find(':') != std::string::npos || url.starts_with("/"))
          return commands::fail("a window shows a page of the application");
        // Capped while still 64 bits wide, because narrowing first would wrap: 5000000000 gives
        // 100000 here, not 705032704.
        auto size = [](std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, 100000)); };
        create_window({.label = label,
                       .page = url,
                       .title = title,
                       .width = size(width),
                       .height = size(height),
                       .min_width = size(min_width),
                       .min_height = size(min_height),
                       .resizable = resizable});
        // Applies to the windows already open too; a null theme returns them all to the system's
        // preference.
        set_theme(theme);
        return Answer(nullptr);
      });
}

bool Shell::shell_operation(const commands::Call& call, const commands::Router::Respond& respond) {
  // http_fetch is matched by name because it has no entry in the table: it would block the main
  // thread if run like the others. Unknown names return false before the grant check, leaving them
  // to the router.
  const bool fetch = call.name == page_http::kOperation;
  auto it = shell_operations_.find(call.name);
  if (!fetch && it == shell_operations_.end()) return false;
  if (!config::window_granted(config_, call.window)) {
    respond(commands::fail("window " + call.window + " may not use " + call.name));
  } else if (fetch) {
    // `call` and `respond` are captured by copy, as the references end with this function while
    // the job runs later. The reply is then given from the queue's thread.
    fetches_.post([this, call, respond] { respond(page_http::fetch(config_, call)); });
  } else {
    respond(it->second(call));
  }
  return true;
}

}  // namespace shell
