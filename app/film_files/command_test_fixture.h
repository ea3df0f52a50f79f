// A test fixture for the film commands: a cache folder of the test's own,
// a registry to fill, and calls shaped as the shell delivers them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/commands/router.h"
#include "app/film_files/film_files.h"

namespace film_files::testing {

class FilmCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised case is "<test>/<value>"
    root_ = std::filesystem::temp_directory_path() / ("film-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("XDG_CACHE_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(root_);
  }

  // The reply of a command with a JSON body.
  commands::Reply invoke(const char* name, const commands::Json& args) {
    const std::string body = args.dump();
    commands::Call call{name, "main", "application/json", {}, commands::Bytes(body.begin(), body.end())};
    return (*registry_.find(name))(call);
  }
  // The reply of a command with a raw body and its headers.
  commands::Reply invoke_raw(const char* name, std::map<std::string, std::string> headers, commands::Bytes body,
                             std::string content_type = "application/octet-stream") {
    commands::Call call{name, "main", std::move(content_type), std::move(headers), std::move(body)};
    return (*registry_.find(name))(call);
  }
  static std::string error_of(const commands::Reply& reply) { return reply ? "<ok>" : reply.error().code; }

  // The folder the recordings live in.
  std::filesystem::path recordings() const { return root_ / "com.harlowen.tessaline" / kFolder; }

  commands::Registry registry_;
  std::filesystem::path root_;
};

}  // namespace film_files::testing
