// Fuzzes the reading of the native film encoder's requests: any headers,
// content type, frame size, frame number and body length either are refused
// or stand for a frame the encoder can take (a whole picture of an even size
// up to 1920 pixels a side, or a held frame after the first, in order).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "app/film_encoder/frame_request.h"

namespace {

// Takes the next line (up to '\n') off `rest`.
std::string line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string text(rest.substr(0, end));
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  std::uint32_t numbers[4];  // width, height, expected frame, body length
  std::memcpy(numbers, data, sizeof numbers);
  std::string_view rest(reinterpret_cast<const char*>(data) + 16, size - 16);
  std::map<std::string, std::string> headers;
  const std::string id = line(rest);
  const std::string sequence = line(rest);
  const std::string content_type = line(rest);
  if (!id.empty()) headers["x-film-id"] = id;
  if (!sequence.empty()) headers["x-film-sequence"] = sequence;

  auto shape = film_encoder::frame_shape(numbers[0] & 0xfff, numbers[1] & 0xfff);
  if (shape && (shape->width % 2 || shape->height % 2 || shape->width > film_encoder::kMaxSide ||
                shape->height > film_encoder::kMaxSide || shape->width < 2 || shape->height < 2)) {
    __builtin_trap();
  }
  auto request = film_encoder::read_frame_request(headers, content_type);
  if (!request) return 0;
  if (request->id != id) __builtin_trap();
  if (!shape) return 0;
  // Lengths near a whole picture as often as any other.
  const std::size_t body = numbers[3] & 1 ? shape->bytes() + (numbers[3] >> 28) - 8 : numbers[3] >> 1;
  if (film_encoder::check_frame(*shape, numbers[2], request->sequence, body)) {
    const bool whole = body == shape->bytes();
    const bool held = body == 0 && request->sequence > 0;
    if (request->sequence != numbers[2] || !(whole || held)) __builtin_trap();
  }
  return 0;
}
