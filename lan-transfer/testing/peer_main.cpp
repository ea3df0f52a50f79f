// kiv_lan_peer: the other device in the LAN transfer tests and benchmark.
//
// Runs one node (or, with --fake-hello, a bare server that answers every
// hello with the Peer it is told) signed by the service key given in hex for
// --account and --environment (the test account by default), prints
// "ready <port> <peer id> <instance>" and then one line per handler call.
// The bare server listens on loopback, or with --listen any on every
// address; with --avahi it announces itself as a node does. Reads commands
// from standard input until it closes:
//   prior|receive|status <answer>   what the handler answers from now on
//   inactive|active  the handler's activity
//   peers            prints "peers <id>,<id>,..."
//   found <name> <ip> <port> [scope]   an injected discovery result
// With --discover it runs the Avahi discovery alone and prints "found <name>
// <address>" and "lost <name>" lines instead.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "lan-transfer/node.h"
#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/recording_handler.h"

using namespace lan_transfer;

namespace {

std::mutex out_mutex;
void say(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A server that answers hello with a Peer of the given level, name and
// version, for peers unlike this program's own node. Returns its port.
std::optional<std::uint16_t> fake_hello(const Identity& identity, const Trust& trust, Peer announced,
                                        bool every_address) {
  auto tls = configurations(identity, trust);
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = every_address ? in6addr_any : in6addr_loopback;
  socklen_t length = sizeof a;
  if (!tls || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    return std::nullopt;
  }
  std::thread([fd, tls = *tls, announced] {
    for (;;) {
      const int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      if (!configure(c, std::chrono::milliseconds(2000))) continue;
      auto session = TlsConnection::server(c, *tls.server);
      if (!session || !(*session)->handshake()) continue;
      if (wire::read_request(**session)) (void)wire::write(**session, Reply{"ready", announced});
    }
  }).detach();
  return ntohs(a.sin6_port);
}

// A fresh instance name: 32 lower hex digits, as a node's.
std::string random_instance() {
  std::random_device random;
  std::string out;
  for (int i = 0; i < 32; ++i) out += "0123456789abcdef"[random() % 16];
  return out;
}

void discover_only(const std::string& instance, std::uint16_t port) {
  auto discovery = start_avahi_discovery(port, instance);
  if (!discovery) {
    say("error " + discovery.error().code);
    return;
  }
  say("ready " + std::to_string(port) + " - " + instance);
  auto events = (*discovery)->events;
  std::thread([events] {
    for (;;) {
      auto e = events->next(std::chrono::milliseconds(200));
      if (!e) continue;
      if (auto* f = std::get_if<Found>(&*e)) {
        say("found " + f->name + " " + f->addresses.front().text());
      } else {
        say("lost " + std::get<Lost>(*e).name);
      }
    }
  }).detach();
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key.rfind("--", 0) != 0) continue;
    options[key.substr(2)] = (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) ? argv[++i] : "1";
  }
  auto option = [&](const std::string& k, const std::string& fallback) {
    return options.contains(k) ? options[k] : fallback;
  };
  if (options.contains("discover")) {
    discover_only(option("instance", "0123456789abcdef0123456789abcdef"),
                  static_cast<std::uint16_t>(std::stoi(option("port", "4242"))));
    return 0;
  }
  const testing::Issuer issuer(from_hex(option("service-key", "")), option("account", testing::kAccount),
                               option("environment", testing::kEnvironment));
  auto identity = issuer.identity(*new_key(), option("platform", "linux"));
  if (!identity) {
    say("error " + identity.error().code);
    return 1;
  }
  if (options.contains("fake-hello")) {
    const Peer announced{identity->membership.tls_key_id,
                         option("name", "Fake"),
                         identity->membership.platform,
                         option("version", "1.0.15"),
                         static_cast<std::uint8_t>(std::stoi(option("level", "2"))),
                         std::nullopt};
    auto port = fake_hello(*identity, issuer.trust(), announced, option("listen", "loopback") == "any");
    if (!port) {
      say("error fake server");
      return 1;
    }
    const std::string instance = option("instance", random_instance());
    std::unique_ptr<Discovery> announcement;
    if (options.contains("avahi")) {
      auto discovery = start_avahi_discovery(*port, instance);
      if (!discovery) {
        say("error " + discovery.error().code);
        return 1;
      }
      announcement = std::move(*discovery);
    }
    say("ready " + std::to_string(*port) + " " + announced.id + " " + (announcement ? instance : "fake"));
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  testing::RecordingHandler::Answers answers;
  answers.prior = option("prior", answers.prior);
  answers.receive = option("receive", answers.receive);
  answers.status = option("status", answers.status);
  auto handler = std::make_shared<testing::RecordingHandler>(answers, say);
  NodeOptions node_options;
  node_options.timing.io = std::chrono::milliseconds(std::stoi(option("io-ms", "8000")));
  node_options.timing.connection = std::chrono::milliseconds(std::stoi(option("connection-ms", "120000")));
  auto events = std::make_shared<EventChannel>();
  if (!options.contains("avahi")) node_options.discovery = injected_discovery(events);
  auto node =
      Node::start(std::move(*identity), issuer.trust(), option("name", "Peer"), "1.0.15", handler, node_options);
  if (!node) {
    say("error " + node.error().code);
    return 1;
  }
  say("ready " + std::to_string(node->port()) + " " + node->own_id() + " " + node->instance_name());
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "prior" || command == "receive" || command == "status") {
      std::string answer;
      words >> answer;
      handler->set_answer(command, answer);
    } else if (command == "inactive" || command == "active") {
      handler->is_active = command == "active";
    } else if (command == "peers") {
      std::string ids;
      for (const Peer& p : node->peers()) ids += p.id + ",";
      say("peers " + ids);
    } else if (command == "found") {
      std::string name, ip;
      int port = 0;
      std::uint32_t scope = 0;
      words >> name >> ip >> port >> scope;
      if (auto a = SocketAddress::parse(ip, static_cast<std::uint16_t>(port), scope)) events->send(Found{name, {*a}});
    }
    say("ok " + command);
  }
  return 0;
}
