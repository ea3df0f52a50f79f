/*
 * Turns a page's request into a command call and its reply into an HTTP response.
 * handle_ipc_request answers preflights at once, otherwise gathers name, headers and body, then
 * offers the call first to the shell operations and next to the router. Whoever takes the call
 * replies through one shared callback, which returns to the main thread before answer writes the
 * response. A reference on the request keeps it alive in between.
 */
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>

#include "app/shell/main_thread.h"
#include "app/shell/scheme_response.h"
#include "app/shell/schemes.h"

namespace shell {
namespace {

// Cross-origin from the app scheme: allow any request shape and let the page
// read the raw-answer marker and the length.
HeaderList cors_headers() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Allow-Methods", "POST, OPTIONS"},
          {"Access-Control-Allow-Headers", "*"},
          {"Access-Control-Expose-Headers", std::string(kRawAnswerHeader) + ", Content-Length"}};
}

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Lower-cases the name so that a lookup such as "content-type" matches however the sender spelled
// it; a repeated name keeps its last value.
void collect_header(const char* name, const char* value, gpointer data) {
  std::string key(name);
  std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
  (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
}

// At most this much is reserved on the page's word; a larger body still reads whole.
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 31;

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request, const std::optional<std::string>& declared) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  if (declared) {
    std::uint64_t length = 0;
    const char* end = declared->data() + declared->size();
    auto [last, error] = std::from_chars(declared->data(), end, length);
    // The length is only a hint, and text that is not wholly a number is ignored. A declared
    // 3000000000 reserves 2147483648 bytes, and the vector grows if more arrives.
    if (error == std::errc{} && last == end) body.reserve(static_cast<std::size_t>(std::min(length, kMaxReserve)));
  }
  std::uint8_t chunk[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  g_object_unref(stream);
  return body;
}

void answer(WebKitURISchemeRequest* request, commands::Reply& reply) {
  HeaderList headers = cors_headers();
  if (!reply) {
    // A failed command sends only its error code as the body, with status 400.
    finish_request(request, 400, "text/plain; charset=utf-8", text_bytes(reply.error().code), headers);
    return;
  }
  commands::Answer& value = *reply;
  if (value.is_raw()) {
    // The marker header lets the page tell raw bytes from JSON; it is readable there because
    // cors_headers exposes it.
    headers.emplace_back(kRawAnswerHeader, "1");
    finish_request(request, 200, "application/octet-stream", std::move(value.raw()), headers);
    return;
  }
  // Text that is not valid UTF-8 (file names) is sent with replacement characters.
  std::string json = value.json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  finish_request(request, 200, "application/json", text_bytes(json), headers);
}

}  // namespace

void handle_ipc_request(WebKitURISchemeRequest* request, const commands::Router& router, std::string window_label,
                        const ShellOperations& shell_operations) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A preflight carries no command, so it is answered before anything is parsed or dispatched.
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    finish_request(request, 204, "text/plain", {}, cors_headers());
    return;
  }
  commands::Call call;
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Drops one leading slash, so "/save" names the command "save"; a null path gives an empty name.
  call.name = path && *path == '/' ? path + 1 : (path ? path : "");
  call.window = std::move(window_label);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    soup_message_headers_foreach(headers, collect_header, &call.headers);
  call.content_type = call.header("content-type").value_or("");
  std::ranges::transform(call.content_type, call.content_type.begin(), [](unsigned char c) { return std::tolower(c); });
  call.body = read_body(request, call.header(kBodyLengthHeader));

  // Held until the reply has been sent. The callback releases it, so it must run at most once for
  // each request.
  g_object_ref(request);
  // Replies come from any thread; the request is finished on the main thread.
  commands::Router::Respond respond = [request](commands::Reply reply) {
    // Shared because std::function needs a copyable job, and because answer moves the raw bytes
    // out, which a by-value capture in this non-mutable lambda would not allow.
    auto shared = std::make_shared<commands::Reply>(std::move(reply));
    main_thread::post([request, shared] {
      answer(request, *shared);
      g_object_unref(request);
    });
  };
  if (shell_operations(call, respond)) return;
  // Saved now because call is moved into dispatch, and the 404 text still needs the name.
  std::string name = call.name;
  if (!router.dispatch(std::move(call), respond)) {
    finish_request(request, 404, "text/plain; charset=utf-8", text_bytes("command " + name + " not found"),
                   cors_headers());
    // No handler took the call, so the callback will not run and its reference is released here.
    g_object_unref(request);
  }
}

}  // namespace shell
