/*
 * Checks Base64 by round trips, one known text and a list of malformed ones.
 */
#include "app/util/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace util {
namespace {

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  // Sizes 0 to 6 meet each remainder modulo 3, empty input included; the bytes run up to 255, so
  // high bits are tested too.
  for (std::size_t size = 0; size < 7; ++size) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(250 + i));
    EXPECT_EQ(*base64_decode(base64_encode(bytes)), bytes);
  }
  constexpr std::string_view hello = "hello";
  EXPECT_EQ(base64_encode({reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()}), "aGVsbG8=");
  for (const char* bad : {"A", "AB=C", "A===", "aGVsbG9=", "aGVsbG8", "aG Vs", "====", "aGVsbB=="}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64_decode(bad).has_value());
  }
}

}  // namespace
}  // namespace util
