/*
 * Shows the native file choosers and answers the picked path, or nothing when the user cancels.
 * Each GtkDialogs method hops to the main thread, where run_chooser builds the chooser, lets the
 * method's callback set it up, runs it and releases it. The calling thread waits meanwhile, which
 * is why the callbacks can capture the dialog description by reference.
 */
#include "app/shell/dialogs_gtk.h"

#include "app/shell/main_thread.h"

namespace shell {
namespace {

// A glob that matches the extension in any letter case: "*.[kK][iI][vV]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    char lower = static_cast<char>(g_ascii_tolower(c)), upper = static_cast<char>(g_ascii_toupper(c));
    // A character without case stays as it is, so "vp3" gives "*.[vV][pP]3".
    if (lower == upper) pattern.push_back(c);
    else pattern.append({'[', lower, upper, ']'});
  }
  return pattern;
}

void add_filter(GtkFileChooser* chooser, const platform::FileFilter& filter) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter.label.c_str());
  for (const std::string& ext : filter.extensions) gtk_file_filter_add_pattern(f, any_case_pattern(ext).c_str());
  gtk_file_chooser_add_filter(chooser, f);  // takes the floating reference
}

// Runs one chooser on the main thread and answers the chosen path.
std::optional<std::filesystem::path> run_chooser(GtkWindow* parent, GtkFileChooserAction action,
                                                 const std::function<void(GtkFileChooser*)>& prepare) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  prepare(GTK_FILE_CHOOSER(native));
  std::optional<std::filesystem::path> chosen;
  // Blocks in a nested main loop until the user answers, so other main-thread events and posted
  // jobs can run before this returns.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    // The name is null when the choice has no local path, which then answers like a cancel;
    // otherwise the string is ours to free.
    if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
      chosen = std::filesystem::path(path);
      g_free(path);
    }
  }
  g_object_unref(native);
  return chosen;
}

}  // namespace

std::optional<std::filesystem::path> GtkDialogs::save_file(const platform::SaveDialog& dialog) {
  // parent_ is called inside the job because it must run on the main thread.
  return main_thread::call([&] {
    return run_chooser(parent_(), GTK_FILE_CHOOSER_ACTION_SAVE, [&](GtkFileChooser* c) {
      // GTK 3 leaves this off by default; without it an existing file could be picked with no
      // question asked.
      gtk_file_chooser_set_do_overwrite_confirmation(c, TRUE);
      if (dialog.folder) gtk_file_chooser_set_current_folder(c, dialog.folder->c_str());
      gtk_file_chooser_set_current_name(c, dialog.suggested_name.c_str());
      if (dialog.filter) add_filter(c, *dialog.filter);
    });
  });
}

std::optional<std::filesystem::path> GtkDialogs::open_file(const platform::OpenDialog& dialog) {
  return main_thread::call([&] {
    return run_chooser(parent_(), GTK_FILE_CHOOSER_ACTION_OPEN, [&](GtkFileChooser* c) {
      for (const platform::FileFilter& filter : dialog.filters) add_filter(c, filter);
    });
  });
}

std::optional<std::filesystem::path> GtkDialogs::choose_folder() {
  return main_thread::call(
      [&] { return run_chooser(parent_(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, [](GtkFileChooser*) {}); });
}

}  // namespace shell
