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

#include <string>

#include "app/assets/asset_server.h"
#include "app/commands/router.h"

namespace shell {

inline constexpr const char* kRawAnswerHeader = "x-tessaline-raw";

// Answers one app-scheme request from the asset server.
void handle_asset_request(WebKitURISchemeRequest* request, const assets::AssetServer& server);

// Hands one ipc-scheme request to the router; the answer comes back to the
// main thread when the body is done.
void handle_ipc_request(WebKitURISchemeRequest* request, const commands::Router& router,
                        std::string window_label);

}  // namespace shell
