// The binary envelope: command arguments whose byte values travel apart from
// their JSON, so a large file is not spelt out as an array of numbers.
//
// Body layout (Content-Type application/x-tessaline-envelope):
//   4 bytes   the JSON text's length n, unsigned, little-endian
//   n bytes   the arguments as JSON text, every byte value written as a
//             reference {"$bytes": [offset, length]} into the data below
//   the rest  the data: the byte values one after the other
//
// Opening an envelope gives the arguments object with each reference replaced
// by a JSON binary value, which Decode<Bytes> accepts as it accepts a number
// array, so every command decodes its arguments by the same rules whichever
// form the page chose.
//
//   auto args = commands::open_envelope(call.body);  // Result<Json>
#pragma once

#include <string_view>

#include "app/commands/router.h"

namespace commands {

inline constexpr std::string_view kEnvelopeContentType = "application/x-tessaline-envelope";

// The arguments object of an envelope body. Fails with a message naming what
// is wrong: a body shorter than its header or JSON length, JSON that is not an
// object, or a byte reference that is malformed or reaches past the data.
Result<Json> open_envelope(const Bytes& body);

}  // namespace commands
