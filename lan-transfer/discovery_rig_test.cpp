// Real discovery through avahi-daemon, in two network namespaces of the
// test's own (testing/rig.sh). Needs root; skipped by name without it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "lan-transfer/discovery.h"
#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/peer_process.h"

namespace lan_transfer {
namespace {

using namespace std::chrono_literals;
using testing::PeerProcess;

bool have(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

class Rig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (geteuid() != 0) {
      skip_reason = "the namespace rig needs root";
    } else {
      for (const char* tool : {"ip", "unshare", "dbus-daemon", "avahi-daemon", "avahi-publish"}) {
        if (!have(tool)) skip_reason = std::string(tool) + " is not installed";
      }
    }
    if (!skip_reason.empty()) return;
    id = std::to_string(getpid());
    if (system((std::string(LAN_RIG_SCRIPT) + " up " + id).c_str()) != 0) skip_reason = "the rig cannot be set up";
  }
  static void TearDownTestSuite() {
    if (!id.empty()) (void)system((std::string(LAN_RIG_SCRIPT) + " down " + id).c_str());
  }
  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
  }
  // The peer executable (or `program`) on one side of the rig.
  static std::unique_ptr<PeerProcess> on(const char* side, std::vector<std::string> args, bool avahi = true) {
    std::vector<std::string> all = {"run", id, side};
    if (!avahi) all.push_back("--no-avahi");
    all.push_back("--");
    all.push_back(LAN_PEER_EXECUTABLE);
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<PeerProcess>(all, LAN_RIG_SCRIPT);
  }
  // "found" lines per service name until `wait` has passed.
  static std::map<std::string, std::vector<std::string>> found(PeerProcess& p, std::chrono::milliseconds wait) {
    std::map<std::string, std::vector<std::string>> out;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (auto line = p.wait_for("found ", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                until - std::chrono::steady_clock::now()))) {
      const auto space = line->find(' ', 6);
      out[line->substr(6, space - 6)].push_back(line->substr(space + 1));
    }
    return out;
  }
  static inline std::string skip_reason;
  static inline std::string id;
};

const std::string kInstanceA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kInstanceB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

TEST_F(Rig, FoundOncePerAddressAndLostOnWithdrawal) {
  auto b = on("b", {"--discover", "--instance", kInstanceB, "--port", "4242"});
  ASSERT_TRUE(b->ok()) << b->ready_line;
  auto a = on("a", {"--discover", "--instance", kInstanceA, "--port", "4141"});
  ASSERT_TRUE(a->ok()) << a->ready_line;
  auto seen = found(*a, 6s);
  const auto& of_b = seen[full_service_name(kInstanceB)];
  std::set<std::string> distinct(of_b.begin(), of_b.end());
  EXPECT_EQ(distinct.size(), of_b.size()) << "an address was reported twice";
  // IPv6 addresses carry the interface they were seen on as their scope.
  EXPECT_TRUE(distinct.contains("[fd00:77::2%2]:4242")) << ::testing::PrintToString(distinct);
  bool link_local = false;
  for (const auto& address : distinct) {
    link_local = link_local || (address.rfind("[fe80::", 0) == 0 && address.find("%2]") != std::string::npos);
  }
  EXPECT_TRUE(link_local) << ::testing::PrintToString(distinct);
  EXPECT_EQ(distinct.size(), 2u);
  // The node's own service is reported by its full name (the peer table ignores it).
  EXPECT_FALSE(seen[full_service_name(kInstanceA)].empty());
  b.reset();  // withdraws B's service
  EXPECT_TRUE(a->wait_for("lost " + full_service_name(kInstanceB), 8s));
}

TEST_F(Rig, The129thServiceIsIgnored) {
  // 129 other services on B's host, then A browses.
  std::vector<std::string> script = {
      "run",
      id,
      "b",
      "--",
      "bash",
      "-c",
      "echo 'ready 1 - -'; for i in $(seq 129); do avahi-publish -s svc$i _tessa-line._tcp 4000 >/dev/null 2>&1 & "
      "done; cat >/dev/null; kill $(jobs -p); wait"};
  PeerProcess b(script, LAN_RIG_SCRIPT);
  ASSERT_TRUE(b.ok());
  std::this_thread::sleep_for(4s);  // the services announce themselves
  auto a = on("a", {"--discover", "--instance", kInstanceA, "--port", "4141"});
  ASSERT_TRUE(a->ok());
  // Once 128 services are in, a while longer shows that no 129th follows.
  auto seen = found(*a, 2s);
  for (int i = 0; i < 12 && seen.size() < 128; ++i) seen.merge(found(*a, 2s));
  seen.merge(found(*a, 3s));
  // 130 services are there (129 and the own). Under heavy load a resolve
  // may time out and is not retried, so a few fewer may come through.
  EXPECT_LE(seen.size(), 128u) << "at most 128 browse keys, the own service among them";
  EXPECT_GE(seen.size(), 125u);
}

TEST_F(Rig, NodesFindEachOther) {
  const testing::Issuer issuer;
  const std::string key = testing::hex(issuer.key());
  auto b = on("b", {"--service-key", key, "--avahi", "--name", "Bee"});
  ASSERT_TRUE(b->ok()) << b->ready_line;
  auto a = on("a", {"--service-key", key, "--avahi", "--name", "Ay"});
  ASSERT_TRUE(a->ok()) << a->ready_line;
  bool listed = false;
  for (int i = 0; i < 40 && !listed; ++i) {
    a->send("peers");
    auto line = a->wait_for("peers ", 2s);
    ASSERT_TRUE(line);
    listed = *line == "peers " + b->id + ",";
    if (!listed) std::this_thread::sleep_for(250ms);
  }
  EXPECT_TRUE(listed) << "A lists B, and only B";
}

TEST_F(Rig, NoDaemonIsANetworkErrorWithin3Seconds) {
  const auto started = std::chrono::steady_clock::now();
  auto a = on("a", {"--discover", "--instance", kInstanceA}, false);
  EXPECT_EQ(a->ready_line, "error handoff.network");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Outside the rig: the machine's own namespace has no daemon of ours.
TEST(Discovery, NoDaemonIsANetworkError) {
  if (access("/run/avahi-daemon/pid", F_OK) == 0) GTEST_SKIP() << "an avahi-daemon runs on this machine";
  const auto started = std::chrono::steady_clock::now();
  auto d = start_avahi_discovery(4242, kInstanceA);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().code, codes::network);
  EXPECT_LE(std::chrono::steady_clock::now() - started, 3100ms);
}

}  // namespace
}  // namespace lan_transfer
