/*
 * Validates the payload with encode(), passing its error on, and otherwise answers with a fixed
 * network error.
 */
#include "app/account/account_http.h"

#include "app/account/encode.h"

namespace account {

engine::Error account_http(const Json& payload) {
  auto body = encode(payload);
  if (!body) return body.error();
  return engine::Error{kNetworkUnavailable, "the desktop program posts through the page's HTTPS fetch"};
}

}  // namespace account
