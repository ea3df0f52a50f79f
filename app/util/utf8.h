// UTF-8 checks for text that arrives as bytes (files, URLs, file names).
//
//   if (!util::valid_utf8(bytes)) return fail("font-storage-read");
//   std::string shown = util::make_valid_utf8(file_name_bytes);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// The length of the well-formed UTF-8 sequence that starts at `p` (before
// `end`), or 0 when none starts there.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool valid_utf8(std::string_view text);

// `text` with every byte that does not start a well-formed sequence replaced
// by U+FFFD.
std::string make_valid_utf8(std::string_view text);

}  // namespace util
