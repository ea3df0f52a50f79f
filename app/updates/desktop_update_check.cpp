/*
 * Fetches the update manifest over HTTPS and answers it, parsed, beside the platform name. The
 * host comes in as an argument, so tests can name their own server and certificates while the
 * command uses the configured one. Failures go through failed(), which fixes the code and varies
 * only the detail.
 */
#include "app/updates/desktop_update_check.h"

#include "app/account/pinned.h"
#include "app/platform/https_client.h"

namespace updates {
namespace {

engine::Error failed(std::string detail) { return engine::Error{kUpdatesFailed, std::move(detail)}; }

}  // namespace

UpdateHost configured_update_host() {
  return UpdateHost{account::config_value(account::embedded_config_text(), "VITE_UPDATE_HOST").value_or(""), {}};
}

engine::Result<nlohmann::json> desktop_update_check(const UpdateHost& host) {
  platform::HttpsRequest request;
  request.url = host.host + kManifestPath;
  request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
  request.timeout = kTimeout;
  request.connect_timeout = kTimeout;
  request.max_answer_bytes = kMaxManifestBytes;
  request.trusted_certificates = host.trusted_certificates;
  auto answer = platform::https_fetch(request);
  if (!answer) return failed(answer.error().detail);
  // A redirect passes here and is judged by its body: a 302 with "moved" fails at the parse below.
  if (answer->status >= 400 && answer->status <= 599) return failed("status " + std::to_string(answer->status));
  nlohmann::json manifest = nlohmann::json::parse(answer->body, nullptr, false);
  if (manifest.is_discarded()) return failed("the manifest is not JSON");
  return nlohmann::json{{"manifest", std::move(manifest)}, {"platform", kPlatform}};
}

}  // namespace updates
