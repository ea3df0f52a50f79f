/*
 * Builds full service names and passes discovery events between threads through one mutex-guarded
 * queue, oldest first.
 */
#include "lan-transfer/discovery.h"

namespace lan_transfer {

std::string full_service_name(const std::string& instance) {
  return instance + "." + kServiceType + "." + kServiceDomain + ".";
}

void EventChannel::send(Event event) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  queue_.push_back(std::move(event));
  ready_.notify_one();
}

std::optional<Event> EventChannel::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The predicate also catches an event queued before the wait began.
  if (!ready_.wait_for(lock, wait, [&] { return !queue_.empty(); })) return std::nullopt;
  Event event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void EventChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  // Unread events are discarded; a waiting next() is not woken and runs out its time.
  queue_.clear();
}

DiscoveryStart injected_discovery(std::shared_ptr<EventChannel> channel) {
  return [channel](std::uint16_t, const std::string&) -> Result<std::unique_ptr<Discovery>> {
    auto discovery = std::make_unique<Discovery>();
    // Replaces the Discovery's own channel, so the caller's events reach the node.
    discovery->events = channel;
    return discovery;
  };
}

}  // namespace lan_transfer
