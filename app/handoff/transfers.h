// The hand-off commands after configuration: nearby devices, sending the
// current document and following its status, cancelling a send, and on the
// receiving side the pending transfers, reading one and acknowledging it
// once the page has it open and saved in its recovery slot.
//
//   auto sent = handoff::send(service, peer_id, document_id, transfer_id);
//   // {"status":"pending","transfer":{id, kind, size, digest, encoding}}
//   auto waiting = handoff::pending(service);      // [{id, kind, tabId}]
//   auto body = handoff::read(service, id);        // the document's JSON bytes
//   handoff::ack(service, id);                     // after the recovery slot
//   holds the tab
//
// Each answers one "handoff." code on failure; prepared-document errors
// ("documents.*") pass through send unchanged.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/handoff/service.h"

namespace handoff {

// At most this many pending transfers are listed at once.
inline constexpr std::size_t kMaxPendingListed = 32;

inline constexpr const char* kProjectSlot = "loomquill.autosave";
inline constexpr const char* kStitchSlot = "loomquill.stitchSession";

// The verified peers in id order: [{id, name, platform, version,
// documentTransport}].
Result<nlohmann::json> peers(const Service& service);

// Sends the prepared document to a peer under the page's transfer id: a
// copy is staged first and kept until the peer reports it opened, so a
// retry under the same id sends the same bytes.
Result<nlohmann::json> send(const Service& service, const std::string& peer_id, const std::string& document_id,
                            const std::string& transfer_id);

// The peer's status of a transfer ("opened", "pending" or "unknown"); the
// outbound copy goes once it is "opened".
Result<std::string> status(const Service& service, const std::string& peer_id, const std::string& transfer_id);

// Raises the cancel flag of a running send; an unknown id is no error.
void cancel(const Service& service, const std::string& transfer_id);

// The received transfers waiting to be opened: [{id, kind, tabId}], at most
// 32, in listing order. Stale markers of opened transfers are removed.
Result<nlohmann::json> pending(const Service& service);

// The body of a pending received document: "handoff.document" unless pending.
Result<std::vector<std::uint8_t>> read(const Service& service, const std::string& transfer_id);

// Marks a received transfer opened once the page's recovery slot holds its
// tab ("handoff.storage" before), then removes its marker and document.
Status ack(const Service& service, const std::string& transfer_id);

}  // namespace handoff
