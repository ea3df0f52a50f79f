/*
 * Registers the hand-off commands as thin wrappers that pass the page's arguments to the process's
 * one service and turn results or errors into replies.
 */
#include "app/handoff/commands.h"

#include "app/handoff/enrolment.h"
#include "app/handoff/transfers.h"

namespace handoff {
namespace {

using commands::Answer;
using commands::Call;
using commands::Reply;

// What a body that throws answers.
constexpr const char* kFault = "handoff.storage";

}  // namespace

// The names listed for a command match the handler's parameters after `call` by position, so both
// must change together. The last argument is the code answered when the body throws; two commands
// leave it out.
void register_commands(commands::Registry& registry) {
  registry.add(
      "handoff_configure", {"enabled", "visible"},
      [](const Call& call, std::optional<bool> enabled, bool) -> Reply {
        // `visible` is required of the page but changes nothing here.
        if (call.window != "main") return fail(codes::unavailable, "only the main window configures hand-off");
        // A missing `enabled` starts with the choice stored in the vault, whereas true or false is
        // sent there as the new choice.
        return commands::json_reply(configure(service(), enabled));
      },
      codes::network);
  registry.add("handoff_suspend", {}, [](const Call&) -> Reply {
    service().state->suspend();
    return Answer(nullptr);
  });
  registry.add(
      "handoff_peers", {}, [](const Call&) -> Reply { return commands::json_reply(peers(service())); },
      codes::unavailable);
  registry.add(
      "handoff_send", {"peerId", "documentId", "transferId"},
      [](const Call&, std::string peer_id, std::string document_id, std::string transfer_id) -> Reply {
        return commands::json_reply(send(service(), peer_id, document_id, transfer_id));
      },
      codes::connection);
  registry.add(
      "handoff_status", {"peerId", "transferId"},
      [](const Call&, std::string peer_id, std::string transfer_id) -> Reply {
        return commands::json_reply(status(service(), peer_id, transfer_id));
      },
      codes::connection);
  registry.add("handoff_cancel", {"transferId"}, [](const Call&, std::string transfer_id) -> Reply {
    // The answer is null whether or not such a transfer was running.
    cancel(service(), transfer_id);
    return Answer(nullptr);
  });
  registry.add(
      "handoff_pending", {}, [](const Call&) -> Reply { return commands::json_reply(pending(service())); }, kFault);
  registry.add(
      "handoff_read", {"transferId"},
      [](const Call&, std::string transfer_id) -> Reply {
        auto body = read(service(), transfer_id);
        if (!body) return body.error();
        // The document goes to the page as raw bytes and not as JSON; an error still takes the
        // usual form.
        return Answer(commands::RawBytes{std::move(*body)});
      },
      kFault);
  registry.add(
      "handoff_ack", {"transferId"},
      [](const Call&, std::string transfer_id) -> Reply {
        // Only failure carries information here, so success becomes null.
        if (auto acked = ack(service(), transfer_id); !acked) return acked.error();
        return Answer(nullptr);
      },
      kFault);
}

}  // namespace handoff
