// The command registrations of the export and print bodies, and the raw
// request form of export_file and print_file.
#include "app/publication/commands.h"

#include <optional>

#include "app/assets/asset_server.h"
#include "app/publication/exports.h"

namespace publication {
namespace {

using commands::Answer;
using commands::Call;
using commands::Json;
using commands::Reply;

constexpr const char* kNameHeader = "x-tessaline-name";

// The one file of export_file or print_file: from the JSON arguments
// {<name key>, data[, sidecars]}, or the raw form (the body is the data).
struct FileArgument {
  std::string name;
  std::vector<Sidecar> sidecars;
  std::optional<commands::Bytes> decoded;  // the data of the JSON form

  ByteView data(const Call& call) const { return decoded ? ByteView(*decoded) : ByteView(call.body); }
};

commands::Result<FileArgument> file_argument(const Call& call, std::string_view name_key, bool with_sidecars) {
  if (call.content_type.starts_with("application/octet-stream")) {
    auto header = call.header(kNameHeader);
    if (!header) return commands::decoding_error(call.name, kNameHeader, "is missing");
    return FileArgument{assets::percent_decode(*header), {}, std::nullopt};
  }
  auto args = commands::Arguments::parse(call);
  if (!args) return args.error();
  auto name = args->get<std::string>(call.name, name_key);
  if (!name) return name.error();
  auto data = args->get<commands::Bytes>(call.name, "data");
  if (!data) return data.error();
  FileArgument file{std::move(*name), {}, std::move(*data)};
  if (with_sidecars) {
    auto sidecars = args->get<std::optional<std::vector<Sidecar>>>(call.name, "sidecars");
    if (!sidecars) return sidecars.error();
    file.sidecars = std::move(*sidecars).value_or(std::vector<Sidecar>{});
  }
  return file;
}

// A count or a path, or null for a cancelled dialog.
template <typename T>
Reply answer_or_null(commands::Result<std::optional<T>> result) {
  if (!result) return result.error();
  return Answer(*result ? Json(**result) : Json(nullptr));
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add("export_file", {}, [](const Call& call) -> Reply {
    auto file = file_argument(call, "defaultName", true);
    if (!file) return file.error();
    return answer_or_null(export_file(file->name, file->data(call), file->sidecars));
  });
  registry.add("export_files", {"files"},
               [](const Call&, std::vector<NamedFile> files) -> Reply { return answer_or_null(export_files(files)); });
  registry.add(
      "desktop_machine_export", {"files", "folder"},
      [](const Call&, std::vector<NamedFile> files, bool folder) -> Reply {
        return answer_or_null(desktop_machine_export(files, folder));
      },
      "documents.io");
  registry.add("print_file", {}, [](const Call& call) -> Reply {
    auto file = file_argument(call, "name", false);
    if (!file) return file.error();
    if (auto printed = print_file(file->name, file->data(call)); !printed) return printed.error();
    return Answer(nullptr);
  });
  registry.add("machine_export_publish", {"operationId"}, [](const Call&, std::string) -> Reply {
    return engine::Error{kInvalid, "the staged export belongs to the tablet"};
  });
}

}  // namespace publication
