// The five tablet export-staging commands. On the tablet an export is
// staged under an operation id, a destination is chosen and the staged files
// are published into it. The desktop writes machine files through its own
// export commands, so here each command decodes its arguments as the tablet
// does, drops them and answers "iOS only" (a malformed target id of
// ios_export_stage: "iosDocuments.error.access"). Nothing is kept or written.
#pragma once

#include <optional>
#include <string>

#include "app/commands/router.h"

namespace ios_export {

// The answer of ios_export_stage to a target id, given or not.
engine::Error stage_answer(const std::optional<std::string>& target_id);

void register_commands(commands::Registry& registry);

}  // namespace ios_export
