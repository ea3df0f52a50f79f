/*
 * Binds six command names to the functions that do the work, each run over the process's
 * application(). The registry decodes the named arguments into the lambda's parameters, so the
 * name list and the parameters must keep the same order and number. Results and errors alike leave
 * through json_reply.
 */
#include "app/ios_documents/commands.h"

#include "app/ios_documents/ios_documents.h"

namespace ios_documents {
namespace {

using commands::Call;
using commands::Reply;

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add("ios_stage_media", {"name", "data"}, [](const Call&, std::string name, Bytes data) -> Reply {
    return commands::json_reply(stage_media(application(), name, data));
  });
  registry.add("ios_adopt_document", {"path"}, [](const Call&, std::string path) -> Reply {
    return commands::json_reply(adopt_document(application(), path));
  });
  registry.add("ios_read_document", {"reference"}, [](const Call&, std::string reference) -> Reply {
    return commands::json_reply(read_document(application(), reference, false));
  });
  // Shares read_document with the command above; only the last flag differs, and it selects the
  // companion request.
  registry.add("ios_read_companion", {"reference"}, [](const Call&, std::string reference) -> Reply {
    return commands::json_reply(read_document(application(), reference, true));
  });
  registry.add("ios_save_files", {"targetId", "files"},
               [](const Call&, std::string target_id, std::vector<NamedFile> files) -> Reply {
                 return commands::json_reply(save_files(application(), target_id, files));
               });
  // The request arrives as raw JSON, so its shape is checked in document() and not by the argument
  // decoding.
  registry.add("ios_document", {"request"}, [](const Call&, nlohmann::json request) -> Reply {
    return commands::json_reply(document(application(), request));
  });
}

}  // namespace ios_documents
