/*
 * Answers all five staging commands with an error and touches no state. Four of them return
 * ios_only() at once; ios_export_stage goes through stage_answer(), which looks at the target id
 * first.
 */
#include "app/ios_export/commands.h"

#include "app/ios_documents/ios_documents.h"
#include "app/util/random_id.h"

namespace ios_export {
namespace {

using commands::Call;
using commands::NamedFile;
using commands::Reply;

engine::Error ios_only() { return engine::Error{ios_documents::kIosOnly, "export staging belongs to the tablet"}; }

}  // namespace

engine::Error stage_answer(const std::optional<std::string>& target_id) {
  // An absent id skips this check, so nullopt and a well-formed UUID both end in ios_only(); a
  // present but malformed text gets kAccessError.
  if (target_id && !util::is_uuid_text(*target_id)) {
    return engine::Error{ios_documents::kAccessError, "the target id is no UUID"};
  }
  return ios_only();
}

void register_commands(commands::Registry& registry) {
  registry.add("ios_export_pending", {}, [](const Call&) -> Reply { return ios_only(); });
  registry.add("ios_export_discard", {"operationId"}, [](const Call&, std::string) -> Reply { return ios_only(); });
  // The names stand in the order of the lambda's parameters after Call, so change both lists
  // together.
  registry.add("ios_export_stage", {"operationId", "files", "targetId"},
               [](const Call&, std::string, std::vector<NamedFile>, std::optional<std::string> target_id) -> Reply {
                 return stage_answer(target_id);
               });
  registry.add("ios_export_destination", {"operationId", "targetId"},
               [](const Call&, std::string, std::optional<std::string>) -> Reply { return ios_only(); });
  registry.add("ios_export_publish", {"operationId"}, [](const Call&, std::string) -> Reply { return ios_only(); });
}

}  // namespace ios_export
