// The top-level members of a JSON object as raw text, for the few places
// that must look at or replace one member of a document without rebuilding
// the rest: every other member keeps its bytes exactly as written.
//
//   auto members = object_members(R"({"kind":"x", "project":{"a":1}})");
//   // members->at(1).name == "project", members->at(1).raw == R"({"a":1})"
//   auto renamed = replace_json_field(body, "name", R"("New")");
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace protected_documents {

struct JsonMember {
  std::string name;      // the member name, unescaped
  std::string_view raw;  // its value exactly as written (a view into the text)
};

// The members of the object `text` in the order written, duplicates included.
// The whole text must be one valid JSON object with nothing but white space
// around it; else "documents.invalid".
engine::Result<std::vector<JsonMember>> object_members(std::string_view text);

// A new object text in which the member `key` (which must be present) has the
// raw JSON value `raw_value`. Members are written in ascending byte order of
// their names, without white space between them, each other value with its
// bytes as read; of a name given twice the later member wins.
// Error: "documents.invalid".
engine::Result<std::string> replace_json_field(std::string_view object_text, std::string_view key,
                                               std::string_view raw_value);

}  // namespace protected_documents
