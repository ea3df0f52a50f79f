/*
 * Binds the film command names to the recording store and translates between calls and replies on
 * one side and the store's results on the other. film_chunk takes its arguments from headers
 * because its body is the raw piece; the other commands take theirs by name. The handlers keep
 * nothing between calls: the id that film_begin answers ties the later calls to one recording.
 */
#include "app/film_files/commands.h"

#include "app/film_files/film_files.h"

namespace film_files {
namespace {

using commands::Answer;
using commands::Call;
using commands::Json;
using commands::Reply;

// For commands with nothing to report but success: an error passes through unchanged, success
// answers null.
Reply null_reply(const Status& status) {
  if (!status) return status.error();
  return Answer(nullptr);
}

// film_chunk's request: the headers name the recording and the piece, the
// body is the piece itself.
Reply chunk(const Call& call) {
  auto id = call.header("x-film-id");
  if (!id || !valid_id_header(*id)) return commands::fail(kId, "a missing or unreadable x-film-id");
  auto sequence_header = call.header("x-film-sequence");
  auto sequence = sequence_header ? parse_sequence(*sequence_header) : std::nullopt;
  if (!sequence) return commands::fail(kSequence, "a missing or unreadable x-film-sequence");
  const bool raw = call.content_type.empty() || call.content_type.starts_with("application/octet-stream");
  if (!raw) return commands::fail(kBinaryRequired, "the body is " + call.content_type);
  // The store applies the same limits again; testing here refuses a bad piece before the store's
  // lock is taken.
  if (call.body.empty() || call.body.size() > kMaxChunk) return commands::fail(kSizeOrSequence, "chunk size");
  return null_reply(append(*id, *sequence, call.body));
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add(
      "film_begin", {"name"},
      [](const Call&, std::string name) -> Reply { return commands::json_reply(film_files::begin(name)); }, kWrite);
  registry.add("film_chunk", {}, chunk, kWrite);
  registry.add(
      "film_finish", {"id"},
      [](const Call&, std::string id) -> Reply {
        auto done = film_files::finish(id);
        if (!done) return done.error();
        return Answer(Json{{"id", done->id}, {"mime", done->mime}, {"byteLength", done->byte_length}});
      },
      kWrite);
  registry.add(
      "film_discard", {"id"}, [](const Call&, std::string id) -> Reply { return null_reply(film_files::discard(id)); },
      kWrite);
  registry.add(
      "film_publish", {"id", "targetId"},
      [](const Call&, std::string id, std::optional<std::string> target_id) -> Reply {
        // The view borrows the text of target_id, which outlives the publish call. Without a
        // target it stays empty, which publish refuses.
        std::optional<std::string_view> target;
        if (target_id) target = *target_id;
        return commands::json_reply(publish(ios_documents::application(), id, target));
      },
      kPublishFailed);
}

}  // namespace film_files
