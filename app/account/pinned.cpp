/*
 * Finds the signing key of an environment: config_value scans the text line by line, and pinned
 * makes a Context from the two coordinates or from the built-in sandbox key.
 */
#include "app/account/pinned.h"

namespace account {

std::optional<std::string> config_value(std::string_view text, std::string_view name) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The size test keeps the index in range; the "=" stops a longer name that starts the same
    // from matching.
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=')
      return std::string(line.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

engine::Result<Context> pinned(std::string_view environment, std::string_view config_text) {
  auto x = config_value(config_text, kPublicKeyXName);
  auto y = config_value(config_text, kPublicKeyYName);
  if (!x || !y) return engine::Error{kContextUnavailable, "the configuration text lacks the signing key"};
  if (environment == kSandbox) return Context{std::string(kSandbox), sandbox_public_key()};
  return Context{std::string(environment), PublicKey{std::move(*x), std::move(*y)}};
}

}  // namespace account
