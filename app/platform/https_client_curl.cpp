/*
 * Performs one blocking HTTPS exchange on a curl handle made for that call. https_fetch checks the
 * request first, then sets the options, and curl_easy_perform feeds the answer through on_header
 * and on_body into a Received on the caller's stack. No handle is shared between calls, so only
 * curl's global set-up needs guarding. Every refusal and failure leaves through failed(), under
 * one error code.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "app/platform/https_client.h"

namespace platform {
namespace {

engine::Error failed(std::string detail) { return engine::Error{kHttpsFailed, std::move(detail)}; }

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// What the two callbacks share with https_fetch during a transfer; too_large tells a body over the
// cap from other write errors.
struct Received {
  std::size_t limit = kMaxAnswerBytes;
  HttpsAnswer answer;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past the limit; with a limit of 16, 16 bytes
  // pass and the 17th fails.
  if (received->answer.body.size() + n > received->limit) {
    received->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  received->answer.body.append(data, n);
  return n;
}

// Keeps the header lines of the last answer (a "HTTP/" status line starts
// a new answer, as after "100 Continue").
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& headers = static_cast<Received*>(user)->answer.headers;
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers.clear();
    return line.size();
  }
  const size_t colon = line.find(':');
  // Also skips the blank line that ends the headers. Returning the full length tells curl the line
  // was taken; any other count would abort the transfer.
  if (colon == line.npos) return line.size();
  std::string name(line.substr(0, colon));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  headers.emplace_back(std::move(name), std::string(value));
  return line.size();
}

}  // namespace

engine::Result<HttpsAnswer> https_fetch(const HttpsRequest& request) {
  // Worker threads may arrive here together; call_once makes the others wait until the global
  // set-up is done.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!request.url.starts_with("https://")) return failed("only https is spoken");
  if (request.method.empty() || has_line_break(request.method) ||
      request.method.find_first_of(" \t") != std::string::npos)
    return failed("invalid method");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return failed("no HTTP client");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    // A line break would let a value start a header of its own, and a colon in the name would move
    // the point where name and value split.
    if (name.empty() || has_line_break(name) || has_line_break(value) || name.find(':') != std::string::npos)
      return failed("invalid header " + name);
    curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (!grown) return failed("no memory for headers");
    // Appending to a non-empty list returns the same head, so reset() without this release would
    // free the list it is about to keep. If the append fails, the old list is still owned and is
    // freed on return.
    headers.release();
    headers.reset(grown);
  }

  Received received;
  received.limit = request.max_answer_bytes;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (request.trusted_certificates) curl_easy_setopt(c, CURLOPT_CAINFO, request.trusted_certificates->c_str());
  // Keeps curl from using signals for its time-outs, which would not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    // curl keeps this pointer without copying, so the request must stay unchanged until the
    // transfer ends. POSTFIELDS selects POST; CUSTOMREQUEST below then puts in the method's own
    // name, such as PUT.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);

  const CURLcode result = curl_easy_perform(c);
  // Comes before the general check because curl itself would report only a write error.
  if (received.too_large)
    return failed("the answer is larger than " + std::to_string(request.max_answer_bytes) + " bytes");
  if (result != CURLE_OK) return failed(curl_easy_strerror(result));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &received.answer.status);
  return std::move(received.answer);
}

}  // namespace platform
