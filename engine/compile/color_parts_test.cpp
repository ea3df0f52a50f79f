/*
 * Checks the colour-part order through the whole design compile and through countColorChanges and
 * colorGroupOf directly. letter builds a two-colour glyph object at a chosen x, and the tests vary
 * the distance between two of them to see the parts regrouped or left in text order.
 */
#include "engine/compile/color_parts.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/model/snap.h"

namespace engine::compile {
namespace {

using namespace testing;

// A letter of two colours (red, then blue) at x, in the lettering "text-1".
json letter(const std::string& id, double x) {
  // Four stitches with one colour change after the second make two parts, matching the two thread
  // ids below.
  const json stitches = json::array({
      {{"x", 0}, {"y", 0}, {"cmd", "stitch"}},
      {{"x", 2}, {"y", 0}, {"cmd", "stitch"}},
      {{"x", 2}, {"y", 0}, {"cmd", "colorChange"}},
      {{"x", 2}, {"y", 2}, {"cmd", "stitch"}},
      {{"x", 0}, {"y", 2}, {"cmd", "stitch"}},
  });
  const auto marker = [](double px, double py) {
    return json{{"closed", false}, {"anchors", json::array({anchor(px, py)})}};
  };
  // The running line is sub-path 0 and the only outline, as frameSubpath is 1. The three markers
  // after it repeat the frame points shifted by x.
  json o = runningObject(id, "red", {{x, 0}, {x + 2, 0}});
  o["params"] = {{"mode", "manual"}};
  o["path"]["subpaths"].push_back(marker(x, 0));
  o["path"]["subpaths"].push_back(marker(x + 2, 0));
  o["path"]["subpaths"].push_back(marker(x, 2));
  o["stitchSource"] = {
      {"fontId", "f"},
      {"contentVersion", 1},
      {"glyph",
       {{"character", id},
        {"stitches", stitches},
        {"threads", json::array({{{"hex", "#ff0000"}}, {{"hex", "#0000ff"}}})}}},
      {"threadIds", json::array({"red", "blue"})},
      {"frameSubpath", 1},
      {"frame", json::array({{{"x", 0}, {"y", 0}}, {{"x", 2}, {"y", 0}}, {{"x", 0}, {"y", 2}}})},
      {"colorOrderGroup", "text-1"},
  };
  return o;
}

plan::StitchPlan compiled(const std::vector<json>& objects) {
  auto project = model::projectFromJson(testing::project(objects));
  EXPECT_TRUE(project);
  auto plan = compileDesign(*project, {}, model::defaultSnap());
  EXPECT_TRUE(plan) << (plan ? "" : plan.error().message);
  return plan ? *plan : plan::StitchPlan{};
}

std::vector<std::string> threadIds(const plan::StitchPlan& p) {
  std::vector<std::string> ids;
  for (const auto& t : p.threadOrder) ids.push_back(t.id);
  return ids;
}

TEST(ColorParts, LettersFarApartSewEachColourOnce) {
  const auto plan = compiled({letter("A", 0), letter("B", 50)});
  EXPECT_EQ(threadIds(plan), (std::vector<std::string>{"red", "blue"}));
  EXPECT_EQ(plan.stats.colorChanges, 1);
  // Two letters of four stitches each: regrouping neither drops nor adds a stitch, and no ties are
  // asked for.
  EXPECT_EQ(plan.stats.stitchCount, 8);
}

TEST(ColorParts, TouchingLettersKeepTheirOrder) {
  // The second letter's stitches come within 0.5 mm of the first: it may
  // start only once the first is complete, and the order gains nothing.
  const auto plan = compiled({letter("A", 0), letter("B", 2.2)});
  EXPECT_EQ(threadIds(plan), (std::vector<std::string>{"red", "blue", "red", "blue"}));
}

TEST(ColorParts, CountsTheChangesInTextOrderAndAsSewn) {
  const auto counted = [](const std::vector<json>& records) {
    std::vector<model::DesignObject> objects;
    for (const json& j : records) objects.push_back(*model::designObjectFromJson(j));
    // Pointers are taken after the objects vector is complete, because a later push_back could
    // move its elements.
    std::vector<const model::DesignObject*> letters;
    for (const auto& o : objects) letters.push_back(&o);
    return countColorChanges(letters);
  };
  // Red, blue, red, blue in text order; far apart, each colour is sewn once.
  const auto apart = counted({letter("A", 0), letter("B", 50)});
  ASSERT_TRUE(apart);
  EXPECT_EQ(apart->given, 3);
  EXPECT_EQ(apart->optimized, 1);
  const auto touching = counted({letter("A", 0), letter("B", 2.2)});
  ASSERT_TRUE(touching);
  // The touching pair has no better order, so the optimized count falls back to the given one.
  EXPECT_EQ(touching->optimized, touching->given);
  json broken = letter("C", 0);
  // A second colour change asks for a third part where two thread ids exist, so there is no count.
  broken["stitchSource"]["glyph"]["stitches"].push_back({{"x", 0}, {"y", 2}, {"cmd", "colorChange"}});
  EXPECT_FALSE(counted({broken}));
}

TEST(ColorParts, OnlyLettersOfOneGroupTakePart) {
  json stopping = letter("A", 0);
  stopping["stopAfter"] = true;
  json plain = letter("B", 50);
  plain["stitchSource"].erase("colorOrderGroup");
  for (const json& j : {stopping, plain}) {
    auto o = model::designObjectFromJson(j);
    ASSERT_TRUE(o);
    EXPECT_EQ(colorGroupOf(*o), "");
  }
  auto o = model::designObjectFromJson(letter("C", 0));
  EXPECT_EQ(colorGroupOf(*o), "text-1");
}

}  // namespace
}  // namespace engine::compile
