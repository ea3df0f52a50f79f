// export_file and export_files: plain files that passed the export file check.
#include <system_error>

#include "app/known_paths/known_paths.h"
#include "app/platform/dialogs.h"
#include "app/publication/exports.h"
#include "app/publication/placement.h"
#include "app/util/atomic_file.h"
#include "app/util/utf8.h"

namespace publication {

namespace fs = std::filesystem;

// A cancelled dialog gives a successful result holding an empty optional, so callers can tell it
// from a refusal or a failed write, which are errors.
commands::Result<std::optional<std::string>> export_file(const std::string& default_name, ByteView data,
                                                         const std::vector<Sidecar>& sidecars) {
  if (!sidecars.empty()) return engine::Error{kInvalid, "export_file writes no companions"};
  if (auto checked = helper(default_name, data); !checked) return checked.error();

  // Kept in lower case for the comparison after the dialog: for a.pdf the choice b.PDF still
  // matches, while b.png is refused.
  const std::string ext = extension(default_name);
  platform::SaveDialog dialog;
  dialog.suggested_name = default_name;
  if (!ext.empty()) dialog.filter = platform::FileFilter::for_extension(ext);
  std::optional<fs::path> chosen = platform::dialogs().save_file(dialog);
  if (!chosen) return std::optional<std::string>();
  // The dialog confirmed replacing exactly this path; a changed extension
  // would write a different kind of file than the one checked.
  if (extension(chosen->filename().string()) != ext)
    return engine::Error{kInvalid, "the chosen name has another extension"};

  if (auto written = util::atomic_bytes(*chosen, data); !written) return written.error();
  // Reached after a successful write. The path is remembered as chosen; the returned text goes
  // through make_valid_utf8 because a file name may hold bytes that are not UTF-8.
  known_paths::remember_path(*chosen);
  return std::optional<std::string>(util::make_valid_utf8(chosen->string()));
}

commands::Result<std::optional<std::size_t>> export_files(const std::vector<NamedFile>& files) {
  // The whole batch is checked before the folder dialog opens, so one refused file means that
  // nothing is written.
  for (const NamedFile& file : files) {
    if (file.sidecars && !file.sidecars->empty()) return engine::Error{kInvalid, "export_files writes no companions"};
    if (auto checked = helper(file.name, file.data); !checked) return checked.error();
  }
  std::optional<fs::path> folder = platform::dialogs().choose_folder();
  if (!folder) return std::optional<std::size_t>();

  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return engine::Error{ec.message(), "creating " + folder->string()};
  std::vector<std::vector<std::string>> groups;
  // Each file forms a group of one, so the name to write for files[i] is (*names)[i][0].
  for (const NamedFile& file : files) groups.push_back({file.name});
  auto names = free_names(*folder, groups);
  if (!names) return engine::Error{kAccess, "no free names in " + folder->string()};
  // The first failed write ends the loop with its error; the count is returned once every file is
  // written.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (auto written = util::atomic_bytes(*folder / (*names)[i][0], files[i].data); !written) return written.error();
  return std::optional<std::size_t>(files.size());
}

}  // namespace publication
