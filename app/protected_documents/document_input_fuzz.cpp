// Fuzzes what the page hands the documents commands: decode requests in each
// of their three forms, document bodies (envelope check and design renaming)
// and preview data URLs; and the one-pass JSON check against the full parser.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/protected_documents/json_members.h"
#include "app/protected_documents/prepared_documents.h"
#include "app/util/json_syntax.h"
#include "document-codec/test_keyring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace protected_documents;
  const ByteView bytes(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Storage storage{{}, {}, &document_codec::test_keyring};

  // The parser ends its input at a NUL byte; the check refuses one outside a string.
  const bool valid = util::json_syntax_valid(text);
  if (valid != nlohmann::json::accept(text) && (valid || text.find('\0') == std::string::npos)) __builtin_trap();
  for (const char* content_type : {"", "application/json"}) (void)document_decode(storage, content_type, bytes);
  for (const Kind kind : {Kind::project, Kind::stitch}) {
    if (validate_body(kind, text).ok()) {
      // A valid body renames to a body that is valid again.
      auto renamed = rename_body(kind, text, "Renamed \"design\"");
      if (renamed.ok() && !validate_body(kind, *renamed).ok()) __builtin_trap();
    }
  }
  (void)replace_json_field(text, "name", "1");
  (void)preview_bytes("data:image/png;base64," + text);
  return 0;
}
