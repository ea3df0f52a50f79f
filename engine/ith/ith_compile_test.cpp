// In-the-hoop objects in the design compile: the workflow's steps in order,
// the motifs sewn in their step and nowhere else.
#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/ith/ith_test_objects.h"
#include "engine/model/snap.h"

namespace engine::ith {
namespace {

using namespace testing;

// Each item of the blocks as "run:<owner>" or "stop:<key>", runs of one
// owner in a row counted once.
std::vector<std::string> itemSequence(const std::vector<compile::ColorBlock>& blocks) {
  std::vector<std::string> out;
  for (const compile::ColorBlock& b : blocks) {
    for (std::size_t k = 0; k < b.items.size(); ++k) {
      const std::string entry = b.items[k].isStop() ? "stop:" + b.items[k].messageKey : "run:" + b.owners[k];
      if (out.empty() || out.back() != entry || entry.rfind("stop:", 0) == 0) out.push_back(entry);
    }
  }
  return out;
}

TEST(IthCompile, ATurnFlatObjectSewsItsWorkflowInOrder) {
  json t = ithRect("t", "red", {0, 0}, 100, 60);
  stepOf(t, "motif")["objectIds"] = {"m"};
  // The motif comes first in the project, and still sews only in its step.
  const model::Project project = *model::projectFromJson(ithProject({runningSquare("m", "blue", {20, 20}, 10), t}));
  std::vector<plan::Notice> notices;
  auto blocks = compile::assembleBlocks(project, {}, model::defaultSnap(), notices);
  ASSERT_TRUE(blocks.ok()) << blocks.error().message;
  EXPECT_EQ(itemSequence(*blocks),
            (std::vector<std::string>{"run:t", "stop:ith.action.front", "run:t", "stop:ith.action.trimFront", "run:m",
                                      "stop:ith.action.back", "run:t"}));

  auto plan = compile::compileDesign(project, {}, model::defaultSnap());
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  std::vector<std::string> stops;
  for (const plan::StopHint& h : plan->stopHints) stops.push_back(h.messageKey);
  EXPECT_EQ(stops, (std::vector<std::string>{"ith.action.front", "ith.action.trimFront", "ith.action.back"}));
  // The seam is the last run: two passes around the outline with the opening left out.
  const compile::PlanItem& seam = blocks->back().items.back();
  EXPECT_TRUE(seam.forceTie);
  EXPECT_EQ(seam.points.front(), seam.points.back());
  EXPECT_NEAR(seam.points.front().x, 35, 1e-9);
  EXPECT_EQ(seam.points.front().y, 60);
  EXPECT_EQ(plan->threadOrder.size(), 3u);  // red, the blue motif, red again
}

TEST(IthCompile, AnActionToTrimTheFrontTakesThePlaceOfTheAutomaticStop) {
  json t = ithRect("t", "red", {0, 0}, 100, 60);
  stepOf(t, "motif")["objectIds"] = {"m"};
  const json trim = {{"id", "trim"}, {"kind", "action"}, {"messageKey", "ith.action.trimFront"}};
  t["params"]["steps"].insert(t["params"]["steps"].begin() + 3, trim);
  t["stopAfter"] = true;
  const model::Project project = *model::projectFromJson(ithProject({t, runningSquare("m", "red", {20, 20}, 10)}));
  std::vector<plan::Notice> notices;
  auto blocks = compile::assembleBlocks(project, {}, model::defaultSnap(), notices);
  ASSERT_TRUE(blocks.ok()) << blocks.error().message;
  EXPECT_EQ(itemSequence(*blocks),
            (std::vector<std::string>{"run:t", "stop:ith.action.front", "run:t", "stop:ith.action.trimFront", "run:m",
                                      "stop:ith.action.back", "run:t", "stop:object.stopAfterHint"}));
}

TEST(IthCompile, AloneAnObjectSewsWithoutItsMotifsAndParts) {
  json t = ithRect("t", "red", {0, 0}, 100, 60);
  stepOf(t, "motif")["objectIds"] = {"elsewhere"};
  t["params"]["preparedPartIds"] = {"gone"};
  auto lines = compile::compileAlone(*model::designObjectFromJson(t), model::defaultSnap());
  ASSERT_TRUE(lines.ok()) << lines.error().message;
  EXPECT_GE(lines->size(), 3u);  // placement, fix and seam, split at the stops and trims
}

}  // namespace
}  // namespace engine::ith
