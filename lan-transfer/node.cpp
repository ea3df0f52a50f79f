/*
 * Runs a node: it listens on a port the system picks, drives TLS handshakes, serves one request
 * per connection and announces itself through discovery. Node::start sets up the shared state and
 * launches an accept thread and a peer-table thread, both detached. The accept thread polls the
 * listener and the unfinished handshakes, and gives each connection with an accepted membership to
 * a detached thread of its own, which answers hello, status or send through the handler. Stopping
 * only sets a flag in the shared state, which the threads notice at their next check; nobody waits
 * for them.
 */
#include "lan-transfer/node.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <openssl/ssl.h>

#include <deque>
#include <thread>

#include "lan-transfer/internal/node_state.h"
#include "lan-transfer/wire.h"

namespace lan_transfer {
namespace {

// A node's threads are never joined and may still be inside OpenSSL when the
// program exits; OpenSSL's exit-time clean-up would free what they use. The
// first initialisation decides, so it runs when the program starts.
[[maybe_unused]] const bool kOpensslKeptUntilExit =
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) == 1;

// At this count a newly accepted connection pushes out the oldest pending one.
constexpr std::size_t kMaxPendingHandshakes = 128;
constexpr int kMaxServing = 4;
constexpr int kBacklog = 64;

// Writes the 16 random bytes as 32 lower-case hex digits without hyphens, high half first: byte
// 0xaf becomes "af".
std::string random_instance_name() {
  uuid_t id;
  uuid_generate_random(id);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : id) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The port is an output only: binding with port 0 lets the system choose, and getsockname then
// tells which one it chose. On success the caller owns the descriptor; on failure it is closed
// here.
Result<int> open_listener(std::uint16_t& port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(codes::network, "no listening socket");
  const int off = 0;
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  socklen_t length = sizeof any;
  // The order matters: IPV6_V6ONLY has to be cleared before bind for the socket to take IPv4
  // clients too. The listener is made non-blocking so that the accept loop can drain it until
  // accept4 finds nothing.
  if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, kBacklog) != 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length) != 0) {
    close(fd);
    return fail(codes::network, "the listener cannot be set up");
  }
  port = ntohs(any.sin6_port);
  return fd;
}

// Reads the document of a "send" from the TLS stream, never past its size.
class LimitedReader : public ByteReader {
 public:
  LimitedReader(TlsConnection& tls, std::uint64_t size) : tls_(tls), left_(size) {}
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    // The end of the document is reported from the count alone, without touching the stream.
    // Another read there would wait for bytes the client does not owe.
    if (left_ == 0) return std::size_t{0};
    if (into.size() > left_) into = into.first(static_cast<std::size_t>(left_));
    auto n = tls_.read_some(into);
    if (!n) return n.error();
    // The stream ended with bytes still owed, for instance after 4 of 10. Passing the 0 on would
    // look to the handler like a complete document.
    if (*n == 0) return fail(codes::connection, "the document ended early");
    left_ -= *n;
    return *n;
  }

 private:
  TlsConnection& tls_;
  std::uint64_t left_;
};

// The exchange of one authenticated inbound connection.
Status serve_request(NodeState& s, TlsConnection& tls, const Membership& sender) {
  // Asked again although the accept loop checked already, since the handshake takes time and
  // either answer may have changed meanwhile.
  if (s.stop.load() || !handler_active(s)) return fail(codes::unavailable, "the node is stopping or inactive");
  auto request = wire::read_request(tls);
  if (!request) return request.error();
  switch (request->op) {
    case Op::hello:
      return wire::write(tls, Reply{"ready", s.own});
    case Op::send: {
      if (auto valid = valid_info(request->info); !valid) return valid;
      // The handler is asked before "continue" is sent. If it already has a status for this
      // transfer, that status ends the exchange and the document is not requested again.
      auto prior = guarded([&] { return s.handler->prior(sender, request->info); });
      if (!prior) return prior.error();
      if (*prior != "unknown") return wire::write(tls, Reply{*prior, std::nullopt});
      if (auto s2 = wire::write(tls, Reply{"continue", std::nullopt}); !s2) return s2;
      LimitedReader reader(tls, request->info.size);
      IncomingTransfer transfer{request->info, sender, reader};
      auto received = guarded([&] { return s.handler->receive(transfer); });
      std::string status = received ? *received : received.error().code;
      // The client's status_reply takes only codes beginning with "handoff." as failures, so
      // another code from the handler is replaced before it goes on the wire.
      if (!received && status.rfind("handoff.", 0) != 0) status = codes::storage;
      if (auto w = wire::write(tls, Reply{status, std::nullopt}); !w) {
        return fail(codes::connection, "the final reply cannot be written");
      }
      return Ok{};
    }
    case Op::status: {
      // A send has its id checked by valid_info; a status request carries only an id, so it is
      // checked here before the handler sees it.
      if (!uuid_text(request->id)) return fail(codes::protocol, "the transfer id is not a UUID");
      auto status = guarded([&] { return s.handler->status(sender, request->id); });
      if (!status) return status.error();
      return wire::write(tls, Reply{*status, std::nullopt});
    }
  }
  return fail(codes::protocol, "an unknown request");
}

// The connection thread: the rest of the exchange on a blocking socket with
// its watchdog. What it returns leaves no trace.
void serve_connection(const std::shared_ptr<NodeState>& s, std::unique_ptr<TlsConnection> tls,
                      const Membership& sender) {
  if (!configure(tls->fd(), s->timing.io)) return;
  auto deadline = Deadline::start(tls->fd(), s->timing.connection);
  if (!deadline) return;
  if (!serve_request(*s, *tls, sender)) deadline->finish();
  // A parameter outlives the function's locals, so without this reset the deadline would be
  // destroyed before the connection.
  tls.reset();  // close_notify before the watchdog's shutdown
}

struct PendingHandshake {
  std::unique_ptr<TlsConnection> tls;
  Clock::time_point accepted;
  short events = POLLIN;
};

// A finished handshake: the client's membership, then a serving thread if
// fewer than 4 are busy. Anything else closes the connection.
void hand_over(const std::shared_ptr<NodeState>& s, std::unique_ptr<TlsConnection> tls) {
  auto der = tls->peer_certificate();
  if (!der) return;
  auto sender = s->trust.certificate(*der, now());
  // Returning drops the connection with its unique_ptr. Only the accept thread raises the count,
  // so nothing can raise it between this check and the increment below, and it stays at 4 or less.
  if (!sender || s->stop.load() || s->serving.load() >= kMaxServing) return;
  s->serving.fetch_add(1);
  try {
    std::thread([s, tls = std::move(tls), sender = std::move(*sender)]() mutable {
      // An exception that left the thread's function would end the whole program; caught here, it
      // costs one connection and the count is still lowered.
      try {
        serve_connection(s, std::move(tls), sender);
      } catch (...) {
      }
      s->serving.fetch_sub(1);
    }).detach();
  } catch (...) {
    // The thread did not start, so its own decrement will not run and the slot is given back here.
    s->serving.fetch_sub(1);
  }
}

// The accept thread: accepts, drives pending handshakes without blocking,
// cuts off the slow ones, and hands authenticated connections over.
void run_accept(std::shared_ptr<NodeState> s, int listener) {
  std::deque<PendingHandshake> pending;
  std::vector<pollfd> fds;
  while (!s->stop.load()) {
    fds.clear();
    fds.push_back({listener, POLLIN, 0});
    // Entry 0 is the listener, so pending[i] sits at fds[i + 1]. The loop below relies on this;
    // pending must not change before it has run.
    for (const auto& p : pending) fds.push_back({p.tls->fd(), p.events, 0});
    // The timeout bounds how long a stop goes unnoticed while nothing arrives. After a failure
    // other than an interruption the thread sleeps, as poll would otherwise fail again at once and
    // spin.
    if (poll(fds.data(), fds.size(), static_cast<int>(s->timing.accept_pause.count())) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(s->timing.accept_pause);
    }
    if (s->stop.load()) break;

    // Step the handshakes that have input (or room to write); keep the rest.
    std::deque<PendingHandshake> still;
    const auto time = Clock::now();
    for (std::size_t i = 0; i < pending.size(); ++i) {
      PendingHandshake& p = pending[i];
      if (fds[i + 1].revents != 0) {
        switch (p.tls->handshake_step()) {
          case TlsConnection::Step::done:
            hand_over(s, std::move(p.tls));
            // This continues the for loop and skips the push below, so a connection that was
            // handed over or has failed is not kept.
            continue;
          case TlsConnection::Step::failed:
            continue;
          case TlsConnection::Step::want_read:
            p.events = POLLIN;
            break;
          case TlsConnection::Step::want_write:
            p.events = POLLOUT;
            break;
        }
      }
      // Age counts from the accept and not from the last progress, so a client sending a byte now
      // and then gains no time. Those not kept are destroyed when pending is replaced.
      if (time - p.accepted < s->timing.handshake) still.push_back(std::move(p));
    }
    pending = std::move(still);

    // Accept what is waiting; bounded per pass so handshakes keep moving.
    for (int n = 0; n < 64; ++n) {
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // Normally the queue is empty; other errors also end this pass, and the next one tries
      // again.
      if (fd < 0) break;
      auto address = SocketAddress::from(reinterpret_cast<sockaddr*>(&peer), length);
      if (!address || !local_ip(*address) || !handler_active(*s)) {
        close(fd);
        continue;
      }
      auto tls = TlsConnection::server(fd, *s->tls.server);
      if (!tls) continue;
      // Making room first keeps the queue at 128 or fewer, at the cost of the client that has
      // waited longest.
      if (pending.size() >= kMaxPendingHandshakes) pending.pop_front();
      PendingHandshake p{std::move(*tls), Clock::now(), POLLIN};
      // The client hello is usually there already.
      switch (p.tls->handshake_step()) {
        case TlsConnection::Step::done:
          hand_over(s, std::move(p.tls));
          break;
        case TlsConnection::Step::failed:
          break;
        case TlsConnection::Step::want_write:
          // Without this the next poll would wait for input while the handshake needs room to
          // write.
          p.events = POLLOUT;
          pending.push_back(std::move(p));
          break;
        case TlsConnection::Step::want_read:
          pending.push_back(std::move(p));
          break;
      }
    }
  }
  close(listener);
}

}  // namespace

// The listener comes before discovery because discovery announces its port. Until the accept
// thread runs, each failure must close the listener here; afterwards that thread owns it and
// closes it when it ends.
Result<Node> Node::start(Identity identity, const Trust& trust, std::string name, std::string version,
                         std::shared_ptr<Handler> handler, NodeOptions options) {
  auto tls = configurations(identity, trust);
  if (!tls) return tls.error();
  auto state = std::make_shared<NodeState>();
  state->trust = trust;
  state->tls = std::move(*tls);
  state->own = Peer{identity.membership.tls_key_id,
                    std::move(name),
                    identity.membership.platform,
                    std::move(version),
                    kDocumentTransport,
                    std::nullopt};
  state->timing = std::move(options.timing);
  state->handler = std::move(handler);
  auto listener = open_listener(state->port);
  if (!listener) return listener.error();
  state->instance = random_instance_name();
  auto discovery = options.discovery(state->port, state->instance);
  if (!discovery) {
    close(*listener);
    return discovery.error();
  }
  // Built before the threads start, so that a failure below destroys it and its destructor sets
  // the stop flag.
  Node node(state, std::move(*discovery));
  try {
    std::thread(run_accept, state, *listener).detach();
  } catch (...) {
    close(*listener);
    return fail(codes::unavailable, "the accept thread cannot start");
  }
  try {
    std::thread(run_peer_table, state, node.discovery_->events).detach();
  } catch (...) {
    return fail(codes::unavailable, "the peer-table thread cannot start");  // the Node's drop stops accepting
  }
  return node;
}

Node::Node(std::shared_ptr<NodeState> state, std::unique_ptr<Discovery> discovery)
    : state_(std::move(state)), discovery_(std::move(discovery)) {}
// Moving leaves both pointers of the source null, so its destructor stops nothing.
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(Node&& other) noexcept {
  if (this != &other) {
    // The node being replaced is stopped first; its threads hold the state themselves and would
    // otherwise run on with no Node left to stop them.
    stop();
    state_ = std::move(other.state_);
    discovery_ = std::move(other.discovery_);
  }
  return *this;
}
Node::~Node() { stop(); }

// May be called repeatedly and on a moved-from Node. The state is kept, so the port and names can
// still be read afterwards.
void Node::stop() {
  if (state_) state_->stop.store(true);
  discovery_.reset();
}

// This and the accessors below dereference the state without a check, so they must not be called
// on a moved-from Node.
bool Node::active() const { return !state_->stop.load() && handler_active(*state_); }
std::uint16_t Node::port() const { return state_->port; }
const std::string& Node::own_id() const { return state_->own.id; }
const std::string& Node::instance_name() const { return state_->instance; }

}  // namespace lan_transfer
