// Prepared documents and publishing: how the page saves, hands off and
// decodes documents without writing a file itself.
//
// document_prepare() checks a project or stitch document and its PNG preview,
// seals both into a container in the cache ("protected-documents/<id>.prepared")
// and remembers its digest under a fresh document id. document_publish()
// checks that the prepared file is still the one prepared, finds the place to
// write (a known path or remembered destination, else the save dialog), makes
// the design name inside the document follow the chosen file name, and copies
// the sealed file into place atomically. The page always ends with
// document_discard(). document_decode() is the opposite road: the bytes of a
// document file in, its plain JSON text out.
//
//   auto prepared = document_prepare(storage, Kind::project, json, preview_url);
//   auto written = document_publish(storage, {prepared->document_id, "Design.kiv", std::nullopt}, save_dialog);
//   if (written && !*written) { /* the user cancelled */ }
//   document_discard(storage, prepared->document_id);
//
// The prepared-document table is one process-wide lock, held for record
// changes and for the whole digest check of a publication or hand-off, and
// released before the destinations or known-path locks are taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/documents_folder/file_dialogs.h"
#include "app/protected_documents/file_reading.h"
#include "app/protected_documents/storage.h"
#include "document-codec/container.h"
#include "engine/result.h"

namespace protected_documents {

namespace fs = std::filesystem;
using document_codec::ByteView;
using document_codec::Kind;

inline constexpr const char* kAccessError = "documents.access";
// The most bytes document_decode takes: the largest body and preview.
inline constexpr std::uint64_t kMaxDecodeInput = 541'065'472;

// The handle the page publishes or hands off a prepared document with.
struct PreparedDocument {
  std::string document_id;
  std::uint64_t byte_length = 0;
  Kind kind = Kind::project;
};
// {documentId, byteLength, kind}.
nlohmann::json to_json(const PreparedDocument& document);

// What publish needs to know.
struct PublishRequest {
  std::string document_id;
  std::string name;                       // file name with extension
  std::optional<std::string> known_path;  // the document's file, when it has one
};

// A prepared document checked for sending to another device.
struct HandoffFile {
  fs::path path;
  std::string digest;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
  std::string transfer_kind;  // "project" or "stitch"
};

// Seals `json` and `preview` (a PNG data URL) as a prepared document.
// Errors: "documents.tooLarge", "documents.invalid", "documents.random",
// "documents.key", "documents.authentication", "documents.io".
engine::Result<PreparedDocument> document_prepare(const Storage& storage, Kind kind, std::string_view json,
                                                  const std::optional<std::string>& preview);

// Writes a prepared document to its file and answers the path written, or
// nullopt when the user cancelled the save dialog. Errors: "documents.invalid",
// "documents.authentication" (the prepared file changed), "documents.access"
// (a known path that may not be written without asking), "documents.io",
// "a file of that name already exists" (the dialog's choice with the
// document's extension would replace a file the user did not choose), and the
// container's and destinations' codes.
engine::Result<std::optional<std::string>> document_publish(const Storage& storage, const PublishRequest& request,
                                                            const documents_folder::SaveDialog& save_dialog);

// The plain JSON text of a document file's bytes. `content_type` tells how
// the page sent them: "application/json" for a JSON array of byte values or
// {"data": Base64 text}; anything else for the raw bytes.
engine::Result<Bytes> document_decode(const Storage& storage, std::string_view content_type, ByteView request);

// Forgets a prepared document and removes its file (none is no error).
engine::Status document_discard(const Storage& storage, std::string_view document_id);

// The prepared file, checked against its record, for the hand-off.
engine::Result<HandoffFile> handoff_prepared(const Storage& storage, std::string_view document_id);

// The prepared file of `document_id`: "documents.invalid" unless the id is a
// UUID, "documents.io" when the cache folder cannot be had.
engine::Result<fs::path> prepared(const Storage& storage, std::string_view document_id);

// The current extension of a document kind: "kiv" or "tessal".
engine::Result<std::string> extension(Kind kind);

// Checks a document body of `kind`.
engine::Status validate_body(Kind kind, std::string_view json);

// The PNG bytes of a preview data URL (nullopt for none).
engine::Result<std::optional<Bytes>> preview_bytes(const std::optional<std::string>& data_url);

// The bytes of a document_decode request.
engine::Result<Bytes> decode_input(std::string_view content_type, ByteView request);

// The body with its design name changed to `new_name`.
engine::Result<std::string> rename_body(Kind kind, std::string_view body, std::string_view new_name);

}  // namespace protected_documents
