// Transfer speed between two node processes on one machine (this process's
// node sends to the peer executable's), alone and while 100 strangers hold
// connections open without authenticating (half idle, half trickling bytes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "lan-transfer/node.h"
#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/peer_process.h"
#include "lan-transfer/testing/recording_handler.h"

namespace lan_transfer {
namespace {

using namespace std::chrono_literals;

// The shift gives 52,428,800 bytes. The ull suffix keeps it, and its product with the iteration
// count, in 64 bits.
constexpr std::uint64_t kDocument = 50ull << 20;
const std::string kTransfer = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Never reports an end of input; the sender stops by itself after the announced size. It keeps no
// position, so one reader serves every iteration.
class PatternReader : public ByteReader {
 public:
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    std::memset(into.data(), 0x5a, into.size());
    return into.size();
  }
};

SocketAddress loopback(std::uint16_t port) { return *SocketAddress::parse("::1", port); }

// The issuer is declared first because the initializer of b already needs its key.
struct Pair {
  testing::Issuer issuer;
  testing::PeerProcess b{{"--service-key", testing::hex(issuer.key())}};
  std::shared_ptr<EventChannel> events = std::make_shared<EventChannel>();
  std::optional<Node> a;

  Pair() {
    auto handler =
        std::make_shared<testing::RecordingHandler>(testing::RecordingHandler::Answers{}, [](const std::string&) {});
    auto node = Node::start(*issuer.identity(*new_key()), issuer.trust(), "Bench", "1.0.15", handler,
                            NodeOptions{Timing{}, injected_discovery(events)});
    // On failure a stays empty, which the benchmarks test before they use the pair.
    if (!node || !b.ok()) return;
    a.emplace(std::move(*node));
    events->send(Found{full_service_name(b.instance), {loopback(b.port)}});
    // The node probes the address on its own thread, so this polls the peer table for up to 100 x
    // 20 ms = 2 s.
    for (int i = 0; i < 100 && !a->peer(b.id).ok(); ++i) std::this_thread::sleep_for(20ms);
  }
};

// Built on first use and shared by the benchmarks, so starting the process and finding the peer
// stay outside the timed loops.
Pair& pair() {
  static Pair p;
  return p;
}

// 100 connections that never authenticate: reopened when the server cuts
// them off, the trickling half sending one byte of a record every 100 ms.
class Siege {
 public:
  explicit Siege(std::uint16_t port) {
    thread_ = std::thread([this, port] {
      std::vector<int> fds(100, -1);
      static const std::uint8_t kRecordHead[] = {0x16, 0x03, 0x01, 0x40, 0x00};
      std::vector<std::size_t> sent(100, 0);
      while (!stop_.load()) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
          char probe;
          // A result of 0 means the server closed the connection; a quiet open one gives -1 and is
          // kept.
          if (fds[i] >= 0 && recv(fds[i], &probe, 1, MSG_DONTWAIT) == 0) {
            close(fds[i]);
            fds[i] = -1;
          }
          if (fds[i] < 0) {
            auto fd = connect_tcp(loopback(port), 1000ms);
            fds[i] = fd ? *fd : -1;
            sent[i] = 0;
          }
          if (fds[i] >= 0 && i % 2 == 1) {
            const std::uint8_t byte = sent[i] < sizeof kRecordHead ? kRecordHead[sent[i]] : 0;
            // The count advances only when the byte was taken. MSG_NOSIGNAL keeps a closed
            // connection from ending the process with SIGPIPE.
            if (send(fds[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++sent[i];
          }
        }
        std::this_thread::sleep_for(100ms);
      }
      for (int fd : fds) {
        if (fd >= 0) close(fd);
      }
    });
    // Gives the thread time to open its connections before the caller starts measuring.
    std::this_thread::sleep_for(500ms);
  }
  ~Siege() {
    // The thread uses this object's members, so it must have ended before they are destroyed.
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void send_document(benchmark::State& state) {
  Pair& p = pair();
  if (!p.a) return state.SkipWithError("the nodes did not find each other");
  PatternReader reader;
  const IncomingInfo info{kTransfer, "project", kDocument, std::string(64, 'a'), std::nullopt};
  for (auto _ : state) {
    auto r = p.a->send_reader(p.b.id, info, reader, nullptr);
    if (!r) return state.SkipWithError(r.error().code.c_str());
  }
  // Five iterations make 262,144,000 bytes, from which the library works out the throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocument));
}

void BM_Send50MiB(benchmark::State& state) { send_document(state); }

void BM_Send50MiBBeside100Strangers(benchmark::State& state) {
  // Calling pair() here finishes the discovery before the strangers start to connect.
  Siege siege(pair().b.port);
  send_document(state);
}

void BM_StatusBeside100Strangers(benchmark::State& state) {
  Pair& p = pair();
  if (!p.a) return state.SkipWithError("the nodes did not find each other");
  Siege siege(p.b.port);
  for (auto _ : state) {
    // Every query opens its own connection, so the time includes the TCP connect and the TLS
    // handshake.
    auto r = p.a->status(p.b.id, kTransfer);
    if (!r) return state.SkipWithError(r.error().code.c_str());
  }
}

// Real time is used because much of a send is spent waiting for the other process, which this
// thread's CPU time would not show.
BENCHMARK(BM_Send50MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Send50MiBBeside100Strangers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_StatusBeside100Strangers)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace lan_transfer

BENCHMARK_MAIN();
