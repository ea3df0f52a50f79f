// The client half of a node: outbound exchanges and the peer-table thread
// that turns discovery events into verified peers.
#include <map>
#include <thread>
#include <vector>

#include "lan-transfer/internal/node_state.h"
#include "lan-transfer/node.h"
#include "lan-transfer/wire.h"

namespace lan_transfer {
namespace {

// Upper bound for one read from the document and one write to the peer in send_reader, which keeps
// a single buffer of this size however large the document is.
constexpr std::size_t kChunkBytes = 65536;
constexpr std::size_t kMaxAttempts = 128;
constexpr int kAddressesPerResult = 3;
// This limit and the next count bytes, not characters: a name of 50 two-byte UTF-8 characters just
// fits.
constexpr std::size_t kMaxPeerName = 100;
constexpr std::size_t kMaxPeerVersion = 32;

// A connection to a peer whose certificate must name `peer_id`.
Result<ClientConnection> open_checked(const NodeState& s, const Peer& peer) {
  if (!peer.socket_address) return fail(codes::unavailable, "the peer has no address");
  auto connection = connect(*peer.socket_address, *s.tls.client, s.timing);
  if (!connection) return connection.error();
  auto membership = authenticated_client(*connection, s.trust);
  if (!membership) return membership.error();
  // A valid membership alone is not enough, since the address may by now belong to another device.
  // The ids are compared before any request is written.
  if (membership->tls_key_id != peer.id)
    return fail(codes::authentication, "the peer's certificate names another device");
  return std::move(*connection);
}

// Reads exactly `into.size()` bytes of the document.
Status read_document(ByteReader& reader, std::span<std::uint8_t> into) {
  // A reader may deliver less than asked, so the span shrinks by what came. Zero bytes means the
  // document ended too early, and a count above the span's size has to be refused before subspan,
  // which is undefined past the end.
  while (!into.empty()) {
    auto n = reader.read(into);
    if (!n || *n == 0 || *n > into.size()) return fail(codes::storage, "the document cannot be read");
    into = into.subspan(*n);
  }
  return Ok{};
}

// Probes one address of a discovery result: the peer it answers for, or why not.
Result<Peer> probe(const NodeState& s, const SocketAddress& address) {
  // No id is expected yet, so open_checked does not fit here: the certificate tells who answers,
  // and the hello reply is then held against it.
  auto connection = connect(address, *s.tls.client, s.timing);
  if (!connection) return connection.error();
  auto membership = authenticated_client(*connection, s.trust);
  if (!membership) return membership.error();
  if (membership->tls_key_id == s.own.id) return fail(codes::self, "this is the node itself");
  if (auto w = wire::write(*connection->tls, Request{Op::hello, {}, {}}); !w) return w.error();
  auto reply = wire::read_reply(*connection->tls);
  if (!reply) return reply.error();
  const auto& p = reply->peer;
  // Id and platform must repeat what the certificate says, so a reply claiming another device's id
  // is refused. The name needs at least one byte, while the version may be empty.
  if (reply->status != "ready" || !p || p->id != membership->tls_key_id || p->platform != membership->platform ||
      p->name.empty() || p->name.size() > kMaxPeerName || p->version.size() > kMaxPeerVersion) {
    return fail(codes::protocol, "not the hello answer of the certificate's device");
  }
  Peer peer = *p;
  // The address just dialled replaces whatever the reply carried.
  peer.socket_address = address;
  return peer;
}

// Re-probes one known peer so a reachable one stays fresh.
void reprobe(NodeState& s, std::map<std::string, Clock::time_point>& reprobes) {
  const auto time = s.timing.clock();
  // Picks at most one peer per call: the first in id order that was never re-probed or whose last
  // re-probe is older than the interval.
  auto due = s.table.first([&](const Peer& p) {
    auto it = reprobes.find(p.id);
    return it == reprobes.end() || time - it->second > s.timing.reprobe;
  });
  if (!due) return;
  // Noted before connecting, so a failed attempt waits out the interval too. Otherwise an
  // unreachable peer with a low id would be picked on every pass and those after it would get no
  // turn.
  reprobes[due->id] = time;
  auto connection = open_checked(s, *due);
  // Failure removes nothing: the entry keeps its old time and ages out in PeerTable::current
  // unless a later probe succeeds.
  if (!connection) return;
  if (!wire::write(*connection->tls, Request{Op::hello, {}, {}})) return;
  auto reply = wire::read_reply(*connection->tls);
  if (reply && reply->status == "ready") s.table.touch(due->id, s.timing.clock());
}

// The addresses are part of the key, so a service that comes back with different ones is probed
// without waiting for the repeat interval. Name n with addresses X and Y gives n|X,Y, as key.
std::string attempt_key(const Found& found) {
  std::string key = found.name + "|";
  for (const auto& a : found.addresses) key += a.text() + ",";
  return key;
}

void on_found(NodeState& s, const Found& found, std::map<std::string, Clock::time_point>& attempts,
              std::map<std::string, std::string>& names) {
  if (found.name == full_service_name(s.instance)) return;
  const auto time = s.timing.clock();
  const std::string key = attempt_key(found);
  if (auto it = attempts.find(key); it != attempts.end() && time - it->second < s.timing.repeat) return;
  // Attempts at least two repeat intervals old no longer hold back a probe and can go. If too many
  // recent ones remain, the result is dropped, which bounds both the map and the probing.
  if (attempts.size() > kMaxAttempts) {
    std::erase_if(attempts, [&](const auto& item) { return time - item.second >= 2 * s.timing.repeat; });
    if (attempts.size() > kMaxAttempts) return;
  }
  // Recorded before the outcome is known, so results that fail are held back as well.
  attempts[key] = time;
  int tried = 0;
  for (const auto& address : found.addresses) {
    if (!local_ip(address)) continue;
    // Non-local addresses were skipped above without being counted. The counter is compared before
    // it grows: 0, 1 and 2 go on to a probe, and the fourth local address ends the loop.
    if (tried++ == kAddressesPerResult || s.stop.load()) break;
    auto peer = probe(s, address);
    if (!peer) continue;
    // Lets a later Lost event, which carries just the name, find the peer to remove. The id is
    // copied here before the next line moves the peer away.
    names[found.name] = peer->id;
    s.table.store(std::move(*peer), s.timing.clock());
    return;
  }
}

}  // namespace

Result<ClientConnection> connect(const SocketAddress& address, const TlsConfig& client, const Timing& timing) {
  auto fd = connect_tcp(address, timing.connect);
  if (!fd) return fd.error();
  if (auto c = configure(*fd, timing.io); !c) {
    // Nothing owns the descriptor yet, so this path has to close it by hand.
    close(*fd);
    return c.error();
  }
  auto tls = TlsConnection::client(*fd, client);
  if (!tls) return tls.error();
  // Started before the handshake, which authenticated_client runs later, so a server that stalls
  // there already uses up the connection's time.
  auto deadline = Deadline::start((*tls)->fd(), timing.connection);
  if (!deadline) return deadline.error();
  return ClientConnection{std::move(*deadline), std::move(*tls)};
}

Result<Membership> authenticated_client(ClientConnection& connection, const Trust& trust) {
  if (auto h = connection.tls->handshake(); !h) return h.error();
  auto der = connection.tls->peer_certificate();
  if (!der) return fail(codes::authentication, "the server sent no certificate");
  return trust.certificate(*der, now());
}

// Reading the list also prunes it, because current erases expired entries.
std::vector<Peer> Node::peers() const { return state_->table.current(state_->timing.clock(), state_->timing.expiry); }

Result<Peer> Node::peer(const std::string& id) const {
  if (!handler_active(*state_) || id == state_->own.id) {
    return fail(codes::authentication, "inactive, or this device's own id");
  }
  for (Peer& p : peers()) {
    // The list is a temporary copy that lives until the loop ends, so the peer can be moved out
    // without touching the table.
    if (p.id == id) return std::move(p);
  }
  return fail(codes::unavailable, "the peer is not in the table");
}

Result<std::string> Node::status(const std::string& peer_id, const std::string& transfer_id) const {
  auto peer = this->peer(peer_id);
  if (!peer) return peer.error();
  auto connection = open_checked(*state_, *peer);
  if (!connection) return connection.error();
  if (auto w = wire::write(*connection->tls, Request{Op::status, {}, transfer_id}); !w) return w.error();
  auto reply = wire::read_reply(*connection->tls);
  if (!reply) return reply.error();
  return status_reply(*reply);
}

Result<std::string> Node::send_reader(const std::string& peer_id, const IncomingInfo& info, ByteReader& reader,
                                      std::shared_ptr<const std::atomic<bool>> cancel) const {
  const NodeState& s = *state_;
  auto peer = this->peer(peer_id);
  if (!peer) return peer.error();
  if (auto v = valid_info(info); !v) return v.error();
  // Refused locally, before a connection is opened: encodings need transport level 2 or higher.
  if (info.encoding && peer->document_transport < 2) {
    return fail(codes::document, "the peer's transfer level has no encodings");
  }
  auto connection = open_checked(s, *peer);
  if (!connection) return connection.error();
  TlsConnection& tls = *connection->tls;
  if (auto w = wire::write(tls, Request{Op::send, info, {}}); !w) return w.error();
  auto reply = wire::read_reply(tls);
  if (!reply) return reply.error();
  // Any answer but "continue" settles the transfer before a single document byte is sent.
  if (reply->status != "continue") return status_reply(*reply);

  std::vector<std::uint8_t> chunk(kChunkBytes, 0);
  // A size of 150000 goes out as 65536, 65536 and 18928 bytes. With size 0 the loop is skipped and
  // just the final reply is awaited.
  std::uint64_t remaining = info.size;
  auto checked = std::chrono::steady_clock::now();
  while (remaining > 0) {
    if ((cancel && cancel->load()) || s.stop.load()) return fail(codes::cancelled, "the send was cancelled");
    // Limits handler_active to about one call a second instead of one per chunk.
    if (std::chrono::steady_clock::now() - checked > std::chrono::seconds(1)) {
      if (!handler_active(s)) return fail(codes::cancelled, "the handler became inactive");
      checked = std::chrono::steady_clock::now();
    }
    // The minimum is taken in 64 bits, before the cast, so a large size is not cut off where
    // size_t is narrower.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkBytes));
    if (auto r = read_document(reader, {chunk.data(), n}); !r) return r.error();
    if (auto w = tls.write_all({chunk.data(), n}); !w) return w.error();
    remaining -= n;
  }
  // Bytes still held back would leave both sides waiting, the peer for the rest and this side for
  // the reply.
  if (auto f = tls.flush(); !f) return f.error();
  auto final_reply = wire::read_reply(tls);
  if (!final_reply) return final_reply.error();
  return status_reply(*final_reply);
}

void run_peer_table(std::shared_ptr<NodeState> state, std::shared_ptr<EventChannel> events) {
  NodeState& s = *state;
  std::map<std::string, std::string> names;           // full service name -> peer id
  std::map<std::string, Clock::time_point> attempts;  // discovery result -> last probe
  std::map<std::string, Clock::time_point> reprobes;  // peer id -> last re-probe
  while (!s.stop.load()) {
    try {
      auto event = events->next(s.timing.event_wait);
      // While the handler is inactive, an event already taken from the channel is discarded.
      if (!handler_active(s)) continue;
      if (event && std::holds_alternative<Lost>(*event)) {
        auto it = names.find(std::get<Lost>(*event).name);
        if (it != names.end()) {
          s.table.remove(it->second);
          names.erase(it);
        }
        continue;
      }
      // Runs on passes without an event too, so known peers are refreshed while discovery is
      // quiet.
      reprobe(s, reprobes);
      if (event) on_found(s, std::get<Found>(*event), attempts, names);
    } catch (...) {
      // A failed pass (out of memory) drops its event; the next pass goes on.
    }
  }
}

}  // namespace lan_transfer
