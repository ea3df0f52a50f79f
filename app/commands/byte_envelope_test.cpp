/*
 * Builds envelope bodies by hand and checks what open_envelope makes of them, alone and behind a
 * Router. A helper lays out header, JSON text and data, and can declare a false JSON length, so
 * the tests cover both well-formed and broken bodies. The last test sends its bodies through
 * dispatch, which also exercises Arguments::parse, the argument decoders and the wording of a
 * decoding error.
 */
#include "app/commands/byte_envelope.h"

#include <gtest/gtest.h>

#include <string>

namespace commands {
namespace {

// An envelope of `json` followed by `data`, with the JSON length given or the true one.
Bytes envelope(const std::string& json, const Bytes& data, std::optional<std::uint32_t> length = std::nullopt) {
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(json.size()));
  // Each conversion keeps the low eight bits, so the length goes out least significant byte first:
  // 300 becomes 44, 1, 0, 0.
  Bytes body{std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
  body.insert(body.end(), json.begin(), json.end());
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

TEST(ByteEnvelope, ResolvesEveryReferenceIntoItsBytes) {
  const Bytes data{1, 2, 3, 4, 5, 6};
  auto args = open_envelope(envelope(
      R"({"folder":true,"files":[{"name":"a.exp","data":{"$bytes":[0,4]},"sidecars":[{"ext":"inf","data":{"$bytes":[4,2]}}]},{"name":"e","data":{"$bytes":[6,0]}}]})",
      data));
  ASSERT_TRUE(args) << args.error().code;
  auto files = Decode<std::vector<NamedFile>>::from((*args)["files"]);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].data, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ((*files)[0].sidecars->at(0).data, (Bytes{5, 6}));
  // The reference [6,0] starts exactly at the end of the six data bytes, which is allowed because
  // it takes nothing.
  EXPECT_TRUE((*files)[1].data.empty());
  EXPECT_EQ((*args)["folder"], true);
}

TEST(ByteEnvelope, RefusesBadBodies) {
  struct Case {
    const char* name;
    Bytes body;
    const char* problem;
  };
  const Bytes two{9, 9};
  // The bounds cases use two data bytes. Offset 3 is refused even with length 0, and
  // [1,18446744073709551615] would wrap to an end of 0 if offset and length were added in 64 bits,
  // so a check on that sum alone would let it through.
  const Case cases[] = {
      {"no header", Bytes{1, 0}, "shorter than its header"},
      {"JSON length past the body", envelope("{}", {}, 3), "shorter than its JSON text"},
      {"huge JSON length", envelope("{}", {}, 0xffffffffu), "shorter than its JSON text"},
      {"not JSON", envelope("{", {}), "JSON object"},
      {"not an object", envelope("[1]", {}), "JSON object"},
      {"reference past the data", envelope(R"({"d":{"$bytes":[1,2]}})", two), "past its data"},
      {"offset past the data", envelope(R"({"d":{"$bytes":[3,0]}})", two), "past its data"},
      {"overflowing length", envelope(R"({"d":{"$bytes":[1,18446744073709551615]}})", two), "past its data"},
      {"negative offset", envelope(R"({"d":{"$bytes":[-1,1]}})", two), "malformed"},
      {"reference with more keys", envelope(R"({"d":{"$bytes":[0,1],"x":1}})", two), "malformed"},
      {"reference not a pair", envelope(R"({"d":[{"$bytes":[0]}]})", two), "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = open_envelope(c.body);
    ASSERT_FALSE(args);
    EXPECT_NE(args.error().code.find(c.problem), std::string::npos) << args.error().code;
  }
}

// The router decodes an envelope's arguments by the same rules as JSON ones.
TEST(ByteEnvelope, ReachesTheBodyThroughTheRouter) {
  Registry registry;
  registry.add(
      "desktop_machine_export", {"files", "folder"},
      [](const Call&, std::vector<NamedFile> files, bool) -> Reply { return Answer(Json(files.at(0).data.size())); });
  // This schedule runs the job inside dispatch, so `reply` is set before send returns; the respond
  // callback holds a reference to that local and must not outlive it.
  Router router(std::move(registry), [](Runs, std::function<void()> job) { job(); });
  auto send = [&](Bytes body) {
    std::optional<Reply> reply;
    Call call;
    call.name = "desktop_machine_export";
    call.content_type = std::string(kEnvelopeContentType);
    call.body = std::move(body);
    router.dispatch(std::move(call), [&](Reply r) { reply.emplace(std::move(r)); });
    return reply;
  };
  auto ok = send(envelope(R"({"folder":false,"files":[{"name":"a.dst","data":{"$bytes":[0,3]}}]})", {7, 7, 7}));
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ((*ok)->json(), 3);
  auto past = send(envelope(R"({"folder":false,"files":[{"name":"a.dst","data":{"$bytes":[0,4]}}]})", {7}));
  ASSERT_TRUE(past && !*past);
  EXPECT_NE(past->error().code.find("desktop_machine_export"), std::string::npos);
}

}  // namespace
}  // namespace commands
