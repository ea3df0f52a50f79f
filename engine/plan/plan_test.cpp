/*
 * Checks plan building, packing and statistics against one small hand-made plan. samplePlan builds
 * that plan afresh on each call, so a test may spoil its copy without touching another's. The
 * builder tests read its statistics and owner ranges; the pack tests send it through packPlan and
 * unpackPlan, then damage the packed form piece by piece. The other tests cover polylines,
 * statistics taken from a bare stitch list and the command names. Indices and totals are written
 * out by hand, so inserting or removing an entry in samplePlan shifts the expected numbers in
 * several tests.
 */
#include <gtest/gtest.h>

#include "engine/plan/plan_builder.h"
#include "engine/plan/plan_pack.h"

namespace engine::plan {
namespace {

// Two objects, a jump inside the first, a trim, a colour change and a stop.
StitchPlan samplePlan() {
  // The entries land at 0 and 1 stitch, 2 jump, 3 and 4 stitch, 5 trim, 6 colour change, 7 stitch,
  // 8 stop, 9 stitch, and finish adds End at 10.
  PlanBuilder b(600);
  b.stitch(0, 0, "a");
  b.stitch(3, 4, "a");
  // Sewn length is reported separately from the stitches: 5 is the distance from (0, 0) to (3, 4).
  // The 7 mm jump that follows is not reported as sewn.
  b.sew(5);
  b.command(Command::Jump, 10, 4);
  b.stitch(10, 4, "a");
  b.stitch(10, 8, "a");
  b.sew(4);
  b.command(Command::Trim, 10, 8);
  b.command(Command::ColorChange, 10, 8);
  b.stitch(-2, 1, "b");
  b.command(Command::Stop, -2, 1);
  // An empty object id gives a stitch that belongs to no object, which must still get an owner
  // range of its own.
  b.stitch(-2, 2, "");
  b.sew(1);
  b.plan().threadOrder = {{"th-red", "#cb3939", "Rot"}, {"th-blue", "#2871c5", "Blau"}};
  // Index 10 is the End entry that finish has yet to append, so the hint points at the last entry
  // of the finished plan.
  b.plan().stopHints.push_back({10, "object.stopAfterHint", R"({"name":"B"})", "b"});
  b.plan().notices.push_back({"a", "quilt.joinUnavailable"});
  return b.finish();
}

TEST(PlanBuilder, CountsExtentThreadAndMinutes) {
  const StitchPlan plan = samplePlan();
  const PlanStats& s = plan.stats;
  EXPECT_EQ(s.stitchCount, 6);
  EXPECT_EQ(s.jumpCount, 1);
  EXPECT_EQ(s.trimCount, 1);
  EXPECT_EQ(s.colorChanges, 1);
  EXPECT_EQ(s.stops, 1);
  // The jump target (10, 4) is a stitch too; the end position does not count.
  EXPECT_EQ(s.minX, -2);
  EXPECT_EQ(s.minY, 0);
  EXPECT_EQ(s.maxX, 10);
  EXPECT_EQ(s.maxY, 8);
  // The three sew calls add up to 5 + 4 + 1 = 10 mm, which the two factors turn into 14.375 mm of
  // thread.
  EXPECT_DOUBLE_EQ(s.threadMm, 10 * 1.25 * 1.15);
  // Six stitches at the 600 given to the builder make 0.01 minutes.
  EXPECT_DOUBLE_EQ(s.estMinutes, 6.0 / 600);
  // End repeats the position of the last stitch, (-2, 2).
  ASSERT_EQ(plan.stitches.back().cmd, Command::End);
  EXPECT_EQ(plan.stitches.back().x, -2);
  EXPECT_EQ(plan.stitches.back().y, 2);
}

TEST(PlanBuilder, OwnerRangesSplitAtEveryOtherCommand) {
  const StitchPlan plan = samplePlan();
  // The ends are exclusive. Object a is split by the jump at 2, and the stop at 8 separates b from
  // the ownerless stitch at 9.
  const std::vector<std::tuple<std::size_t, std::size_t, std::string>> expected = {
      {0, 2, "a"}, {3, 5, "a"}, {7, 8, "b"}, {9, 10, ""}};
  ASSERT_EQ(plan.owners.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(plan.owners[i].start, std::get<0>(expected[i])) << i;
    EXPECT_EQ(plan.owners[i].end, std::get<1>(expected[i])) << i;
    EXPECT_EQ(plan.owners[i].objectId, std::get<2>(expected[i])) << i;
  }
  // Grouping joins the two ranges of a again, 2 + 2 = 4 stitches, and keeps the ownerless stitch
  // as a third group.
  const auto byObject = stitchesByObject(plan);
  ASSERT_EQ(byObject.size(), 3u);
  EXPECT_EQ(byObject[0].first, "a");
  EXPECT_EQ(byObject[0].second.size(), 4u);
  EXPECT_EQ(byObject[1].second.size(), 1u);
}

TEST(PlanBuilder, EmptyPlanHasNoEndAndZeroStats) {
  PlanBuilder b(600);
  const StitchPlan plan = b.finish();
  EXPECT_TRUE(plan.stitches.empty());
  EXPECT_TRUE(plan.threadOrder.empty());
  const json stats = statsJson(plan.stats);
  // Walking the JSON instead of naming fields makes a newly added statistic subject to the same
  // zero check.
  for (const auto& [key, value] : stats.items()) EXPECT_EQ(value.get<double>(), 0) << key;
}

TEST(PlanPack, RoundTripKeepsStitchesMetaAndOwners) {
  const StitchPlan plan = samplePlan();
  const PackedPlan packed = packPlan(plan);
  ASSERT_EQ(packed.commands.size(), plan.stitches.size());
  // Literal codes are used on purpose of the packed format: renumbering Command would pass a
  // comparison of enum values but fails here.
  EXPECT_EQ(packed.commands[2], 1);  // jump
  EXPECT_EQ(packed.commands[6], 3);  // colorChange
  EXPECT_EQ(packed.commands[8], 4);  // stop
  EXPECT_EQ(packed.commands.back(), 5);
  EXPECT_FALSE(packed.meta.contains("stitches"));
  EXPECT_FALSE(packed.meta.contains("owners"));
  EXPECT_EQ(packed.meta["notices"][0]["messageKey"], "quilt.joinUnavailable");
  // The hint holds its parameters as JSON text, while the packed record holds them as a nested
  // object.
  EXPECT_EQ(packed.meta["stopHints"][0]["params"]["name"], "B");

  auto back = unpackPlan(packed);
  ASSERT_TRUE(back) << back.error().detail;
  ASSERT_EQ(back->stitches.size(), plan.stitches.size());
  for (std::size_t i = 0; i < plan.stitches.size(); ++i) {
    EXPECT_EQ(back->stitches[i].x, plan.stitches[i].x);
    EXPECT_EQ(back->stitches[i].y, plan.stitches[i].y);
    EXPECT_EQ(back->stitches[i].cmd, plan.stitches[i].cmd);
  }
  // Comparing the whole records covers threads, hints, notices and statistics without listing
  // their fields.
  EXPECT_EQ(planMeta(*back), packed.meta);
  EXPECT_EQ(ownersJson(back->owners), ownersJson(plan.owners));
}

TEST(PlanPack, RejectsMalformedPackedPlans) {
  const PackedPlan good = packPlan(samplePlan());
  // Each case makes one change to an otherwise valid plan, so a rejection can come only from that
  // change. Code 6 is one past End, and index 99 lies beyond the 11 entries.
  struct Case {
    const char* name;
    void (*spoil)(PackedPlan&);
  };
  const Case cases[] = {
      {"short xy", [](PackedPlan& p) { p.xy.pop_back(); }},
      {"unknown code", [](PackedPlan& p) { p.commands[0] = 6; }},
      {"stats missing", [](PackedPlan& p) { p.meta.erase("stats"); }},
      {"stats field not a number", [](PackedPlan& p) { p.meta["stats"]["threadMm"] = "x"; }},
      {"thread without hex", [](PackedPlan& p) { p.meta["threadOrder"][0].erase("hex"); }},
      {"stop hint past the end", [](PackedPlan& p) { p.meta["stopHints"][0]["stitchIndex"] = 99; }},
      {"owner past the end",
       [](PackedPlan& p) {
         p.owners.push_back({0, 99, "a"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps the damage from adding up.
    PackedPlan p = good;
    c.spoil(p);
    auto r = unpackPlan(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "plan.invalid");
  }
}

TEST(PlanPack, PolylinesRoundTripAndEmptyList) {
  const PackedPolylines empty = packPolylines({});
  EXPECT_TRUE(empty.xy.empty());
  EXPECT_EQ(empty.offsets, std::vector<std::uint32_t>{0});

  const std::vector<std::vector<geometry::Point>> lists = {{{0, 0}, {1, 2}}, {}, {{3, 4}, {5, 6}, {7, 8}}};
  const PackedPolylines p = packPolylines(lists);
  // The empty middle list shows as the repeated 2; the final 5 is the total point count.
  EXPECT_EQ(p.offsets, (std::vector<std::uint32_t>{0, 2, 2, 5}));
  auto back = unpackPolylines(p);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, lists);

  PackedPolylines bad = p;
  // Offsets that fall from 3 to 2 would give the middle list a negative length.
  bad.offsets = {0, 3, 2, 5};
  EXPECT_FALSE(unpackPolylines(bad));
  // These offsets rise properly but end at 4, leaving the fifth point in no list.
  bad.offsets = {0, 2, 2, 4};
  EXPECT_FALSE(unpackPolylines(bad));
}

// A stitch after a jump counts its distance from the jump target, giving 5, 4 and 1 mm; the 6 mm
// jump itself adds nothing. The opening jump to x = 0 does not widen the extent, so minX is 3.
TEST(PlanStatsOfStitches, MachineFilePlanCountsSewnDistances) {
  const std::vector<Stitch> stitches = {{0, 0, Command::Jump}, {3, 4, Command::Stitch}, {3, 8, Command::Stitch},
                                        {9, 8, Command::Jump}, {9, 9, Command::Stitch}, {9, 9, Command::End}};
  const PlanStats s = statsOfStitches(stitches, 300);
  EXPECT_EQ(s.stitchCount, 3);
  EXPECT_EQ(s.jumpCount, 2);
  EXPECT_DOUBLE_EQ(s.threadMm, (5 + 4 + 1) * 1.25 * 1.15);
  EXPECT_DOUBLE_EQ(s.estMinutes, 0.01);
  EXPECT_EQ(s.minX, 3);
  EXPECT_EQ(s.maxY, 9);
}

TEST(Command, NamesFollowTheCodeOrder) {
  const char* names[] = {"stitch", "jump", "trim", "colorChange", "stop", "end"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(commandName(static_cast<Command>(i)), names[i]);
    EXPECT_EQ(commandFromName(names[i]), static_cast<Command>(i));
  }
  // Names must match exactly; the hyphenated spelling is no alias of colorChange.
  EXPECT_FALSE(commandFromName("color-change"));
}

}  // namespace
}  // namespace engine::plan
