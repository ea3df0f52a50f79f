// Peer discovery: a running node announces its service ("_tessa-line._tcp"
// in "local.", an instance name, a host name and a port, no TXT data) and
// reports every address at which another node's service resolves. Discovery
// carries no identity; the node probes each address over TLS before it
// trusts anything.
//
//   auto discovery = start_avahi_discovery(port, instance);   // or a test source
//   if (!discovery) return discovery.error();                 // "handoff.network"
//   auto event = (*discovery)->events->next(250ms);           // Found / Lost
//
// Dropping a Discovery stops its thread, which withdraws the service.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lan-transfer/address.h"
#include "lan-transfer/codes.h"

namespace lan_transfer {

inline constexpr const char* kServiceType = "_tessa-line._tcp";
inline constexpr const char* kServiceDomain = "local";

// A node's service was seen at an address ("name" is the full service name:
// instance, ".", "_tessa-line._tcp.local.").
struct Found {
  std::string name;
  std::vector<SocketAddress> addresses;
};
// The service went away.
struct Lost {
  std::string name;
};
using Event = std::variant<Found, Lost>;

// The full service name of a node's instance name.
std::string full_service_name(const std::string& instance);

// An unbounded channel of events from the discovery thread to the peer-table
// thread. Sends after `close` are dropped.
class EventChannel {
 public:
  void send(Event event);
  // The next event, waiting at most `wait`.
  std::optional<Event> next(std::chrono::milliseconds wait);
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> queue_;
  bool closed_ = false;
};

// A running discovery; dropping it stops it.
class Discovery {
 public:
  virtual ~Discovery() = default;
  std::shared_ptr<EventChannel> events = std::make_shared<EventChannel>();
};

// How a node starts its discovery: the listening port and the instance name.
using DiscoveryStart =
    std::function<Result<std::unique_ptr<Discovery>>(std::uint16_t port, const std::string& instance)>;

// The Avahi back end: announces the service and its host's address records
// through the system's avahi-daemon and browses for others. Fails with
// "handoff.network" within 3 s when no daemon answers.
Result<std::unique_ptr<Discovery>> start_avahi_discovery(std::uint16_t port, const std::string& instance);

// A source that announces nothing and reports what the caller sends into
// `channel`, for tests and for runs without service discovery.
DiscoveryStart injected_discovery(std::shared_ptr<EventChannel> channel);

}  // namespace lan_transfer
