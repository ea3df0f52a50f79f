// The native film encoder: where the page's own video encoder offers no
// codec, the page sends the film's frames as RGBA pictures and they are
// encoded here, with GStreamer (H.264 in MP4, else VP9, else VP8 in WebM,
// whichever encoder is installed), 30 frames a second at 8 Mbit/s.
//
// A film is a recording of the film store (film_files): begin reserves it,
// the encoded bytes go into it at finish, where the store checks them, and
// finish answers the film's bytes and lets the recording go. Until then the
// muxer writes into a file without a name, so a film that fails or is
// discarded, or a process that dies, leaves nothing behind.
//
//   auto film = film_encoder::begin("rose-film", 1080, 540);  // {id, name "rose-film.mp4", mime}
//   film_encoder::frame(film->id, 0, rgba);                   // then 1, 2, …; empty: the frame before again
//   auto bytes = film_encoder::finish(film->id);              // the MP4 or WebM file
//   film_encoder::discard(film->id);                          // instead of finish
//
// Errors are the film's codes: those of the store, and "recorder-unavailable"
// (no encoder installed), "recorder-failed" (the encoder failed),
// "recorder-timeout" (it did not end within 15 s), "recorder-empty".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/film_encoder/frame_request.h"

namespace film_encoder {

inline constexpr const char* kUnavailable = "recorder-unavailable";
inline constexpr const char* kFailed = "recorder-failed";
inline constexpr const char* kTimeout = "recorder-timeout";
inline constexpr const char* kEmpty = "recorder-empty";

inline constexpr int kFramesPerSecond = 30;
inline constexpr int kBitsPerSecond = 8'000'000;

// One way to encode a film: the GStreamer encoder and muxer, and the file it makes.
struct Codec {
  const char* encoder;
  const char* muxer;
  const char* ext;
  const char* mime;
};

// In order of preference.
inline constexpr Codec kCodecs[] = {
    {"x264enc", "mp4mux", "mp4", "video/mp4"},
    {"vp9enc", "webmmux", "webm", "video/webm"},
    {"vp8enc", "webmmux", "webm", "video/webm"},
};

// The encoders to try, by element name, in order: all of kCodecs unless a
// test narrows them to one.
void use_encoders(std::vector<std::string> encoders);

struct Film {
  std::string id;    // the recording's id
  std::string name;  // "<stem>.<ext>"
  std::string mime;
};

// Starts encoding a film of `width` x `height` pixels into a new recording
// named after `stem`. Errors: "film-size-or-sequence" (a frame size
// frame_shape refuses), "recorder-unavailable", "recorder-failed" and the
// store's begin errors ("film-name", "film-busy", …).
Result<Film> begin(std::string_view stem, std::uint64_t width, std::uint64_t height);

// Encodes frame `sequence` of film `id` (see check_frame). Errors: "film-id"
// (unknown), "film-size-or-sequence", "recorder-failed" (also for every
// frame after a failure).
Status frame(std::string_view id, std::uint64_t sequence, std::span<const std::uint8_t> rgba);

// Ends film `id`, stores it in its recording and answers its bytes; the film
// is gone afterwards, whatever the outcome. Errors: "film-id",
// "recorder-empty" (no frame), "recorder-failed", "recorder-timeout" and the
// store's append and finish errors.
Result<std::vector<std::uint8_t>> finish(std::string_view id);

// Stops film `id` and deletes its recording; an unknown id is no error.
void discard(std::string_view id);

}  // namespace film_encoder
