// The native dialogs over GtkFileChooserNative (portal dialogs where the
// desktop offers them), modal over the "main" window.
//
//   shell::GtkDialogs dialogs([&] { return main_window; });
//   platform::install_dialogs(&dialogs);
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "app/platform/dialogs.h"

namespace shell {

class GtkDialogs final : public platform::Dialogs {
 public:
  // `parent` answers the window the dialogs belong to (on the main thread).
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::optional<std::filesystem::path> save_file(const platform::SaveDialog& dialog) override;
  std::optional<std::filesystem::path> open_file(const platform::OpenDialog& dialog) override;
  std::optional<std::filesystem::path> choose_folder() override;

 private:
  std::function<GtkWindow*()> parent_;
};

}  // namespace shell
