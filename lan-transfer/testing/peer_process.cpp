/*
 * Starts a program as a child process and talks to it line by line over two pipes joined to its
 * standard input and output. The constructor waits for a ready or error line; after that, send
 * writes commands while wait_for takes lines from the private line method, which holds partial
 * input in buffer_. Lines that wait_for passes over are dropped, so callers must wait for events
 * in the order they arrive. The destructor closes the child's input first, as its cue to end, and
 * then reaps it.
 */
#include "lan-transfer/testing/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <thread>

namespace lan_transfer::testing {

PeerProcess::PeerProcess(std::vector<std::string> args, std::string program) {
#ifdef LAN_PEER_EXECUTABLE
  if (program.empty()) program = LAN_PEER_EXECUTABLE;
#endif
  int to_child[2], from_child[2];
  // Close-on-exec keeps the original pipe ends out of the new program, while the dup2 copies on 0
  // and 1 survive. If the child kept to_child[1], it would hold its own input open and never see
  // it end.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. The output pipe then closes, line returns nothing and
    // ready_line stays empty, so ok() is false.
    _exit(127);
  }
  close(to_child[0]);
  // While the parent held this write end, a dead child would never show as end of output.
  close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (auto l = line(until)) {
    if (l->rfind("error ", 0) == 0) {
      ready_line = *l;
      return;
    }
    if (l->rfind("ready ", 0) != 0) continue;
    ready_line = *l;
    std::istringstream words(l->substr(6));
    int p = 0;
    words >> p >> id >> instance;
    port = static_cast<std::uint16_t>(p);
    return;
  }
}

PeerProcess::~PeerProcess() {
  if (in_ >= 0) close(in_);
  if (pid_ > 0) {
    // It ends when its input closes; a stuck one is killed after 2 s.
    for (int i = 0; i < 40; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) close(out_);
}

void PeerProcess::send(const std::string& command) {
  const std::string line = command + "\n";
  if (in_ >= 0) (void)!write(in_, line.data(), line.size());
}

std::optional<std::string> PeerProcess::line(std::chrono::steady_clock::time_point until) {
  for (;;) {
    // Lines already buffered are returned even when the deadline has passed.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string l = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return l;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    // The time left is worked out again from the fixed deadline, so signals cannot stretch the
    // wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> PeerProcess::wait_for(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (auto l = line(until)) {
    if (l->rfind(prefix, 0) == 0) return l;
  }
  return std::nullopt;
}

std::string run_shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "FAILED: no shell";
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : "FAILED: " + out;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // High digit first: 0xA7 gives 10 and 7, so "a7".
  for (auto b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

}  // namespace lan_transfer::testing
