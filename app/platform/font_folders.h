// The folders the system keeps its installed fonts in.
//
// Generic code asks platform::font_folders() and never names the folders
// itself (font_folders_linux.cpp: the font directories of fontconfig's
// configuration, which include the user's own, such as ~/.local/share/fonts).
// The folders are given as configured; they may not exist, and their
// subfolders hold fonts too.
//
//   for (const auto& folder : platform::font_folders()) walk(folder);
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// Read from the configuration at every call, so a test can point
// FONTCONFIG_FILE at a configuration of its own.
std::vector<std::filesystem::path> font_folders();

}  // namespace platform
