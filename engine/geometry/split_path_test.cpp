#include "engine/geometry/split_path.h"

#include <gtest/gtest.h>

#include "engine/geometry/region_path.h"

namespace engine::geometry {
namespace {

model::Path rect(double x, double y, double w, double h) {
  const auto c = [](double px, double py) { return model::Anchor{{px, py}, std::nullopt, std::nullopt, false}; };
  return {{{{c(x, y), c(x + w, y), c(x + w, y + h), c(x, y + h)}, true}}};
}

double areaOf(const model::Path& p) { return regionArea(pathRegion(p)); }

TEST(SplitPathByLine, KnifeCases) {
  const model::Path square = rect(0, 0, 10, 10);
  // A stroke inside the square: extended to both sides of the same ring.
  auto halves = splitPathByLine(square, {{3, 2}, {3, 8}});
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_NEAR(areaOf(halves[0]) + areaOf(halves[1]), 100, 1e-3);
  EXPECT_NEAR(std::min(areaOf(halves[0]), areaOf(halves[1])), 30, 1e-3);
  // A stroke across the whole square, both ends outside: closed along the box.
  auto across = splitPathByLine(square, {{-5, 4}, {15, 4}});
  ASSERT_EQ(across.size(), 2u);
  EXPECT_NEAR(std::min(areaOf(across[0]), areaOf(across[1])), 40, 1e-3);
  // A stroke from the outline to a hole opens the hole: one path.
  model::Path holed = square;
  holed.subpaths.push_back(rect(4, 4, 2, 2).subpaths[0]);
  auto opened = splitPathByLine(holed, {{1, 5}, {3, 5}});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0], holed);
  EXPECT_NEAR(areaOf(opened[0]), 96, 1e-2);
  // Nothing to cut: a sliver, a stroke beside the shape, a single point.
  EXPECT_EQ(splitPathByLine(square, {{0.001, 0.5}, {0.001, 9.5}}), std::vector<model::Path>{square});
  EXPECT_EQ(splitPathByLine(square, {{20, 0}, {20, 10}}), std::vector<model::Path>{square});
  EXPECT_EQ(splitPathByLine(square, {{5, 5}, {5, 5 + 1e-7}}), std::vector<model::Path>{square});
}

}  // namespace
}  // namespace engine::geometry
