/*
 * Turns raw request values into a FrameShape or FrameRequest, or into an error that carries a
 * film_files code. Nothing is kept between calls: the caller holds the shape and the next expected
 * number, and passes both to check_frame along with the sequence that read_frame_request parsed.
 */
#include "app/film_encoder/frame_request.h"

#include "app/film_files/film_files.h"

namespace film_encoder {
namespace {

engine::Error refused(std::string detail) { return engine::Error{film_files::kSizeOrSequence, std::move(detail)}; }

}  // namespace

Result<FrameShape> frame_shape(std::uint64_t width, std::uint64_t height) {
  // Bounding each side also bounds shape.bytes(): 1920 x 1920 x 4 is 14745600 bytes at most, far
  // from overflowing.
  const auto fits = [](std::uint64_t side) { return side >= 2 && side <= kMaxSide && side % 2 == 0; };
  if (!fits(width) || !fits(height)) {
    return refused("a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return FrameShape{width, height};
}

Result<FrameRequest> read_frame_request(const std::map<std::string, std::string>& headers,
                                        const std::string& content_type) {
  const auto header = [&](const char* name) -> const std::string* {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  };
  const std::string* id = header("x-film-id");
  if (!id || !film_files::valid_id_header(*id))
    return engine::Error{film_files::kId, "a missing or unreadable x-film-id"};
  const std::string* sequence_text = header("x-film-sequence");
  auto sequence = sequence_text ? film_files::parse_sequence(*sequence_text) : std::nullopt;
  if (!sequence) return engine::Error{film_files::kSequence, "a missing or unreadable x-film-sequence"};
  // An empty type counts as raw bytes, and the prefix test lets parameters follow the type.
  if (!content_type.empty() && !content_type.starts_with("application/octet-stream")) {
    return engine::Error{film_files::kBinaryRequired, "the body is " + content_type};
  }
  return FrameRequest{*id, *sequence};
}

Status check_frame(const FrameShape& shape, std::uint64_t expected, std::uint64_t sequence, std::size_t body_bytes) {
  if (sequence != expected) {
    return refused("frame " + std::to_string(sequence) + " where " + std::to_string(expected) + " is next");
  }
  // An empty body repeats the picture before it, so frame 0 falls through and is refused by the
  // size test below.
  if (body_bytes == 0 && sequence > 0) return engine::Ok{};
  if (body_bytes != shape.bytes()) {
    return refused("a frame of " + std::to_string(body_bytes) + " bytes where " + std::to_string(shape.bytes()) +
                   " are one picture");
  }
  return engine::Ok{};
}

}  // namespace film_encoder
