#include "app/ios_documents/commands.h"

#include "app/ios_documents/ios_documents.h"

namespace ios_documents {
namespace {

using commands::Answer;
using commands::Call;
using commands::Reply;

template <typename T>
Reply answer(Result<T> result) {
  if (!result) return result.error();
  return Answer(nlohmann::json(std::move(*result)));
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add("ios_stage_media", {"name", "data"}, [](const Call&, std::string name, Bytes data) -> Reply {
    return answer(stage_media(application(), name, data));
  });
  registry.add("ios_adopt_document", {"path"},
               [](const Call&, std::string path) -> Reply { return answer(adopt_document(application(), path)); });
  registry.add("ios_read_document", {"reference"}, [](const Call&, std::string reference) -> Reply {
    return answer(read_document(application(), reference, false));
  });
  registry.add("ios_read_companion", {"reference"}, [](const Call&, std::string reference) -> Reply {
    return answer(read_document(application(), reference, true));
  });
  registry.add("ios_save_files", {"targetId", "files"},
               [](const Call&, std::string target_id, std::vector<NamedFile> files) -> Reply {
                 return answer(save_files(application(), target_id, files));
               });
  registry.add("ios_document", {"request"},
               [](const Call&, nlohmann::json request) -> Reply { return answer(document(application(), request)); });
}

}  // namespace ios_documents
