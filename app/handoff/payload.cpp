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

Result<Bytes> receive(const Keyring& keyring, const IncomingInfo& info, Bytes bytes) {
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  if (bytes.size() != info.size || util::sha256_hex(bytes) != info.digest) {
    return fail(codes::protocol, "the bytes differ from their announcement");
  }
  auto kind = container_kind(info.kind);
  if (!kind) return kind.error();
  if (info.encoding) {
    if (auto valid = validate(*kind, bytes); !valid) return valid.error();
    auto sealed = document_codec::seal(keyring, *kind, bytes, std::nullopt);
    if (!sealed) return fail(codes::storage, "the document cannot be sealed");
    return std::move(*sealed);
  }
  auto opened = document_codec::open(keyring, bytes);
  if (!opened) return fail(codes::document, "the container does not open");
  if (opened->kind != *kind) return fail(codes::document, "the container holds another kind");
  if (auto valid = validate(*kind, opened->body); !valid) return valid.error();
  return bytes;
}

Result<Bytes> read(const Keyring& keyring, const IncomingInfo& info, ByteView stored) {
  if (auto valid = lan_transfer::valid_info(info); !valid) return valid.error();
  auto kind = container_kind(info.kind);
  if (!kind) return kind.error();
  auto opened = document_codec::open(keyring, stored);
  if (!opened) return fail(codes::document, "the stored document does not open");
  const ByteView compared = info.encoding ? ByteView(opened->body) : stored;
  if (opened->kind != *kind || compared.size() != info.size || util::sha256_hex(compared) != info.digest) {
    return fail(codes::document, "the stored document differs from its announcement");
  }
  return std::move(opened->body);
}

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
