// desktop_machine_export: machine files and their companions, staged in the
// cache and then copied into place.
//
// Staging first means every byte is on disk before the user is asked where
// it goes, and every destination file is then an atomic copy of a complete
// staged file. The staging folder is private to one call (a fresh UUID) and
// removed whatever the outcome.
#include <algorithm>
#include <array>
#include <system_error>

#include "app/known_paths/known_paths.h"
#include "app/platform/dialogs.h"
#include "app/platform/folders.h"
#include "app/publication/exports.h"
#include "app/publication/placement.h"
#include "app/util/atomic_file.h"
#include "app/util/random_id.h"

namespace publication {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 7> kMachineExtensions = {"dst", "exp", "pes", "jef", "vp3", "xxx", "tap"};
constexpr std::array<std::string_view, 2> kCompanionExtensions = {"inf", "bmp"};

bool is_machine(std::string_view ext) { return std::ranges::find(kMachineExtensions, ext) != kMachineExtensions.end(); }
bool is_companion(std::string_view ext) {
  return std::ranges::find(kCompanionExtensions, ext) != kCompanionExtensions.end();
}

engine::Error invalid(std::string detail) { return engine::Error{kInvalid, std::move(detail)}; }
engine::Error no_access(std::string detail) { return engine::Error{kAccess, std::move(detail)}; }

// One NamedFile as staged: its name first, then its companions' names.
using StagedGroup = std::vector<std::string>;

// The staging folder of one call, removed with everything in it when the
// call ends.
class Staging {
 public:
  static commands::Result<Staging> create() {
    auto cache = platform::folders().cache();
    if (!cache) return invalid("no cache folder");
    fs::path path = *cache / kStagingFolder / util::random_uuid();
    std::error_code ec;
    if (!fs::create_directories(path, ec)) return invalid("staging folder: " + ec.message());
    return Staging(std::move(path));
  }
  Staging(Staging&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  Staging(const Staging&) = delete;
  ~Staging() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

commands::Result<std::vector<StagedGroup>> stage(const Staging& staging, const std::vector<NamedFile>& files) {
  std::vector<StagedGroup> groups;
  for (const NamedFile& file : files) {
    if (!known_paths::safe_name(file.name)) return invalid("unsafe file name");
    if (auto written = util::atomic_bytes(staging.path() / file.name, file.data); !written) return written.error();
    StagedGroup group{file.name};
    for (const Sidecar& sidecar : file.sidecars.value_or(std::vector<Sidecar>{})) {
      if (!is_companion(lower_ascii(sidecar.ext))) return invalid("companion extension '" + sidecar.ext + "'");
      group.push_back(with_extension(file.name, sidecar.ext));
      if (auto written = util::atomic_bytes(staging.path() / group.back(), sidecar.data); !written)
        return written.error();
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

engine::Status check_staged(const std::vector<StagedGroup>& groups) {
  bool any_machine = false;
  for (const StagedGroup& group : groups) {
    for (const std::string& name : group) {
      const std::string ext = extension(name);
      if (!known_paths::safe_name(name) || !(is_machine(ext) || is_companion(ext)))
        return invalid("'" + name + "' is not a machine file or companion");
      any_machine = any_machine || is_machine(ext);
    }
  }
  if (!any_machine) return invalid("no machine file");
  return engine::Ok{};
}

struct Copy {
  fs::path from, to;
};

// Destinations in a chosen folder, under free names.
commands::Result<std::optional<std::vector<Copy>>> into_folder(const Staging& staging,
                                                               const std::vector<StagedGroup>& groups) {
  std::optional<fs::path> folder = platform::dialogs().choose_folder();
  if (!folder) return std::optional<std::vector<Copy>>();
  if (!folder->is_absolute()) return no_access("the folder is not a path");
  auto names = free_names(*folder, groups);
  if (!names) return no_access("no free names in " + folder->string());
  std::vector<Copy> copies;
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (std::size_t i = 0; i < groups[g].size(); ++i)
      copies.push_back({staging.path() / groups[g][i], *folder / (*names)[g][i]});
  return std::optional(std::move(copies));
}

// Destinations beside the path chosen in a save dialog. The dialog confirmed
// replacing the chosen path only: the file's companions may replace files
// beside it when that confirmation covered the file they belong to.
commands::Result<std::optional<std::vector<Copy>>> beside_chosen_file(const Staging& staging,
                                                                      const StagedGroup& group) {
  const std::string ext = extension(group.front());
  platform::SaveDialog dialog;
  dialog.suggested_name = group.front();
  dialog.filter = platform::FileFilter::for_extension(ext);
  std::optional<fs::path> chosen = platform::dialogs().save_file(dialog);
  if (!chosen) return std::optional<std::vector<Copy>>();
  if (!chosen->is_absolute() || !chosen->has_filename() || !chosen->has_parent_path())
    return no_access("the chosen location is not a file path");
  fs::path target = chosen->parent_path() / with_extension(chosen->filename().string(), ext);
  const bool confirmed = target == *chosen && occupied(target);
  std::vector<Copy> copies;
  for (const std::string& name : group) {
    fs::path to = target.parent_path() / with_extension(target.filename().string(), extension(name));
    if (!confirmed && occupied(to)) return no_access(to.string() + " exists and was not confirmed");
    copies.push_back({staging.path() / name, std::move(to)});
  }
  return std::optional(std::move(copies));
}

}  // namespace

commands::Result<std::optional<std::size_t>> desktop_machine_export(const std::vector<NamedFile>& files, bool folder) {
  if (files.empty()) return invalid("no files");
  if (files.size() > 1 && !folder) return invalid("several files need a folder");
  auto staging = Staging::create();
  if (!staging) return staging.error();
  auto groups = stage(*staging, files);
  if (!groups) return groups.error();
  if (auto checked = check_staged(*groups); !checked) return checked.error();

  auto copies = folder ? into_folder(*staging, *groups) : beside_chosen_file(*staging, groups->front());
  if (!copies) return copies.error();
  if (!*copies) return std::optional<std::size_t>();
  for (const Copy& copy : **copies)
    if (auto copied = util::atomic_copy(copy.from, copy.to); !copied) return copied.error();
  return std::optional<std::size_t>(files.size());
}

}  // namespace publication
