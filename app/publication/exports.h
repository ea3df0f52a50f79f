// The export and print commands: the page's finished files put on disk or
// on the printer.
//
// The page produces every exported file as bytes (machine files, worksheet
// PDFs, pictures, outlines, videos, the font-library backup). These
// functions are the command bodies:
//   export_file            one file through a save dialog
//   export_files           several plain files into a chosen folder
//   desktop_machine_export machine files with their companions, staged in
//                          the cache, then copied into place
//   print_file             a PDF handed to the system print command
// Plain files pass the export file check (file_guard.h) before any dialog
// opens; machine files pass their own. Every write goes through the atomic
// replacement of protected_documents, so a failed export never leaves a
// half-written file or damages the one it was to replace, and no export
// replaces a file the user did not confirm (placement.h).
//
//   auto path = publication::export_file("Sheet.pdf", pdf, {});
//   if (!path) return path.error();          // "publication.invalid", ...
//   if (!*path) return Answer(nullptr);      // the user cancelled
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/router.h"
#include "app/publication/file_guard.h"

namespace publication {

using commands::NamedFile;
using commands::Sidecar;

// The folder of the application cache where machine exports are staged.
inline constexpr const char* kStagingFolder = "machine-prepared";

// Saves `data` where the user chooses in a save dialog that proposes
// `default_name` and filters by its extension; answers the path written
// (remembered as a known path), or nullopt when the dialog was cancelled.
// Companions are refused, and so is a chosen name whose extension differs
// from the proposed one. Errors: kInvalid, "documents.io".
commands::Result<std::optional<std::string>> export_file(const std::string& default_name, ByteView data,
                                                         const std::vector<Sidecar>& sidecars);

// Saves plain files into a folder the user chooses; answers their number,
// or nullopt when cancelled. A name already taken in the folder gives the
// file a free name ("Sheet (2).pdf"). Errors: kInvalid (a companion, or a
// file the check refuses), the operating system's message when the folder
// cannot be created, kAccess, "documents.io".
commands::Result<std::optional<std::size_t>> export_files(const std::vector<NamedFile>& files);

// Saves machine files (dst, exp, pes, jef, vp3, xxx, tap) with their inf and
// bmp companions: one file through a save dialog (`folder` false; its
// companions go beside it) or several into a chosen folder (`folder` true,
// free names as export_files). Answers the number of files, companions not
// counted, or nullopt when cancelled. Errors: kInvalid, kAccess (the
// destination cannot take the files, or a companion would replace a file
// the dialog did not confirm), "documents.io".
commands::Result<std::optional<std::size_t>> desktop_machine_export(const std::vector<NamedFile>& files, bool folder);

// Prints a PDF: writes it into a private temporary folder (mode 0700) and
// starts the system print command on it without waiting; the folder is
// removed once the command has ended. Errors: kInvalid (an unsafe name, not
// ".pdf", not beginning "%PDF-"), the operating system's message when the
// file cannot be written or the print command cannot be started.
engine::Status print_file(const std::string& name, ByteView data);

}  // namespace publication
