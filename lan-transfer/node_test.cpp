// Two nodes in two processes: this test's node A (discovery injected) and
// the peer executable's node B with a recording handler, on loopback.
#include "lan-transfer/node.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <thread>

#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/peer_process.h"
#include "lan-transfer/testing/recording_handler.h"

namespace lan_transfer {
namespace {

using namespace std::chrono_literals;
using testing::Issuer;
using testing::PeerProcess;

const std::string kTransfer = "0f8fad5b-d9cb-469f-a165-70867728950e";

SocketAddress loopback(std::uint16_t port) { return *SocketAddress::parse("::1", port); }

// The 32 digest bytes become 64 hex digits, the form used in the announcement and in the peer's
// log line.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
  unsigned char d[32];
  EVP_Digest(bytes.data(), bytes.size(), d, nullptr, EVP_sha256(), nullptr);
  return testing::hex({d, d + 32});
}

// A document reader that records each request and can fail or cancel.
class DocumentReader : public ByteReader {
 public:
  explicit DocumentReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::vector<std::size_t> requests;
  std::size_t ends_after = SIZE_MAX;  // bytes, then end of input
  std::shared_ptr<std::atomic<bool>> cancel_after_first;

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    requests.push_back(into.size());
    // The flag goes up during the second read, which still delivers its chunk. The sender sees it
    // before a third read, so a cancelled send leaves exactly two requests.
    if (cancel_after_first && requests.size() == 2) cancel_after_first->store(true);
    // Takes the least of the room offered, the bytes left and the bytes still allowed by
    // ends_after. With 300,000 bytes and ends_after = 100,000, the reads give 65,536, then 34,464,
    // then 0, which is the end of input. The inner min keeps the unsigned subtraction from
    // wrapping.
    const std::size_t n = std::min({into.size(), bytes_.size() - at_, ends_after - std::min(ends_after, at_)});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

IncomingInfo info_for(const std::vector<std::uint8_t>& bytes, std::optional<std::string> encoding = std::nullopt) {
  return IncomingInfo{kTransfer, "stitch", bytes.size(), sha256_hex(bytes), std::move(encoding)};
}

std::vector<std::uint8_t> document(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  // The multiplier is odd, so each run of 256 bytes holds every value once: 7, 138, 13 and so on.
  // The content is the same in each run of the test, and a shifted or lost byte changes the
  // digest.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return out;
}

// A TCP relay on loopback whose target can change, so one address can lead
// to different devices.
class Relay {
 public:
  // Held through a shared_ptr by the relay, its accept thread and each pump. The threads are
  // detached and may outlive the Relay object.
  struct Shared {
    std::atomic<std::uint16_t> target{0};
    std::atomic<bool> stop{false};
    int fd = -1;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::uint16_t port = 0;

  Relay() {
    shared->fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    socklen_t n = sizeof a;
    // The port in the address is 0, so the system picks a free one; getsockname below reads it
    // back.
    bind(shared->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(shared->fd, 16);
    getsockname(shared->fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin6_port);
    std::thread([s = shared] {
      while (!s->stop.load()) {
        pollfd p{s->fd, POLLIN, 0};
        // The 100 ms limit lets the loop look at the stop flag even when nobody connects.
        if (poll(&p, 1, 100) != 1) continue;
        const int in = accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC);
        // The target is read once per connection, so lead_to changes where later connections go
        // and leaves running ones alone.
        auto out = connect_tcp(loopback(s->target.load()), 1000ms);
        // When the target cannot be reached, the accepted connection is closed at once. The expiry
        // test relies on this to make re-probes fail.
        if (in < 0 || !out) {
          if (in >= 0) close(in);
          continue;
        }
        std::thread(pump, in, *out, s).detach();
      }
      // The accept thread closes the listener itself, after its last use, so the descriptor cannot
      // vanish or be reused under a running poll.
      close(s->fd);
    }).detach();
  }
  // Sets the flag and returns without waiting; the threads notice it at their next pass.
  ~Relay() { shared->stop.store(true); }
  void lead_to(std::uint16_t target) { shared->target.store(target); }

 private:
  static void pump(int a, int b, std::shared_ptr<Shared> s) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[65536];
    // Counts 100 ms polls in a row without traffic, so about 10 s of silence ends the pump. A
    // close or a failed write sets the count to 100 and ends it too, closing both sides together.
    for (int idle = 0; idle < 100 && !s->stop.load();) {
      if (poll(p, 2, 100) == 0) {
        ++idle;
        continue;
      }
      idle = 0;
      for (int i = 0; i < 2; ++i) {
        if (!p[i].revents) continue;
        const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        // Index 1 - i is the opposite socket: what arrives on 0 goes to 1 and the reverse.
        if (n <= 0 || write(p[1 - i].fd, buffer, static_cast<std::size_t>(n)) != n) idle = 100;
      }
    }
    close(a);
    close(b);
  }
};

// Node A of the tests: a node in this process whose discovery the test feeds.
struct LocalNode {
  // The test sends Found and Lost events into this channel, and the injected discovery passes them
  // to the node.
  std::shared_ptr<EventChannel> events = std::make_shared<EventChannel>();
  std::shared_ptr<testing::RecordingHandler> handler =
      std::make_shared<testing::RecordingHandler>(testing::RecordingHandler::Answers{}, [](const std::string&) {});
  std::optional<Node> node;

  // Takes a fresh key under the given issuer, so several local nodes can belong to the same
  // account as distinct devices. If the start fails, node stays empty, and find and has must not
  // be called.
  LocalNode(const Issuer& issuer, Timing timing = {}) {
    NodeOptions options{std::move(timing), injected_discovery(events)};
    auto started = Node::start(*issuer.identity(*new_key()), issuer.trust(), "Tester", "1.0.15", handler, options);
    if (started) node.emplace(std::move(*started));
  }
  // Feeds a discovery result and waits until the peer is in the table.
  bool find(const std::string& name, const std::vector<SocketAddress>& addresses, const std::string& id) {
    events->send(Found{name, addresses});
    // The table is filled by the node's own threads after a probe, so this polls it for up to 60 x
    // 50 ms = 3 s.
    for (int i = 0; i < 60; ++i) {
      for (const Peer& p : node->peers()) {
        if (p.id == id) return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool has(const std::string& id) const {
    for (const Peer& p : node->peers()) {
      if (p.id == id) return true;
    }
    return false;
  }
};

class TwoNodes : public ::testing::Test {
 protected:
  // One issuer, one peer process and one local node serve the whole suite, which saves a process
  // start per test. The issuer comes first because the other two take their credentials from it,
  // and it is deleted last.
  static void SetUpTestSuite() {
    issuer = new Issuer();
    b = new PeerProcess({"--service-key", testing::hex(issuer->key()), "--name", "Studio"});
    a = new LocalNode(*issuer);
  }
  static void TearDownTestSuite() {
    delete a;
    delete b;
    delete issuer;
  }
  void SetUp() override {
    ASSERT_TRUE(b->ok()) << "the peer executable did not start";
    ASSERT_TRUE(a->node.has_value());
    // A peer found by an earlier test is kept; it is looked for again only if it has left the
    // table.
    if (!a->has(b->id)) ASSERT_TRUE(a->find(full_service_name(b->instance), {loopback(b->port)}, b->id));
    // Puts back the answers a previous test may have changed: StatusQueries, for example, leaves
    // an error as the status answer.
    b->send("prior unknown");
    b->send("receive opened");
    b->send("status pending");
    ASSERT_TRUE(b->wait_for("ok status", 2s));
  }
  static Issuer* issuer;
  static PeerProcess* b;
  static LocalNode* a;
};
Issuer* TwoNodes::issuer = nullptr;
PeerProcess* TwoNodes::b = nullptr;
LocalNode* TwoNodes::a = nullptr;

TEST_F(TwoNodes, HelloMakesAVerifiedPeer) {
  auto p = a->node->peer(b->id);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->name, "Studio");
  EXPECT_EQ(p->platform, "linux");
  EXPECT_EQ(p->version, "1.0.15");
  // Level 2 is what a peer needs to receive a document with an encoding, as
  // EncodingNeedsTransferLevel2 shows from the other side.
  EXPECT_EQ(p->document_transport, 2);
  ASSERT_TRUE(p->socket_address.has_value());
  EXPECT_EQ(p->socket_address->port(), b->port);
  EXPECT_EQ(a->node->peer(a->node->own_id()).error().code, codes::authentication);
  EXPECT_EQ(a->node->peer("nobody").error().code, codes::unavailable);
  // The peer is still in the table, so the refusal comes from the handler's state alone. It is set
  // back because the suite shares this node.
  a->handler->is_active = false;
  EXPECT_EQ(a->node->peer(b->id).error().code, codes::authentication);
  a->handler->is_active = true;
}

TEST_F(TwoNodes, StatusQueries) {
  auto s = a->node->status(b->id, kTransfer);
  ASSERT_TRUE(s.ok()) << s.error().code;
  EXPECT_EQ(*s, "pending");
  // The peer's log line shows that the id reached its handler, and not just that some answer came
  // back.
  EXPECT_TRUE(b->wait_for("status " + kTransfer, 2s));
  b->send("status error:handoff.storage");
  // An error of the handler closes the connection without a reply.
  EXPECT_EQ(a->node->status(b->id, kTransfer).error().code, codes::connection);
  // So does an id that is not a UUID, before the handler is asked.
  EXPECT_EQ(a->node->status(b->id, "not-a-uuid").error().code, codes::connection);
}

TEST_F(TwoNodes, SendsInChunksOf64KiB) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> chunks;
  } cases[] = {{65536, {65536}}, {65537, {65536, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto bytes = document(c.size);
    DocumentReader reader(bytes);
    auto r = a->node->send_reader(b->id, info_for(bytes), reader, nullptr);
    ASSERT_TRUE(r.ok()) << r.error().code;
    EXPECT_EQ(*r, "opened");
    EXPECT_EQ(reader.requests, c.chunks);
    auto line = b->wait_for("receive " + kTransfer, 5s);
    ASSERT_TRUE(line);
    // The size and digest in the peer's line show that the document arrived whole. The spaces
    // around them keep a longer number from matching.
    EXPECT_NE(line->find(" " + std::to_string(c.size) + " " + sha256_hex(bytes) + " "), std::string::npos) << *line;
  }
}

TEST_F(TwoNodes, AnswersBeforeAndAfterTheBytes) {
  const auto bytes = document(1000);
  {
    SCOPED_TRACE("pending: nothing is read");
    // Any prior answer but "unknown" means that the receiver already holds the transfer, so the
    // sender returns it without touching the reader.
    b->send("prior pending");
    DocumentReader reader(bytes);
    EXPECT_EQ(*a->node->send_reader(b->id, info_for(bytes), reader, nullptr), "pending");
    EXPECT_TRUE(reader.requests.empty());
  }
  {
    SCOPED_TRACE("prior fails: no reply");
    b->send("prior error:handoff.limit");
    DocumentReader reader(bytes);
    EXPECT_EQ(a->node->send_reader(b->id, info_for(bytes), reader, nullptr).error().code, codes::connection);
    b->send("prior unknown");
  }
  struct Case {
    const char* receive;
    const char* code;
  } cases[] = {{"error:disk-full", "handoff.storage"}, {"error:handoff.limit", "handoff.limit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receive);
    b->send(std::string("receive ") + c.receive);
    // Waits for the peer to confirm the new answer, so the send below does not meet the old one.
    ASSERT_TRUE(b->wait_for("ok receive", 2s));
    DocumentReader reader(bytes);
    EXPECT_EQ(a->node->send_reader(b->id, info_for(bytes), reader, nullptr).error().code, c.code);
  }
  // An announcement that fails the check is refused before connecting.
  DocumentReader reader(bytes);
  IncomingInfo bad = info_for(bytes);
  bad.size = 0;
  EXPECT_EQ(a->node->send_reader(b->id, bad, reader, nullptr).error().code, codes::limit);
}

TEST_F(TwoNodes, CancelAndShortReader) {
  // This makes five chunks, four of 65,536 bytes and one of 37,856, so a cancel at the second
  // leaves plenty unsent.
  const auto bytes = document(300000);
  {
    DocumentReader reader(bytes);
    reader.cancel_after_first = std::make_shared<std::atomic<bool>>(false);
    auto r = a->node->send_reader(b->id, info_for(bytes), reader, reader.cancel_after_first);
    EXPECT_EQ(r.error().code, codes::cancelled);
    EXPECT_EQ(reader.requests.size(), 2u) << "cancelling takes effect before the next chunk";
    // The receiver sees the connection end before the announced size and reports an error rather
    // than a finished document.
    EXPECT_TRUE(b->wait_for("receive " + kTransfer + " error", 5s));
  }
  {
    DocumentReader reader(bytes);
    // The input ends with 200,000 announced bytes missing; the sender reports that as a storage
    // error of its own side.
    reader.ends_after = 100000;
    EXPECT_EQ(a->node->send_reader(b->id, info_for(bytes), reader, nullptr).error().code, codes::storage);
  }
}

TEST_F(TwoNodes, TheAddressMustLeadToTheAddressedPeer) {
  // The relay leads to B while A probes it, then to another device.
  Relay relay;
  relay.lead_to(b->port);
  // A separate node keeps the relayed address out of the peer table that the suite shares.
  LocalNode c(*issuer);
  ASSERT_TRUE(c.find("relayed", {loopback(relay.port)}, b->id));
  // This device has the same issuer, so its handshake succeeds. The call fails because the id that
  // answers differs from the one addressed.
  PeerProcess other({"--service-key", testing::hex(issuer->key())});
  relay.lead_to(other.port);
  EXPECT_EQ(c.node->status(b->id, kTransfer).error().code, codes::authentication);
}

TEST_F(TwoNodes, EncodingNeedsTransferLevel2) {
  const auto bytes = document(10);
  // Both levels below 2 are tried. The peer's hello states the level, so the sender can refuse an
  // encoded document by itself.
  for (const char* level : {"0", "1"}) {
    SCOPED_TRACE(level);
    PeerProcess old({"--service-key", testing::hex(issuer->key()), "--fake-hello", "--level", level});
    ASSERT_TRUE(a->find(std::string("old-") + level, {loopback(old.port)}, old.id));
    DocumentReader reader(bytes);
    EXPECT_EQ(a->node->send_reader(old.id, info_for(bytes, "json-v1"), reader, nullptr).error().code, codes::document);
    // Without an encoding it goes ahead (and this bare server answers "ready").
    EXPECT_EQ(a->node->send_reader(old.id, info_for(bytes), reader, nullptr).error().code, codes::protocol);
  }
}

TEST_F(TwoNodes, HelloAnswersThatDoNotFitAreRefused) {
  const std::string key = testing::hex(issuer->key());
  // The first three each break one limit: an empty name, a name of 101 characters and a version of
  // 33. The fourth sits exactly on the limits, 100 and 32, and must be accepted.
  PeerProcess empty({"--service-key", key, "--fake-hello", "--name", ""});
  PeerProcess long_name({"--service-key", key, "--fake-hello", "--name", std::string(101, 'n')});
  PeerProcess long_version({"--service-key", key, "--fake-hello", "--version", std::string(33, '1')});
  PeerProcess longest(
      {"--service-key", key, "--fake-hello", "--name", std::string(100, 'n'), "--version", std::string(32, '1')});
  // Three refusals use up the three addresses a result may try.
  a->events->send(
      Found{"refused",
            {loopback(empty.port), loopback(long_name.port), loopback(long_version.port), loopback(longest.port)}});
  // This call sends a result without addresses and then just watches the table for 3 s. The
  // fitting peer was fourth in the list above, so it must not appear.
  EXPECT_FALSE(a->find("refused", {}, longest.id));
  // The next address after a refusal is tried.
  ASSERT_TRUE(a->find("accepted", {loopback(empty.port), loopback(longest.port)}, longest.id));
  EXPECT_FALSE(a->has(empty.id));
  EXPECT_FALSE(a->has(long_name.id));
  EXPECT_FALSE(a->has(long_version.id));
  // A lost service leaves the table at once.
  a->events->send(Lost{"accepted"});
  // Leaves the peer-table thread, which waits up to 250 ms for an event, time to handle the loss.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(a->has(longest.id));
}

// A plain TCP listener that counts the connections it gets.
struct Listener {
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  Listener() {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin6_port);
  }
  ~Listener() { close(fd); }
  // Runs for the full time even after a first connection, so that a surplus one is counted too.
  // Each is closed at once, which makes the probe behind it fail.
  int accepted_within(std::chrono::milliseconds wait) {
    int count = 0;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) == 1) {
        close(accept(fd, nullptr, nullptr));
        ++count;
      }
    }
    return count;
  }
};

TEST_F(TwoNodes, OwnServiceAndRepeatedResultsAreNotProbed) {
  Listener listener;
  // A node can come across its own announcement; it must know its instance name and not connect to
  // itself.
  a->events->send(Found{full_service_name(a->node->instance_name()), {loopback(listener.port)}});
  EXPECT_EQ(listener.accepted_within(700ms), 0);
  a->events->send(Found{"somebody", {loopback(listener.port)}});
  // The same result again falls within the 5 s repeat interval, so the two events lead to one
  // probe.
  a->events->send(Found{"somebody", {loopback(listener.port)}});
  EXPECT_EQ(listener.accepted_within(1000ms), 1);
  // A public address is never tried.
  a->events->send(Found{"public", {*SocketAddress::parse("8.8.8.8", listener.port)}});
  EXPECT_EQ(listener.accepted_within(300ms), 0);
}

TEST(Node, PeersExpireAfter90SecondsOnTheNodesClock) {
  Issuer issuer;
  PeerProcess b({"--service-key", testing::hex(issuer.key())});
  // Shared and atomic because the node's threads call the clock, and they may run on after the
  // test has returned.
  auto offset = std::make_shared<std::atomic<int>>(0);
  Timing timing;
  timing.clock = [offset] { return Clock::now() + std::chrono::seconds(offset->load()); };
  LocalNode a(issuer, timing);
  Relay relay;
  relay.lead_to(b.port);
  ASSERT_TRUE(a.find("b", {loopback(relay.port)}, b.id));
  relay.lead_to(1);  // B can no longer be reached, so re-probes fail
  // One second below the limit: the peer still counts as seen, provided that less than a second
  // has really passed since its probe.
  offset->store(89);
  EXPECT_TRUE(a.node->peer(b.id).ok());
  // Now past 90 s, and the peer must be missing from the single lookup as well as from the list.
  offset->store(91);
  EXPECT_EQ(a.node->peer(b.id).error().code, codes::unavailable);
  EXPECT_TRUE(a.node->peers().empty());
}

// A client of B's node that speaks the wire by hand.
struct Client {
  std::optional<ClientConnection> connection;
  Client(const Configurations& tls, const Trust& trust, std::uint16_t port) {
    auto c = connect(loopback(port), *tls.client, Timing{});
    if (c && authenticated_client(*c, trust)) connection.emplace(std::move(*c));
  }
  Result<Reply> ask(const Request& request) {
    if (auto w = wire::write(*connection->tls, request); !w) return w.error();
    return wire::read_reply(*connection->tls);
  }
};

TEST(Node, LimitsOfOneExchange) {
  Issuer issuer;
  // 1 s per read and 3 s in all stand in for 8 s and 120 s.
  PeerProcess b({"--service-key", testing::hex(issuer.key()), "--io-ms", "1000", "--connection-ms", "3000"});
  auto tls = *configurations(*issuer.identity(*new_key()), issuer.trust());
  const auto bytes = document(1000);
  // Reads the number after the last space of the peer's line: a line ending in " 1003" gives 1003
  // ms.
  auto elapsed_ms = [](const std::string& line) { return std::stoi(line.substr(line.rfind(' ') + 1)); };
  {
    SCOPED_TRACE("a sender that stops in the middle is cut off by the read time-out");
    Client c(tls, issuer.trust(), b.port);
    ASSERT_TRUE(c.connection);
    EXPECT_EQ(c.ask(Request{Op::send, info_for(bytes), {}})->status, "continue");
    // Sends 10 of the 1,000 announced bytes and then nothing, so the peer's next read has to time
    // out.
    ASSERT_TRUE(c.connection->tls->write_all({bytes.data(), 10}));
    auto line = b.wait_for("receive ", 5s);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("error handoff.connection"), std::string::npos);
    EXPECT_GE(elapsed_ms(*line), 900);
    // Staying under 2 s shows that the 1 s read limit ended the exchange, not the 3 s limit on the
    // whole.
    EXPECT_LT(elapsed_ms(*line), 2000);
  }
  {
    SCOPED_TRACE("a trickling sender is cut off by the whole-exchange limit");
    Client c(tls, issuer.trust(), b.port);
    ASSERT_TRUE(c.connection);
    EXPECT_EQ(c.ask(Request{Op::send, info_for(bytes), {}})->status, "continue");
    std::optional<std::string> line;
    // One byte about every 400 ms keeps each read below its 1 s limit, so the limit on the whole
    // exchange must end it. Twenty rounds of 400 ms give it up to 8 s, well over the 3 s set.
    for (int i = 0; i < 20 && !line; ++i) {
      (void)c.connection->tls->write_all({bytes.data() + i, 1});
      line = b.wait_for("receive ", 400ms);
    }
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("error handoff.connection"), std::string::npos);
    // A result this high rules out the read time-out as the cause.
    EXPECT_GE(elapsed_ms(*line), 2500);
    EXPECT_LT(elapsed_ms(*line), 4000);
  }
  {
    SCOPED_TRACE("an inactive handler refuses before the handshake");
    b.send("inactive");
    // Without this wait the client could connect while the handler is still active.
    ASSERT_TRUE(b.wait_for("ok inactive", 2s));
    Client c(tls, issuer.trust(), b.port);
    EXPECT_FALSE(c.connection);
    b.send("active");
  }
}

TEST(Node, FourAuthenticatedConnectionsAtOnce) {
  Issuer issuer;
  PeerProcess b({"--service-key", testing::hex(issuer.key()), "--io-ms", "5000"});
  auto tls = *configurations(*issuer.identity(*new_key()), issuer.trust());
  const auto bytes = document(1000);
  std::vector<std::unique_ptr<Client>> held;
  // Each client stops after "continue", so a serving thread waits for its bytes. Four of them
  // occupy all serving threads, for at most the 5 s read limit set above.
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Client>(tls, issuer.trust(), b.port));
    ASSERT_TRUE(held.back()->connection);
    ASSERT_EQ(held.back()->ask(Request{Op::send, info_for(bytes), {}})->status, "continue");
  }
  Client fifth(tls, issuer.trust(), b.port);
  ASSERT_TRUE(fifth.connection) << "the handshake itself is not refused";
  // The handshake stage has its own thread, so the fifth client authenticates. With no serving
  // thread free, it is then closed without a reply.
  EXPECT_EQ(fifth.ask(Request{Op::hello, {}, {}}).error().code, codes::connection);
  held.front().reset();  // one of the four ends
  bool served = false;
  // The peer notices the closed connection in its own time, so new clients try for about 3 s until
  // one is served.
  for (int i = 0; i < 30 && !served; ++i) {
    Client next(tls, issuer.trust(), b.port);
    served = next.connection && next.ask(Request{Op::hello, {}, {}}).ok();
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served);
}

// A burst of connects can overrun the listen backlog; a dropped SYN is
// retried by the kernel after a second.
int raw_connect(std::uint16_t port) {
  auto fd = connect_tcp(loopback(port), 5000ms);
  return fd ? *fd : -1;
}

// Whether the server closed the connection within `wait`.
bool closed_within(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  // A time-out means still open. A closed connection also counts as readable, so recv has to tell
  // a close or an error, 0 or less, from data.
  if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
  char c;
  return recv(fd, &c, 1, 0) <= 0;
}

TEST(Node, SilentHandshakes) {
  Issuer issuer;
  PeerProcess b({"--service-key", testing::hex(issuer.key())});
  {
    SCOPED_TRACE("a silent handshake is cut off 5 s after its accept");
    const int fd = raw_connect(b.port);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(closed_within(fd, 7000ms));
    const auto took = std::chrono::steady_clock::now() - started;
    // The clock here starts after the connect returns, perhaps slightly later than the server's
    // accept, so a little under 5 s must pass.
    EXPECT_GE(took, 4800ms);
    EXPECT_LT(took, 6000ms);
    close(fd);
  }
  {
    SCOPED_TRACE("the 129th pending handshake evicts the oldest");
    std::vector<int> fds;
    for (int i = 0; i < 128; ++i) {
      fds.push_back(raw_connect(b.port));
      ASSERT_GE(fds.back(), 0);
    }
    // Lets the server take all 128 out of the backlog. The steps up to the last check must stay
    // within 5 s of the first accept, or the time limit would close the oldest instead.
    std::this_thread::sleep_for(300ms);
    // With exactly 128 pending nobody is evicted yet.
    EXPECT_FALSE(closed_within(fds[0], 100ms));
    fds.push_back(raw_connect(b.port));
    EXPECT_TRUE(closed_within(fds[0], 1000ms));
    // The second oldest is still open, so one newcomer costs one place.
    EXPECT_FALSE(closed_within(fds[1], 100ms));
    // Meanwhile an authenticated exchange still goes through.
    auto tls = *configurations(*issuer.identity(*new_key()), issuer.trust());
    Client c(tls, issuer.trust(), b.port);
    ASSERT_TRUE(c.connection);
    EXPECT_EQ(c.ask(Request{Op::hello, {}, {}})->status, "ready");
    for (int fd : fds) close(fd);
  }
}

TEST(Node, ADroppedNodeTakesNoNewConnection) {
  Issuer issuer;
  LocalNode a(issuer);
  ASSERT_TRUE(a.node);
  const std::uint16_t port = a.node->port();
  auto tls = *configurations(*issuer.identity(*new_key()), issuer.trust());
  // Shows first that the port does serve, so that the failure below can be put down to the drop.
  EXPECT_TRUE(Client(tls, issuer.trust(), port).connection);
  a.node.reset();
  // Dropping the node joins no thread; 200 ms is enough for the listener, polled every 50 ms, to
  // see the stop flag.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(Client(tls, issuer.trust(), port).connection);
}

}  // namespace
}  // namespace lan_transfer
