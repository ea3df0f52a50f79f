// Fuzzes the preview read of a document in the documents list: the bytes are
// a file on disk, read as a sealed container when they begin as one (under
// the test keyring, so seeds sealed with it reach the preview) and scanned
// for the "preview" member of a plain document otherwise. A preview that
// reads is a PNG data URL.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/documents_folder/documents_folder.h"
#include "app/known_paths/known_paths.h"
#include "document-codec/test_keyring.h"

namespace {

const std::filesystem::path& document_path() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / ("document-preview-fuzz-" + std::to_string(::getpid()) + ".kiv");
    known_paths::remember_path(p);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(document_path(), ignored);
    });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = document_path();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto preview = documents_folder::read_document_preview(path, &document_codec::test_keyring);
  if (preview && *preview && !(*preview)->starts_with(documents_folder::kPngDataUrlPrefix)) __builtin_trap();
  return 0;
}
