/*
 * Registers the page's document commands and translates between their arguments and the
 * prepared-document functions. Each handler calls its function, passes an error on unchanged and
 * wraps a result as a JSON answer or raw bytes. The handlers keep no state of their own: the
 * documentId that document_prepare answers is what ties a later publish or discard to the same
 * file.
 */
#include "app/protected_documents/commands.h"

#include "app/documents_folder/documents_folder.h"
#include "app/protected_documents/prepared_documents.h"

namespace commands {

// A document kind argument, given by its name ("project", "stitch", ...).
template <>
struct Decode<document_codec::Kind> {
  static constexpr const char* expected = "a document kind";
  static std::optional<document_codec::Kind> from(const Json& v) {
    // Tested first because get would throw on a value that is no string.
    if (!v.is_string()) return std::nullopt;
    return document_codec::kind_from_name(v.get<std::string>());
  }
};

}  // namespace commands

namespace protected_documents {
namespace {

using commands::Answer;
using commands::Call;
using commands::Reply;

// A blocking body that fails on the pool answers this.
constexpr const char* kFault = "documents.io";

// An absent text becomes JSON null, so the page can tell "no preview" from an error.
Answer optional_text(const std::optional<std::string>& text) {
  return text ? Answer(nlohmann::json(*text)) : Answer(nullptr);
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add(
      "document_prepare", {"kind", "json", "preview"},
      [](const Call&, Kind kind, std::string json, std::optional<std::string> preview) -> Reply {
        auto prepared = document_prepare(application_storage(), kind, json, preview);
        if (!prepared) return prepared.error();
        return Answer(to_json(*prepared));
      },
      kFault);
  registry.add(
      "document_publish", {"documentId", "name", "knownPath", "targetId"},
      [](const Call&, std::string document_id, std::string name, std::optional<std::string> known_path,
         std::optional<std::string> /*target_id: used by tablets only*/) -> Reply {
        auto written = document_publish(application_storage(), {document_id, name, known_path},
                                        &documents_folder::platform_save_dialog);
        if (!written) return written.error();
        // Two layers: the outer result carries an error, the inner optional is empty when the user
        // cancelled the dialog. Cancelling therefore answers null and is no failure.
        if (!*written) return Answer(nullptr);
        return Answer(nlohmann::json{{"path", **written}});
      },
      kFault);
  // No argument names are listed because the handler takes the call's body and content type as
  // they came; the body may be binary.
  registry.add(
      "document_decode", {},
      [](const Call& call) -> Reply {
        auto body = document_decode(application_storage(), call.content_type, call.body);
        if (!body) return body.error();
        // Moved, since a decoded document can be large and the local copy is not needed again.
        return Answer(commands::RawBytes{std::move(*body)});
      },
      kFault);
  registry.add(
      "document_discard", {"documentId"},
      [](const Call&, std::string document_id) -> Reply {
        if (auto discarded = document_discard(application_storage(), document_id); !discarded) {
          return discarded.error();
        }
        return Answer(nullptr);
      },
      kFault);
  registry.add(
      "document_preview", {"path"},
      [](const Call&, std::string path) -> Reply {
        auto preview = documents_folder::read_document_preview(path, &document_codec::Keyring::embedded);
        if (!preview) return preview.error();
        return optional_text(*preview);
      },
      kFault);
}

}  // namespace protected_documents
