// The export and print commands.
#pragma once

#include "app/commands/router.h"

namespace publication {

// Registers export_file, export_files, desktop_machine_export, print_file
// and machine_export_publish (the tablet's staged export, which answers
// kInvalid here).
//
// export_file and print_file also take the file's bytes as the request body
// itself (Content-Type application/octet-stream), the name then in the header
// x-tessaline-name as percent-encoded UTF-8: a large file then reaches the
// body without being decoded from a JSON array of numbers.
void register_commands(commands::Registry& registry);

}  // namespace publication
