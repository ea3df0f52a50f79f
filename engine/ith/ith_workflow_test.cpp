// The workflow rules of in-the-hoop objects, as step lists and the failure
// each one gives.
#include "engine/ith/ith_workflow.h"

#include <gtest/gtest.h>

#include "engine/ith/ith_test_objects.h"

namespace engine::ith {
namespace {

using namespace testing;

model::Project projectOf(const std::vector<json>& objects) { return *model::projectFromJson(ithProject(objects)); }

json step(const char* id, const char* kind, json extra = json::object()) {
  // Set after the caller's extras, so id and kind win over keys of the same name there.
  extra["id"] = id;
  extra["kind"] = kind;
  return extra;
}
json layStep(const char* id, const char* layer) {
  // The key comes from the step's id, so the action needs no note unless that id is "custom".
  return step(id, "action", {{"messageKey", "ith.action." + std::string(id)}, {"layerIds", {layer}}});
}

// The template's steps of a turn-flat article, in order.
json flatSteps() {
  // Positions matter to the cases that insert or move steps: 0 placement, 1 front, 2 fix, 3 motif,
  // 4 back, 5 seam, 6 finish.
  return json::array({step("placement", "placement"), layStep("front", "front"), step("fix", "fix"),
                      step("motif", "motif", {{"objectIds", json::array()}}), layStep("back", "back"),
                      step("seam", "seam", {{"useOpenings", true}}),
                      step("finish", "finish", {{"messageKey", "ith.finish.flat"}})});
}

// Works on its own copy, so steps can be moved out; an id that is not there leaves the list as it
// was.
json without(json steps, const char* id) {
  json out = json::array();
  for (json& s : steps) {
    if (s["id"] != id) out.push_back(std::move(s));
  }
  return out;
}

json moved(json steps, const char* id, std::size_t to) {
  json s;
  for (const json& x : steps) {
    if (x["id"] == id) s = x;
  }
  steps = without(steps, id);
  // The index counts in the list after the removal: moving "motif" to 4 gives placement, front,
  // fix, back, motif, seam, finish.
  steps.insert(steps.begin() + static_cast<long>(to), s);
  return steps;
}

// An index equal to the size appends, as 7 does for the seven template steps.
json with(json steps, std::size_t at, json s) {
  steps.insert(steps.begin() + static_cast<long>(at), std::move(s));
  return steps;
}

TEST(ValidateIth, StepOrderRules) {
  // The attach-parts action at 5 carries a note, so it gets past the note rule and fails because
  // the back was laid at 4. The "ask" action has no message key, which makes its note compulsory.
  const struct {
    const char* name;
    json steps;
    const char* message;  // "" when the workflow holds
  } cases[] = {
      {"the template", flatSteps(), ""},
      {"no seam", without(flatSteps(), "seam"), "ith.error.workflow"},
      {"no placement", without(flatSteps(), "placement"), "ith.error.workflow"},
      {"fix before any layer", moved(flatSteps(), "fix", 1), "ith.error.workflow"},
      {"motif after the back layer", moved(flatSteps(), "motif", 4), "ith.error.workflow"},
      {"a layer before the placement", moved(flatSteps(), "front", 0), "ith.error.workflow"},
      {"a custom action without a note", with(flatSteps(), 3, step("ask", "action")), "ith.error.workflow"},
      {"a custom action with a note", with(flatSteps(), 3, step("ask", "action", {{"note", "Press the fabric"}})), ""},
      {"layers on a fix step", with(flatSteps(), 3, step("fix2", "fix", {{"layerIds", {"front"}}})),
       "ith.error.workflow"},
      {"a step after the finish", with(flatSteps(), 7, step("late", "fix")), "ith.error.workflow"},
      {"a flat seam without openings",
       with(without(flatSteps(), "seam"), 5, step("seam", "seam", {{"useOpenings", false}})), "ith.error.workflow"},
      {"the seam before the back layer", moved(flatSteps(), "seam", 4), "ith.error.workflow"},
      {"a zipper construction",
       with(without(flatSteps(), "placement"), 0, step("placement", "placement", {{"construction", "zip-guide"}})),
       "ith.error.workflow"},
      {"attaching parts after the back layer",
       with(flatSteps(), 5, step("attach", "action", {{"action", "attach-parts"}, {"note", "Tabs"}})),
       "ith.error.workflow"},
      {"objects on a fix step", with(flatSteps(), 3, step("fix2", "fix", {{"objectIds", {"m"}}})),
       "ith.error.references"},
      {"a missing motif", with(flatSteps(), 3, step("motif2", "motif", {{"objectIds", {"gone"}}})),
       "ith.error.motifsMissing"},
      {"itself as its motif", with(flatSteps(), 3, step("motif2", "motif", {{"objectIds", {"t"}}})),
       "ith.error.references"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json t = ithRect("t", "red", {0, 0}, 100, 60);
    t["params"]["steps"] = c.steps;
    // The object "m" is there in every case, but the row with objects on a fix step is the one
    // that names it, so that row fails for the step's kind and not for a missing object.
    auto r = validateIth(projectOf({runningSquare("m", "blue", {20, 20}, 10), t}));
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(r.ok()) << r.error().message;
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().diagnostic.stage, "ith-validation");
    EXPECT_EQ(r.error().objectId, "t");
  }
}

TEST(ValidateIth, ParamsOutlinesAndKinds) {
  // Stages tell apart failures with the same message: with no openings the kind rule answers at
  // "ith-validation", while an opening on ring 2 passes that rule and fails when the seam is
  // built, at "ith-seam". The open outline fails earlier still, at the placement outline.
  const struct {
    const char* name;
    std::function<void(json&)> change;
    const char* message;
    const char* stage;
  } cases[] = {
      {"front offset above the allowance",
       [](json& t) {
         t["params"]["frontSeamOffsetMm"] = 3;
         t["params"]["allowanceMm"] = 2;
       },
       "ith.error.frontOffset", "ith-front"},
      {"an open outline", [](json& t) { t["path"]["subpaths"][0]["closed"] = false; }, "ith.error.allowance",
       "ith-placement"},
      {"no opening", [](json& t) { t["params"]["openings"] = json::array(); }, "ith.error.opening", "ith-validation"},
      {"an opening off the outline", [](json& t) { t["params"]["openings"][0]["ring"] = 2; }, "ith.error.opening",
       "ith-seam"},
      {"no back layer",
       [](json& t) {
         t["params"]["layers"].erase(1);
         // Counted as in flatSteps, element 4 is the step that lays the back, so it goes along
         // with the layer.
         t["params"]["steps"].erase(4);
       },
       "ith.error.workflow", "ith-validation"},
      {"broken params", [](json& t) { t["params"]["passes"] = 3; }, "invalid ITH parameters", "ith-validation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json t = ithRect("t", "red", {0, 0}, 100, 60);
    c.change(t);
    auto r = validateIth(projectOf({t}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().diagnostic.stage, c.stage);
  }
  // Hidden articles are checked for their references only.
  json hidden = ithRect("t", "red", {0, 0}, 100, 60);
  // Visible, this article would fail with "opening", as the case above shows; hidden, it is left
  // before the kind rules.
  hidden["params"]["openings"] = json::array();
  hidden["visible"] = false;
  EXPECT_TRUE(validateIth(projectOf({hidden})).ok());

  json envelope = ithRect("e", "red", {0, 0}, 100, 60, "envelope");
  EXPECT_TRUE(validateIth(projectOf({envelope})).ok());
  // The same envelope passed without openings, so adding one is what makes it fail, whatever its
  // position and length.
  envelope["params"]["openings"] =
      json::array({{{"ring", 0}, {"position", 0.5}, {"lengthMm", 10}, {"purpose", "turn"}}});
  auto r = validateIth(projectOf({envelope}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "ith.error.envelope");
}

TEST(ValidateIth, MotifsAreAssignedOnce) {
  json a = ithRect("a", "red", {0, 0}, 100, 60);
  json b = ithRect("b", "red", {120, 0}, 60, 60);
  // Only "a" claims "m" at first, so the result is the set holding that one id.
  stepOf(a, "motif")["objectIds"] = {"m"};
  auto ok = validateIth(projectOf({runningSquare("m", "blue", {20, 20}, 10), a, b}));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, std::set<std::string>({"m"}));
  // Now both claim it. "a" comes first in the project and gets it, so the error names "b", with
  // its own message key under the general "references" message.
  stepOf(b, "motif")["objectIds"] = {"m"};
  auto twice = validateIth(projectOf({runningSquare("m", "blue", {20, 20}, 10), a, b}));
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().message, "ith.error.references");
  EXPECT_EQ(compile::diagnosticOf(twice.error()).messageKey, "compute.ithMotifAlreadyAssigned");
  EXPECT_EQ(twice.error().objectId, "b");
}

// A tab sewn beforehand goes into the article's seam with its opening.
TEST(ValidateIth, PreparedPartsNeedAnAttachmentOnTheSeam) {
  json tab = ithRect("tab", "red", {200, 0}, 20, 10);  // opening on its lower edge, centred at (210, 10)
  // The 20 by 10 tab has a perimeter of 60, so the position 2/3 lies 40 along the ring, in the
  // middle of the lower edge. With a length of 6 the opening covers x from 207 to 213.
  tab["params"]["openings"] =
      json::array({{{"ring", 0}, {"position", 0.5 + 1.0 / 6}, {"lengthMm", 6}, {"purpose", "turn"}}});
  json t = ithRect("t", "red", {0, 0}, 100, 60);
  t["params"]["preparedPartIds"] = {"tab"};
  // Index 4 puts the attach step right before the back layer, since after it the step would be
  // refused; the note is needed because the step has no message key.
  t["params"]["steps"] =
      with(flatSteps(), 4, step("attach", "action", {{"action", "attach-parts"}, {"note", "Lay the tab"}}));
  // Null leaves the attachments as they are in the record; the tab stands before the article, as a
  // prepared part must.
  const auto check = [&](json attachments) {
    json main = t;
    if (!attachments.is_null()) main["params"]["attachments"] = attachments;
    return validateIth(projectOf({tab, main}));
  };
  // Carried to (50, 0) without a turn, the opening covers x from 47 to 53 on the article's edge y
  // = 0.
  EXPECT_TRUE(check({{{"partId", "tab"}, {"position", {{"x", 50}, {"y", 0}}}, {"angleDeg", 0}}}).ok());
  // At y = 2 the position is 2 mm from the outline, beyond the 0.5 mm allowed. Turned by 90
  // degrees the position still fits, but the opening's ends land at y = 3 and y = -3, off the
  // seam. A missing attachment is found by the check of the part list, hence the stage
  // "ith-validation".
  const struct {
    const char* name;
    json attachments;
    const char* message;
    const char* stage;
  } cases[] = {
      {"no attachment", nullptr, "ith.error.parts", "ith-validation"},
      {"off the outline",
       {{{"partId", "tab"}, {"position", {{"x", 50}, {"y", 2}}}, {"angleDeg", 0}}},
       "ith.error.parts",
       "ith-parts"},
      {"turned across the seam",
       {{{"partId", "tab"}, {"position", {{"x", 50}, {"y", 0}}}, {"angleDeg", 90}}},
       "ith.error.parts",
       "ith-parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = check(c.attachments);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().diagnostic.stage, c.stage);
  }
  // A part later in the project is no prepared part.
  json main = t;
  // This attachment passed above, so the order of the objects alone causes the failure: the tab
  // has index 1, the article 0.
  main["params"]["attachments"] = {{{"partId", "tab"}, {"position", {{"x", 50}, {"y", 0}}}, {"angleDeg", 0}}};
  auto later = validateIth(projectOf({main, tab}));
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error().message, "ith.error.references");
}

}  // namespace
}  // namespace engine::ith
