// The six tablet document commands: ios_stage_media, ios_adopt_document,
// ios_read_document, ios_read_companion, ios_save_files and ios_document.
#pragma once

#include "app/commands/router.h"

namespace ios_documents {

void register_commands(commands::Registry& registry);

}  // namespace ios_documents
