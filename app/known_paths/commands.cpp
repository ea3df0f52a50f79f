/*
 * Passes read_opened_file on to the page: a failure answers with its error, a success moves the
 * bytes into a RawBytes answer.
 */
#include "app/known_paths/commands.h"

#include "app/known_paths/known_paths.h"

namespace known_paths {

void register_commands(commands::Registry& registry) {
  registry.add("read_opened_file", {"path"}, [](const commands::Call&, std::string path) -> commands::Reply {
    auto data = read_opened_file(path);
    if (!data) return data.error();
    return commands::Answer(commands::RawBytes{std::move(*data)});
  });
}

}  // namespace known_paths
