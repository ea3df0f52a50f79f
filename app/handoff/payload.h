// A hand-off document between its sealed form on disk and its form on the
// wire. A sender sends the plain document body ("json-v1"); older senders
// send the sealed container itself (no encoding). The receiver checks the
// bytes against the announcement and always stores a sealed container.
//
//   auto body = handoff_payload::outgoing(keyring, outbound_copy, info);  //
//   info now names the body auto sealed = handoff_payload::receive(keyring,
//   info, std::move(bytes)); auto again = handoff_payload::read(keyring, info,
//   sealed_file);       // the body
//
// Every check failure is "handoff.document", except bytes that differ from
// their announcement in length or digest ("handoff.protocol").
#pragma once

#include <span>
#include <vector>

#include "app/handoff/codes.h"
#include "document-codec/container.h"
#include "lan-transfer/messages.h"

namespace handoff_payload {

using document_codec::Bytes;
using document_codec::ByteView;
using document_codec::Keyring;
using document_codec::Kind;
using handoff::Result;
using handoff::Status;
using lan_transfer::IncomingInfo;

inline constexpr const char* kJsonEncoding = "json-v1";

// The container kind a transfer kind names: "project" 1, "stitch" 2.
Result<Kind> container_kind(std::string_view transfer_kind);

// A document body of `kind`: UTF-8 that passes the document check.
Status validate(Kind kind, ByteView body);

// The sealed container to store for received `bytes`.
Result<Bytes> receive(const Keyring& keyring, const IncomingInfo& info, Bytes bytes);

// The document body of a stored container, checked against its announcement.
Result<Bytes> read(const Keyring& keyring, const IncomingInfo& info, ByteView stored);

// The body to send for an outbound copy; sets the announcement's encoding,
// size and digest to the body's.
Result<Bytes> outgoing(const Keyring& keyring, ByteView sealed, IncomingInfo& info);

}  // namespace handoff_payload
