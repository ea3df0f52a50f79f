/*
 * Runs https_fetch against a real TLS server on the loopback interface. For each test the fixture
 * makes a fresh certificate, starts openssl as a child process and waits until its port accepts
 * connections; TearDown stops the child and removes the folder. One test shows that a trusted
 * certificate with the right host name gets an answer, the other that changing a single condition
 * turns the same request into an error.
 */
#include "app/platform/https_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// Binds to port 0 so that the kernel picks an unused port, reads the number back, and closes the
// socket so that the server can bind to it.
int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Tells whether something listens on the port; the connection is closed at once, with no TLS
// handshake.
bool accepts_connections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// An HTTPS server on the loopback interface with a self-signed certificate
// for "localhost": OpenSSL's test server, which answers a GET with a page
// that begins "<HTML>".
class LocalHttpsServer : public ::testing::Test {
 protected:
  // The steps depend on each other: the certificate must exist before the server loads it, and the
  // port must be known before the command line is built. A failed ASSERT here skips the test body,
  // but TearDown still runs.
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    folder = fs::temp_directory_path() / ("https-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string make_certificate =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost -keyout " +
        (folder / "key.pem").string() + " -out " + certificate().string() + " 2>/dev/null";
    ASSERT_EQ(std::system(make_certificate.c_str()), 0);
    port = free_loopback_port();
    std::string accept = "127.0.0.1:" + std::to_string(port), cert = certificate().string(),
                key = (folder / "key.pem").string();
    const char* argv[] = {"openssl", "s_server",   "-quiet", "-www",      "-accept", accept.c_str(),
                          "-cert",   cert.c_str(), "-key",   key.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&server, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Gives the server about five seconds, 200 tries 25 ms apart, and goes on as soon as it
    // answers.
    for (int i = 0; i < 200 && !accepts_connections(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(accepts_connections(port));
  }
  void TearDown() override {
    // The id stays 0 when set-up stopped before the spawn, and kill() with 0 would signal the
    // test's own process group.
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    fs::remove_all(folder);
  }

  fs::path certificate() const { return folder / "cert.pem"; }
  std::string url(const std::string& host) const { return "https://" + host + ":" + std::to_string(port) + "/"; }
  // A GET of `url`, trusting the test's certificate when `trusted`.
  HttpsRequest get(std::string url, bool trusted) const {
    HttpsRequest request;
    request.url = std::move(url);
    if (trusted) request.trusted_certificates = certificate();
    return request;
  }

  fs::path folder;
  int port = 0;
  pid_t server = 0;
};

TEST_F(LocalHttpsServer, AnswersWhenTheCertificateIsTrustedForTheHost) {
  auto answer = https_fetch(get(url("localhost"), true));
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(answer->body.starts_with("<HTML>")) << answer->body.substr(0, 40);
  ASSERT_FALSE(answer->headers.empty());
  // Shows that the status line is not kept as a header, that the name is in lower case and that
  // the blank and line ending around the value are gone.
  EXPECT_EQ(answer->headers[0], (std::pair<std::string, std::string>{"content-type", "text/html"}));
}

TEST_F(LocalHttpsServer, RefusesWhatTheChecksDoNotPass) {
  struct Case {
    const char* label;
    HttpsRequest request;
  };
  HttpsRequest line_break = get(url("localhost"), true);
  line_break.headers = {{"Accept", "a\r\nX-Evil: 1"}};
  HttpsRequest capped = get(url("localhost"), true);
  capped.max_answer_bytes = 16;  // the test server's page is longer
  const Case cases[] = {
      {"a certificate the system does not trust", get(url("localhost"), false)},
      {"a certificate for another host name", get(url("127.0.0.1"), true)},
      {"plain http", get("http://localhost:" + std::to_string(port) + "/", true)},
      {"a header with a line break", line_break},
      {"an answer over the request's cap", capped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = https_fetch(c.request);
    // Fatal, because the next line reads error(), which needs a failed result.
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, kHttpsFailed) << answer.error().detail;
  }
}

}  // namespace
}  // namespace platform
