#include "engine/formats/jef.h"

#include <gtest/gtest.h>

#include "engine/formats/format_test_util.h"
#include "engine/formats/machine_file.h"

namespace engine::formats {
namespace {

using testing::hex;
using testing::planOf;

// ff0000 and fe0000 are both nearest to index 10; the second thread takes
// the next nearest (74) so the machine still changes colour.
plan::StitchPlan redsWithStop() {
  return testing::everyCommand({{"a", "#ff0000", "Red", std::nullopt}, {"b", "#FE0000", "Red 2", std::nullopt}});
}

TEST(Jef, WritesHeaderHoopColoursAndStitches) {
  const Bytes file = writeJef(redsWithStop());
  EXPECT_EQ(hex(file),
            "8c 00 00 00 14 00 00 00 32 30 32 30 30 31 30 31 30 30 30 30 30 30 00 00 "
            "03 00 00 00 11 00 00 00 01 00 00 00 "
            "41 00 00 00 05 00 00 00 41 00 00 00 05 00 00 00 "
            "e5 01 00 00 21 02 00 00 e5 01 00 00 21 02 00 00 "
            "b9 00 00 00 f5 00 00 00 b9 00 00 00 f5 00 00 00 "
            "7b 02 00 00 e3 03 00 00 7b 02 00 00 e3 03 00 00 "
            "7b 02 00 00 e3 03 00 00 7b 02 00 00 e3 03 00 00 "
            "0a 00 00 00 4a 00 00 00 4a 00 00 00 0d 00 00 00 0d 00 00 00 0d 00 00 00 "
            "0a ec 80 02 41 00 80 02 41 00 80 02 00 00 80 02 00 00 80 02 00 00 80 01 00 00 "
            "f6 0a 80 01 00 00 80 10");
}

TEST(Jef, HoopCodeAndDistancesFollowTheDesignSize) {
  // 100 mm x 100 mm: hoop code 3, and the 25 cm x 25 cm hoop is too small.
  const Bytes file = writeJef(planOf({{0, 0, Command::Stitch}, {100, 100, Command::Stitch}}));
  EXPECT_EQ(hex(file, 32, 4), "03 00 00 00");
  EXPECT_EQ(hex(file, 52, 4), "32 00 00 00");  // 550 - 500
  EXPECT_EQ(hex(file, 68, 16), "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff");
  // An empty plan still names one colour: the one nearest to black.
  const Bytes empty = writeJef(planOf({}, {}));
  EXPECT_EQ(hex(empty, 24, 8), "01 00 00 00 01 00 00 00");
  EXPECT_EQ(hex(empty, 116, 4), "01 00 00 00");
}

TEST(Jef, ReadsBackPaletteColoursAndTrims) {
  const Result<plan::StitchPlan> plan = readMachineFile("reds.jef", writeJef(redsWithStop()));
  ASSERT_TRUE(plan);
  EXPECT_EQ(testing::commandLetters(*plan), "sjjtcsce");
  EXPECT_DOUBLE_EQ(plan->stitches[5].x, 13);
  EXPECT_DOUBLE_EQ(plan->stitches[5].y, 1);
  ASSERT_EQ(plan->threadOrder.size(), 3u);
  EXPECT_EQ(plan->threadOrder[0].hex, "#ff0000");
  EXPECT_EQ(plan->threadOrder[1].hex, "#f0331f");
  EXPECT_EQ(plan->threadOrder[2].name, "Faden 3");
}

}  // namespace
}  // namespace engine::formats
