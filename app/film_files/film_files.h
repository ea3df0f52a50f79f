// The film recording store: a stitch-out film that the page streams to the
// native side piece by piece instead of keeping it in memory.
//
// A recording is a file in its own folder "<cache>/film-recordings/<id>/",
// named at begin. Pieces arrive numbered from 0 and are appended only in
// order; finish checks that the bytes are a real MP4 or WebM file; publish
// hands the finished file to a document destination; discard deletes the
// folder. At most two recordings are live at a time, and begin removes the
// folders that earlier runs left behind.
//
//   auto id = film_files::begin("rose-film.mp4");           // "1b4e28ba-…"
//   film_files::append(*id, 0, first_piece);               // then 1, 2, …
//   auto done = film_files::finish(*id);                    // {id, mime, byte_length}
//   film_files::discard(*id);
//
// Every error is answered as one of the "film-" or "recorder-" codes below.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/ios_documents/ios_documents.h"
#include "engine/result.h"

namespace film_files {

using engine::Result;
using engine::Status;

inline constexpr const char* kName = "film-name";
inline constexpr const char* kLock = "film-lock";
inline constexpr const char* kBusy = "film-busy";
inline constexpr const char* kCache = "film-cache";
inline constexpr const char* kId = "film-id";
inline constexpr const char* kSequence = "film-sequence";
inline constexpr const char* kBinaryRequired = "film-binary-required";
inline constexpr const char* kSizeOrSequence = "film-size-or-sequence";
inline constexpr const char* kClosed = "film-closed";
inline constexpr const char* kWrite = "film-write";
inline constexpr const char* kRead = "film-read";
inline constexpr const char* kEmpty = "recorder-empty";
inline constexpr const char* kInvalid = "recorder-invalid";
inline constexpr const char* kNotReady = "film-not-ready";
inline constexpr const char* kPhotosUnavailable = "film-photos-unavailable";
inline constexpr const char* kPublishFailed = "film-publish-failed";

inline constexpr const char* kFolder = "film-recordings";
inline constexpr std::size_t kMaxLive = 2;
inline constexpr std::size_t kMaxChunk = 8 * 1024 * 1024;
inline constexpr std::uint64_t kMaxTotal = 128ull * 1024 * 1024;

// Whether `name` may name a recording: a safe file-name component longer than
// three characters ending ".mp4" or ".webm" (case-sensitive).
bool valid_name(std::string_view name);

// Reads the "x-film-sequence" header: an unsigned decimal number with an
// optional leading "+" that fits 64 bits, visible ASCII only; else nullopt.
std::optional<std::uint64_t> parse_sequence(std::string_view text);

// Whether an "x-film-id" header holds only visible ASCII characters and tabs.
bool valid_id_header(std::string_view text);

// Opens a new recording file named `name` and answers its id (a version 4
// UUID). Errors: "film-name", "film-lock", "film-busy", "film-cache".
Result<std::string> begin(std::string_view name);

// Appends chunk number `sequence` of recording `id`. Refused, changing
// nothing: an unknown id ("film-id"); a sequence other than the next, a
// finished recording, an empty chunk, one over 8 MiB or a total over 128 MiB
// ("film-size-or-sequence"); a closed file ("film-closed"). A failed write is
// "film-write".
Status append(std::string_view id, std::uint64_t sequence, std::span<const std::uint8_t> chunk);

struct Finished {
  std::string id;
  std::string mime;  // "video/mp4" or "video/webm"
  std::uint64_t byte_length = 0;
};

// Flushes recording `id`, checks the file's signature against its name and
// marks it finished. Errors: "film-id", "recorder-empty" (finished already,
// no chunk or 11 bytes at most), "film-closed", "film-write", "film-read",
// "recorder-invalid".
Result<Finished> finish(std::string_view id);

// Forgets recording `id` and deletes its folder; an unknown id is no error.
Status discard(std::string_view id);

// Hands finished recording `id` to the document destination `target_id`
// through `app`, releasing the destination afterwards, and answers the
// destination's answer. Errors: "film-id", "film-not-ready",
// "film-photos-unavailable" (no destination: there is no photo library).
Result<nlohmann::json> publish(const ios_documents::Application& app, std::string_view id,
                               std::optional<std::string_view> target_id);

}  // namespace film_files
