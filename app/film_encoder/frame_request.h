// Reading the requests of the native film encoder: the frame size a film is
// begun with and each frame's request (its headers and the length of its
// body). Pure checks, no encoder: what they refuse never reaches one.
//
//   if (auto shape = film_encoder::frame_shape(1080, 540); !shape) ...  // "film-size-or-sequence"
//   auto frame = film_encoder::read_frame_request(call.headers, call.content_type);
//   auto checked = film_encoder::check_frame(*shape, next, frame->sequence, call.body.size());
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/result.h"

namespace film_encoder {

using engine::Result;
using engine::Status;

// The longest side of any film frame (the "16:9" and "9:16" formats).
inline constexpr std::uint64_t kMaxSide = 1920;
inline constexpr std::uint64_t kBytesPerPixel = 4;  // RGBA, as the page's canvas holds it

struct FrameShape {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t bytes() const { return width * height * kBytesPerPixel; }
};

// Both sides even (encoders take no odd ones) and 2 to 1920 pixels; else
// "film-size-or-sequence".
Result<FrameShape> frame_shape(std::uint64_t width, std::uint64_t height);

struct FrameRequest {
  std::string id;
  std::uint64_t sequence = 0;
};

// The recording id ("x-film-id", else "film-id") and the frame number
// ("x-film-sequence", else "film-sequence") of a frame request whose body is
// raw bytes (else "film-binary-required").
Result<FrameRequest> read_frame_request(const std::map<std::string, std::string>& headers,
                                        const std::string& content_type);

// Frame `sequence` must be the next one (`expected`); its body is a whole
// RGBA picture of the film's size, or empty to show the frame before again
// (not for the first frame). Else "film-size-or-sequence".
Status check_frame(const FrameShape& shape, std::uint64_t expected, std::uint64_t sequence, std::size_t body_bytes);

}  // namespace film_encoder
