#include "engine/compile/object_order.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "engine/compile/design_compile.h"
#include "engine/compile/test_projects.h"
#include "engine/ith/ith_test_objects.h"
#include "engine/sanitizer.h"

namespace engine::compile {
namespace {

using testing::line;
using testing::project;

model::Project projectOf(const json& j) {
  auto p = model::projectFromJson(j);
  EXPECT_TRUE(p) << p.error().detail;
  return *p;
}

std::vector<std::string> ids(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

TEST(PlanTravel, SumsJumpsAndCountsTrims) {
  plan::StitchPlan plan;
  plan.stitches = {{0, 0, plan::Command::Stitch}, {3, 4, plan::Command::Jump},  {3, 5, plan::Command::Stitch},
                   {3, 5, plan::Command::Trim},   {3, 15, plan::Command::Jump}, {4, 15, plan::Command::Stitch}};
  plan.stats.trimCount = 1;
  const TravelMeasure m = planTravel(plan);
  EXPECT_NEAR(m.travelMm, 15, 1e-12);
  EXPECT_EQ(m.trims, 1);
}

TEST(SortObjectsByColor, GroupsStablyAndKeepsFixedObjects) {
  struct Case {
    const char* name;
    json objects;
    std::vector<std::string> order;
  };
  json mark = line("m", "blue", {0, 40}, {5, 40});
  mark["registration"] = true;
  json g1 = line("g1", "blue", {0, 50}, {5, 50});
  json g2 = line("g2", "red", {0, 55}, {5, 55});
  g1["groupId"] = g2["groupId"] = "G";
  json ith = line("i", "red", {0, 60}, {5, 60});
  ith["params"]["mode"] = "ith";
  json basting = line("b", "green", {0, 70}, {5, 70});
  basting["bastingFrame"] = true;
  const Case cases[] = {
      {"colours A B A",
       {line("a", "red", {0, 0}, {5, 0}), line("b", "blue", {0, 10}, {5, 10}), line("c", "red", {0, 20}, {5, 20})},
       ids({"a", "c", "b"})},
      {"a registration mark keeps its slot",
       {line("a", "red", {0, 0}, {5, 0}), mark, line("b", "blue", {0, 10}, {5, 10}),
        line("c", "red", {0, 20}, {5, 20})},
       ids({"a", "m", "c", "b"})},
      {"a group moves as a unit of its first colour",
       {line("a", "blue", {0, 0}, {5, 0}), line("x", "red", {0, 5}, {5, 5}), g1, g2},
       ids({"a", "g1", "g2", "x"})},
      {"basting frames go first", {line("a", "red", {0, 0}, {5, 0}), basting}, ids({"b", "a"})},
      {"an in-the-hoop object keeps the order",
       {line("a", "red", {0, 0}, {5, 0}), line("b", "blue", {0, 10}, {5, 10}), ith, line("c", "red", {0, 20}, {5, 20})},
       ids({"a", "b", "i", "c"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorOrder r = sortObjectsByColor(projectOf(project(c.objects)));
    EXPECT_EQ(r.order, c.order);
    EXPECT_EQ(
        r.changed, r.order != [&] {
          std::vector<std::string> given;
          for (const json& o : c.objects) given.push_back(o["id"]);
          return given;
        }());
  }
}

// Lines in red, blue, red, the reds 5 mm apart: sewing both reds first
// saves a colour change, unless something forbids the move.
TEST(OptimizeObjectOrder, SavesTrimsWithoutBreakingTheLayering) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"free to move", [](json&) {}, ids({"a", "c", "b"})},
      {"a locked object stays", [](json& o) { o[2]["locked"] = true; }, ids({"a", "b", "c"})},
      {"nothing crosses a stop", [](json& o) { o[1]["stopAfter"] = true; }, ids({"a", "b", "c"})},
      {"overlapping objects keep their order",
       [](json& o) {
         o[1] = line("b", "blue", {5, -5}, {5, 10});
       },
       ids({"a", "b", "c"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json objects = {line("a", "red", {0, 0}, {10, 0}), line("b", "blue", {0, 30}, {10, 30}),
                    line("c", "red", {0, 5}, {10, 5})};
    c.change(objects);
    const model::Project p = projectOf(project(objects));
    auto r = optimizeObjectOrder(p, model::defaultSnap());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->order, c.order);
    EXPECT_EQ(r->changed, c.order != ids({"a", "b", "c"}));
    EXPECT_FALSE(r->repaired);
    if (r->changed) EXPECT_LT(r->after.trims, r->before.trims);
    else EXPECT_EQ(r->after.trims, r->before.trims);
  }
}

// Two fills whose boxes meet but whose shapes stay apart (a square in the
// notch of an L) may trade places; touching ones keep their order.
TEST(OptimizeObjectOrder, FillsThatDoNotTouchMayMove) {
  const auto fill = [](const char* id, const char* colour, std::vector<testing::XY> points) {
    json o = testing::runningObject(id, colour, points, true);
    o["params"] = {{"mode", "fill"}, {"underlay", "none"}};
    return o;
  };
  const json first = line("x", "red", {-1, 30}, {-1, 0});
  const json notch = fill("y", "red", {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}});
  struct Case {
    const char* name;
    json square;
    bool squareLast;  // both reds sewn first, saving a colour change
  };
  const Case cases[] = {
      {"apart", fill("a", "blue", {{15, 15}, {25, 15}, {25, 25}, {15, 25}}), true},
      {"touching", fill("a", "blue", {{12, 9}, {25, 9}, {25, 25}, {12, 25}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = optimizeObjectOrder(projectOf(project({first, c.square, notch})), model::defaultSnap());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->order.back() == "a", c.squareLast);
    EXPECT_EQ(r->changed, c.squareLast);
  }
}

// An appliqué sewn after an object lying on it would cover that object.
TEST(OptimizeObjectOrder, AppliqueRepairMovesTheAppliqueFirst) {
  json inner = line("dot", "red", {4, 5}, {6, 5});
  json patch = testing::square("patch", "red", {0, 0}, 10);
  patch["params"] = {{"mode", "applique"}};
  const model::Project p = projectOf(project({inner, patch}));
  auto r = optimizeObjectOrder(p, model::defaultSnap());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->repaired);
  EXPECT_EQ(r->order, ids({"patch", "dot"}));
  EXPECT_EQ(sortObjectsByColor(p).order, ids({"patch", "dot"}));
  // With no budget for the pairs, nothing is searched, but the repair,
  // which the layering needs, still holds.
  for (const OrderBudgets budgets : {OrderBudgets{.pairTests = 0}, OrderBudgets{.pairs = 0}}) {
    auto bare = optimizeObjectOrder(p, model::defaultSnap(), budgets);
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_TRUE(bare->repaired);
    EXPECT_TRUE(bare->changed);
    EXPECT_EQ(bare->order, ids({"patch", "dot"}));
  }
}

// Motif steps are scopes of their own: the appliqué of the second step is
// not moved in front of the first step's dot it lies under, which the
// article sews before it whatever the list's order.
TEST(OptimizeObjectOrder, MotifStepsAreScopesOfTheirOwn) {
  json dot = line("dot", "red", {44, 25}, {46, 25});
  json patch = testing::square("patch", "red", {40, 20}, 10);
  patch["params"] = {{"mode", "applique"}, {"placementStitchLenMm", 2.5}, {"tackStitchLenMm", 2},
                     {"coverWidthMm", 3},  {"coverSpacingMm", 0.3},       {"fabricHex", "#ffffff"}};
  json article = ith::testing::ithRect("t", "blue", {0, 0}, 100, 60);
  json& steps = article["params"]["steps"];
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k]["kind"] != "motif") continue;
    steps[k]["objectIds"] = {"dot"};
    json second = {{"id", "motif-2"}, {"kind", "motif"}, {"objectIds", {"patch"}}};
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(k) + 1, second);
    break;
  }
  const model::Project p = projectOf(project({article, dot, patch}));
  auto r = optimizeObjectOrder(p, model::defaultSnap());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_FALSE(r->repaired);
  EXPECT_EQ(r->order, ids({"t", "dot", "patch"}));
}

// The precedence table was n x n before any budget was checked: 20,000
// objects took 400 MB, which in WebAssembly ends the worker. The optimiser
// now runs within a fixed headroom above what the project itself holds, and
// gives the order back unchanged when its pair budget runs out.
TEST(OptimizeObjectOrder, TwentyThousandObjectsStayWithinTheirMemory) {
#if defined(TESSALINE_UNDER_ASAN)
  GTEST_SKIP() << "TwentyThousandObjectsStayWithinTheirMemory: an address-space limit cannot hold under the sanitizer";
#endif
  json objects = json::array();
  for (int i = 0; i < 20'000; ++i) {
    const double x = (i % 200) * 3.0, y = (i / 200) * 3.0;
    objects.push_back(line("o" + std::to_string(i), i % 2 ? "red" : "blue", {x, y}, {x + 1, y}));
  }
  const model::Project p = projectOf(project(objects));
  const auto virtualBytes = [] {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  };
  constexpr std::size_t kHeadroom = std::size_t{256} << 20;
  const auto optimiseWithinTheHeadroom = [&] {
    const rlim_t bytes = virtualBytes() + kHeadroom;
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
    auto r = optimizeObjectOrder(p, model::defaultSnap());
    std::exit(r && !r->changed && r->order.size() == 20'000 ? 0 : 1);
  };
  EXPECT_EXIT(optimiseWithinTheHeadroom(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine::compile
