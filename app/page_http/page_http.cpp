/*
 * Carries out one HTTPS request for the page and answers with the server's status, headers and
 * body. Arguments are decoded one after another and the first failure is returned, so a missing
 * url is reported before badly typed headers. The URL is checked against the configuration before
 * the request is built.
 */
#include "app/page_http/page_http.h"

#include "app/platform/https_client.h"

namespace page_http {
namespace {

using commands::Json;

// The page's headers object: every value must be text.
std::optional<std::vector<std::pair<std::string, std::string>>> header_list(const Json& headers) {
  std::vector<std::pair<std::string, std::string>> out;
  // Omitted headers arrive as null and give an empty list, which differs from the nullopt of a
  // wrong type.
  if (headers.is_null()) return out;
  if (!headers.is_object()) return std::nullopt;
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) return std::nullopt;
    out.emplace_back(name, value.get<std::string>());
  }
  return out;
}

}  // namespace

commands::Reply fetch(const config::AppConfig& config, const commands::Call& call) {
  auto args = commands::Arguments::parse(call);
  if (!args) return args.error();
  auto url = args->get<std::string>(kOperation, "url");
  if (!url) return url.error();
  auto method = args->get<std::optional<std::string>>(kOperation, "method");
  if (!method) return method.error();
  auto headers_json = args->get<std::optional<Json>>(kOperation, "headers");
  if (!headers_json) return headers_json.error();
  auto body = args->get<std::optional<std::string>>(kOperation, "body");
  if (!body) return body.error();
  auto headers = header_list(headers_json->value_or(Json()));
  if (!headers) return commands::decoding_error(kOperation, "headers", "must be an object of texts");

  if (!config::url_fetchable(config, *url)) return commands::fail("url not allowed: " + *url);
  platform::HttpsRequest request;
  request.url = *url;
  request.method = method->value_or("GET");
  request.headers = std::move(*headers);
  request.body = body->value_or("");
  auto answer = platform::https_fetch(request);
  if (!answer) return answer.error();
  Json answer_headers = Json::object();
  for (const auto& [name, value] : answer->headers) {
    // A name's first value finds a null slot and is stored as it is; later ones are joined to it,
    // so "a" and then "b" give "a, b".
    Json& slot = answer_headers[name];
    slot = slot.is_string() ? Json(slot.get<std::string>() + ", " + value) : Json(value);
  }
  return commands::Answer(
      Json{{"status", answer->status}, {"headers", std::move(answer_headers)}, {"body", std::move(answer->body)}});
}

}  // namespace page_http
