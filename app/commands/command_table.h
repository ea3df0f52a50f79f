// The fixed table of the page's command names and where each body runs.
//
// The table is the router's whole notion of which calls it handles: a name in
// it is always answered, a name outside it (compared byte for byte, so case
// matters) is not handled. Bodies are registered apart (registrations.cpp).
//
//   if (auto runs = commands::runs_of("opened_files")) ...  // Runs::router
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/commands/router.h"

namespace commands {

struct CommandSpec {
  std::string_view name;
  Runs runs;
};

// Every command of the table, in a fixed order.
std::span<const CommandSpec> command_table();

// Where `name` runs, or nullopt when it is not in the table.
std::optional<Runs> runs_of(std::string_view name);

}  // namespace commands
