#include "engine/stitch/satin/branch_cleanup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/stitch/satin/satin_test_shapes.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;
using geometry::Line;

// A branch through the points at one width, no step above 0.3 mm.
Branch branch(const std::vector<Point>& points, double width) {
  Branch b;
  b.points = points;
  b.widths.assign(points.size(), width);
  return resampledBranch(b, 0.3);
}

// Branch lengths rounded to 0.01 mm.
std::vector<double> lengths(const std::vector<Branch>& branches) {
  std::vector<double> out;
  for (const Branch& b : branches) out.push_back(std::round(branchLength(b) * 100) / 100);
  return out;
}

TEST(BranchCleanup, SplitsAtSharpTurnsAndBendsOnly) {
  const struct {
    const char* name;
    Branch b;
    std::size_t sharpPieces, bendPieces;
  } cases[] = {
      {"a hairpin turns back: sharp", branch({{0, 0}, {6, 0}, {0, 1}}, 1), 2, 2},
      {"a right angle: a bend, not sharp", branch({{0, 0}, {6, 0}, {6, 6}}, 1), 1, 2},
      {"a gentle arc: neither", [] { return branch(arc(10, 1.5), 1); }(), 1, 1},
      {"a right angle 2 mm from the end: too near it to bend", branch({{0, 0}, {6, 0}, {6, 2}}, 1), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitAtSharpTurns({c.b}).size(), c.sharpPieces);
    bool split = false;
    EXPECT_EQ(splitAtBends({c.b}, &split).size(), c.bendPieces);
    EXPECT_EQ(split, c.bendPieces > 1);
  }
}

TEST(BranchCleanup, DropsWhatDoublesAnotherBranch) {
  const Branch main = branch({{0, 0}, {20, 0}}, 3);
  // 0.2 mm beside the main branch and parallel: a duplicate.
  const std::vector<Branch> deduped = withoutParallelDuplicates({branch({{5, 0.2}, {9, 0.2}}, 3), main}, {});
  EXPECT_EQ(lengths(deduped), std::vector<double>{20});
  // Only inside the zones when zones are given.
  const JunctionZone zone{{7, 0}, 1, {}};
  EXPECT_EQ(withoutParallelDuplicates({branch({{3, 0.2}, {11, 0.2}}, 3), main}, {zone}).size(), 3u);
  // A 2 mm spur inside the band of a 20 mm branch goes; one across it stays.
  EXPECT_EQ(withoutShortSpurs({main, branch({{5, 0.5}, {7, 0.5}}, 1)}).size(), 1u);
  EXPECT_EQ(withoutShortSpurs({main, branch({{5, 0}, {5, 5}}, 1)}).size(), 2u);
  // A short branch inside the main one's width discs goes; the longer of
  // two covering each other stays.
  EXPECT_EQ(lengths(withoutCoveredBranches({branch({{4, 0.5}, {8, 0.5}}, 1), main})), std::vector<double>{20});
  EXPECT_EQ(lengths(withoutCoveredBranches({branch({{0, 0}, {19, 0}}, 3), main})), std::vector<double>{20});
}

TEST(BranchCleanup, EndsReachTheOutlineAndOverlapsAreTrimmed) {
  // A 3 mm bar 20 mm long whose centre line stops 2 mm short of each end.
  const geometry::Rings bar = geometry::pathRings({{rect(0, 0, 20, 3)}}, 0.05);
  const geometry::RegionIndex index(bar);
  const Branch extended = extendedEnds(branch({{2, 1.5}, {18, 1.5}}, 3), {}, index);
  EXPECT_NEAR(extended.points.front().x, 0.15, 1e-6);
  EXPECT_NEAR(extended.points.back().x, 19.85, 1e-6);
  // A branch ending 3 mm across a 3 mm wide one is cut back to reach 1.6 mm into it.
  const Branch across = branch({{10, -10}, {10, 1.5}}, 3);
  const std::vector<Branch> trimmed = withoutOverlappingEnds({branch({{0, 0}, {20, 0}}, 3), across});
  ASSERT_EQ(trimmed.size(), 2u);
  EXPECT_NEAR(trimmed[1].points.back().y, -1.5 + 1.6, 0.31);
  EXPECT_NEAR(trimmed[1].points.front().y, -10, 1e-9);
  // So is a loop's end that runs 1.5 mm back across its own first stroke.
  const std::vector<Branch> loop =
      withoutOverlappingEnds({branch({{0, 0}, {20, 0}, {20, -15}, {10, -15}, {10, 1.5}}, 3)});
  ASSERT_EQ(loop.size(), 1u);
  EXPECT_NEAR(loop[0].points.back().y, -1.5 + 1.6, 0.31);
  EXPECT_NEAR(loop[0].points.front().x, 0, 1e-9);
}

TEST(BranchCleanup, LostPartsComeBackAndShortBranchesGoBeforeTheirNeighbour) {
  const Branch main = branch({{0, 0}, {20, 0}}, 2);
  const Branch arm = branch({{10, 0}, {10, 8}}, 2);
  // The arm was removed: its uncovered stretch (1.0 ... 8 mm) comes back.
  const std::vector<Branch> back = withLostParts({main}, {main, arm});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_NEAR(branchLength(back[1]), 8 - 0.9, 0.31);
  // A 3 mm branch beside the end of the second long one is sewn just before it.
  const std::vector<Branch> order = sewingOrder({main, branch({{25, 5}, {45, 5}}, 2), branch({{44, 8}, {44, 11}}, 2)});
  EXPECT_EQ(lengths(order), (std::vector<double>{20, 3, 20}));
}

}  // namespace
}  // namespace engine::stitch::satin
