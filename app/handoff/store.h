// The hand-off store: one folder per account and environment in which
// received documents wait until the user has them open, the sealed receipt
// of every inbound transfer, and the outbound copies a sender keeps while a
// transfer is unfinished.
//
//   <data>/handoff-v1/<environment>-<account id>/     (handoff-test-v1 for test
//   keyrings)
//     <id>.receipt    sealed Receipt ("recent" container)        receiver
//     <id>.document   the received document, sealed              receiver,
//     until acknowledged <id>.pending    empty marker while the receipt is
//     pending  receiver <id>.outbound   copy of the prepared document being
//     sent   sender damaged/        receipts that cannot be read, with their
//     marker and
//                     document, kept 30 days for inspection
//
//   auto store = Store::open(storage, scope);              // creates the
//   folder auto receipt = store->read_receipt(id);                // nullopt:
//   none auto all = store->receipts();                          // oldest first
//
// Every file is replaced atomically. A damaged receipt never blocks the
// store: listings move it aside (logged without its content) and go on. The
// store takes no lock; its writers run under the service's queue lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/handoff/codes.h"
#include "app/protected_documents/storage.h"
#include "lan-transfer/messages.h"

namespace handoff {

namespace fs = std::filesystem;

inline constexpr const char* kStoreFolder = "handoff-v1";
inline constexpr const char* kTestStoreFolder = "handoff-test-v1";
inline constexpr const char* kDamagedFolder = "damaged";

inline constexpr const char* kReceiptExtension = "receipt";
inline constexpr const char* kDocumentExtension = "document";
inline constexpr const char* kPendingExtension = "pending";
inline constexpr const char* kOutboundExtension = "outbound";

inline constexpr std::uint64_t kMaxReceiptFile = 8192;
inline constexpr std::size_t kMaxReceipts = 2048;
inline constexpr std::size_t kMaxUnfinished = 32;
inline constexpr std::uint64_t kUnfinishedOverhead = 256;
inline constexpr std::uint64_t kMaxUnfinishedBytes = 536'870'912;
inline constexpr std::uint64_t kMaxOutboundBytes = 536'870'912;
inline constexpr std::uint64_t kOpenedKept = 2'592'000;   // 30 days
inline constexpr std::uint64_t kDamagedKept = 2'592'000;  // 30 days
inline constexpr std::uint64_t kOutboundKept = 86'400;    // 24 hours
inline constexpr std::uint64_t kOrphanDocumentKept = 86'400;
inline constexpr std::size_t kMaxScanEntries = 4096;

inline constexpr const char* kPending = "pending";
inline constexpr const char* kOpened = "opened";

// The record of one inbound transfer.
struct Receipt {
  lan_transfer::IncomingInfo info;  // the announcement as received
  std::string sender;               // the sender's tls_key_id
  std::string status;               // "pending" or "opened"
  std::uint64_t received = 0;       // Unix seconds
};

// The receipt's file content before sealing: compact JSON, members in the
// order info, sender, status, received.
std::string receipt_text(const Receipt& receipt);
// The strict reader of that text: all four members, nothing else, none
// twice; nullopt otherwise.
std::optional<Receipt> read_receipt_text(std::string_view text);

// "<environment>-<account id>": the environment exactly "sandbox" or
// "production", the account id 32 lower-case hex digits; else
// "handoff.account".
Result<std::string> scope(std::string_view environment, std::string_view account_id);

// The page's tab id of a received transfer: "handoff-<scope>-<id>".
std::string tab_id(std::string_view scope, std::string_view transfer_id);

// The seconds since the file was last modified; 0 for a time in the future.
std::optional<std::uint64_t> age_seconds(const fs::path& path);

class Store {
 public:
  // The scope folder under the storage's data folder, created with its
  // parents: "handoff.storage" when it cannot be had.
  static Result<Store> open(const protected_documents::Storage& storage, std::string_view scope);

  const fs::path& folder() const { return folder_; }

  // "<folder>/<id>.<extension>": "handoff.protocol" unless the id is a UUID.
  Result<fs::path> path(std::string_view id, std::string_view extension) const;

  // The receipt of `id`, nullopt when there is none. "handoff.storage" for a
  // file that cannot be read, is above 8,192 bytes, is no "recent"
  // container of the keyring, no receipt, or the receipt of another id.
  Result<std::optional<Receipt>> read_receipt(std::string_view id) const;
  Status write_receipt(const Receipt& receipt) const;

  // Replaces the file of `id` with `bytes`: "handoff.storage" on failure.
  Status write(std::string_view id, std::string_view extension, std::span<const std::uint8_t> bytes) const;
  // Removes the file of `id`; a failure is ignored (the file is only left
  // over).
  void remove(std::string_view id, std::string_view extension) const;

  // Every readable receipt, oldest `received` first (listing order among
  // equal times). A receipt that cannot be read, or whose stem is no UUID,
  // is moved aside; only a listing failure is an error ("handoff.storage").
  Result<std::vector<Receipt>> receipts() const;

  // Like read_receipt for a listed stem, but moves a damaged receipt (or
  // one whose stem is no UUID) aside and answers nullopt for it.
  Result<std::optional<Receipt>> listed_receipt(std::string_view stem) const;

  // Removes the receipt files of opened receipts received more than 30
  // days ago (errors ignored); answers the receipts that remain.
  std::vector<Receipt> purge_opened(std::vector<Receipt> receipts) const;

  // Makes sure the outbound copy of `id` holds the prepared document:
  // removes outbound copies untouched for 24 hours, copies the prepared
  // file unless a copy exists ("handoff.limit" when all copies would exceed
  // 512 MiB), and for a retry requires the existing copy to hold the same
  // kind and body ("handoff.protocol"). The existing copy is kept, so a retry
  // sends the bytes of the first attempt.
  Status stage_outbound(std::string_view id, const fs::path& prepared, std::uint64_t size) const;

  // Run each time the service starts, under the queue lock: removes the
  // temporary files of writers that died, rewrites the marker of every
  // pending receipt, removes opened receipts older than 30 days, documents
  // without a receipt older than a day, and damaged files older than 30 days.
  Status start_up_purge() const;

  // The files of `stem` (receipt, marker, document) into the damaged
  // folder; `why` goes to the log, which never sees a file's content.
  void set_aside(std::string_view stem, const char* why) const;

  // The folder's entries with `extension` whose stem is valid UTF-8, at
  // most 4,096 entries examined: "handoff.storage" when listing fails.
  Result<std::vector<std::string>> stems(std::string_view extension) const;

 private:
  Store(fs::path folder, document_codec::Keyring (*keyring)()) : folder_(std::move(folder)), keyring_(keyring) {}

  fs::path folder_;
  document_codec::Keyring (*keyring_)();
};

}  // namespace handoff
