// Test-only: a fixture that points the application's data folder
// (XDG_DATA_HOME) at a fresh folder of the test's own, removed afterwards.
//
//   class Store : public util::testing::TemporaryDataFolder {};
//   TEST_F(Store, Writes) { ... app_data() / "outline-fonts-v1" ... }
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace util::testing {

class TemporaryDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("data-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root_);
  }
  // The application's own folder inside it.
  std::filesystem::path app_data() const { return root_ / "com.harlowen.tessaline"; }

  std::filesystem::path root_;
};

}  // namespace util::testing
