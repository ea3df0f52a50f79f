// The Documents-folder commands: list_documents, read_document_preview,
// rename_known_file, delete_known_file and pick_document.
#pragma once

#include "app/commands/router.h"

namespace documents_folder {

void register_commands(commands::Registry& registry);

}  // namespace documents_folder
