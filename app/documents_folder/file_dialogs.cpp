/*
 * Turns the platform's answer to a save or open dialog into a DialogChoice, passing the caller's
 * one filter along.
 */
#include "app/documents_folder/file_dialogs.h"

#include "app/platform/dialogs.h"

namespace documents_folder {
namespace {

DialogChoice choice_of(const std::optional<std::filesystem::path>& path) {
  // An empty answer becomes the default DialogChoice, whose outcome is cancelled and whose path is
  // empty.
  if (!path) return {};
  return {DialogChoice::Outcome::path, *path};
}

}  // namespace

DialogChoice platform_save_dialog(std::string_view suggested_name, const FileFilter& filter) {
  return choice_of(platform::dialogs().save_file({.suggested_name = std::string(suggested_name),
                                                  .filter = platform::FileFilter{filter.label, filter.extensions}}));
}

DialogChoice platform_open_dialog(const FileFilter& filter) {
  return choice_of(platform::dialogs().open_file({.filters = {platform::FileFilter{filter.label, filter.extensions}}}));
}

}  // namespace documents_folder
