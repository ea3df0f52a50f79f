/*
 * Gives the page the system's fonts through two commands, one listing them and one answering a
 * font's bytes for a path.
 */
#include "app/system_fonts/commands.h"

#include "app/system_fonts/system_fonts.h"

namespace system_fonts {

void register_commands(commands::Registry& registry) {
  registry.add("list_system_fonts", {}, [](const commands::Call&) -> commands::Reply {
    // Made an array from the start, so that finding no fonts answers [] and not null.
    commands::Json list = commands::Json::array();
    for (const FontEntry& entry : list_system_fonts()) list.push_back(to_json(entry));
    return commands::Answer(std::move(list));
  });
  registry.add("read_system_font", {"path"}, [](const commands::Call&, std::string path) -> commands::Reply {
    auto bytes = read_system_font(path);
    if (!bytes) return bytes.error();
    return commands::Answer(commands::RawBytes{std::move(*bytes)});
  });
}

}  // namespace system_fonts
