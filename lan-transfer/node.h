// The transfer node: one device's presence on the local network for
// document hand-off. It listens for TLS connections from devices of the same
// account, finds and verifies other devices through discovery, and runs one
// exchange per connection: hello, a transfer status, or a document send.
// Every decision about an inbound transfer goes to the Handler.
//
//   auto node = Node::start(std::move(identity), trust, "Studio", "1.0.15", handler);
//   if (!node) return node.error();                        // "handoff.network", ...
//   for (const Peer& p : node->peers()) show(p);
//   auto result = node->send_reader(peer_id, info, reader, cancel);   // "opened", ...
//
// Inbound connections pass a handshake stage first: one thread drives up to
// 128 TLS handshakes at once without blocking, cuts each off 5 s after its
// accept and drops the oldest when full. Only authenticated connections take
// one of the 4 serving threads, so silent or trickling strangers cannot hold
// them. Dropping the Node sets its stop flag and joins no thread: threads
// share ownership of what they read, a served exchange finishes (at most
// 120 s), and new connections are refused.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lan-transfer/codes.h"
#include "lan-transfer/connection.h"
#include "lan-transfer/discovery.h"
#include "lan-transfer/identity.h"
#include "lan-transfer/messages.h"

namespace lan_transfer {

using Clock = std::chrono::steady_clock;

// The node's time limits, and the clock of its peer table (both injectable
// so tests need not wait for them).
struct Timing {
  std::chrono::milliseconds connect{2000};       // TCP connect
  std::chrono::milliseconds io{8000};            // each read or write
  std::chrono::milliseconds connection{120000};  // a whole exchange
  std::chrono::milliseconds handshake{5000};     // accept to authenticated
  std::chrono::milliseconds accept_pause{50};    // poll of the listener
  std::chrono::milliseconds event_wait{250};     // peer-table thread's wait
  std::chrono::seconds expiry{90};               // a peer not seen this long is gone
  std::chrono::seconds reprobe{20};              // re-probe a known peer after
  std::chrono::seconds repeat{5};                // probe one discovery result again after
  std::function<Clock::time_point()> clock = [] { return Clock::now(); };
};

// A source of bytes: at most `into.size()` bytes, 0 at its end.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;
};

// A document arriving: its announcement, who sends it, and a reader that
// yields at most `info.size` bytes of the connection.
struct IncomingTransfer {
  IncomingInfo info;
  Membership sender;
  ByteReader& reader;
};

// The hand-off service's side of inbound exchanges. Called from several
// threads at once; results are a status string or a "handoff." error code.
class Handler {
 public:
  virtual ~Handler() = default;
  // Whether the service takes work now; false refuses every connection.
  virtual bool active() = 0;
  // Before any document byte: "unknown" for a new transfer, else the
  // status to answer (the receiver already holds it). An error closes the
  // connection without a reply.
  virtual Result<std::string> prior(const Membership& sender, const IncomingInfo& info) = 0;
  // After "continue": read the bytes from the reader and answer the final
  // status. An error not beginning "handoff." is answered "handoff.storage".
  virtual Result<std::string> receive(IncomingTransfer& transfer) = 0;
  // The status of a transfer id (already known to be a UUID).
  virtual Result<std::string> status(const Membership& sender, const std::string& transfer_id) = 0;
};

struct NodeOptions {
  Timing timing;
  DiscoveryStart discovery = start_avahi_discovery;
};

struct NodeState;

class Node {
 public:
  // Starts listening on a system-chosen port of every address, starts the
  // discovery and the node's threads. "handoff.authentication" when the TLS
  // configuration cannot be built, "handoff.network" for the listener or the
  // discovery, "handoff.unavailable" when a thread cannot start.
  static Result<Node> start(Identity identity, const Trust& trust, std::string name, std::string version,
                            std::shared_ptr<Handler> handler, NodeOptions options = {});
  Node(Node&&) noexcept;
  Node& operator=(Node&&) noexcept;
  ~Node();

  // False once stopping, else the handler's answer.
  bool active() const;
  // The verified peers seen within the last 90 s, in id order.
  std::vector<Peer> peers() const;
  // One peer: "handoff.authentication" when inactive or for this device's
  // own id, "handoff.unavailable" when not in the table.
  Result<Peer> peer(const std::string& id) const;
  // Asks a peer for a transfer's status: "opened", "pending" or "unknown".
  Result<std::string> status(const std::string& peer_id, const std::string& transfer_id) const;
  // Sends exactly `info.size` bytes from the reader to a peer; the cancel
  // flag may be set from any thread and ends the send before the next chunk.
  Result<std::string> send_reader(const std::string& peer_id, const IncomingInfo& info, ByteReader& reader,
                                  std::shared_ptr<const std::atomic<bool>> cancel) const;

  std::uint16_t port() const;
  const std::string& own_id() const;
  const std::string& instance_name() const;

 private:
  Node(std::shared_ptr<NodeState> state, std::unique_ptr<Discovery> discovery);
  void stop();
  std::shared_ptr<NodeState> state_;
  std::unique_ptr<Discovery> discovery_;
};

// An outbound TLS connection with its watchdog. The session is released
// (its close_notify sent) before the watchdog shuts the socket down.
struct ClientConnection {
  Deadline deadline;
  std::unique_ptr<TlsConnection> tls;
};

// Connects to a local address: TCP within `timing.connect`, socket time-outs,
// a TLS client session for "kiv-handoff.local", the watchdog.
Result<ClientConnection> connect(const SocketAddress& address, const TlsConfig& client, const Timing& timing);
// Completes the handshake and answers the server's membership.
Result<Membership> authenticated_client(ClientConnection& connection, const Trust& trust);

}  // namespace lan_transfer
