/*
 * Checks which motifs an in-the-hoop object takes into its motif steps and which layouts are
 * refused. Small builders make json records; assigned() puts them into a project and runs
 * assignMotifs, and the tests read issues, owners and step lists from the result. The last test
 * goes through the design compile and the package instead, to see that both stop on the same error
 * and both pass once the motif lies inside.
 */
#include "engine/ith/ith_motifs.h"

#include <gtest/gtest.h>

#include "engine/compile/design_compile.h"
#include "engine/ith/ith_package.h"
#include "engine/ith/ith_test_objects.h"
#include "engine/model/defaults.h"

namespace engine::ith {
namespace {

using namespace testing;

model::Path pathOf(const json& j) { return *model::pathFromJson(j); }

json lineJson(XY a, XY b) { return ringPath({a, b}, false); }

json lonePoint(XY p) { return {{"closed", false}, {"anchors", json::array({anchorJson(p)})}}; }

json steps(std::initializer_list<json> list) { return json(list); }

const json kTwoMotifSteps = steps({{{"id", "m1"}, {"kind", "motif"}}, {{"id", "m2"}, {"kind", "motif"}}});

// An in-the-hoop square of `size` at (x, 0) with the given steps; only what
// the assignment reads.
json holder(const std::string& id, double x, double size, json stepList = kTwoMotifSteps) {
  return object(id, "red", rectPath({x, 0}, size, size),
                {{"mode", "ith"}, {"kind", "turn-flat"}, {"steps", std::move(stepList)}});
}

// A 3 mm square at (x, 2).
json motif(const std::string& id, double x) { return runningSquare(id, "red", {x, 2}, 3); }

// update replaces a key as a whole and does not merge below it. A case that passes params thus
// drops those the builder set: the object "plain" is left with its mode alone.
json with(json o, const json& fields) {
  o.update(fields);
  return o;
}

MotifAssignment assigned(const std::vector<json>& objects) {
  return assignMotifs(*model::projectFromJson(ithProject(objects)));
}

std::vector<std::vector<std::string>> stepIds(const MotifAssignment& a, const std::string& id) {
  std::vector<std::vector<std::string>> out;
  for (const model::DesignObject& o : a.project.objects) {
    if (o.id != id) continue;
    // A step without objectIds still adds an empty list, so that a list's index stays the step's
    // index.
    for (const json& s : o.params["steps"]) out.push_back(s.value("objectIds", std::vector<std::string>{}));
  }
  return out;
}

// Each shape is held against a square from (0, 0) to (10, 10). The 3 mm area at (8, 2) reaches x =
// 11 and is Partial, while sharing an edge or running along it still counts as Inside.
TEST(IthMotifs, ContainmentOfAreasLinesAndPoints) {
  struct Case {
    const char* name;
    json a;
    Containment expected;
  };
  // The point lies 1 mm beyond the right edge and the line lies inside; the sub-paths are judged
  // together, so the mix is Partial.
  const json linePlusPoint = {{"subpaths", {lineJson({1, 1}, {2, 2})["subpaths"][0], lonePoint({11, 5})}}};
  const Case cases[] = {
      {"area inside", rectPath({2, 2}, 3, 3), Containment::Inside},
      {"area across the edge", rectPath({8, 2}, 3, 3), Containment::Partial},
      {"area beyond", rectPath({20, 2}, 3, 3), Containment::Outside},
      {"area sharing an edge from inside", rectPath({0, 0}, 5, 5), Containment::Inside},
      {"open line inside", lineJson({1, 1}, {9, 9}), Containment::Inside},
      {"open line crossing out", lineJson({5, 5}, {15, 5}), Containment::Partial},
      {"line along the boundary", lineJson({0, 0}, {10, 0}), Containment::Inside},
      {"a line inside and a lone point outside", linePlusPoint, Containment::Partial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(containment(pathOf(c.a), pathOf(rectPath({0, 0}, 10, 10))), c.expected);
  }
}

TEST(IthMotifs, IssuesAndOwners) {
  struct Case {
    const char* name;
    std::vector<json> objects;
    std::vector<std::pair<std::string, std::string>> issues;
    std::size_t owners;
  };
  json open = holder("open", 0, 10);
  open["path"]["subpaths"][0]["closed"] = false;
  const json partner =
      with(motif("a~2", 1), {{"genId", "a"},
                             {"params",
                              {{"mode", "fill"},
                               {"angleDeg", 0},
                               {"spacingMm", 0.4},
                               {"gradient", {{"colorId", "blue"}, {"position", 0.5}, {"width", 0.2}, {"part", 2}}}}}});
  // A centre-line satin 4 mm wide along y = 9 reaches past the outline at y = 10.
  const json satinNearEdge =
      object("s", "red", lineJson({2, 9}, {8, 9}), {{"mode", "satin"}, {"widthMm", 4}, {"spacingMm", 0.4}});
  // Motifs are 3 mm wide, so in a holder from x = 0 to 10 the one at 1 spans 1 to 4 and lies
  // inside, while the one at 8 spans 8 to 11 and crosses the edge. The mark and the "none" object
  // stand at 8 for this reason: counted as motifs, they would raise an issue.
  const Case cases[] = {
      {"an open outline is reported and owns nothing", {open, motif("a", 1)}, {{"open", "ith.error.closed"}}, 0},
      {"a hidden open outline is not reported", {with(open, {{"visible", false}}), motif("a", 1)}, {}, 0},
      {"nested outlines overlap, and the motif inside both belongs to none",
       {holder("outer", 0, 20), holder("inner", 0.5, 10), motif("a", 1)},
       {{"outer", "ith.error.overlap"}, {"inner", "ith.error.overlap"}},
       0},
      {"a motif half outside is reported and stays unassigned",
       {holder("i", 0, 10), motif("a", 8)},
       {{"a", "ith.error.motifOutside"}},
       0},
      {"a group half outside: each visible member is reported",
       {holder("i", 0, 10), with(motif("a", 1), {{"groupId", "g"}}), with(motif("b", 8), {{"groupId", "g"}}),
        with(motif("c", 8), {{"groupId", "g"}, {"visible", false}})},
       {{"a", "ith.error.motifOutside"}, {"b", "ith.error.motifOutside"}},
       0},
      {"a hidden member does not hold its group out",
       {holder("i", 0, 10), with(motif("a", 1), {{"groupId", "g"}}),
        with(motif("b", 30), {{"groupId", "g"}, {"visible", false}})},
       {},
       2},
      {"an owner without a motif step needs a workflow",
       {holder("i", 0, 10, steps({{{"id", "s"}, {"kind", "action"}}})), motif("a", 1)},
       {{"i", "ith.error.workflow"}},
       0},
      {"a gradient partner follows its primary; registration marks and \"none\" objects are no motifs",
       {holder("i", 0, 10), motif("a", 1), partner, with(motif("mark", 8), {{"registration", true}}),
        with(motif("plain", 8), {{"params", {{"mode", "none"}}}})},
       {},
       2},
      {"a centre-line satin is measured by its width",
       {holder("i", 0, 10), satinNearEdge},
       {{"s", "ith.error.motifOutside"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotifAssignment a = assigned(c.objects);
    // Issues are compared with their order, so a case also fixes the sequence in which they are
    // reported; owners are compared by number alone.
    std::vector<std::pair<std::string, std::string>> issues;
    for (const IthIssue& i : a.issues) issues.emplace_back(i.objectId, i.messageKey);
    EXPECT_EQ(issues, c.issues);
    EXPECT_EQ(a.owners.size(), c.owners);
  }
}

TEST(IthMotifs, StepsListTheirMotifsInProjectOrder) {
  // Only "b" is listed beforehand, in the second step, next to an id that no object has. "b" keeps
  // its step, the unknown id goes, and the unlisted "a" lands in the first motif step. "far" lies
  // wholly outside, which is no issue and gives no owner.
  const json listed =
      steps({{{"id", "m1"}, {"kind", "motif"}}, {{"id", "m2"}, {"kind", "motif"}, {"objectIds", {"b", "gone"}}}});
  const MotifAssignment a = assigned({holder("i", 0, 10, listed), motif("a", 1), motif("b", 5), motif("far", 40)});
  EXPECT_TRUE(a.issues.empty());
  EXPECT_EQ(a.owners, (std::map<std::string, std::string>{{"a", "i"}, {"b", "i"}}));
  EXPECT_EQ(stepIds(a, "i"), (std::vector<std::vector<std::string>>{{"a"}, {"b"}}));
  EXPECT_TRUE(a.changed);
  // Assigning a finished result again must find nothing left to change.
  EXPECT_FALSE(assignMotifs(a.project).changed);
}

// A project whose records outweigh the assignment memo (8 MiB of keys) was
// not remembered, and the assignment then read the entry it had not stored.
TEST(IthMotifs, AProjectTooHeavyToRememberIsStillAssigned) {
  const json heavy = with(motif("a", 1), {{"note", std::string(9 << 20, 'x')}});
  // The second pass gives the same input again, when a remembered entry would be looked for; the
  // answer may not depend on one being there.
  for (int pass = 0; pass < 2; ++pass) {
    const MotifAssignment a = assigned({holder("i", 0, 10), heavy, motif("b", 5)});
    EXPECT_TRUE(a.issues.empty());
    EXPECT_EQ(a.owners, (std::map<std::string, std::string>{{"a", "i"}, {"b", "i"}}));
  }
}

// An article whose motif lies half outside exported without a word: the
// compile and the package now refuse it, and moving the motif inside lets
// both through with the motif sewn in its step.
TEST(IthMotifs, CompileAndPackageRefuseAMotifAcrossTheOutline) {
  const auto projectWithMotifAt = [](double x) {
    return *model::projectFromJson(
        ithProject({runningSquare("m", "blue", {x, 20}, 20), ithRect("t", "red", {0, 0}, 100, 60)}));
  };
  // The motif is 20 mm wide and spans x = 90 to 110, across the right edge of "t" at 100. At 40 it
  // spans 40 to 60, and y = 20 to 40 lies within the height of 60.
  const model::Project across = projectWithMotifAt(90);
  auto plan = compile::compileDesign(across, {}, model::defaultSnap());
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error().message, "ith.error.motifOutside");
  EXPECT_EQ(plan.error().diagnostic.objectId, "m");
  EXPECT_EQ(plan.error().diagnostic.stage, "ith-validation");
  auto package = ithPackage(across, model::defaultSnap());
  ASSERT_FALSE(package.ok());
  EXPECT_EQ(package.error().message, "ith.error.motifOutside");

  const model::Project inside = projectWithMotifAt(40);
  auto sewn = compile::compileDesign(inside, {}, model::defaultSnap());
  ASSERT_TRUE(sewn.ok()) << sewn.error().message;
  auto frames = ithPackage(inside, model::defaultSnap());
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  ASSERT_EQ(frames->size(), 1u);
  // The motif stands first in the project but is sewn in a step of "t", so "t" leads the list.
  EXPECT_EQ(frames->front().objectIds, (std::vector<std::string>{"t", "m"}));
}

}  // namespace
}  // namespace engine::ith
