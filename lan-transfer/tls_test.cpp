// The node's TLS against the openssl tool as the other end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "lan-transfer/node.h"
#include "lan-transfer/testing/issuer.h"
#include "lan-transfer/testing/peer_process.h"

namespace lan_transfer {
namespace {

using namespace std::chrono_literals;
using testing::Issuer;

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An identity as the PEM files the openssl tool reads.
struct PemIdentity {
  std::string cert, key;
  // The identity holds binary DER, so both parts are written out and converted to PEM. The stem's
  // directory must already exist.
  PemIdentity(const Identity& id, const std::string& stem) {
    cert = stem + ".crt";
    key = stem + ".key";
    write_file(stem + ".der", id.certificate);
    write_file(stem + ".p8", id.key);
    testing::run_shell("openssl x509 -inform DER -in " + stem + ".der -out " + cert);
    testing::run_shell("openssl pkey -inform DER -in " + stem + ".p8 -out " + key);
  }
};

class OpensslTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves dir empty, which TearDown relies on, as it runs after a skip too.
    if (system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = ::testing::TempDir() + "/lan-tls-" + std::to_string(getpid());
    testing::run_shell("mkdir -p " + dir);
    // Both identities come from the same issuer with a new key each, so the two certificates are
    // equally valid but different.
    mine.emplace(*issuer.identity(*new_key()), dir + "/mine");
    other.emplace(*issuer.identity(*new_key()), dir + "/other");
    // A certificate and key of the right kind, but without a token.
    testing::run_shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj / -days 1 -keyout " +
                       dir + "/plain.key -out " + dir + "/plain.crt");
  }
  void TearDown() override {
    if (!dir.empty()) testing::run_shell("rm -rf " + dir);
  }
  Issuer issuer;
  std::string dir;
  // Optional because they can only be built once SetUp has made the directory.
  std::optional<PemIdentity> mine, other;
};

// The hello frame, then time for the answer before the tool's input ends.
const char* kHelloFrame = R"(printf '\000\000\000\016{"op":"hello"}'; sleep 1.5)";

TEST_F(OpensslTool, ServerRefusesWhatItMust) {
  // The peer is given this issuer's key, so certificates from the fixture's issuer are signed by
  // the key it checks against.
  testing::PeerProcess b({"--service-key", testing::hex(issuer.key())});
  ASSERT_TRUE(b.ok());
  const std::string connect =
      "openssl s_client -connect [::1]:" + std::to_string(b.port) + " -servername kiv-handoff.local ";
  struct Case {
    const char* name;
    std::string options;
    bool answered;
  } cases[] = {
      {"TLS 1.3 with a member's certificate", "-tls1_3 -cert " + mine->cert + " -key " + mine->key, true},
      {"TLS 1.2", "-tls1_2 -cert " + mine->cert + " -key " + mine->key, false},
      {"no client certificate", "-tls1_3", false},
      {"a chain with an intermediate", "-cert " + mine->cert + " -key " + mine->key + " -cert_chain " + other->cert,
       false},
      {"a certificate without a token", "-cert " + dir + "/plain.crt -key " + dir + "/plain.key", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame's octal \016 is 14, the length of {"op":"hello"}. The sleep inside the parentheses
    // keeps the tool's input open while the peer answers.
    const std::string out = testing::run_shell(std::string("(") + kHelloFrame + ") | " + connect + c.options);
    // The output mixes the tool's messages with the peer's reply, so the JSON status is what
    // proves an answer. The tool's exit status is not checked.
    EXPECT_EQ(out.find(R"("status":"ready")") != std::string::npos, c.answered) << out;
  }
}

// Connects once while asking the tool to save its session, then offers that session again if a
// file was written. Both connections must get an answer, and neither may be reported as reused.
TEST_F(OpensslTool, NoSessionIsEverResumed) {
  testing::PeerProcess b({"--service-key", testing::hex(issuer.key())});
  ASSERT_TRUE(b.ok());
  const std::string connect =
      "openssl s_client -connect [::1]:" + std::to_string(b.port) + " -cert " + mine->cert + " -key " + mine->key + " ";
  const std::string session = dir + "/session";
  const std::string first =
      testing::run_shell(std::string("(") + kHelloFrame + ") | " + connect + "-sess_out " + session);
  // The tool prints "New" for a full handshake and "Reused" for a resumed one.
  EXPECT_NE(first.find("New, TLSv1.3"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("status":"ready")"), std::string::npos) << first;
  // Without tickets the tool has no session to keep; should it keep one, the
  // server must still not resume it.
  if (access(session.c_str(), R_OK) == 0) {
    const std::string second =
        testing::run_shell(std::string("(") + kHelloFrame + ") | " + connect + "-sess_in " + session);
    EXPECT_EQ(second.find("Reused"), std::string::npos) << second;
    EXPECT_NE(second.find(R"("status":"ready")"), std::string::npos) << second;
  }
  EXPECT_EQ(first.find("Reused"), std::string::npos) << first;
}

// openssl s_server as the peer our client connects to.
class Server {
 public:
  std::uint16_t port = 0;
  // Tries up to 20 ports until a server accepts a connection. If none does, port stays 0, which
  // the test must check before connecting.
  explicit Server(std::vector<std::string> args) {
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
      // Candidates lie between 20000 and 49999 and depend on the process id, so parallel runs tend
      // to differ. Process 1000 starts at 20000 + 7000 = 27000 and tries 27131 next.
      const std::uint16_t candidate = static_cast<std::uint16_t>(20000 + (getpid() * 7 + attempt * 131) % 30000);
      std::vector<std::string> argv = {"openssl", "s_server", "-accept", "[::1]:" + std::to_string(candidate),
                                       "-quiet"};
      argv.insert(argv.end(), args.begin(), args.end());
      pid_ = fork();
      if (pid_ == 0) {
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        // The child's output is thrown away so that it does not mix with the test's own.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp("openssl", raw.data());
        _exit(127);
      }
      // Up to 40 rounds of 50 ms give the server about 2 s to start, plus the time spent on
      // connecting.
      for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(50ms);
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // the port was taken
        // A connection that succeeds shows the server is listening. It is closed without a
        // handshake, and s_server goes on to accept the next one.
        if (auto fd = connect_tcp(*SocketAddress::parse("::1", candidate), 200ms)) {
          close(*fd);
          port = candidate;
          break;
        }
      }
      if (port == 0) stop();
    }
  }
  ~Server() { stop(); }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    // Makes a further call do nothing, so the destructor can follow a stop made in the
    // constructor.
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

TEST_F(OpensslTool, ClientRefusesWhatItMust) {
  // One client configuration, with an identity of its own, serves all the cases; only the server's
  // options differ.
  auto tls = *configurations(*issuer.identity(*new_key()), issuer.trust());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool accepted;
  } cases[] = {
      {"TLS 1.3 with a member's certificate",
       {"-cert", mine->cert, "-key", mine->key, "-tls1_3", "-Verify", "1"},
       true},
      {"TLS 1.2", {"-cert", mine->cert, "-key", mine->key, "-tls1_2"}, false},
      {"a certificate without a token", {"-cert", dir + "/plain.crt", "-key", dir + "/plain.key"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one round of the loop, so each case's server is stopped before the next one
    // starts.
    Server server(c.args);
    ASSERT_NE(server.port, 0);
    auto connection = connect(*SocketAddress::parse("::1", server.port), *tls.client, Timing{});
    // Connecting must succeed even in the refused cases. The refusal is expected from
    // authenticated_client, and an old TLS version must give the same authentication code as a bad
    // certificate.
    ASSERT_TRUE(connection.ok());
    auto membership = authenticated_client(*connection, issuer.trust());
    EXPECT_EQ(membership.ok(), c.accepted);
    if (!membership.ok()) {
      EXPECT_EQ(membership.error().code, codes::authentication);
    }
  }
}

}  // namespace
}  // namespace lan_transfer
