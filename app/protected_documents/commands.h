// The prepared-document commands: document_prepare, document_publish,
// document_decode, document_discard and document_preview.
#pragma once

#include "app/commands/router.h"

namespace protected_documents {

void register_commands(commands::Registry& registry);

}  // namespace protected_documents
