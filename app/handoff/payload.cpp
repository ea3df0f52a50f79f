/*
 * Converts a document between the body that travels and the sealed container that is stored. On
 * the receiving side incoming sizes the buffer, the caller fills it, and receive checks the bytes
 * and hands back a container; read later turns that container into the body again, and outgoing
 * prepares a body for sending. Whether the announcement has an encoding decides the form: with one
 * the bytes are a plain body, without one they are already a container.
 */
#include "app/handoff/payload.h"

#include <string_view>

#include "app/protected_documents/prepared_documents.h"
#include "app/util/random_id.h"

namespace handoff_payload {
namespace {

using handoff::fail;
namespace codes = handoff::codes;

std::string_view text_of(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

Result<Kind> container_kind(std::string_view transfer_kind) {
  if (transfer_kind == "project") return Kind::project;
  if (transfer_kind == "stitch") return Kind::stitch;
  return fail(codes::document, "an unknown document kind");
}

Status validate(Kind kind, ByteView body) {
  // Well-formed JSON is well-formed UTF-8 too: one pass checks both.
  if (!protected_documents::validate_body(kind, text_of(body)))
    return fail(codes::document, "the document does not check");
  return handoff::Ok{};
}

// With an encoding, a body of 100 bytes gets a buffer of header + 100 + tag bytes and starts
// behind the header room; without one the buffer is exactly 100 bytes and starts at 0.
Result<Incoming> incoming(const Keyring& keyring, const IncomingInfo& info) {
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  Incoming in;
  in.size_ = info.size;
  in.offset_ = info.encoding ? document_codec::header_bytes(keyring) : 0;
  const std::size_t total = in.offset_ + in.size_ + (info.encoding ? document_codec::kTagBytes : 0);
  // Reserving first turns a lack of memory into an error answer; the resize then stays within the
  // reserved capacity.
  if (!document_codec::reserve_buffer(in.buffer_, total)) return fail(codes::limit, "no memory for the document");
  in.buffer_.resize(total);
  return in;
}

Result<Bytes> receive(const Keyring& keyring, const IncomingInfo& info, Incoming received) {
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  const ByteView bytes = received.bytes();
  // The length is compared first, so bytes of the wrong length are refused without being hashed.
  if (bytes.size() != info.size || util::sha256_hex(bytes) != info.digest) {
    return fail(codes::protocol, "the bytes differ from their announcement");
  }
  auto kind = container_kind(info.kind);
  if (!kind) return kind.error();
  if (info.encoding) {
    if (auto valid = validate(*kind, bytes); !valid) return valid.error();
    // The body must lie right behind the room for this keyring's header, or sealing in place would
    // take the wrong bytes for the body.
    if (received.offset_ != document_codec::header_bytes(keyring)) {
      return fail(codes::storage, "the buffer was made for another encoding or key");
    }
    // This gives the buffer away, so the view in bytes must not be used from here on.
    auto sealed = document_codec::seal_in_place(keyring, *kind, std::move(received.buffer_));
    if (!sealed) return fail(codes::storage, "the document cannot be sealed");
    return std::move(*sealed);
  }
  if (received.offset_ != 0) return fail(codes::storage, "the buffer was made for another encoding");
  // Opened for checking only: the container that came is what gets returned, byte for byte, and is
  // not sealed anew.
  auto opened = document_codec::open(keyring, bytes);
  if (!opened) return fail(codes::document, "the container does not open");
  if (opened->kind != *kind) return fail(codes::document, "the container holds another kind");
  if (auto valid = validate(*kind, opened->body); !valid) return valid.error();
  return std::move(received.buffer_);
}

Result<Bytes> read(const Keyring& keyring, const IncomingInfo& info, ByteView stored) {
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  auto kind = container_kind(info.kind);
  if (!kind) return kind.error();
  auto opened = document_codec::open(keyring, stored);
  if (!opened) return fail(codes::document, "the stored document does not open");
  // The digest covers what was sent, so a plain transfer is compared by its opened body and an
  // unencoded one by the container itself.
  const ByteView compared = info.encoding ? ByteView(opened->body) : stored;
  if (opened->kind != *kind || compared.size() != info.size || util::sha256_hex(compared) != info.digest) {
    return fail(codes::document, "the stored document differs from its announcement");
  }
  return std::move(opened->body);
}

// The caller sets id and kind beforehand, as only encoding, size and digest are filled in here.
// They are written after the kind and body checks but before valid_info, so a refusal by that last
// check leaves them changed.
Result<Bytes> outgoing(const Keyring& keyring, ByteView sealed, IncomingInfo& info) {
  auto opened = document_codec::open(keyring, sealed);
  if (!opened) return fail(codes::document, "the outbound copy does not open");
  auto kind = container_kind(info.kind);
  if (!kind || *kind != opened->kind) return fail(codes::document, "the outbound copy holds another kind");
  if (auto valid = validate(opened->kind, opened->body); !valid) return valid.error();
  info.encoding = kJsonEncoding;
  info.size = opened->body.size();
  info.digest = util::sha256_hex(opened->body);
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  return std::move(opened->body);
}

}  // namespace handoff_payload
