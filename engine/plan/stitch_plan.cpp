/*
 * Translates commands to names and back through one table indexed by the enum value, so the table
 * must keep the order of Command; an unknown name gives nothing.
 */
#include "engine/plan/stitch_plan.h"

#include <array>

namespace engine::plan {

namespace {

constexpr std::array<std::string_view, 6> kCommandNames = {"stitch", "jump", "trim", "colorChange", "stop", "end"};

}  // namespace

std::string_view commandName(Command cmd) { return kCommandNames[static_cast<std::size_t>(cmd)]; }

std::optional<Command> commandFromName(std::string_view name) {
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    if (kCommandNames[i] == name) return static_cast<Command>(i);
  }
  return std::nullopt;
}

}  // namespace engine::plan
