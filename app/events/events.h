// Events from the native half to the page.
//
// An event reaches every page of the application as the window event
// "tessaline:event" whose detail is {event, payload}; the page's bridge
// filters it by name. Delivery is best effort: a page that is not loaded yet
// misses it, so state that must not be lost waits in native queues the page
// drains with a command (opened_files).
//
//   sink.emit("open-files", nlohmann::json::array({"/tmp/a.kiv"}));
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace events {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `event` with `payload` to every page; callable from any thread.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

// The script that delivers one event inside a page.
std::string event_script(std::string_view event, const nlohmann::json& payload);

}  // namespace events
