// For native tests: the account service and update host double
// (account-double.mjs) as a child process on the loopback interface, with the
// certificate of its run's CA to trust. Without Node the test skips by name.
//
//   TEST(UpdateCheck, X) {
//     TESSALINE_NEED_ACCOUNT_DOUBLE(double_);
//     double_.knobs(R"({"manifest": {"status": 404}})");
//     auto answer = updates::desktop_update_check({double_.url(), double_.ca_file()});
//   }
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/platform/https_client.h"
#include "engine/test_paths.h"

// POSIX leaves it to the program to declare this; it hands the child the test's own environment.
extern char** environ;

namespace tests::doubles {

// Owns one child process for as long as the object lives. The constructor blocks until the child
// reports its port or fails, and a failure is kept in problem_ instead of being thrown. Check that
// problem() is empty before using the address or sending requests.
class AccountDouble {
 public:
  AccountDouble() {
    int out[2];
    if (::pipe(out) != 0) {
      problem_ = "no pipe";
      return;
    }
    const std::string script = std::string(TESSALINE_SOURCE_DIR) + "/tests/doubles/account-double.mjs";
    const std::string keys = std::string(TESSALINE_SOURCE_DIR) + "/build/account";
    const char* argv[] = {"node", script.c_str(), "--hosts", "localhost", "--keys", keys.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe, and its copy of the read end is closed. Its
    // input and error streams stay those of the test.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Looks node up in PATH and returns an error number directly instead of setting errno.
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      // A failed spawn leaves the id unspecified; 0 makes the destructor skip the kill and wait.
      pid_ = 0;
      problem_ = "node is not installed";
      return;
    }
    // The first line: {"port": n, "caFile": "..."} once it listens.
    std::string line;
    // Read byte by byte up to the newline, with no time limit. If the child exits early the pipe
    // ends, which works only because the parent has closed its own write end.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // With exceptions off, bad or empty input gives a discarded value, which the next check turns
    // into a problem text.
    auto ready = nlohmann::json::parse(line, nullptr, false);
    if (ready.is_discarded() || !ready.contains("port")) {
      problem_ = "the double did not start: " + line;
      return;
    }
    // Uses the host name passed in --hosts, not an IP address.
    url_ = "https://localhost:" + std::to_string(ready["port"].get<int>());
    ca_file_ = ready["caFile"].get<std::string>();
  }
  ~AccountDouble() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  AccountDouble(const AccountDouble&) = delete;
  AccountDouble& operator=(const AccountDouble&) = delete;

  const std::string& problem() const { return problem_; }
  const std::string& url() const { return url_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // A request to the double over HTTPS, trusting its CA.
  platform::HttpsAnswer send(const std::string& method, const std::string& path, const std::string& body = {}) const {
    platform::HttpsRequest request;
    request.url = url_ + path;
    request.method = method;
    request.body = body;
    request.headers = {{"Content-Type", "application/json"}};
    request.trusted_certificates = ca_file_;
    // A failed fetch marks the test as failed but does not stop it; the caller gets an empty
    // answer.
    auto answer = platform::https_fetch(request);
    EXPECT_TRUE(answer) << answer.error().detail;
    return answer ? *answer : platform::HttpsAnswer{};
  }
  // A body that is not JSON, such as the empty one after a failed fetch, comes back as a discarded
  // value and does not throw.
  nlohmann::json hook(const std::string& method, const std::string& path, const std::string& body = {}) const {
    return nlohmann::json::parse(send(method, path, body).body, nullptr, false);
  }
  // The reply is ignored, though a fetch that fails still fails the test through send.
  void knobs(const std::string& json) const { hook("POST", "/__double/knobs", json); }
  // The account service's answer to one action in `environment`.
  nlohmann::json post(const nlohmann::json& request, const std::string& environment = "production") const {
    // Only the exact word "sandbox" picks the sandbox path; other values go to production.
    const std::string path = environment == "sandbox" ? "/licence/account-sandbox.php" : "/licence/account.php";
    return nlohmann::json::parse(send("POST", path, request.dump()).body, nullptr, false);
  }

 private:
  pid_t pid_ = 0;
  std::string problem_;
  std::string url_;
  std::filesystem::path ca_file_;
};

}  // namespace tests::doubles

// Has to be a macro, because GTEST_SKIP returns from the function it is written in. The double is
// declared in the test's own scope, so it runs until the test body ends.
#define TESSALINE_NEED_ACCOUNT_DOUBLE(name) \
  ::tests::doubles::AccountDouble name;     \
  if (!name.problem().empty()) GTEST_SKIP() << "skipped: no account double (" << name.problem() << ")"
