// The check of a file the page asks to save outside the machine-file path.
//
// export_file and export_files write bytes that the page produced under a
// name the page chose. Before any dialog opens, each file must have a safe
// name, a size of 1 byte to 512 MiB, one of a short list of extensions, and
// content that really is what its extension says (a PDF begins "%PDF-", a
// ZIP is the font-library backup and nothing else, ...). Machine files and
// their companions are not on the list: they go through
// desktop_machine_export, which checks them by its own rule.
//
//   if (auto checked = publication::helper(name, data); !checked)
//     return checked.error();  // "publication.invalid"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace publication {

using ByteView = std::span<const std::uint8_t>;

// The one error of every refused export.
inline constexpr const char* kInvalid = "publication.invalid";

// The largest file the generic export commands write (512 MiB).
inline constexpr std::size_t kMaxFileBytes = 536'870'912;

// Passes when `name` is a safe file-name component, `data` holds 1 to
// kMaxFileBytes bytes and its content fits the extension:
//   pdf "%PDF-" · png the 8-byte PNG signature · jpg, jpeg FF D8 FF · bmp "BM"
//   svg UTF-8 text containing "<svg" · dxf UTF-8 text containing "SECTION"
//   and "EOF" · zip font_backup() · mp4 "ftyp" at offset 4 (at least 12 bytes)
//   · webm 1A 45 DF A3.
// Any other extension is refused. The error is always kInvalid; its detail
// says why, for the log.
engine::Status helper(std::string_view name, ByteView data);

// The extension of the final path component of `name` in ASCII lower case:
// the text after its last ".", empty when the component has no dot, only a
// leading one, or when `name` is not valid UTF-8.
std::string extension(std::string_view name);

// `text` with ASCII letters in lower case, as extensions are compared.
std::string lower_ascii(std::string_view text);

// Whether `data` is a font-library backup: a ZIP archive of exactly one
// entry "tessa-line-font-library.json", stored or deflated, with matching
// local and central headers, no data descriptor, nothing after the end
// record, a correct CRC-32, and a JSON object {kind: "tessa-line-font-library",
// version: 1, fonts: at most 4096 entries}. Inflating never produces more
// than the declared size plus one byte, so a forged size cannot make it grow.
bool font_backup(ByteView data);

}  // namespace publication
