/*
 * Answers a page's asset request from the asset server: a 200 with the body and, where one is set,
 * its content security policy, or a not-found error.
 */
#include <gio/gio.h>

#include "app/shell/scheme_response.h"
#include "app/shell/schemes.h"

namespace shell {

void handle_asset_request(WebKitURISchemeRequest* request, const assets::AssetServer& server) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  assets::Served served = server.serve(path ? path : "");
  if (!served.found) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page asset");
    webkit_uri_scheme_request_finish_error(request, error);
    // WebKit keeps its own copy of the error, so this one is still ours to free.
    g_error_free(error);
    return;
  }
  HeaderList headers;
  if (served.policy) headers.emplace_back("Content-Security-Policy", *served.policy);
  finish_request(request, 200, served.mime, std::move(served.body), headers);
}

}  // namespace shell
