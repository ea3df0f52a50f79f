/*
 * Checks framing against a stream in memory, where input feeds the reads, output collects the
 * writes and consumed counts the bytes taken. The cases cover the length limits, input that ends
 * early, the exact bytes of a hello and messages that cannot be sent.
 */
#include "lan-transfer/wire.h"

#include <gtest/gtest.h>

#include "lan-transfer/testing/memory_stream.h"

namespace lan_transfer {
namespace {

using testing::MemoryStream;

// The announced length and the real body size are separate, so a header can promise more than
// follows.
std::vector<std::uint8_t> frame_of_length(std::uint32_t length, std::size_t body_bytes) {
  std::vector<std::uint8_t> out = {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                                   std::uint8_t(length)};
  out.resize(4 + body_bytes, ' ');
  if (body_bytes > 0) out[4] = '1';  // a JSON number, then white space
  return out;
}

TEST(Wire, FrameLengths) {
  struct Case {
    std::uint32_t length;
    bool accepted;
  } cases[] = {{0, false}, {1, true}, {16384, true}, {16385, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    MemoryStream s;
    // The cap avoids building 4 GiB for the largest case. 16385 still gets its whole body, so its
    // refusal cannot be due to missing input.
    s.input = frame_of_length(c.length, std::min<std::size_t>(c.length, 20000));
    auto body = wire::read_frame(s);
    EXPECT_EQ(body.ok(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(body->size(), c.length);
    } else {
      EXPECT_EQ(body.error().code, codes::protocol);
      EXPECT_EQ(s.consumed, 4u) << "a refused length must not read the body";
    }
  }
}

TEST(Wire, ShortStreamIsAConnectionFailure) {
  // These cuts leave no header, part of a header, and a full header with 6 of its 14 body bytes.
  for (std::size_t n : {0, 3, 10}) {
    MemoryStream s;
    s.input = frame_of_length(14, 14);
    s.input.resize(n);
    auto body = wire::read_frame(s);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().code, codes::connection);
  }
}

TEST(Wire, HelloTravelsAsItsDocumentedBytes) {
  MemoryStream s;
  ASSERT_TRUE(wire::write(s, Request{Op::hello, {}, {}}).ok());
  const std::string body = "{\"op\":\"hello\"}";
  std::vector<std::uint8_t> expected = {0, 0, 0, 14};
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(s.output, expected);

  s.input = s.output;
  auto back = wire::read_request(s);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->op, Op::hello);
}

TEST(Wire, OversizedMessageIsRefusedAndNothingWritten) {
  MemoryStream s;
  // The status alone fills the limit of 16384, so the JSON around it pushes the body over.
  auto status = wire::write(s, Reply{std::string(16384, 'x'), std::nullopt});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code, codes::protocol);
  EXPECT_TRUE(s.output.empty());
  // A status that is no UTF-8 cannot be written either.
  EXPECT_EQ(wire::write(s, Reply{"\xff", std::nullopt}).error().code, codes::protocol);
  EXPECT_TRUE(s.output.empty());
}

}  // namespace
}  // namespace lan_transfer
