// The file dialogs the documents operations ask, as injected functions: the
// commands pass the platform's dialogs, tests pass fakes.
//
//   DialogChoice choice = save_dialog("Design.kiv", {"Tessaline", {"kiv"}});
//   if (choice.outcome == DialogChoice::Outcome::cancelled) return nullptr;
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace documents_folder {

// One named filter: the label the dialog shows and the extensions it admits
// (without dots).
struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;
};

struct DialogChoice {
  enum class Outcome {
    cancelled,  // the user closed the dialog
    path,       // the user chose `path`
    notAPath,   // the user chose a location that is no file-system path
  };
  Outcome outcome = Outcome::cancelled;
  std::filesystem::path path;
};

// A save dialog with a suggested file name and one filter; it confirms
// overwriting an existing file before answering.
using SaveDialog = std::function<DialogChoice(std::string_view suggested_name, const FileFilter& filter)>;
// An open dialog for one existing file with one filter.
using OpenDialog = std::function<DialogChoice(const FileFilter& filter)>;

// The platform's dialogs (platform::dialogs(), which the shell installs), as
// the commands use them.
DialogChoice platform_save_dialog(std::string_view suggested_name, const FileFilter& filter);
DialogChoice platform_open_dialog(const FileFilter& filter);

}  // namespace documents_folder
