#include "app/document_recovery/commands.h"

#include "app/document_recovery/document_recovery.h"

namespace document_recovery {
namespace {

using commands::Answer;
using commands::Call;
using commands::Reply;

// A body that fails on the pool answers this.
constexpr const char* kFault = "documents.io";

}  // namespace

void register_commands(commands::Registry& registry) {
  registry.add(
      "recovery_begin", {},
      [](const Call&) -> Reply {
        const auto generation = recovery().begin(protected_documents::application_storage());
        return Answer(nlohmann::json{{"production", generation.production}, {"token", generation.token}});
      },
      kFault);
  registry.add(
      "recovery_read", {"slot"},
      [](const Call&, std::string slot) -> Reply {
        auto text = read_slot(protected_documents::application_storage(), slot);
        if (!text) return text.error();
        return Answer(commands::RawBytes{std::move(*text)});
      },
      kFault);
  // Both phases run in this body on the blocking pool: the generation check
  // first, then sealing and the file replacement, which re-checks that no
  // newer write or generation overtook this one.
  registry.add(
      "recovery_write", {"slot", "token", "revision", "text"},
      [](const Call&, std::string slot, std::string token, std::uint64_t revision,
         std::optional<std::string> text) -> Reply {
        auto accepted = recovery().accept_write(slot, token, revision);
        if (!accepted) return accepted.error();
        if (!*accepted) return Answer(false);
        auto stored = recovery().finish_write(protected_documents::application_storage(), **accepted, text);
        if (!stored) return stored.error();
        return Answer(*stored);
      },
      kFault);
  registry.add(
      "recovery_archive", {"slot", "text"},
      [](const Call&, std::string slot, std::string text) -> Reply {
        if (auto archived = archive(protected_documents::application_storage(), slot, text); !archived) {
          return archived.error();
        }
        return Answer(nullptr);
      },
      kFault);
}

}  // namespace document_recovery
