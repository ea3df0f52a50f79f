/*
 * Keeps one process-wide pointer to the dialogs in use, read by dialogs() and swapped by
 * install_dialogs(). It starts at an implementation that answers every question as cancelled.
 */
#include "app/platform/dialogs.h"

#include <atomic>

namespace platform {
namespace {

// Without a shell there is nobody to ask.
class NoDialogs final : public Dialogs {
 public:
  std::optional<std::filesystem::path> save_file(const SaveDialog&) override { return std::nullopt; }
  std::optional<std::filesystem::path> open_file(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::filesystem::path> choose_folder() override { return std::nullopt; }
};

NoDialogs no_dialogs;
std::atomic<Dialogs*> current{&no_dialogs};

}  // namespace

FileFilter FileFilter::for_extension(std::string extension) {
  std::string label = extension;
  // Only a to z change, whatever the locale: "kiv" becomes "KIV".
  for (char& c : label)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return {std::move(label), {std::move(extension)}};
}

Dialogs& dialogs() { return *current.load(); }

// Null puts the cancelling dialogs back, so dialogs() always has an object to return.
void install_dialogs(Dialogs* installed) { current.store(installed ? installed : &no_dialogs); }

}  // namespace platform
