// The two application-internal URL schemes of the webview.
//
//   app://localhost/<path>      the page's files from the embedded table,
//                               under the security policy (secure scheme)
//   ipc://localhost/<command>   the page's command calls: a POST whose body
//                               is the JSON arguments (or the raw request),
//                               answered by the router (secure, CORS-enabled)
//
// Command answers: 200 with JSON; 200 with the header "x-tessaline-raw: 1" and
// the raw bytes; 400 with the error text as the body; 404 for a name outside
// the command table. WebKit calls both handlers on the main thread, and each
// request is finished there.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "app/assets/asset_server.h"
#include "app/commands/router.h"

namespace shell {

inline constexpr const char* kRawAnswerHeader = "x-tessaline-raw";
// The byte length of a raw request body, as the page's bridge declares it:
// WebKit hands the body over as a stream of unknown length, and knowing it
// lets the shell read the body into one buffer of the right size (growing
// one by doubling would briefly hold nearly twice the body). The body is
// read whole whatever the header says.
inline constexpr const char* kBodyLengthHeader = "x-tessaline-length";

// Answers one app-scheme request from the asset server.
void handle_asset_request(WebKitURISchemeRequest* request, const assets::AssetServer& server);

// A handler of the shell's own operations, called on the main thread: false
// for a name that is not one; otherwise true, and the reply goes to
// `respond`, at once or later from another thread.
using ShellOperations = std::function<bool(const commands::Call&, const commands::Router::Respond& respond)>;

// Answers one ipc-scheme request: a shell operation, or a command from the
// router, when its reply is there.
void handle_ipc_request(WebKitURISchemeRequest* request, const commands::Router& router, std::string window_label,
                        const ShellOperations& shell_operations);

}  // namespace shell
