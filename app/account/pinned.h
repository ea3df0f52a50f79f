// The account service's signing keys, fixed in the program: nothing fetches
// or replaces them at run time.
//
// The production key comes from the build's configuration text, embedded
// once (tools/account-config.mjs writes it before the page's build, which
// reads the same lines): lines "name=value", the x coordinate on the line
// named VITE_ACCOUNT_PUBLIC_KEY_X, the y on VITE_ACCOUNT_PUBLIC_KEY_Y. The
// sandbox key is built in as constants.
//
//   auto context = account::pinned("production", account::embedded_config_text());
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_context.h"

namespace account {

inline constexpr std::string_view kPublicKeyXName = "VITE_ACCOUNT_PUBLIC_KEY_X";
inline constexpr std::string_view kPublicKeyYName = "VITE_ACCOUNT_PUBLIC_KEY_Y";

// The configuration text compiled into this program.
std::string_view embedded_config_text();
// The sandbox service's key built into this program.
const PublicKey& sandbox_public_key();

// The value of the first line of `text` that begins with `name` and "=", or
// nullopt. Lines end at line feeds; a carriage return before one is dropped.
std::optional<std::string> config_value(std::string_view text, std::string_view name);

// The context of `environment` (one of the two): the production key's lines
// of `config_text` must both be there, else kContextUnavailable; for the
// sandbox the built-in key stands in for them. The values are not checked
// here: the page and the hand-off trust check them.
engine::Result<Context> pinned(std::string_view environment, std::string_view config_text);

}  // namespace account
