// The Documents folder and the known-file commands: the page's access to the
// user's own documents without access to the file system.
//
// list_documents() lists the projects (.kiv) and stitch documents (.tessal) in
// the user's Documents folder and makes each listed file a known path;
// read_document_preview(), rename_known_file() and delete_known_file() act
// only on known paths (chosen in a dialog, opened with the application, saved
// or listed in this run), anything else answers "path was not chosen in this
// session"; pick_document() lets the user choose a file to open.
//
//   auto listed = documents_folder::list_documents(platform::folders().documents());
//   auto picture = documents_folder::read_document_preview(path, &Keyring::embedded);
//
// Failed file operations answer the operating system's error text, e.g.
// "No such file or directory (os error 2)".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/documents_folder/file_dialogs.h"
#include "document-codec/keyring.h"
#include "engine/result.h"

namespace documents_folder {

namespace fs = std::filesystem;

inline constexpr const char* kInvalidFileName = "invalid file name";
inline constexpr const char* kNameTaken = "a file of that name already exists";
inline constexpr const char* kPublicationInvalid = "publication.invalid";
inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// One row of the document list.
struct DocEntry {
  std::string name;            // file name with extension (invalid UTF-8 replaced by U+FFFD)
  std::string path;            // the full path (same replacement)
  std::uint64_t size = 0;      // bytes
  std::uint64_t modified = 0;  // milliseconds since 1970 UTC; 0 when unknown or earlier
};

// {name, path, size, modified}.
nlohmann::json to_json(const DocEntry& entry);

// The documents in `folder` (created when missing), newest first; entries of
// equal time keep the folder's order. `folder` carries the platform's error
// when the Documents folder cannot be resolved; that error is the answer.
engine::Result<std::vector<DocEntry>> list_documents(const engine::Result<fs::path>& folder);

// The preview of a known document as a PNG data URL, or nullopt when it has
// none. A sealed document is read only up to its preview; a plain JSON one is
// scanned in 64 KiB reads for its "preview" member.
engine::Result<std::optional<std::string>> read_document_preview(const fs::path& path,
                                                                 document_codec::Keyring (*keyring)());

// Renames a known file within its folder and answers the new path (which
// becomes known; the old one stays known). The extension must stay, or move
// from the older to the current one of the same kind. An existing file of the
// new name is never replaced.
engine::Result<std::string> rename_known_file(const fs::path& path, std::string_view new_name);

// Deletes a known file.
engine::Status delete_known_file(const fs::path& path);

// Asks the open dialog for a document or machine file, or with `kind` ("svg",
// "dxf" or "picture") for a file to import; the chosen path becomes known.
// nullopt when the user cancels; "documents.access" for a choice that is no
// file path or an unknown kind.
engine::Result<std::optional<std::string>> pick_document(const OpenDialog& dialog,
                                                         const std::optional<std::string>& kind = std::nullopt);

// Whether `png` is a plain PNG of at most 2048 x 2048 pixels: more than 32
// bytes, the PNG signature, "IHDR" at offset 12, and width and height (big
// endian at offsets 16 and 20) each from 1 to 2048.
bool is_preview_png(std::span<const std::uint8_t> png);

// The lower-cased (ASCII) extension of a path's file name without the dot;
// "" when there is none or it is not valid UTF-8.
std::string lower_extension(const fs::path& path);

// A path's text with invalid UTF-8 replaced by U+FFFD.
std::string path_text(const fs::path& path);

// The operating system's text for `error_number`, with the number.
std::string os_error_text(int error_number);

}  // namespace documents_folder
