/*
 * Checks XXX output at fixed offsets, for a plan with every command and for a colour table that is
 * exactly full.
 */
#include "engine/formats/xxx.h"

#include <gtest/gtest.h>

#include "engine/formats/format_test_util.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

TEST(Xxx, WritesHeaderStitchesAndPaddedColourTable) {
  const auto plan = testing::everyCommand(
      {{"r", "#ff0000", "", std::nullopt}, {"g", "#00ff00", "", std::nullopt}, {"b", "#0000ff", "", std::nullopt}});
  const Bytes file = writeXxx(plan);
  // 256 header bytes, 24 of stitch codes, 6 before the table, 84 of colours and 6 at the end.
  ASSERT_EQ(file.size(), 376u);
  EXPECT_EQ(hex(file, 23, 4), "07 00 00 00");
  EXPECT_EQ(hex(file, 39, 18), "03 00 00 00 00 00 82 00 0a 00 82 00 f6 ff f6 ff 14 00");
  EXPECT_EQ(hex(file, 242, 14), "20 00 00 00 00 00 00 00 00 00 18 01 00 00");
  for (std::size_t i : {0, 27, 57, 123, 127}) EXPECT_EQ(file[i], 0) << i;
  // The first pair shows the negated y: 0a is 10 and ec is -20.
  EXPECT_EQ(hex(file, 256, 24), "0a ec 7f 01 41 00 7f 01 41 00 7f 03 00 00 7f 08 00 00 f6 0a 7f 08 00 00");
  EXPECT_EQ(hex(file, 280, 18), "7f 7f 02 14 00 00 00 ff 00 00 00 00 ff 00 00 00 00 ff");
  EXPECT_EQ(Bytes(file.begin() + 298, file.begin() + 370), Bytes(72, 0));  // 18 padding words
  EXPECT_EQ(hex(file, 370), "00 ff ff ff 00 01");
}

TEST(Xxx, TwentyOneThreadsNeedNoPadding) {
  std::vector<plan::Thread> threads(21, {"t", "#abc", "", std::nullopt});
  const Bytes file = writeXxx(planOf({{1, 1, Command::Stitch}}, threads));
  // The single stitch takes two bytes, so the first colour entry starts at 256 + 2 + 6 = 264.
  ASSERT_EQ(file.size(), 256u + 2 + 6 + 21 * 4 + 6);
  EXPECT_EQ(hex(file, 264, 4), "00 00 00 00");  // a three-digit colour is not expanded
}

}  // namespace
}  // namespace engine::formats
