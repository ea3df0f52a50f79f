/*
 * Holds the fixed list that pairs each command name with the executor its body runs on, and
 * answers lookups against it. Router::dispatch asks it where a call goes and refuses names it
 * lacks, and Registry::insert ends the program for a body whose name has no row. The array size
 * must change along with the rows: one row too many does not compile, while a missing one leaves
 * an entry with an empty name that runs as router, the enum's zero value.
 */
#include "app/commands/command_table.h"

#include <array>

namespace commands {
namespace {

using enum Runs;

// clang-format off
constexpr std::array<CommandSpec, 64> kCommands{{
    // application shell, opened files, update check
    {"opened_files", router},
    {"read_opened_file", router},
    {"desktop_update_check", task},
    // documents folder and known files
    {"list_documents", router},
    {"read_document_preview", router},
    {"rename_known_file", router},
    {"delete_known_file", router},
    {"pick_document", blocking},
    // prepared and protected documents
    {"document_prepare", blocking},
    {"document_publish", blocking},
    {"document_decode", blocking},
    {"document_discard", router},
    {"document_preview", blocking},
    // recovery slots
    {"recovery_begin", router},
    {"recovery_read", blocking},
    {"recovery_write", blocking},
    {"recovery_archive", blocking},
    // tablet document bridge and export staging
    {"ios_document", blocking},
    {"ios_adopt_document", blocking},
    {"ios_read_document", blocking},
    {"ios_read_companion", blocking},
    {"ios_save_files", blocking},
    {"ios_stage_media", blocking},
    {"ios_export_pending", task},
    {"ios_export_stage", task},
    {"ios_export_destination", task},
    {"ios_export_publish", blocking},
    {"ios_export_discard", task},
    // export and print of files
    {"export_file", task},
    {"export_files", task},
    {"print_file", task},
    {"desktop_machine_export", blocking},
    {"machine_export_publish", task},
    // stitch-out videos
    {"film_begin", blocking},
    {"film_chunk", blocking},
    {"film_finish", blocking},
    {"film_discard", blocking},
    {"film_publish", blocking},
    {"film_encode_begin", blocking},
    {"film_encode_frame", blocking},
    {"film_encode_finish", blocking},
    {"film_encode_discard", blocking},
    // fonts
    {"list_system_fonts", router},
    {"read_system_font", router},
    // the picture import's memory check
    {"available_memory", router},
    {"outline_font_preferences", blocking},
    {"outline_font_read", blocking},
    {"outline_font_write", blocking},
    {"outline_font_remove", blocking},
    {"outline_font_migrate", blocking},
    {"stitch_font_library_read", router},
    {"stitch_font_library_write", router},
    // hand-off and account
    {"account_context", blocking},
    {"account_http", task},
    {"account_native", blocking},
    {"handoff_configure", task},
    {"handoff_peers", blocking},
    {"handoff_pending", blocking},
    {"handoff_read", blocking},
    {"handoff_ack", blocking},
    {"handoff_send", blocking},
    {"handoff_status", blocking},
    {"handoff_cancel", router},
    {"handoff_suspend", router},
}};
// clang-format on

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run and
// callers may keep it.
std::span<const CommandSpec> command_table() { return kCommands; }

std::optional<Runs> runs_of(std::string_view name) {
  // A linear scan that takes the first match, so a second row with the same name would have no
  // effect. Whole names are compared: film_encode finds nothing although four rows start with it.
  for (const CommandSpec& spec : kCommands)
    if (spec.name == name) return spec.runs;
  return std::nullopt;
}

}  // namespace commands
