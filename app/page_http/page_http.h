// The page's HTTPS fetch: the shell operation through which the page reaches
// the account service from the native side.
//
// Only a URL that matches one of the configuration's fetch patterns (the
// account service base followed by "/") is sent; any other is refused before
// a connection is made. Certificates are checked and redirects are not
// followed (platform/https_client.h). The answer carries the status, the
// headers and the body as text, from which the page builds its response.
//
//   http_fetch {url, method?: "POST", headers?: {name: value}, body?: text}
//     -> {status, headers: {name: value}, body: text}
//
//   commands::Reply reply = page_http::fetch(config, call);  // blocks: not on the main thread
#pragma once

#include "app/commands/router.h"
#include "app/config/app_config.h"

namespace page_http {

// The name the page calls on the ipc scheme.
inline constexpr const char* kOperation = "http_fetch";

// Sends the request of `call` and answers the server's answer (any status).
// Errors: a decoding error for missing or mistyped arguments, "url not
// allowed: <url>" outside the fetch patterns, "http.failed" when no answer
// came (connection, certificate, time limit).
commands::Reply fetch(const config::AppConfig& config, const commands::Call& call);

}  // namespace page_http
