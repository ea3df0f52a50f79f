/*
 * Checks spreadTinySteps on small runs, one for each way it finds its direction and one that must
 * stay as it is.
 */
#include "engine/compile/mode_generators.h"

#include <gtest/gtest.h>

namespace engine::compile {
namespace {

TEST(SpreadTinySteps, StitchesOnOneSpotMoveApartAlongTheRun) {
  // In the last case the 0.01 mm step has neighbours of 1 and 0.99 mm, so no point lies between
  // two tiny steps.
  const struct {
    const char* name;
    std::vector<Point> run, expected;
  } cases[] = {
      {"a lock on one spot", {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {1.3, 0}, {0.7, 0}, {2, 0}}},
      {"at the start: the later direction", {{0, 0}, {0, 0}, {0, 0}, {0, 1}}, {{0, 0}, {0, 0.3}, {0, -0.3}, {0, 1}}},
      {"nothing but one spot: along +x", {{5, 5}, {5, 5}, {5, 5}}, {{5, 5}, {5.3, 5}, {4.7, 5}}},
      {"one tiny step stays", {{0, 0}, {1, 0}, {1.01, 0}, {2, 0}}, {{0, 0}, {1, 0}, {1.01, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = spreadTinySteps(c.run);
    // This must end the test on a mismatch, because the loop indexes expected by the size of out.
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-12) << i;
      EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-12) << i;
    }
  }
}

}  // namespace
}  // namespace engine::compile
