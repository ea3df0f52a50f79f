/*
 * Works out names for exported files from string edits and a look at the disk, creating and
 * reserving nothing. For each group free_names tries numbers in turn, building candidates with
 * numbered and testing them with occupied. with_extension and numbered share one rule for where an
 * extension begins.
 */
#include "app/publication/placement.h"

#include <set>
#include <system_error>

namespace publication {
namespace {

constexpr int kMaxNumber = 999;

// Where the extension of `name` begins (its last dot, unless that dot opens
// the name), or the end of the name.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == name.npos || dot == 0 || name == "..") return name.size();
  return dot;
}

// Number 1 is the plain name; from 2 on, "Rose.exp" becomes "Rose (2).exp" and "README" becomes
// "README (2)".
std::string numbered(std::string_view name, int number) {
  if (number == 1) return std::string(name);
  std::size_t at = extension_start(name);
  std::string out(name.substr(0, at));
  out += " (" + std::to_string(number) + ")";
  out += name.substr(at);
  return out;
}

}  // namespace

std::string with_extension(std::string_view name, std::string_view ext) {
  std::size_t at = extension_start(name);
  std::string out(name.substr(0, at));
  out += '.';
  out += ext;
  return out;
}

bool occupied(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::optional<std::vector<std::vector<std::string>>> free_names(const std::filesystem::path& folder,
                                                                const std::vector<std::vector<std::string>>& groups) {
  std::vector<std::vector<std::string>> placed;
  std::set<std::string> taken;
  for (const auto& group : groups) {
    std::optional<std::vector<std::string>> chosen;
    for (int number = 1; number <= kMaxNumber && !chosen; ++number) {
      std::vector<std::string> names;
      bool free = true;
      // One number serves the whole group, so a clash on one name moves its companions on too.
      for (const std::string& name : group) {
        names.push_back(numbered(name, number));
        free = free && !taken.contains(names.back()) && !occupied(folder / names.back());
      }
      if (free) chosen = std::move(names);
    }
    if (!chosen) return std::nullopt;
    // Nothing is on disk yet, so later groups learn of these names only through this set.
    taken.insert(chosen->begin(), chosen->end());
    placed.push_back(std::move(*chosen));
  }
  return placed;
}

}  // namespace publication
