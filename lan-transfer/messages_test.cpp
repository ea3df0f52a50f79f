/*
 * Exercises the message readers, writers and value checks without a network. Most tests walk a
 * table whose rows give an input and the expected outcome, with the row's name or status traced so
 * that a failure tells which one broke. Refusals are checked by error code as well: the readers
 * must answer handoff.protocol and valid_info handoff.limit. The written forms are compared as
 * text, which also fixes the order of members.
 */
#include "lan-transfer/messages.h"

#include <gtest/gtest.h>

namespace lan_transfer {
namespace {

// This id and the digest below pass valid_info as they stand, so a refused row fails because of
// the one thing it changes.
const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kDigest(64, 'a');

// Builds an announcement whose closing brace comes after extra. Extra members must therefore bring
// their own leading comma: passing ,"size":11 yields an object with size given twice, first 10 and
// then 11.
std::string info_text(const std::string& extra = "") {
  return R"({"id":")" + kId + R"(","kind":"stitch","size":10,"digest":")" + kDigest + "\"" + extra + "}";
}

// The rows cover the text around the JSON value, the op itself and then the members of send and
// status. Numbers must be written as plain unsigned integers, so 10.0 is refused although its
// value is whole.
TEST(Messages, RequestReader) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
  } cases[] = {
      {"hello", R"({"op":"hello"})", true},
      {"trailing white space", "{\"op\":\"hello\"} \r\n\t", true},
      {"trailing garbage", R"({"op":"hello"}x)", false},
      {"a second value", R"({"op":"hello"}{})", false},
      {"unknown op", R"({"op":"bye"})", false},
      {"no op", R"({})", false},
      {"op of wrong type", R"({"op":1})", false},
      {"not an object", R"(["hello"])", false},
      {"op twice", R"({"op":"status","op":"hello"})", false},
      {"send", R"({"op":"send","info":)" + info_text() + "}", true},
      {"send with encoding", R"({"op":"send","info":)" + info_text(R"(,"encoding":"json-v1")") + "}", true},
      {"send with a further member", R"({"op":"send","info":)" + info_text() + R"(,"x":1})", false},
      {"send without info", R"({"op":"send"})", false},
      {"info with unknown member", R"({"op":"send","info":)" + info_text(R"(,"x":1)") + "}", false},
      {"info member twice", R"({"op":"send","info":)" + info_text(R"(,"size":11)") + "}", false},
      {"info size 10.0",
       R"({"op":"send","info":{"id":")" + kId + R"(","kind":"stitch","size":10.0,"digest":")" + kDigest + "\"}}",
       false},
      {"info size -1",
       R"({"op":"send","info":{"id":")" + kId + R"(","kind":"stitch","size":-1,"digest":")" + kDigest + "\"}}", false},
      {"info encoding null", R"({"op":"send","info":)" + info_text(R"(,"encoding":null)") + "}", false},
      {"status", R"({"op":"status","id":"x"})", true},
      {"status without id", R"({"op":"status"})", false},
      {"status id of wrong type", R"({"op":"status","id":5})", false},
      {"status with a further member", R"({"op":"status","id":"x","y":"z"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_request(c.body);
    // EXPECT lets the remaining rows run after a mismatch; the error is read only when there is
    // one.
    EXPECT_EQ(r.ok(), c.ok);
    if (!r.ok()) {
      EXPECT_EQ(r.error().code, codes::protocol);
    }
  }
}

// The limit is 128 open brackets at once. A request object counts as one level itself, so an array
// nested 127 deep inside it reaches exactly 128 and passes, while 128 inside it makes 129 and
// fails.
TEST(Messages, NestingDepthLimit) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(strict_json::parse(nested(128)).has_value());
  EXPECT_FALSE(strict_json::parse(nested(129)).has_value());
  // The deep value sits in a member that hello does not list, which the reader accepts, so depth
  // alone decides the outcome of these two lines.
  EXPECT_EQ(read_request(R"({"op":"hello","x":)" + nested(127) + "}").ok(), true);
  EXPECT_EQ(read_request(R"({"op":"hello","x":)" + nested(128) + "}").error().code, codes::protocol);
}

TEST(Messages, ReplyReader) {
  // The closing brace is left off so that rows can append further peer members. A row ending in
  // two braces closes the peer first and then the reply.
  const std::string peer = R"({"id":"p","name":"n","platform":"linux","version":"1")";
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    // In an accepted row, -1 stands for a reply without a peer and 0 for a peer that sent no
    // level. Refused rows never reach the comparison with it.
    int level;  // documentTransport of the peer, -1 without one
  } cases[] = {
      {"status only", R"({"status":"opened"})", true, -1},
      {"hello reply", R"({"status":"ready","peer":)" + peer + R"(,"documentTransport":2}})", true, 2},
      {"peer without level", R"({"status":"ready","peer":)" + peer + "}}", true, 0},
      {"peer with unknown member", R"({"status":"ready","peer":)" + peer + R"(,"colour":"red"}})", true, 0},
      {"peer member twice", R"({"status":"ready","peer":)" + peer + R"(,"name":"m"}})", false, -1},
      {"level 255", R"({"status":"ready","peer":)" + peer + R"(,"documentTransport":255}})", true, 255},
      {"level 256", R"({"status":"ready","peer":)" + peer + R"(,"documentTransport":256}})", false, -1},
      {"level 1.0", R"({"status":"ready","peer":)" + peer + R"(,"documentTransport":1.0}})", false, -1},
      {"level -1", R"({"status":"ready","peer":)" + peer + R"(,"documentTransport":-1}})", false, -1},
      {"peer without name", R"({"status":"ready","peer":{"id":"p","platform":"linux","version":"1"}})", false, -1},
      {"unknown member", R"({"status":"opened","x":1})", false, -1},
      {"status twice", R"({"status":"opened","status":"pending"})", false, -1},
      {"no status", R"({"peer":)" + peer + "}}", false, -1},
      {"null peer", R"({"status":"ready","peer":null})", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_reply(c.body);
    // ASSERT stops the test here on a mismatch, because the lines below use the error or the reply
    // according to what the row expects.
    ASSERT_EQ(r.ok(), c.ok);
    if (!r.ok()) {
      EXPECT_EQ(r.error().code, codes::protocol);
      continue;
    }
    EXPECT_EQ(r->peer.has_value(), c.level >= 0);
    if (r->peer) {
      EXPECT_EQ(r->peer->document_transport, c.level);
      // The address is not part of the JSON form, so a peer that was just read must not have one.
      EXPECT_FALSE(r->peer->socket_address.has_value());
    }
  }
}

// Starts from one valid announcement and lets each row spoil or vary a single field. The size rows
// sit on both edges: 0 is refused, 134217728 accepted and 134217729 refused.
TEST(Messages, ValidInfo) {
  const IncomingInfo good{kId, "stitch", 10, kDigest, std::nullopt};
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kId has static
    // storage and can be used without a capture.
    void (*change)(IncomingInfo&);
    bool ok;
  } cases[] = {
      {"good", [](IncomingInfo&) {}, true},
      {"project", [](IncomingInfo& i) { i.kind = "project"; }, true},
      {"kind in other case", [](IncomingInfo& i) { i.kind = "Stitch"; }, false},
      {"size 0", [](IncomingInfo& i) { i.size = 0; }, false},
      {"size 128 MiB", [](IncomingInfo& i) { i.size = 134217728; }, true},
      {"size 128 MiB + 1", [](IncomingInfo& i) { i.size = 134217729; }, false},
      {"json-v1", [](IncomingInfo& i) { i.encoding = "json-v1"; }, true},
      {"other encoding", [](IncomingInfo& i) { i.encoding = "json-v2"; }, false},
      {"empty encoding", [](IncomingInfo& i) { i.encoding = ""; }, false},
      {"digest upper case", [](IncomingInfo& i) { i.digest = std::string(64, 'A'); }, false},
      {"digest 63", [](IncomingInfo& i) { i.digest.pop_back(); }, false},
      {"digest 65", [](IncomingInfo& i) { i.digest += 'a'; }, false},
      {"digest not hex", [](IncomingInfo& i) { i.digest[5] = 'g'; }, false},
      {"id not a UUID", [](IncomingInfo& i) { i.id = "transfer-1"; }, false},
      {"id in upper case", [](IncomingInfo& i) { i.id = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }, false},
      {"id without hyphens", [](IncomingInfo& i) { i.id = "0f8fad5bd9cb469fa16570867728950e"; }, false},
      {"id in braces", [](IncomingInfo& i) { i.id = "{" + kId + "}"; }, false},
      {"id hyphen misplaced", [](IncomingInfo& i) { std::swap(i.id[8], i.id[9]); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps one row's change from leaking into the next.
    IncomingInfo info = good;
    c.change(info);
    auto r = valid_info(info);
    EXPECT_EQ(r.ok(), c.ok);
    if (!r.ok()) {
      EXPECT_EQ(r.error().code, codes::limit);
    }
  }
}

// The rows pin the prefix rule: a bare "handoff." counts as the peer's code, while "handoff"
// without the dot or in another case does not. Interim statuses and the empty text are protocol
// errors.
TEST(Messages, StatusReply) {
  struct Case {
    const char* status;
    bool ok;
    const char* result;  // the value, or the error code
  } cases[] = {
      {"opened", true, "opened"},
      {"pending", true, "pending"},
      {"unknown", true, "unknown"},
      {"handoff.storage", false, "handoff.storage"},
      {"handoff.", false, "handoff."},
      {"Handoff.storage", false, "handoff.protocol"},
      {"HANDOFF.storage", false, "handoff.protocol"},
      {"handoff", false, "handoff.protocol"},
      {"continue", false, "handoff.protocol"},
      {"ready", false, "handoff.protocol"},
      {"Opened", false, "handoff.protocol"},
      {"", false, "handoff.protocol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto r = status_reply(Reply{c.status, std::nullopt});
    ASSERT_EQ(r.ok(), c.ok);
    // One column serves both outcomes, compared with the value on success and with the error code
    // otherwise.
    EXPECT_EQ(r.ok() ? *r : r.error().code, c.result);
  }
}

// Compares whole bodies, so a reordered, added or missing member fails the test even where a
// reader would accept it.
TEST(Messages, WrittenForms) {
  IncomingInfo info{kId, "project", 5, kDigest, std::nullopt};
  EXPECT_EQ(*request_body(Request{Op::send, info, {}}),
            R"({"op":"send","info":{"id":")" + kId + R"(","kind":"project","size":5,"digest":")" + kDigest + "\"}}");
  info.encoding = "json-v1";
  // The searched text ends with the brace that closes the announcement, so it matches only if
  // encoding is the last member.
  EXPECT_NE(request_body(Request{Op::send, info, {}})->find(R"(,"encoding":"json-v1"})"), std::string::npos);
  EXPECT_EQ(*request_body(Request{Op::status, {}, kId}), R"({"op":"status","id":")" + kId + "\"}");

  // The peer is given a socket address on purpose; the expected text below has no trace of it.
  Peer peer{"abc", "Studio", "linux", "1.0.15", 2, SocketAddress::parse("::1", 9)};
  EXPECT_EQ(*reply_body(Reply{"ready", peer}),
            R"({"status":"ready","peer":{"id":"abc","name":"Studio","platform":"linux","version":"1.0.15",)"
            R"("documentTransport":2}})");
  EXPECT_EQ(*reply_body(Reply{"continue", std::nullopt}), R"({"status":"continue"})");
}

}  // namespace
}  // namespace lan_transfer
