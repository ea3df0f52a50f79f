/*
 * Exposes the film encoder to the page as four commands, each a thin wrapper that unpacks the
 * call, hands it to the encoder and turns the result into a reply. A film's id, answered by the
 * begin command, is what the other three name it by.
 */
#include "app/film_encoder/commands.h"

#include "app/film_encoder/film_encoder.h"

namespace film_encoder {
namespace {

using commands::Answer;
using commands::Call;
using commands::Json;
using commands::Reply;

// film_encode_frame's request: the headers name the film and the frame, the
// body is the picture (or nothing, for the picture before).
Reply encode_frame(const Call& call) {
  // A request whose headers cannot be read is refused here, before the film is looked up.
  auto request = read_frame_request(call.headers, call.content_type);
  if (!request) return request.error();
  if (auto encoded = frame(request->id, request->sequence, call.body); !encoded) return encoded.error();
  return Answer(nullptr);
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add(
      "film_encode_begin", {"stem", "width", "height"},
      [](const Call&, std::string stem, std::uint64_t width, std::uint64_t height) -> Reply {
        auto film = begin(stem, width, height);
        if (!film) return film.error();
        return Answer(Json{{"id", film->id}, {"name", film->name}, {"mime", film->mime}});
      },
      kFailed);
  // No argument names are listed because the handler reads the headers and body itself.
  registry.add("film_encode_frame", {}, encode_frame, kFailed);
  registry.add(
      "film_encode_finish", {"id"},
      [](const Call&, std::string id) -> Reply {
        auto bytes = finish(id);
        if (!bytes) return bytes.error();
        // The bytes are moved into a raw reply, so a large film is neither copied here nor written
        // as JSON.
        return Answer(commands::RawBytes{std::move(*bytes)});
      },
      kFailed);
  registry.add(
      "film_encode_discard", {"id"},
      [](const Call&, std::string id) -> Reply {
        discard(id);
        return Answer(nullptr);
      },
      kFailed);
}

}  // namespace film_encoder
