// The peer executable as a child process: started with arguments, talked to
// through its standard input and output, killed when dropped.
//
//   PeerProcess b({"--service-key", hex});
//   b.port; b.id;                         // from its "ready" line
//   b.send("prior pending");
//   auto line = b.wait_for("receive ", 5s);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lan_transfer::testing {

class PeerProcess {
 public:
  // Runs `program` (the peer executable unless given) with the arguments
  // and waits up to 30 s (a rig starts its daemons first) for its "ready ..."
  // or "error <code>" line.
  explicit PeerProcess(std::vector<std::string> args, std::string program = "");
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool ok() const { return ready_line.rfind("ready ", 0) == 0; }
  void send(const std::string& command);
  // The next line that starts with `prefix`, skipping others.
  std::optional<std::string> wait_for(const std::string& prefix, std::chrono::milliseconds timeout);

  std::string ready_line;  // the "ready" or "error" line
  std::uint16_t port = 0;
  std::string id;
  std::string instance;

 private:
  std::optional<std::string> line(std::chrono::steady_clock::time_point until);
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Runs a shell command and answers what it printed on both streams,
// prefixed "FAILED: " when it exits with another status than 0.
std::string run_shell(const std::string& command);

// Hexadecimal digits of bytes, for the --service-key argument.
std::string hex(const std::vector<std::uint8_t>& bytes);

}  // namespace lan_transfer::testing
