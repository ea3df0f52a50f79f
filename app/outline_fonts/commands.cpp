/*
 * Binds five command names to the store's functions and turns their results into replies. A
 * failure passes through as its error; a success becomes JSON, which for all but the read command
 * is the resulting preferences. The names listed at each registration stand in the same order as
 * the lambda's parameters after the call.
 */
#include "app/outline_fonts/commands.h"

#include "app/outline_fonts/outline_font_store.h"

namespace outline_fonts {

namespace {

commands::Reply answer(const commands::Result<Preferences>& prefs) {
  if (!prefs) return prefs.error();
  return commands::Answer(to_json(*prefs));
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add("outline_font_preferences", {}, [](const commands::Call&) { return answer(preferences()); });
  registry.add("outline_font_read", {"name"}, [](const commands::Call&, std::string name) -> commands::Reply {
    auto font = read_font(name);
    if (!font) return font.error();
    // The result and the optional inside it are separate layers: a name that isn't saved answers
    // null, not an error.
    return commands::Answer(*font ? commands::Json(**font) : commands::Json(nullptr));
  });
  // An omitted legacy flag counts as false, a user's own write.
  registry.add(
      "outline_font_write", {"name", "data", "favorite", "legacy"},
      [](const commands::Call&, std::string name, std::optional<std::string> data, std::optional<bool> favorite,
         std::optional<bool> legacy) { return answer(write_font(name, data, favorite, legacy.value_or(false))); });
  registry.add("outline_font_remove", {"name"},
               [](const commands::Call&, std::string name) { return answer(remove_font(name)); });
  registry.add("outline_font_migrate", {"favorites", "complete"},
               [](const commands::Call&, std::vector<std::string> favorites, bool complete) {
                 return answer(migrate(favorites, complete));
               });
}

}  // namespace outline_fonts
