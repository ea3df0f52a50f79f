/*
 * Turns requests and replies into compact JSON text and back, and checks the values they carry.
 * Writing builds a Json object and passes it through compact, which refuses text that is not
 * UTF-8. Reading goes from strict_json::parse to the op or status and from there to the nested
 * announcement or peer. The readers settle shape and types only, so a received announcement still
 * needs valid_info before its values are used. No state is kept between calls.
 */
#include "lan-transfer/messages.h"

namespace lan_transfer {
namespace {

Error protocol(std::string detail) { return fail(codes::protocol, std::move(detail)); }

// Lower case only, so an id or digest has a single spelling and can be compared as plain text.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// nlohmann-json can only write UTF-8; anything else is refused before dump.
bool writable(const Json& value) {
  if (value.is_string()) return strict_json::valid_utf8(value.get_ref<const std::string&>());
  if (value.is_structured()) {
    // For an array, items() gives the index as the key, so the key check matters only for objects.
    // The recursion lets one bad text in a nested value refuse the whole message.
    for (const auto& item : value.items()) {
      if (!strict_json::valid_utf8(item.key()) || !writable(item.value())) return false;
    }
  }
  // Numbers, booleans and null hold no text and pass, as do empty containers.
  return true;
}

Result<std::string> compact(const Json& value) {
  // By default dump throws on invalid UTF-8; checking first turns that into an error result the
  // caller can return.
  if (!writable(value)) return protocol("a message text is not UTF-8");
  std::string out;
  out.reserve(128);
  out = value.dump();
  return out;
}

}  // namespace

Json info_json(const IncomingInfo& info) {
  Json out = Json::object();
  out["id"] = info.id;
  out["kind"] = info.kind;
  out["size"] = info.size;
  out["digest"] = info.digest;
  if (info.encoding) out["encoding"] = *info.encoding;
  return out;
}

Json peer_json(const Peer& peer) {
  Json out = Json::object();
  out["id"] = peer.id;
  out["name"] = peer.name;
  out["platform"] = peer.platform;
  out["version"] = peer.version;
  out["documentTransport"] = peer.document_transport;
  return out;
}

// Checks members and types, not meaning: a size of 134217729 is read here and refused later by
// valid_info, with handoff.limit instead of handoff.protocol.
Result<IncomingInfo> read_info(const Json& value) {
  if (!value.is_object() || !strict_json::only_members(value, {"id", "kind", "size", "digest", "encoding"})) {
    return protocol("an announcement has members it does not list");
  }
  IncomingInfo info;
  auto id = strict_json::string_member(value, "id");
  auto kind = strict_json::string_member(value, "kind");
  auto size = strict_json::unsigned_member(value, "size", UINT64_MAX);
  auto digest = strict_json::string_member(value, "digest");
  if (!id || !kind || !size || !digest) return protocol("an announcement lacks a member or has one of a wrong type");
  // Presence is tested apart from the type, so an absent encoding is accepted while a null or
  // numeric one is refused.
  if (strict_json::member(value, "encoding") != nullptr) {
    info.encoding = strict_json::string_member(value, "encoding");
    if (!info.encoding) return protocol("an announcement's encoding is not a string");
  }
  info.id = std::move(*id);
  info.kind = std::move(*kind);
  info.size = *size;
  info.digest = std::move(*digest);
  return info;
}

Result<Peer> read_peer(const Json& value) {
  if (!value.is_object()) return protocol("a peer is not an object");
  Peer peer;
  auto id = strict_json::string_member(value, "id");
  auto name = strict_json::string_member(value, "name");
  auto platform = strict_json::string_member(value, "platform");
  auto version = strict_json::string_member(value, "version");
  if (!id || !name || !platform || !version) return protocol("a peer lacks a member or has one of a wrong type");
  if (strict_json::member(value, "documentTransport") != nullptr) {
    // The bound of 255 keeps the cast below lossless: 256 is refused here, where a bare cast would
    // turn it into 0. An absent level leaves the default 0.
    auto level = strict_json::unsigned_member(value, "documentTransport", 255);
    if (!level) return protocol("a peer's documentTransport is no 8-bit number");
    peer.document_transport = static_cast<std::uint8_t>(*level);
  }
  peer.id = std::move(*id);
  peer.name = std::move(*name);
  peer.platform = std::move(*platform);
  peer.version = std::move(*version);
  return peer;
}

Result<std::string> request_body(const Request& request) {
  Json out = Json::object();
  switch (request.op) {
    case Op::hello:
      out["op"] = "hello";
      break;
    case Op::send:
      out["op"] = "send";
      out["info"] = info_json(request.info);
      break;
    case Op::status:
      out["op"] = "status";
      out["id"] = request.id;
      break;
  }
  return compact(out);
}

Result<std::string> reply_body(const Reply& reply) {
  Json out = Json::object();
  out["status"] = reply.status;
  if (reply.peer) out["peer"] = peer_json(*reply.peer);
  return compact(out);
}

// The op picks the member list that applies: send takes only op and info, status only op and id. A
// hello returns before such a check, so further members in it are ignored.
Result<Request> read_request(std::string_view body) {
  auto value = strict_json::parse(body);
  if (!value || !value->is_object()) return protocol("a request is not one JSON object");
  auto op = strict_json::string_member(*value, "op");
  if (!op) return protocol("a request has no op");
  Request request;
  if (*op == "hello") {
    request.op = Op::hello;
    return request;
  }
  if (*op == "send") {
    const Json* info = strict_json::member(*value, "info");
    if (info == nullptr || !strict_json::only_members(*value, {"op", "info"})) return protocol("a bad send request");
    auto read = read_info(*info);
    if (!read) return read.error();
    request.op = Op::send;
    request.info = std::move(*read);
    return request;
  }
  if (*op == "status") {
    auto id = strict_json::string_member(*value, "id");
    if (!id || !strict_json::only_members(*value, {"op", "id"})) return protocol("a bad status request");
    request.op = Op::status;
    request.id = std::move(*id);
    return request;
  }
  return protocol("an unknown op");
}

Result<Reply> read_reply(std::string_view body) {
  auto value = strict_json::parse(body);
  if (!value || !value->is_object() || !strict_json::only_members(*value, {"status", "peer"})) {
    return protocol("a reply is not one JSON object of its members");
  }
  auto status = strict_json::string_member(*value, "status");
  if (!status) return protocol("a reply has no status");
  Reply reply{std::move(*status), std::nullopt};
  // A null pointer means the member is absent. A JSON null is present, so it reaches read_peer and
  // is refused there as no object.
  if (const Json* peer = strict_json::member(*value, "peer")) {
    auto read = read_peer(*peer);
    if (!read) return read.error();
    reply.peer = std::move(*read);
  }
  return reply;
}

bool uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Groups of 8-4-4-4-12 put the hyphens at 8, 8+1+4 = 13, 18 and 23, and 32 digits plus 4
    // hyphens give the length 36. The version and variant digits are not examined.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !hex_digit(text[i])) return false;
  }
  return true;
}

Status valid_info(const IncomingInfo& info) {
  auto refuse = [](const char* why) { return fail(codes::limit, why); };
  if (!uuid_text(info.id)) return refuse("the transfer id is not a UUID");
  if (info.kind != "stitch" && info.kind != "project") return refuse("an unknown document kind");
  if (info.size < 1 || info.size > kMaxDocumentBytes) return refuse("the size is outside 1 byte to 128 MiB");
  if (info.encoding && *info.encoding != "json-v1") return refuse("an unknown encoding");
  if (info.digest.size() != 64) return refuse("the digest is not 64 characters");
  for (char c : info.digest) {
    if (!hex_digit(c)) return refuse("the digest is not lower-case hexadecimal");
  }
  return Ok{};
}

Result<std::string> status_reply(const Reply& reply) {
  const std::string& s = reply.status;
  if (s == "opened" || s == "pending" || s == "unknown") return s;
  // rfind with position 0 can match only at the start, so this is a prefix test. The peer's code
  // is passed on unchanged, even one this program does not know.
  if (s.rfind("handoff.", 0) == 0) return Error{s, "the peer reports a failure"};
  // Interim statuses such as "continue" and "ready" end here too. The cut to 64 bytes bounds how
  // much of the peer's text enters the error.
  return protocol("\"" + s.substr(0, 64) + "\" is no final status");
}

}  // namespace lan_transfer
