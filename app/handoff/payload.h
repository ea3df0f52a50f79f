// A hand-off document between its sealed form on disk and its form on the
// wire. A sender sends the plain document body ("json-v1"); older senders
// send the sealed container itself (no encoding). The receiver checks the
// bytes against the announcement and always stores a sealed container.
//
//   auto body = handoff_payload::outgoing(keyring, outbound_copy, info);  // info now names the body
//   auto in = handoff_payload::incoming(keyring, info);   // read the bytes into in->bytes()
//   auto sealed = handoff_payload::receive(keyring, info, std::move(*in));
//   auto again = handoff_payload::read(keyring, info, sealed_file);       // the body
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

// Where a transfer's bytes are read to. A plain body lies between room for
// the container's header and room for its tag, so that it is sealed where it
// lies: receiving holds one buffer of the document's size, not two.
class Incoming {
 public:
  std::span<std::uint8_t> bytes() { return {buffer_.data() + offset_, size_}; }

 private:
  friend Result<Incoming> incoming(const Keyring& keyring, const IncomingInfo& info);
  friend Result<Bytes> receive(const Keyring& keyring, const IncomingInfo& info, Incoming received);
  Bytes buffer_;
  std::size_t offset_ = 0;
  std::size_t size_ = 0;
};

// The buffer for an announced transfer: the announcement's check
// (`valid_info`), then "handoff.limit" when there is no memory for it.
Result<Incoming> incoming(const Keyring& keyring, const IncomingInfo& info);

// The sealed container to store for the received bytes.
Result<Bytes> receive(const Keyring& keyring, const IncomingInfo& info, Incoming received);

// The document body of a stored container, checked against its announcement.
Result<Bytes> read(const Keyring& keyring, const IncomingInfo& info, ByteView stored);

// The body to send for an outbound copy; sets the announcement's encoding,
// size and digest to the body's.
Result<Bytes> outgoing(const Keyring& keyring, ByteView sealed, IncomingInfo& info);

}  // namespace handoff_payload
