// Whether a text is one well-formed JSON value, judged in one pass without
// building anything: what nlohmann-json's accept answers (strict, no
// comments, an optional UTF-8 byte-order mark first), several times faster,
// for documents of up to 128 MiB that are checked before they are kept and
// parsed only later, or never.
//
//   if (!util::json_syntax_valid(body)) return fail("not JSON");
#pragma once

#include <string_view>

namespace util {

// True when `text` is a single JSON value (RFC 8259) with only white space
// around it: strings of well-formed UTF-8 without control characters, escapes
// as the grammar gives them with \u surrogates in pairs, numbers in the
// grammar's form. Nesting has no limit beyond memory.
bool json_syntax_valid(std::string_view text);

}  // namespace util
