// The native file dialogs that command bodies open: save, open and folder.
//
// Bodies run on worker threads and call these directly; the shell's GTK
// implementation (shell/dialogs_gtk.cpp) hops to the main thread, runs the
// dialog modally over the "main" window and hands the choice back. Never call
// them while holding a lock. Without a shell (unit tests), every dialog
// answers "cancelled" unless a test installs its own Dialogs.
//
//   auto path = platform::dialogs().save_file({.suggested_name = "Rose.kiv",
//                                              .filter = platform::FileFilter::for_extension("kiv")});
//   if (!path) return commands::Answer(nullptr);  // the user cancelled
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
  std::string label;                    // shown to the user: "KIV"
  std::vector<std::string> extensions;  // without dot, matched in any letter case

  // One extension, labelled with it in capitals.
  static FileFilter for_extension(std::string extension);
};

struct SaveDialog {
  std::string suggested_name;
  std::optional<FileFilter> filter;
  std::optional<std::filesystem::path> folder;  // where it opens, when known
};

struct OpenDialog {
  std::vector<FileFilter> filters;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen path, or nullopt when the user cancels. A save dialog asks
  // before an existing file is replaced.
  virtual std::optional<std::filesystem::path> save_file(const SaveDialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> open_file(const OpenDialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> choose_folder() = 0;
};

// The installed dialogs.
Dialogs& dialogs();
// Installs the dialogs every later call uses (the shell at start-up, or a
// test); the caller keeps `installed` alive while it is installed.
void install_dialogs(Dialogs* installed);

}  // namespace platform
