/*
 * Carries out the hand-off calls on the running node and the store folder of its scope. A send
 * goes from the prepared document to an outbound copy, from there to the opened body in memory and
 * on to the peer. On the receiving side, pending lists what waits, read hands out a document, and
 * ack closes the transfer once the recovery slot holds its tab. Staging a copy and acknowledging
 * run under the service's queue lock.
 */
#include "app/handoff/transfers.h"

#include "app/document_recovery/document_recovery.h"
#include "app/handoff/payload.h"
#include "app/handoff/store.h"
#include "app/protected_documents/file_reading.h"
#include "app/protected_documents/prepared_documents.h"

namespace handoff {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Both members stem from one call of current(), so tab ids are built with the same scope the
// folder was opened for.
struct Scoped {
  State::Running running;
  Store store;
};

// The running node and its store folder.
Result<Scoped> scoped(const Service& service) {
  auto running = service.state->current();
  if (!running) return running.error();
  auto store = Store::open(service.host.storage, running->scope);
  if (!store) return store.error();
  return Scoped{std::move(*running), std::move(*store)};
}

// A document held in memory, as the node reads it.
class MemoryReader : public lan_transfer::ByteReader {
 public:
  // Keeps a reference only: the bytes must outlive the reader.
  explicit MemoryReader(const Bytes& bytes) : bytes_(bytes) {}
  // Hands out the smaller of the room given and the bytes left, and 0 at the end: a body of 10
  // bytes read in pieces of 4 gives 4, 4, 2, 0. The position never passes the size, so the
  // subtraction cannot wrap.
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return n;
  }

 private:
  const Bytes& bytes_;
  std::size_t at_ = 0;
};

// Finishes a send job whatever the outcome.
class SendJob {
 public:
  SendJob(State& state, std::string id) : state_(state), id_(std::move(id)) {}
  ~SendJob() { state_.finish_send(id_); }
  SendJob(const SendJob&) = delete;
  SendJob& operator=(const SendJob&) = delete;

 private:
  State& state_;
  std::string id_;
};

// The prepared file supplies the announcement and the input for staging; the body sent is taken
// from the outbound copy. Any error after staging leaves that copy in place for a retry under the
// same transfer id.
Result<json> send_staged(const Service& service, const State::Running& running, const std::string& peer_id,
                         const std::string& document_id, const std::string& transfer_id, const CancelFlag& cancel) {
  auto prepared = protected_documents::handoff_prepared(service.host.storage, document_id);
  if (!prepared) return prepared.error();
  if (prepared->size > lan_transfer::kMaxDocumentBytes) return fail(codes::limit, "the document is above 128 MiB");
  lan_transfer::IncomingInfo info{transfer_id, prepared->transfer_kind, prepared->size, prepared->digest,
                                  handoff_payload::kJsonEncoding};
  auto store = Store::open(service.host.storage, running.scope);
  if (!store) return store.error();
  {
    // Held for the staging alone, so that two sends cannot both pass the budget check before
    // either has copied its file. It is released before the network transfer, which would
    // otherwise hold up every other user of the queue.
    std::lock_guard queue(service.state->queue());
    if (auto staged = store->stage_outbound(transfer_id, prepared->path, prepared->size); !staged) {
      return staged.error();
    }
  }
  auto copy = store->path(transfer_id, kOutboundExtension);
  if (!copy) return copy.error();
  std::error_code ec;
  // The copy may stem from an earlier attempt, so its length is examined separately from that of
  // the prepared file, and before it is read into memory.
  const auto length = fs::file_size(*copy, ec);
  if (ec) return fail(codes::storage, "the outbound copy cannot be examined");
  if (length > lan_transfer::kMaxDocumentBytes) return fail(codes::limit, "the outbound copy is above 128 MiB");
  auto sealed = protected_documents::read_file(*copy);
  // The answer has two layers: the read may fail, or succeed without a value. Both end the send
  // here.
  if (!sealed || !*sealed) return fail(codes::storage, "the outbound copy cannot be read");
  auto body = handoff_payload::outgoing(service.host.storage.keyring(), **sealed, info);
  if (!body) return body.error();
  sealed->reset();  // only the body goes on the wire

  MemoryReader reader(*body);
  auto result = running.node->send_reader(peer_id, info, reader, cancel);
  if (!result) return result.error();
  // With any other status the copy stays: the receiver has not opened the document yet, and a
  // later send or status call can still need it or remove it.
  if (*result == kOpened) store->remove(transfer_id, kOutboundExtension);
  return json{{"status", *result}, {"transfer", json(lan_transfer::info_json(info))}};
}

}  // namespace

Result<json> peers(const Service& service) {
  auto running = service.state->current();
  if (!running) return running.error();
  json out = json::array();
  for (const auto& peer : running->node->peers()) out.push_back(json(lan_transfer::peer_json(peer)));
  return out;
}

Result<json> send(const Service& service, const std::string& peer_id, const std::string& document_id,
                  const std::string& transfer_id) {
  auto running = service.state->current();
  if (!running) return running.error();
  auto cancel = service.state->start_send(transfer_id);
  if (!cancel) return cancel.error();
  // Created only after start_send has accepted the id. Were it made earlier, a refused start would
  // finish a job that this call never began.
  SendJob job(*service.state, transfer_id);
  return send_staged(service, *running, peer_id, document_id, transfer_id, *cancel);
}

// Asks the peer, not the local files. This also completes a send that ended before the document
// was opened: once the peer reports opened, the outbound copy is dropped here. Any other status
// leaves it alone.
Result<std::string> status(const Service& service, const std::string& peer_id, const std::string& transfer_id) {
  auto running = service.state->current();
  if (!running) return running.error();
  auto result = running->node->status(peer_id, transfer_id);
  if (!result) return result.error();
  if (*result == kOpened) {
    // The store folder is needed only to drop the outbound copy.
    auto store = Store::open(service.host.storage, running->scope);
    if (!store) return store.error();
    auto copy = store->path(transfer_id, kOutboundExtension);
    if (!copy) return copy.error();
    store->remove(transfer_id, kOutboundExtension);
  }
  return result;
}

// Needs no running node and reports nothing back.
void cancel(const Service& service, const std::string& transfer_id) { service.state->cancel_send(transfer_id); }

// Markers only say which receipts to look at; the receipt decides whether a transfer is still
// pending. This avoids unsealing every opened receipt kept in the folder.
Result<json> pending(const Service& service) {
  auto at = scoped(service);
  if (!at) return at.error();
  auto markers = at->store.stems(kPendingExtension);
  if (!markers) return markers.error();
  json out = json::array();
  for (const std::string& stem : *markers) {
    auto receipt = at->store.listed_receipt(stem);
    if (!receipt) return receipt.error();
    // Either the marker has no receipt or the receipt was damaged and has just been moved aside;
    // the rest of the list goes on.
    if (!*receipt) continue;
    if ((*receipt)->status != kPending) {
      // An ack that stopped after writing the receipt leaves such a marker behind, and it is
      // cleared here.
      at->store.remove(stem, kPendingExtension);
      continue;
    }
    out.push_back({{"id", (*receipt)->info.id},
                   {"kind", (*receipt)->info.kind},
                   {"tabId", tab_id(at->running.scope, (*receipt)->info.id)}});
    // Counts the transfers listed, not the markers examined, so skipped markers do not use up the
    // limit.
    if (out.size() == kMaxPendingListed) break;
  }
  return out;
}

Result<Bytes> read(const Service& service, const std::string& transfer_id) {
  auto at = scoped(service);
  if (!at) return at.error();
  auto receipt = at->store.read_receipt(transfer_id);
  if (!receipt) return receipt.error();
  // An unknown id and a transfer already opened give the same error, since ack removes the
  // document of an opened one.
  if (!*receipt || (*receipt)->status != kPending) return fail(codes::document, "no pending transfer of that id");
  auto file = at->store.path(transfer_id, kDocumentExtension);
  if (!file) return file.error();
  auto stored = protected_documents::read_file(*file);
  if (!stored || !*stored) return fail(codes::storage, "the received document cannot be read");
  return handoff_payload::read(service.host.storage.keyring(), (*receipt)->info, **stored);
}

// Can be repeated: a refusal changes nothing, and a second ack of an opened transfer makes the
// same check and writes the same receipt again.
Status ack(const Service& service, const std::string& transfer_id) {
  auto at = scoped(service);
  if (!at) return at.error();
  std::lock_guard queue(service.state->queue());
  auto receipt = at->store.read_receipt(transfer_id);
  if (!receipt) return receipt.error();
  if (!*receipt) return fail(codes::document, "no transfer of that id");
  // Every kind other than "project" is looked up in the stitch slot.
  const char* slot = (*receipt)->info.kind == "project" ? kProjectSlot : kStitchSlot;
  auto saved = document_recovery::contains_tab(service.host.storage, slot, tab_id(at->running.scope, transfer_id));
  if (!saved) return saved.error();
  // Until the tab is saved there, the document in the store must stay, as it is removed below.
  if (!*saved) return fail(codes::storage, "the recovery slot does not hold the tab yet");
  // Only the status changes. `received` keeps the arrival time, from which the 30 days of an
  // opened receipt are counted.
  Receipt opened = std::move(**receipt);
  opened.status = kOpened;
  // The receipt comes before the removals. A stop in between leaves only surplus files beside an
  // opened receipt; in the reverse order it could leave a pending receipt whose document is gone.
  if (auto written = at->store.write_receipt(opened); !written) return written.error();
  at->store.remove(transfer_id, kPendingExtension);
  at->store.remove(transfer_id, kDocumentExtension);
  return Ok{};
}

}  // namespace handoff
