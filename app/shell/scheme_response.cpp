#include "app/shell/scheme_response.h"

#include <libsoup/soup.h>

#include <string>

#include "app/shell/paced_stream.h"

namespace shell {
namespace {

void free_vector(gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    default:
      return "Error";
  }
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    std::vector<std::uint8_t> body, const HeaderList& headers) {
  // The body moves into the GBytes without a copy; the stream frees it.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), free_vector, owned);
  // Large answers yield to redraws while WebKit reads them in small pieces.
  constexpr gsize kPacedFrom = 1 << 20;
  GInputStream* stream =
      g_bytes_get_size(bytes) >= kPacedFrom ? paced_stream_new(bytes) : g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason_of(status));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* http = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(http, "Content-Type", content_type.c_str());
  // The page can then size its buffer once for a large answer it reads piece by piece.
  soup_message_headers_append(http, "Content-Length", std::to_string(g_bytes_get_size(bytes)).c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(http, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, http);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace shell
