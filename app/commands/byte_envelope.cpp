/*
 * Unpacks a command's arguments from one binary body: a four-byte length, that many bytes of JSON,
 * then raw data. open_envelope checks the lengths and parses the JSON; resolve then walks it and
 * replaces each {"$bytes": [offset, length]} with a copy of those data bytes.
 */
#include "app/commands/byte_envelope.h"

#include <cstdint>
#include <utility>

namespace commands {
namespace {

constexpr const char* kReference = "$bytes";
// Deeper arguments than any command takes are left as they are (and then
// fail their own decoding); the walk never recurses without bound.
constexpr int kMaxDepth = 32;

// A view into the envelope's body, valid only while that body lives.
struct Data {
  const std::uint8_t* begin;
  std::size_t size;
};

// Replaces every byte reference inside `value` by the bytes it names.
Result<bool> resolve(Json& value, const Data& data, int depth) {
  if (depth > kMaxDepth) return true;
  if (value.is_array()) {
    for (Json& item : value)
      if (auto done = resolve(item, data, depth + 1); !done) return done.error();
    return true;
  }
  if (!value.is_object()) return true;
  auto ref = value.find(kReference);
  if (ref == value.end()) {
    for (auto& [key, item] : value.items())
      if (auto done = resolve(item, data, depth + 1); !done) return done.error();
    return true;
  }
  const Json& span = *ref;
  // The reference must be the object's only key, and both numbers non-negative integers; -1 or 1.0
  // is refused.
  if (value.size() != 1 || !span.is_array() || span.size() != 2 || !span[0].is_number_unsigned() ||
      !span[1].is_number_unsigned())
    return fail("the envelope holds a malformed byte reference");
  const auto offset = span[0].get<std::uint64_t>();
  const auto length = span[1].get<std::uint64_t>();
  // Subtracting avoids the overflow that offset + length could have. With 10 data bytes, [8, 3]
  // fails as 3 > 2, while [10, 0] gives empty bytes.
  if (offset > data.size || length > data.size - offset)
    return fail("the envelope's byte reference reaches past its data");
  // The assignment destroys the array `span` refers to, so both numbers were copied out first.
  value = Json::binary(Bytes(data.begin + offset, data.begin + offset + length));
  return true;
}

}  // namespace

Result<Json> open_envelope(const Bytes& body) {
  if (body.size() < 4) return fail("the envelope is shorter than its header");
  // The length is little-endian: the bytes 2, 1, 0, 0 mean 2 + 256 = 258.
  const std::size_t json_length =
      std::size_t(body[0]) | std::size_t(body[1]) << 8 | std::size_t(body[2]) << 16 | std::size_t(body[3]) << 24;
  if (json_length > body.size() - 4) return fail("the envelope is shorter than its JSON text");
  const auto json_begin = body.begin() + 4;
  // With exceptions turned off, bad JSON yields a discarded value, tested next.
  Json args = Json::parse(json_begin, json_begin + static_cast<std::ptrdiff_t>(json_length), nullptr, false);
  if (args.is_discarded() || !args.is_object()) return fail("the envelope's arguments must be a JSON object");
  // Offsets count from the end of the JSON: in a 30-byte body with 20 bytes of JSON, offset 0 is
  // byte 24 and 6 bytes are available.
  const Data data{body.data() + 4 + json_length, body.size() - 4 - json_length};
  if (auto done = resolve(args, data, 0); !done) return done.error();
  return args;
}

}  // namespace commands
