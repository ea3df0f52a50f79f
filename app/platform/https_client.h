// The native side's HTTPS client: one request, one answer.
//
// Only HTTPS is spoken. The server's certificate chain and host name are
// checked against the system's trust store (TLS 1.2 or newer), redirects are
// not followed (a 3xx answer is the answer), and the whole exchange has a
// time limit. Answer bodies are capped so that a misbehaving server cannot
// make the program grow without bound. libcurl does the work
// (https_client_curl.cpp).
//
//   auto answer = platform::https_fetch({.url = "https://host/licence/account.php",
//                                        .method = "POST", .body = R"({"action":"profile"})"});
//   if (!answer) return answer.error();  // kHttpsFailed, curl's reason in detail
//   answer->status;                      // 200
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace platform {

inline constexpr const char* kHttpsFailed = "http.failed";
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

struct HttpsRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for every method but GET and HEAD
  std::chrono::milliseconds timeout{30'000};
  // The limit for establishing the connection (TCP and TLS), within `timeout`.
  std::chrono::milliseconds connect_timeout{10'000};
  // The largest answer body accepted; a longer one fails the request.
  std::size_t max_answer_bytes = kMaxAnswerBytes;
  // A PEM file of certificates to trust in place of the system's (tests
  // that run a server with a certificate of their own).
  std::optional<std::filesystem::path> trusted_certificates;
};

struct HttpsAnswer {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;
};

// Sends `request` and waits for the answer (any status). Errors, all with the
// code kHttpsFailed: a URL that is not https, a header name or value with a
// line break, no connection, a certificate or host name that fails the check,
// either time limit, an answer body over `max_answer_bytes`.
engine::Result<HttpsAnswer> https_fetch(const HttpsRequest& request);

}  // namespace platform
