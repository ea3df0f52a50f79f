/*
 * Checks glyph placement, thread choice and the compiled plan on one small two-colour glyph.
 * glyphObject builds the object as JSON with the three markers as parameters, objectOf parses it,
 * and the tests vary the markers, the second thread's hex or single JSON fields. The last test
 * takes a whole project through compileDesign, so it also covers how the literal run enters the
 * plan.
 */
#include "engine/compile/glyph_objects.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/model/snap.h"

namespace engine::compile {
namespace {

using namespace testing;

// A glyph of two colours (a jump, three stitches, a colour change, two
// stitches) with its frame (0, 0), (4, 0), (0, 2), placed by the markers
// r, a, c.
json glyphObject(XY r, XY a, XY c, const std::string& secondHex = "#00ff00") {
  const json stitches = json::array({
      {{"x", 0}, {"y", 0}, {"cmd", "jump"}},
      {{"x", 0}, {"y", 0}, {"cmd", "stitch"}},
      {{"x", 2}, {"y", 0}, {"cmd", "stitch"}},
      {{"x", 4}, {"y", 0}, {"cmd", "stitch"}},
      {{"x", 4}, {"y", 0}, {"cmd", "colorChange"}},
      {{"x", 4}, {"y", 2}, {"cmd", "stitch"}},
      {{"x", 0}, {"y", 2}, {"cmd", "stitch"}},
      {{"x", 0}, {"y", 2}, {"cmd", "end"}},
  });
  const auto marker = [](XY p) { return json{{"closed", false}, {"anchors", json::array({anchor(p.x, p.y)})}}; };
  json o = runningObject("g", "red", {{0, 0}, {1, 0}});
  o["params"] = {{"mode", "manual"}};
  // Three subpaths of one anchor each replace the running line; with frameSubpath 0 they are the
  // markers glyphPose reads.
  o["path"]["subpaths"] = json::array({marker(r), marker(a), marker(c)});
  // The first stored id, stored-1, differs from the object's colour red, so a result that wrongly
  // used it would show in the thread test.
  o["stitchSource"] = {
      {"fontId", "f"},
      {"contentVersion", 1},
      {"glyph",
       {{"character", "A"},
        {"stitches", stitches},
        {"threads", json::array({{{"hex", "#FF0000"}}, {{"hex", secondHex}}})}}},
      {"threadIds", json::array({"stored-1", "blue"})},
      {"frameSubpath", 0},
      {"frame", json::array({{{"x", 0}, {"y", 0}}, {{"x", 4}, {"y", 0}}, {{"x", 0}, {"y", 2}}})},
  };
  return o;
}

model::DesignObject objectOf(const json& j) {
  auto o = model::designObjectFromJson(j);
  EXPECT_TRUE(o) << (o ? "" : o.error().detail);
  return *o;
}

TEST(GlyphObjects, PosesMoveAndRotateButNeverScale) {
  // Turned a quarter turn and moved to (10, 10): glyph x runs down, glyph y runs left.
  const auto turned = literalStitches(objectOf(glyphObject({10, 10}, {10, 14}, {8, 10})));
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->size(), 7u);  // "end" left out
  // Entry 3 is glyph point (4, 0): h is (0, 4) / 4 = (0, 1), so it lands at (10, 10) + 4 h = (10,
  // 14). Entry 6 is (0, 2) with d = (-1, 0), so it lands at (8, 10).
  EXPECT_NEAR((*turned)[3].x, 10, 1e-12);
  EXPECT_NEAR((*turned)[3].y, 14, 1e-12);
  EXPECT_NEAR((*turned)[6].x, 8, 1e-12);

  // The scaled axes have length 4.04 / 4 = 1.01, far beyond the 1e-5 tolerance. The skewed y axis
  // is (0.1, 2) / 2 = (0.05, 1), whose length of about 1.00125 fails before the angle is tested.
  const struct {
    const char* name;
    json object;
    std::string message;
  } failures[] = {
      {"scaled by 1 percent", glyphObject({0, 0}, {4.04, 0}, {0, 2.02}), "fonts.originalSize"},
      {"skewed", glyphObject({0, 0}, {4, 0}, {0.1, 2}), "fonts.originalSize"},
      {"a marker missing",
       [] {
         json o = glyphObject({0, 0}, {4, 0}, {0, 2});
         o["path"]["subpaths"].erase(2);
         return o;
       }(),
       "Stitch font pose missing"},
      {"a flat frame",
       [] {
         json o = glyphObject({0, 0}, {4, 0}, {0, 2});
         // The frame's height becomes 0 - 0 = 0, which glyphPose refuses before dividing by it.
         o["stitchSource"]["frame"][2]["y"] = 0;
         return o;
       }(),
       "Stitch font pose invalid"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    const auto r = literalStitches(objectOf(f.object));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, f.message);
  }
  // The scaled glyph's failure reaches the page under its translation key.
  EXPECT_EQ(diagnosticOf(literalStitches(objectOf(failures[0].object)).error()).messageKey, "fonts.originalSizeError");
}

TEST(GlyphObjects, ThreadsOfTheFirstColourAreTheObjectsOwn) {
  EXPECT_EQ(threadIdsOf(objectOf(glyphObject({0, 0}, {4, 0}, {0, 2}))), (std::vector<std::string>{"red", "blue"}));
  // This hex differs from the first thread's #FF0000 in case alone, so both parts take the
  // object's colour.
  EXPECT_EQ(threadIdsOf(objectOf(glyphObject({0, 0}, {4, 0}, {0, 2}, "#ff0000"))),
            (std::vector<std::string>{"red", "red"}));
}

TEST(GlyphObjects, AGlyphSewsItsOwnCommandsAndColourChanges) {
  auto project = model::projectFromJson(testing::project({glyphObject({0, 0}, {4, 0}, {0, 2})}));
  ASSERT_TRUE(project);
  auto plan = compileDesign(*project, {}, model::defaultSnap());
  ASSERT_TRUE(plan) << plan.error().message;
  std::string cmds;
  // The command's enum value picks the letter, so the string must keep the order of plan::Command.
  for (const plan::Stitch& s : plan->stitches) cmds += "sjtcpe"[static_cast<int>(s.cmd)];
  // The closing e is not the glyph's own end, which literalStitches drops.
  EXPECT_EQ(cmds, "jssscsse");
  ASSERT_EQ(plan->threadOrder.size(), 2u);
  EXPECT_EQ(plan->threadOrder[0].id, "red");
  EXPECT_EQ(plan->threadOrder[1].id, "blue");
}

}  // namespace
}  // namespace engine::compile
