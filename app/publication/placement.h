// Where exported files land: companion names and free names in a folder.
//
// An export never replaces a file the user did not confirm. A save dialog
// asks before its chosen file is replaced; a folder dialog asks nothing, so
// files exported into a folder take free names instead: "Rose (2).exp" with
// "Rose (2).inf" beside it when "Rose.exp" or "Rose.inf" is already there.
//
//   auto names = publication::free_names(folder, {{"Rose.exp", "Rose.inf"}});
//   if (!names) return commands::fail(publication::kAccess);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace publication {

// The answer for a destination that cannot take the export.
inline constexpr const char* kAccess = "documents.access";

// `name` with its extension replaced by `ext`; a name without an extension
// (see publication::extension) gets "." and `ext` appended.
std::string with_extension(std::string_view name, std::string_view ext);

// Whether `path` names something that exists (a dangling link counts).
bool occupied(const std::filesystem::path& path);

// For each group of names that belong together (a file and its companions),
// the names it takes in `folder`: its own when none of them is occupied
// there or taken by an earlier group, else the same names with " (2)",
// " (3)", ... before each extension. nullopt when no free names are found.
std::optional<std::vector<std::vector<std::string>>> free_names(const std::filesystem::path& folder,
                                                                const std::vector<std::vector<std::string>>& groups);

}  // namespace publication
