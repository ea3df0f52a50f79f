/*
 * Connects the page's document commands to the functions of documents_folder. Each handler calls
 * one function, passes its error on unchanged and turns a success into JSON; the handlers keep no
 * state of their own. The known-path checks lie in the called functions, not here.
 */
#include "app/documents_folder/commands.h"

#include "app/documents_folder/documents_folder.h"
#include "app/platform/folders.h"

namespace documents_folder {
namespace {

using commands::Answer;
using commands::Call;
using commands::Reply;

// Nullopt becomes JSON null, so the page can tell "no preview" or "cancelled" from a failure,
// which arrives as an error.
Answer optional_text(const std::optional<std::string>& text) {
  return text ? Answer(nlohmann::json(*text)) : Answer(nullptr);
}

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add("list_documents", {}, [](const Call&) -> Reply {
    // The folder is passed on as an unopened result; list_documents() answers its error if it has
    // one.
    auto entries = list_documents(platform::folders().documents());
    if (!entries) return entries.error();
    nlohmann::json list = nlohmann::json::array();
    for (const DocEntry& entry : *entries) list.push_back(to_json(entry));
    return Answer(std::move(list));
  });
  registry.add("read_document_preview", {"path"}, [](const Call&, std::string path) -> Reply {
    // The keyring goes in as a function and is called only once the file proves to be sealed.
    auto preview = read_document_preview(path, &document_codec::Keyring::embedded);
    if (!preview) return preview.error();
    return optional_text(*preview);
  });
  registry.add("rename_known_file", {"path", "newName"},
               [](const Call&, std::string path, std::string new_name) -> Reply {
                 auto renamed = rename_known_file(path, new_name);
                 if (!renamed) return renamed.error();
                 return Answer(nlohmann::json(*renamed));
               });
  registry.add("delete_known_file", {"path"}, [](const Call&, std::string path) -> Reply {
    if (auto deleted = delete_known_file(path); !deleted) return deleted.error();
    return Answer(nullptr);
  });
  registry.add(
      "pick_document", {"kind"},
      [](const Call&, std::optional<std::string> kind) -> Reply {
        auto picked = pick_document(&platform_open_dialog, kind);
        if (!picked) return picked.error();
        return optional_text(*picked);
      },
      "documents.io");
}

}  // namespace documents_folder
