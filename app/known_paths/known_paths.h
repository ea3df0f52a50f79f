// Which files the page may reach: the known paths, the file-name check and
// the reading of opened files.
//
// The page runs web content and may name any path, so the native half lets it
// reach only files the user brought into this run: chosen in a dialog, opened
// with the application, saved, listed from Documents. Commands that reveal or
// change a file by path ask is_known_path(); every native writer checks a
// bare file name with safe_name() before joining it to a folder.
//
//   known_paths::remember_path(chosen);
//   if (!known_paths::is_known_path(path)) return commands::fail(known_paths::kNotChosen);
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "app/commands/router.h"

namespace known_paths {

// The answer for a path the user did not bring into this run.
inline constexpr const char* kNotChosen = "path was not chosen in this session";
inline constexpr const char* kNotOpenable = "not an openable file type";

// A thread-safe set of paths compared as paths, component by component: a
// doubled or trailing separator and a "." component inside the path do not
// make two paths different; letter case and ".." components do. Paths are
// stored as given, never canonicalised.
class PathSet {
 public:
  void insert(const std::filesystem::path& path);
  bool contains(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> keys_;
};

// Adds a path to the process-wide set of known paths (never removed).
void remember_path(const std::filesystem::path& path);
// Whether a path equal to `path` was remembered in this run.
bool is_known_path(const std::filesystem::path& path);

// Whether `name` may serve as one file-name component: not empty, not "." or
// "..", and free of NUL, "/" and "\". Nothing else is judged.
bool safe_name(std::string_view name);

// Whether the final component of `path` has one of the fourteen openable
// extensions (kiv, dst, exp, pes, jef, png, jpg, jpeg, svg, dxf, tap,
// lqstitch, tessal, loomquill), compared after ASCII lower-casing.
bool has_openable_extension(std::string_view path);

// The whole file at `path` for the page: only a path handed to the page in
// this run (opened_files::was_handed_over) or a known path; the canonical path
// must have an openable extension; the canonical path becomes known. The INF
// colour companion of such a DST or EXP (opened_files::is_inf_companion) is
// read too, and stays unknown. Errors:
// kNotChosen, kNotOpenable, or the operating system's error text.
commands::Result<commands::Bytes> read_opened_file(const std::string& path);

}  // namespace known_paths
