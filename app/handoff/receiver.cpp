/*
 * Decides whether an inbound transfer may be taken, answers for transfers already known, and
 * stores new ones. Every path starts with check, which tests the run against the service, the
 * account and the vault. A known transfer is answered from its receipt through status and prior,
 * which do not take the queue lock; a new body goes through receive, which holds that lock while
 * receive_locked admits, reads, seals and writes. The lock keeps two transfers from both being
 * admitted into the same remaining room.
 */
#include "app/handoff/receiver.h"

#include "app/handoff/payload.h"
#include "document-codec/container.h"

namespace handoff {
namespace {

using lan_transfer::IncomingInfo;
using lan_transfer::Membership;
using Bytes = std::vector<std::uint8_t>;

// Sticks at the largest value instead of wrapping, so huge announced sizes cannot add up to a
// small sum that passes the budget.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

bool same_announcement(const IncomingInfo& a, const IncomingInfo& b) {
  return a.digest == b.digest && a.size == b.size && a.kind == b.kind && a.encoding == b.encoding;
}

// Refuses a newcomer the store has no room for.
Status admit(const std::vector<Receipt>& receipts, const IncomingInfo& info) {
  if (receipts.size() > kMaxReceipts) return fail(codes::limit, "more than 2,048 receipts");
  std::size_t unfinished = 0;
  std::uint64_t bytes = 0;
  for (const Receipt& r : receipts) {
    if (r.status == kOpened) continue;
    ++unfinished;
    bytes = saturating_add(bytes, saturating_add(r.info.size, kUnfinishedOverhead));
  }
  // With 32 already waiting the newcomer would be the 33rd, hence >= and not >.
  if (unfinished >= kMaxUnfinished) return fail(codes::limit, "32 transfers wait to be opened");
  // The newcomer needs its own overhead too; it is taken off the limit here instead of being added
  // to the sum.
  if (saturating_add(bytes, info.size) > kMaxUnfinishedBytes - kUnfinishedOverhead) {
    return fail(codes::limit, "the unfinished transfers' budget is spent");
  }
  return Ok{};
}

}  // namespace

Status Receiver::check() {
  auto state = state_.lock();
  // The local tests come first, so a finished run is refused without asking the account or the
  // vault. A membership counts as expired in the very second of expires_at.
  if (!state || state->generation() != run_.generation || lan_transfer::now() >= run_.expires_at) {
    return fail(codes::unavailable, "the node's run is over");
  }
  if (!host_.account) return fail(codes::account, "no account half");
  auto context = host_.account->resolve();
  if (!context || context->environment != run_.environment) {
    return fail(codes::account, "the account context changed");
  }
  auto answer = vault(host_, run_.environment, nlohmann::json::object());
  if (!answer) return answer.error();
  const auto enabled = answer->find("enabled");
  const auto record = answer->find("record");
  // The tests for a missing field stand before the use of that field, and anything but a JSON true
  // counts as off.
  if (enabled == answer->end() || *enabled != true || record == answer->end() ||
      record_account_id(*record) != run_.account_id) {
    return fail(codes::account, "hand-off is off or another account signed in");
  }
  return Ok{};
}

Result<std::string> Receiver::status(const Membership& sender, const std::string& transfer_id) {
  if (auto admitted = check(); !admitted) return admitted.error();
  auto store = Store::open(host_.storage, run_.scope);
  if (!store) return store.error();
  auto receipt = store->read_receipt(transfer_id);
  if (!receipt) return receipt.error();
  if (!*receipt) return std::string("unknown");
  if ((*receipt)->sender != sender.tls_key_id) return fail(codes::authentication, "another device sent this transfer");
  return (*receipt)->status;
}

Result<std::string> Receiver::prior(const Membership& sender, const IncomingInfo& info) {
  // status has already run the admission test and compared the sender, so only the announcement is
  // left to compare.
  auto known = status(sender, info.id);
  if (!known || *known == "unknown") return known;
  auto store = Store::open(host_.storage, run_.scope);
  if (!store) return store.error();
  auto receipt = store->read_receipt(info.id);
  if (!receipt) return receipt.error();
  // The receipt is read a second time without the queue lock, so it can have been removed since
  // status saw it.
  if (!*receipt) return fail(codes::protocol, "the receipt went away");
  if (!same_announcement((*receipt)->info, info)) return fail(codes::protocol, "a resend that differs from the first");
  return known;
}

Result<std::string> Receiver::receive(lan_transfer::IncomingTransfer& transfer) {
  auto state = state_.lock();
  if (!state) return fail(codes::unavailable, "the service is gone");
  // The local state is declared before the guard and so released after it, which keeps the mutex
  // alive until it is unlocked.
  std::lock_guard queue(state->queue());
  return receive_locked(*state, transfer);
}

Result<std::string> Receiver::receive_locked(State& state, lan_transfer::IncomingTransfer& transfer) {
  const IncomingInfo& info = transfer.info;
  if (auto admitted = check(); !admitted) return admitted.error();
  auto store = Store::open(host_.storage, run_.scope);
  if (!store) return store.error();
  auto listed = store->receipts();
  if (!listed) return listed.error();
  // Opened transfers are purged before the newcomer is measured against the limits, and both
  // happen before a buffer is allocated.
  if (auto room = admit(store->purge_opened(std::move(*listed)), info); !room) return room.error();
  auto received = handoff_payload::incoming(host_.storage.keyring(), info);
  if (!received) return received.error();
  const std::span<std::uint8_t> body = received->bytes();
  auto last_check = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < body.size();) {
    // The generation is compared before each chunk because that is cheap; the full check asks the
    // account and the vault, so it runs only once more than a second has passed.
    if (state.generation() != run_.generation) return fail(codes::cancelled, "the service was reconfigured");
    if (std::chrono::steady_clock::now() - last_check > kRecheckInterval) {
      if (auto admitted = check(); !admitted) return admitted.error();
      last_check = std::chrono::steady_clock::now();
    }
    const std::size_t want = std::min(kReceiveChunk, body.size() - at);
    auto got = transfer.reader.read(body.subspan(at, want));
    // A read of zero bytes has to end the loop, since at would no longer advance.
    if (!got || *got == 0) return fail(codes::connection, "the document ended early");
    at += *got;
  }

  auto sealed = handoff_payload::receive(host_.storage.keyring(), info, std::move(*received));
  if (!sealed) return sealed.error();

  // The sender may have sent a known transfer in full again, so the receipt decides here whether
  // anything is written.
  auto existing = store->read_receipt(info.id);
  if (!existing) return existing.error();
  if (*existing) {
    // The same transfer sent again: nothing is written.
    if ((*existing)->sender != transfer.sender.tls_key_id || (*existing)->info.digest != info.digest) {
      return fail(codes::protocol, "this transfer id is taken by another document");
    }
    return (*existing)->status;
  }
  // Time has passed since the last check, so admission is tested once more right before the first
  // write.
  if (auto admitted = check(); !admitted) return admitted.error();
  // The order is document, receipt, marker. A crash after the first write leaves a document
  // without a receipt, and one after the second leaves a receipt without its marker; the start-up
  // purge can mend both. A receipt written first could name a document that does not exist.
  if (auto written = store->write(info.id, kDocumentExtension, *sealed); !written) return written.error();
  if (auto written = store->write_receipt({info, transfer.sender.tls_key_id, kPending, lan_transfer::now()});
      !written) {
    return written.error();
  }
  if (auto marked = store->write(info.id, kPendingExtension, {}); !marked) return marked.error();
  return std::string(kPending);
}

}  // namespace handoff
