// Fixtures shared by the documents modules' tests: a storage in a fresh
// temporary folder under the test keyring, and small PNG pictures.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/protected_documents/file_reading.h"
#include "app/protected_documents/storage.h"
#include "app/util/base64.h"
#include "document-codec/container.h"
#include "document-codec/test_keyring.h"

namespace protected_documents::testing {

// A fresh folder per test with cache/, data/ and files/ inside.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("documents-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "files");
    storage_ = Storage{root_ / "cache", root_ / "data", &document_codec::test_keyring};
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path file(const std::string& name) const { return root_ / "files" / name; }

  static void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string text_of(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    return bytes.ok() && *bytes ? std::string((*bytes)->begin(), (*bytes)->end()) : "<missing>";
  }

  std::filesystem::path root_;
  Storage storage_;
};

// The smallest bytes that pass as a PNG of `width` x `height`: the signature
// and an IHDR chunk.
inline Bytes png(std::uint32_t width, std::uint32_t height) {
  Bytes b = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

inline std::string png_url(std::uint32_t width, std::uint32_t height) {
  return "data:image/png;base64," + util::base64_encode(png(width, height));
}

inline std::string text_of_bytes(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline document_codec::ByteView view(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace protected_documents::testing
