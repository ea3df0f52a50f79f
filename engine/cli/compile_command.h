// tessaline-cli compile: a project document into its stitch plan.
#pragma once

namespace engine::cli {

// tessaline-cli compile PROJECT [--tie-stitches] [--snap SNAP.json] [--plan OUT.json]
// Prints the plan's statistics; --plan writes the packed plan as JSON.
// Exit status 0 when the project compiles, 1 when it does not, 2 on usage errors.
int runCompile(int argc, char** argv);

}  // namespace engine::cli
