/*
 * Keeps received receipts, their markers and documents, and outbound copies as files named by
 * transfer id in one folder per scope. Receipts go through receipt_text() and a seal on the way
 * out, and through load() and read_receipt_text() on the way back, which separates trouble with
 * the disk from damaged content. Damaged receipts met while listing move to a side folder with
 * their companions instead of failing the listing. Nothing here takes a lock, so callers that
 * write must hold the store's queue lock themselves. start_up_purge() repairs and ages out what
 * earlier runs left behind.
 */
#include "app/handoff/store.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "app/protected_documents/file_reading.h"
#include "app/util/atomic_file.h"
#include "app/util/random_id.h"
#include "app/util/utf8.h"
#include "document-codec/container.h"
#include "lan-transfer/identity.h"

namespace handoff {
namespace {

using document_codec::Kind;
using lan_transfer::Json;
namespace strict_json = lan_transfer::strict_json;

Error storage_error(std::string detail) { return fail(codes::storage, std::move(detail)); }

// Stops at UINT64_MAX instead of wrapping, so a huge time or size cannot turn into a small one and
// slip past a comparison.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The last moment still counts as kept: with since 100 and kept 50, the answer is false at 150 and
// true at 151.
bool expired(std::uint64_t since, std::uint64_t kept) { return saturating_add(since, kept) < lan_transfer::now(); }

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What reading one receipt file found: no file, a receipt, or a file that
// cannot be a receipt (`damage` says why, for the log).
struct Loaded {
  std::optional<Receipt> receipt;
  const char* damage = nullptr;
};

// An error means the disk failed and says nothing about the content, so callers leave the file
// where it is. Damage means the content was judged and found wrong, which lets listed_receipt()
// move it away. An empty Loaded means there is no receipt.
Result<Loaded> load(const fs::path& file, std::string_view id, const document_codec::Keyring& keyring) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec == std::errc::no_such_file_or_directory) return Loaded{};
  if (ec) return storage_error("a receipt cannot be examined");
  // Checked before reading so that an oversized file is not pulled into memory, and again on the
  // bytes read, since the file can change between the two steps.
  if (size > kMaxReceiptFile) return Loaded{std::nullopt, "a receipt above 8,192 bytes"};
  auto bytes = protected_documents::read_file(file);
  if (!bytes) return storage_error("a receipt cannot be read");
  if (!*bytes) return Loaded{};
  if ((*bytes)->size() > kMaxReceiptFile) return Loaded{std::nullopt, "a receipt above 8,192 bytes"};
  auto opened = document_codec::open(keyring, **bytes);
  if (!opened || opened->kind != Kind::recent) return Loaded{std::nullopt, "a receipt that does not open"};
  auto receipt = read_receipt_text({reinterpret_cast<const char*>(opened->body.data()), opened->body.size()});
  if (!receipt) return Loaded{std::nullopt, "a receipt that does not parse"};
  // The id inside must match the file name, or a receipt copied or renamed to another id would be
  // taken for that transfer.
  if (receipt->info.id != id) return Loaded{std::nullopt, "a receipt of another transfer"};
  return Loaded{std::move(receipt), nullptr};
}

}  // namespace

std::string receipt_text(const Receipt& receipt) {
  Json out = Json::object();
  out["info"] = lan_transfer::info_json(receipt.info);
  out["sender"] = receipt.sender;
  out["status"] = receipt.status;
  out["received"] = receipt.received;
  return out.dump();
}

std::optional<Receipt> read_receipt_text(std::string_view text) {
  auto value = strict_json::parse(text);
  // Four members, all from this list of four names, means that each is present, so info below
  // cannot be null. An extra or missing member makes the receipt unreadable, so a field added to
  // receipt_text() must be added here too.
  if (!value || !value->is_object() || value->size() != 4 ||
      !strict_json::only_members(*value, {"info", "sender", "status", "received"})) {
    return std::nullopt;
  }
  const Json* info = strict_json::member(*value, "info");
  auto read = lan_transfer::read_info(*info);
  auto sender = strict_json::string_member(*value, "sender");
  auto status = strict_json::string_member(*value, "status");
  auto received = strict_json::unsigned_member(*value, "received", UINT64_MAX);
  if (!read || !sender || !status || !received || (*status != kPending && *status != kOpened)) return std::nullopt;
  return Receipt{std::move(*read), std::move(*sender), std::move(*status), *received};
}

// The result becomes a folder name in Store::open(). Two fixed environments and a hex id leave no
// room for a path separator, and keep accounts and environments in separate folders, as in
// "sandbox-" followed by 32 digits.
Result<std::string> scope(std::string_view environment, std::string_view account_id) {
  if (environment != "sandbox" && environment != "production") {
    return fail(codes::account, "an unknown account environment");
  }
  if (!lan_transfer::hex_id(account_id)) return fail(codes::account, "the account id is not 32 hex digits");
  return std::string(environment) + "-" + std::string(account_id);
}

std::string tab_id(std::string_view scope, std::string_view transfer_id) {
  return "handoff-" + std::string(scope) + "-" + std::string(transfer_id);
}

std::optional<std::uint64_t> age_seconds(const fs::path& path) {
  std::error_code ec;
  const auto modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto at = std::chrono::file_clock::to_sys(modified);
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - at).count();
  // A file dated in the future, as after the clock was set back, counts as brand new; the cast
  // alone would make its negative age enormous and have it purged.
  return age < 0 ? 0 : static_cast<std::uint64_t>(age);
}

Result<Store> Store::open(const protected_documents::Storage& storage, std::string_view scope) {
  if (storage.data.empty()) return storage_error("the application data folder is unknown");
  // The keyring decides the folder, so files sealed under test keys and production keys do not
  // mix. The store keeps the function that supplies the keyring, not the keyring itself, and calls
  // it again for each operation.
  const bool production = storage.keyring().production;
  fs::path folder = storage.data / (production ? kStoreFolder : kTestStoreFolder) / std::string(scope);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return storage_error("the hand-off folder cannot be created");
  return Store(std::move(folder), storage.keyring);
}

Result<fs::path> Store::path(std::string_view id, std::string_view extension) const {
  // The id becomes part of a file name, so anything but a UUID is refused before a path is built.
  // The extension is passed without its dot.
  if (!util::is_uuid(id)) return fail(codes::protocol, "a transfer id that is no UUID");
  return folder_ / (std::string(id) + "." + std::string(extension));
}

Result<std::optional<Receipt>> Store::read_receipt(std::string_view id) const {
  auto file = path(id, kReceiptExtension);
  if (!file) return file.error();
  auto loaded = load(*file, id, keyring_());
  if (!loaded) return loaded.error();
  // Asked for one particular receipt, the store reports damage as an error and leaves the file in
  // place, unlike listed_receipt().
  if (loaded->damage) return storage_error(loaded->damage);
  return std::move(loaded->receipt);
}

Result<std::optional<Receipt>> Store::listed_receipt(std::string_view stem) const {
  if (!util::is_uuid(stem)) {
    set_aside(stem, "a receipt whose name is no transfer id");
    return std::optional<Receipt>{};
  }
  auto loaded = load(folder_ / (std::string(stem) + "." + kReceiptExtension), stem, keyring_());
  // A disk error is passed on without setting anything aside, because the receipt may be intact
  // and readable later.
  if (!loaded) return loaded.error();
  if (loaded->damage) {
    set_aside(stem, loaded->damage);
    return std::optional<Receipt>{};
  }
  return std::move(loaded->receipt);
}

Status Store::write_receipt(const Receipt& receipt) const {
  auto file = path(receipt.info.id, kReceiptExtension);
  if (!file) return file.error();
  const std::string text = receipt_text(receipt);
  // load() accepts only Kind::recent, so the kind here and the check there must change together.
  auto sealed = document_codec::seal(keyring_(), Kind::recent, bytes_of(text), std::nullopt);
  if (!sealed) return storage_error("a receipt cannot be sealed");
  if (!util::atomic_bytes(*file, *sealed)) return storage_error("a receipt cannot be written");
  return Ok{};
}

// Writes the bytes exactly as given, without sealing them; an empty span gives the zero-length
// file that serves as a marker.
Status Store::write(std::string_view id, std::string_view extension, std::span<const std::uint8_t> bytes) const {
  auto file = path(id, extension);
  if (!file) return file.error();
  if (!util::atomic_bytes(*file, bytes)) return storage_error("a hand-off file cannot be written");
  return Ok{};
}

// Best effort: an invalid id, a missing file and a failed removal all pass silently.
void Store::remove(std::string_view id, std::string_view extension) const {
  auto file = path(id, extension);
  std::error_code ignored;
  if (file) fs::remove(*file, ignored);
}

Result<std::vector<std::string>> Store::stems(std::string_view extension) const {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) return storage_error("the hand-off folder cannot be listed");
  const std::string wanted = "." + std::string(extension);
  // The limit counts every entry looked at, not just matches, which bounds the work in a crowded
  // folder. Names are collected before callers act on them, so moving or removing files does not
  // disturb this iteration.
  for (std::size_t examined = 0; it != fs::directory_iterator() && examined < kMaxScanEntries; ++examined) {
    const bool file = it->is_regular_file(ec);
    if (ec) return storage_error("a hand-off folder entry cannot be examined");
    const fs::path& name = it->path();
    if (file && name.extension() == wanted) {
      std::string stem = name.stem().string();
      if (util::valid_utf8(stem)) out.push_back(std::move(stem));
    }
    it.increment(ec);
    if (ec) return storage_error("the hand-off folder cannot be listed");
  }
  return out;
}

Result<std::vector<Receipt>> Store::receipts() const {
  auto names = stems(kReceiptExtension);
  if (!names) return names.error();
  std::vector<Receipt> out;
  for (const std::string& stem : *names) {
    auto receipt = listed_receipt(stem);
    if (!receipt) return receipt.error();
    if (*receipt) out.push_back(std::move(**receipt));
  }
  // Oldest first; receipts with equal times keep the order in which the folder listed them.
  std::stable_sort(out.begin(), out.end(), [](const Receipt& a, const Receipt& b) { return a.received < b.received; });
  return out;
}

std::vector<Receipt> Store::purge_opened(std::vector<Receipt> receipts) const {
  std::erase_if(receipts, [&](const Receipt& r) {
    // Pending receipts stay however old they are; only opened ones past their time go.
    if (r.status != kOpened || !expired(r.received, kOpenedKept)) return false;
    remove(r.info.id, kReceiptExtension);
    return true;
  });
  return receipts;
}

void Store::set_aside(std::string_view stem, const char* why) const {
  const fs::path damaged = folder_ / kDamagedFolder;
  std::error_code ec;
  fs::create_directories(damaged, ec);
  // The files of one transfer move together, so no marker or document stays behind without its
  // receipt. Those that do not exist fail to rename and are skipped.
  for (const char* extension : {kReceiptExtension, kPendingExtension, kDocumentExtension}) {
    const std::string name = std::string(stem) + "." + extension;
    const fs::path moved = damaged / name;
    // A rename keeps the modification time, which is what start_up_purge() measures; an old
    // receipt would otherwise be deleted at the next start.
    if (fs::rename(folder_ / name, moved, ec); ec) continue;
    // The 30 days it is kept count from now.
    fs::last_write_time(moved, fs::file_time_type::clock::now(), ec);
  }
  spdlog::warn("hand-off: moved a receipt aside: {}", why);
}

Status Store::stage_outbound(std::string_view id, const fs::path& prepared, std::uint64_t size) const {
  auto target = path(id, kOutboundExtension);
  if (!target) return target.error();
  auto names = stems(kOutboundExtension);
  if (!names) return names.error();
  std::uint64_t total = 0;
  for (const std::string& stem : *names) {
    const fs::path copy = folder_ / (stem + "." + kOutboundExtension);
    const auto age = age_seconds(copy);
    std::error_code ec;
    const auto bytes = fs::file_size(copy, ec);
    // A copy that cannot be measured stops the staging, since leaving it out would make the total
    // too low and let the budget be exceeded.
    if (!age || ec) return storage_error("an outbound copy cannot be examined");
    if (*age > kOutboundKept) {
      fs::remove(copy, ec);
    } else {
      total = saturating_add(total, bytes);
    }
  }

  std::error_code ec;
  // Looked up after the loop, which may just have removed an expired copy of this same id; the
  // retry is then staged afresh.
  if (!fs::exists(*target, ec)) {
    if (ec) return storage_error("the outbound copy cannot be examined");
    // Copies that were too old are already out of the total. If the budget were 100 with 60 in
    // use, 40 more would fit and 41 would not.
    if (saturating_add(total, size) > kMaxOutboundBytes) return fail(codes::limit, "the outbound budget is spent");
    if (!util::atomic_copy(prepared, *target)) return storage_error("the outbound copy cannot be written");
    return Ok{};
  }

  // A retry under the same id: the existing copy must hold the same document.
  auto existing = protected_documents::read_file(*target);
  auto fresh = protected_documents::read_file(prepared);
  if (!existing || !*existing || !fresh || !*fresh) return storage_error("the documents to compare cannot be read");
  const auto keyring = keyring_();
  auto a = document_codec::open(keyring, **existing);
  auto b = document_codec::open(keyring, **fresh);
  if (!a || !b) return fail(codes::document, "a document to compare does not open");
  // Compared after opening, so a difference in the sealed bytes alone does not count as a change;
  // the copy already staged is kept.
  if (a->kind != b->kind || a->body != b->body) {
    return fail(codes::protocol, "the document changed since the first attempt of this transfer");
  }
  return Ok{};
}

Status Store::start_up_purge() const {
  // Every writer of the folder holds the queue lock, as the caller does now,
  // so a temporary file here was left by a writer that died.
  util::remove_stale_temporaries(folder_);
  // Runs before the search for orphans, so a document whose receipt is damaged is set aside with
  // it rather than deleted as unclaimed.
  auto all = receipts();
  if (!all) return all.error();
  for (const Receipt& r : *all) {
    if (r.status == kPending) {
      // A marker lost in a crash between the receipt and the marker comes back.
      if (auto marked = write(r.info.id, kPendingExtension, {}); !marked) return marked.error();
    }
  }
  // Only the removals matter here, so the surviving list is dropped. A document whose receipt goes
  // now can already be treated as an orphan below.
  purge_opened(std::move(*all));

  // A crash between the document and its receipt leaves a document nothing
  // refers to; after a day no transfer can still be writing it.
  auto documents = stems(kDocumentExtension);
  if (!documents) return documents.error();
  std::error_code ec;
  for (const std::string& stem : *documents) {
    const fs::path document = folder_ / (stem + "." + kDocumentExtension);
    // If the receipt's presence cannot be determined, the document is kept.
    if (fs::exists(folder_ / (stem + "." + kReceiptExtension), ec) || ec) continue;
    if (const auto age = age_seconds(document); age && *age > kOrphanDocumentKept) fs::remove(document, ec);
  }

  fs::directory_iterator it(folder_ / kDamagedFolder, ec);
  for (std::size_t examined = 0; !ec && it != fs::directory_iterator() && examined < kMaxScanEntries; ++examined) {
    const fs::path file = it->path();
    // Advanced before the removal so that the iterator does not stand on a deleted entry. A
    // missing damaged folder sets ec and skips the loop without failing the purge.
    it.increment(ec);
    std::error_code ignored;
    if (const auto age = age_seconds(file); age && *age > kDamagedKept) fs::remove(file, ignored);
  }
  return Ok{};
}

}  // namespace handoff
