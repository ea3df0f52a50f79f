#include "app/events/events.h"

namespace events {

std::string event_script(std::string_view event, const nlohmann::json& payload) {
  nlohmann::json detail = {{"event", event}, {"payload", payload}};
  // ASCII-only JSON is a valid JavaScript expression in every engine.
  std::string json = detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "window.dispatchEvent(new CustomEvent('tessaline:event', {detail: " + json + "}));";
}

}  // namespace events
