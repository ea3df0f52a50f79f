// Allowance and front outlines, seam lines with their openings, and the
// envelope back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/ring.h"
#include "engine/ith/ith_envelope.h"
#include "engine/ith/ith_outline.h"
#include "engine/ith/ith_seam.h"
#include "engine/ith/ith_test_objects.h"

namespace engine::ith {
namespace {

using namespace testing;

// Dereferenced unchecked, so the JSON passed in must be a valid path.
model::Path pathOf(const json& j) { return *model::pathFromJson(j); }

model::Path rectangle(double w, double h) { return pathOf(rectPath({0, 0}, w, h)); }

// Starts from the template's parameters, read by the same reader the items use, so a test changes
// only the fields it is about.
IthParams paramsFor(const model::Path& path, const char* kind = "turn-flat") {
  return *readIthParams(templateParams(model::pathToJson(path), kind));
}

// One box around all rings, since an outline may consist of several.
geometry::Bounds boundsOf(const Rings& rings) {
  geometry::Bounds b;
  for (const auto& r : rings) b.add(geometry::pointsBounds(r));
  return b;
}

// A 20 mm square with a 10 mm hole, moved by 2 mm: the outside grows to -2..22, while the hole
// shrinks from 5..15 to 7..13.
TEST(AllowanceOutline, GrowsOutlinesAndShrinksHoles) {
  json frame = rectPath({0, 0}, 20, 20);
  frame["subpaths"].push_back(rectPath({5, 5}, 10, 10)["subpaths"][0]);
  auto grown = allowanceOutline(pathOf(frame), 2);
  ASSERT_TRUE(grown.ok());
  ASSERT_EQ(grown->size(), 2u);
  const geometry::Bounds outer = geometry::pointsBounds((*grown)[0]), hole = geometry::pointsBounds((*grown)[1]);
  EXPECT_NEAR(outer.minX, -2, 0.05);
  EXPECT_NEAR(outer.maxY, 22, 0.05);
  EXPECT_NEAR(hole.minX, 7, 0.01);
  EXPECT_NEAR(hole.maxX, 13, 0.01);
  // Round corners: the grown square lacks (4 - pi) d^2 of its box.
  EXPECT_NEAR(std::abs(geometry::signedArea((*grown)[0])), 24 * 24 - (4 - geometry::kPi) * 4,
              1);  // arcs in 15 degree steps

  // Distance 0 must leave the corners alone: four points, with no arcs added.
  auto same = allowanceOutline(pathOf(frame), 0);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ((*same)[0].size(), 4u);
}

TEST(AllowanceOutline, Refusals) {
  // The two diagonals cross at (5, 5).
  json bowTie = ringPath({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  json smallHole = rectPath({0, 0}, 20, 20);
  // A 3 mm hole moved in by 2 mm from each side would be -1 mm wide.
  smallHole["subpaths"].push_back(rectPath({8, 8}, 3, 3)["subpaths"][0]);
  std::vector<XY> many;
  // A plain circle of 50 mm radius, refused for its 20,001 points and not for its shape, hence
  // Limit instead of Invalid.
  for (int k = 0; k < 20'001; ++k) {
    const double a = 2 * geometry::kPi * k / 20'001;
    many.push_back({50 * std::cos(a), 50 * std::sin(a)});
  }
  const struct {
    const char* name;
    json path;
    double d;
    OutlineFault fault;
  } cases[] = {
      {"open outline", ringPath({{0, 0}, {10, 0}, {10, 10}}, false), 2, OutlineFault::Invalid},
      {"distance above 100", rectPath({0, 0}, 10, 10), 100.5, OutlineFault::Invalid},
      {"crossing itself", bowTie, 1, OutlineFault::Invalid},
      {"hole closing up", smallHole, 2, OutlineFault::Invalid},
      {"too many points", ringPath(many), 1, OutlineFault::Limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = allowanceOutline(pathOf(c.path), c.d);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.fault);
  }
}

// The same kind of bad input must be traceable to its step, so both the message and the stage are
// checked. The parameters come from a valid rectangle; only the path handed to placementOutline is
// open.
TEST(AllowanceOutline, PlacementAndFrontErrorsNameTheirStage) {
  const model::Path open = pathOf(ringPath({{0, 0}, {10, 0}, {10, 10}}, false));
  IthParams p = paramsFor(rectangle(40, 30));
  auto placement = placementOutline(open, p, "t");
  ASSERT_FALSE(placement.ok());
  EXPECT_EQ(placement.error().message, "ith.error.allowance");
  EXPECT_EQ(placement.error().diagnostic.stage, "ith-placement");
  // An offset of 3 mm with an allowance of 2 mm would put the front seam outside the allowance.
  p.frontSeamOffsetMm = 3;
  p.allowanceMm = 2;
  auto front = frontOutline(rectangle(40, 30), p);
  ASSERT_FALSE(front.ok());
  EXPECT_EQ(front.error().message, "ith.error.frontOffset");
  EXPECT_EQ(front.error().diagnostic.stage, "ith-front");
  // Without an offset the front is the flattened path itself, so the points are compared exactly
  // and not by their bounds.
  p.frontSeamOffsetMm = 0;
  auto itself = frontOutline(rectangle(40, 30), p);
  ASSERT_TRUE(itself.ok());
  EXPECT_EQ(*itself, geometry::pathRings(rectangle(40, 30), 0.025));
}

// The template's opening of a 100 x 60 rectangle is 30 mm in the middle of
// its lower long edge: the seam runs from one end of the gap round to the
// other and back.
TEST(SeamLines, TheOpeningOfARectangle) {
  const model::Path rect = rectangle(100, 60);
  IthParams p = paramsFor(rect);
  ASSERT_EQ(p.openings.size(), 1u);
  p.passes = 1;
  auto once = seamLines(rect, p);
  ASSERT_TRUE(once.ok());
  ASSERT_EQ(once->size(), 1u);
  const geometry::Line& line = (*once)[0];
  EXPECT_NEAR(line.front().x, 35, 1e-9);
  EXPECT_NEAR(line.back().x, 65, 1e-9);
  EXPECT_EQ(line.front().y, 60);
  // The two ends of the gap may be sewn, but no point may lie strictly between them.
  for (const Point q : line) EXPECT_FALSE(q.y == 60 && q.x > 35 + 1e-9 && q.x < 65 - 1e-9);
  // Stitches may be shorter than 2.5 mm but not longer; the small term only absorbs rounding.
  for (std::size_t k = 1; k < line.size(); ++k) EXPECT_LE(geometry::distance(line[k - 1], line[k]), 2.5 + 1e-9);
  // Dividing the line into stitches must keep the corners as points, or the seam would cut across
  // them.
  for (const Point corner : {Point{0, 60}, Point{0, 0}, Point{100, 0}, Point{100, 60}}) {
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [&](Point q) { return geometry::distance(q, corner) < 1e-9; }));
  }

  p.passes = 2;
  auto twice = seamLines(rect, p);
  ASSERT_TRUE(twice.ok());
  const geometry::Line& back = (*twice)[0];
  // The second pass retraces the first and shares its turning point, so n points become 2n - 1 and
  // the line reads the same from both ends. It therefore ends where it began, at the opening.
  ASSERT_EQ(back.size(), 2 * line.size() - 1);
  for (std::size_t k = 0; k < back.size(); ++k) EXPECT_EQ(back[k], back[back.size() - 1 - k]);
}

TEST(SeamLines, OpeningsMergeAndWrap) {
  const model::Path rect = rectangle(100, 60);
  IthParams p = paramsFor(rect);
  p.passes = 1;
  // Two overlapping openings leave the gap of their union.
  p.openings = {{0, 0.6, 20, "turn"}, {0, 0.65, 20, "turn"}};
  auto merged = seamLines(rect, p);
  ASSERT_TRUE(merged.ok());
  ASSERT_EQ(merged->size(), 1u);
  // The perimeter, 2 * (100 + 60). The openings are centred at 0.6 * 320 = 192 and 0.65 * 320 =
  // 208, so they cover 182..202 and 198..218. Their union is 36 mm, not 40, and leaves a seam of
  // 284 mm.
  const double P = 320;
  EXPECT_NEAR(geometry::polylineLength((*merged)[0], false), P - (0.05 * P + 20), 1e-6);
  // An opening across the ring's start: one line from its end round to its start.
  p.openings = {{0, 0, 10, "turn"}};
  auto wrapped = seamLines(rect, p);
  ASSERT_TRUE(wrapped.ok());
  ASSERT_EQ(wrapped->size(), 1u);
  // The 10 mm opening is centred on the corner (0, 0) and takes 5 mm from both edges that meet
  // there. The seam must not be split at the ring's start.
  EXPECT_NEAR(geometry::distance((*wrapped)[0].front(), {5, 0}), 0, 1e-9);
  EXPECT_NEAR(geometry::distance((*wrapped)[0].back(), {0, 5}), 0, 1e-9);
  // Two apart: two lines.
  p.openings = {{0, 0.1, 5, "turn"}, {0, 0.6, 5, "turn"}};
  // The gaps are centred at 32 mm and 192 mm along the ring, so each stretch between them becomes
  // a line of its own.
  auto two = seamLines(rect, p);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->size(), 2u);
}

TEST(SeamLines, Refusals) {
  const model::Path rect = rectangle(100, 60);
  const IthParams base = paramsFor(rect);
  // Each case spoils one thing in otherwise valid input. An opening of 400 mm is longer than the
  // 320 mm perimeter and leaves nothing to sew; a position of 1 is refused because it would be the
  // ring's start again, which is position 0.
  const struct {
    const char* name;
    model::Path path;
    std::function<void(IthParams&)> change;
    bool useOpenings;
    const char* message;
  } cases[] = {
      {"stitch too short", rect, [](IthParams& p) { p.stitchLenMm = 0.05; }, true, "ith.error.workflow"},
      {"open outline", pathOf(ringPath({{0, 0}, {10, 0}, {10, 10}}, false)), [](IthParams&) {}, true,
       "ith.error.closed"},
      {"no such ring", rect, [](IthParams& p) { p.openings[0].ring = 3; }, true, "ith.error.opening"},
      {"nothing left", rect, [](IthParams& p) { p.openings[0].lengthMm = 400; }, true, "ith.error.opening"},
      {"position of 1", rect, [](IthParams& p) { p.openings[0].position = 1; }, true, "ith.error.opening"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that one change does not leak into the next.
    IthParams p = base;
    c.change(p);
    auto r = seamLines(c.path, p, c.useOpenings, "t");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().diagnostic.stage, "ith-seam");
    EXPECT_EQ(r.error().objectId, "t");
  }
  // A flat kind's seam that should use openings needs one.
  IthParams none = base;
  none.openings.clear();
  auto seam = ithStepLines(rect, none, "seam", true);
  ASSERT_FALSE(seam.ok());
  EXPECT_EQ(seam.error().message, "ith.error.opening");
  // The same parameters are fine when the step does not use openings: the missing opening matters
  // only if one is asked for.
  EXPECT_TRUE(ithStepLines(rect, none, "seam", false).ok());
}

TEST(StepLines, PlacementAndFixRunOnceAroundTheirOutlines) {
  const model::Path rect = rectangle(100, 60);
  const IthParams p = paramsFor(rect);
  auto placement = ithStepLines(rect, p, "placement", true);
  auto fix = ithStepLines(rect, p, "fix", true);
  ASSERT_TRUE(placement.ok());
  ASSERT_TRUE(fix.ok());
  ASSERT_EQ(placement->size(), 1u);
  const geometry::Line& ring = (*placement)[0];
  // The first point is repeated at the end, so the run closes its outline.
  EXPECT_EQ(ring.front(), ring.back());
  // The placement line lies 5 mm outside the rectangle and the fix line only 0.5 mm, which puts
  // its far edge at 60.5.
  EXPECT_NEAR(geometry::pointsBounds(ring).minX, -5, 0.05);
  EXPECT_NEAR(geometry::pointsBounds((*fix)[0]).maxY, 60.5, 0.05);
  // A motif step has no lines of its own, which is an empty success and not an error.
  EXPECT_TRUE(ithStepLines(rect, p, "motif", true)->empty());
}

TEST(EnvelopeGeometry, FoldsBacksAndTheTooLargeOverlap) {
  const model::Path rect = rectangle(100, 60);
  // The axis is the middle line y = 30. Overlap 20 gives r = 10, so the folds lie at 40 and 20;
  // the hem of 10 takes the backs on to 50 and 10.
  Envelope e{{0, 30}, {100, 30}, 20, 10};
  auto g = envelopeGeometry(rect, e, 5);
  ASSERT_TRUE(g.ok()) << g.error().message;
  // Left of the axis (0,30) -> (100,30) is +y.
  EXPECT_NEAR(g->folds[0][0].y, 40, 1e-9);
  EXPECT_NEAR(g->folds[1][0].y, 20, 1e-9);
  EXPECT_NEAR(g->folds[0][0].x, 0, 1e-9);
  EXPECT_NEAR(g->folds[0][1].x, 100, 1e-9);
  // The outer edges follow the front with its 5 mm allowance, -5 and 65, while the inner edges are
  // the hem lines. The backs thus share the band from 10 to 50.
  const geometry::Bounds first = geometry::pointsBounds(g->backs[0]), second = geometry::pointsBounds(g->backs[1]);
  EXPECT_NEAR(first.minY, -5, 0.05);
  EXPECT_NEAR(first.maxY, 50, 1e-3);
  EXPECT_NEAR(second.minY, 10, 1e-3);
  EXPECT_NEAR(second.maxY, 65, 0.05);
  EXPECT_NEAR(boundsOf(g->front).maxX, 105, 0.05);

  // The outline must reach overlap / 2 + 2 mm to both sides: height - 4 is
  // the most (with a hem short enough for the backs to reach past the axis).
  e.hemMm = 1;
  // r = 28 plus 2 is exactly the 30 mm from the axis to the edge. The hem line is then at 29,
  // inside the front's 35; the earlier hem of 10 would put it at 38 and fail for that reason
  // instead.
  e.overlapMm = 56;
  EXPECT_TRUE(envelopeGeometry(rect, e, 5).ok());
  e.overlapMm = 57;
  auto tooLarge = envelopeGeometry(rect, e, 5, "env");
  ASSERT_FALSE(tooLarge.ok());
  EXPECT_EQ(tooLarge.error().message, "ith.error.envelope");
  EXPECT_EQ(tooLarge.error().objectId, "env");
  // An axis of 0.005 mm is below the 0.01 mm minimum, too short to give a direction.
  e = {{0, 30}, {0.005, 30}, 20, 10};
  EXPECT_FALSE(envelopeGeometry(rect, e, 5).ok());
}

}  // namespace
}  // namespace engine::ith
