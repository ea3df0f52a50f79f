// For tests of code that uses the system keyring: a D-Bus session bus and a
// gnome-keyring daemon of the test's own, with an unlocked login collection
// in a temporary folder. Started once per test process before the first
// keyring call (libsecret keeps its connection for the process), stopped at
// exit. A machine without the two daemons skips the test by name.
//
//   TEST(Vault, X) {
//     TESSALINE_NEED_KEYRING();
//     platform::SecretStore& store = platform::system_secret_store();
//   }
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace platform::testing {

class KeyringSession {
 public:
  // The process's session, started on first use; empty `problem()` when up.
  static KeyringSession& get() {
    static KeyringSession session;
    return session;
  }
  const std::string& problem() const { return problem_; }

  ~KeyringSession() {
    for (pid_t pid : {keyring_, bus_})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

 private:
  KeyringSession() {
    if (std::system("command -v dbus-daemon >/dev/null && command -v gnome-keyring-daemon >/dev/null") != 0) {
      problem_ = "dbus-daemon or gnome-keyring-daemon is not installed";
      return;
    }
    folder_ = std::filesystem::temp_directory_path() / ("keyring-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "data");
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    ::unsetenv("DISPLAY");  // no prompts, no bus autolaunch

    const std::string socket = (folder_ / "bus").string();
    const std::string listen = "--address=unix:path=" + socket;
    const char* bus_argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(), nullptr};
    if (posix_spawnp(&bus_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(bus_argv), environ) != 0) {
      problem_ = "dbus-daemon did not start";
      return;
    }
    const std::string address = "unix:path=" + socket;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (!wait_for([&] { return std::filesystem::exists(socket); })) {
      problem_ = "the session bus did not come up";
      return;
    }
    // The daemon reads the login password from its standard input.
    int in[2];
    if (::pipe(in) != 0) {
      problem_ = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    // Its warnings about items it re-registers are noise in test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* keyring_argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    const int spawned =
        posix_spawnp(&keyring_, "gnome-keyring-daemon", &actions, nullptr, const_cast<char**>(keyring_argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    if (spawned == 0) (void)!::write(in[1], "test", 4);
    ::close(in[1]);
    if (spawned != 0) {
      problem_ = "gnome-keyring-daemon did not start";
      return;
    }
    const std::string probe =
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "
        "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'";
    if (!wait_for([&] { return std::system(probe.c_str()) == 0; })) problem_ = "the Secret Service did not come up";
  }

  template <typename Ready>
  static bool wait_for(Ready ready) {
    for (int i = 0; i < 200; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::filesystem::path folder_;
  pid_t bus_ = 0;
  pid_t keyring_ = 0;
  std::string problem_;
};

}  // namespace platform::testing

#define TESSALINE_NEED_KEYRING()                                                                   \
  do {                                                                                             \
    const std::string& problem = ::platform::testing::KeyringSession::get().problem();             \
    if (!problem.empty()) GTEST_SKIP() << "skipped: no keyring for this test (" << problem << ")"; \
  } while (0)
