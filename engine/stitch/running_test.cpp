#include "engine/stitch/running.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"

namespace engine::stitch {
namespace {

using geometry::distance;
using nlohmann::json;

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }

model::Path straightPath() { return {{{{corner(0, 0), corner(10, 0)}, false}}}; }
model::Path squarePath() { return {{{{corner(0, 0), corner(10, 0), corner(10, 10), corner(0, 10)}, true}}}; }

// A circle of radius r from four cubic arcs.
model::Path circlePath(double r) {
  const double k = 0.5522847498 * r;
  model::Subpath sub;
  sub.closed = true;
  const Point c[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
  const Point t[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int i = 0; i < 4; ++i) sub.anchors.push_back({c[i], c[i] - t[i] * k, c[i] + t[i] * k, true});
  return {{sub}};
}

std::vector<Line> linesOf(const model::Path& path, const json& params, double dynamicStrength) {
  model::Snap snap = model::defaultSnap();
  snap.runningDynamicStrength = dynamicStrength;
  auto lines = runningLines(path, readRunningParams(params, snap));
  EXPECT_TRUE(lines);
  return lines ? *lines : std::vector<Line>{};
}

TEST(RunningStitch, SixStylesOnStraightAndClosedLines) {
  struct Case {
    const char* style;
    std::size_t straight;  // points on a 10 mm line at 2.5 mm, fixed lengths
    std::size_t closed;    // points on a 10 x 10 mm square
  };
  const Case cases[] = {
      // 4 stitches; a square of 4 sides of 4 stitches, back on its start.
      {"plain", 5, 17},
      {"bean", 13, 49},
      {"hand", 5, 17},
      // Placed at 1 mm, crosses every 3.2 mm: 4 stations, out and back.
      {"cross", 16, 0},
      // Placed and resampled at 0.35 mm: 30 stations, every one after the first with a back stitch.
      {"rope", 88, 0},
      // Placed and resampled at 0.6 mm: 18 stations, 13 links of 4, lead-in and two end points.
      {"chain", 55, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const json params = {{"stitchLenMm", 2.5}, {"style", c.style}};
    const auto straight = linesOf(straightPath(), params, 0);
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_EQ(straight[0].size(), c.straight);
    const auto closed = linesOf(squarePath(), params, 0);
    ASSERT_EQ(closed.size(), 1u);
    if (c.closed) {
      EXPECT_EQ(closed[0].size(), c.closed);
    }
  }
  // Plain stitches are 2.5 mm and every corner of the square is a needle point.
  const auto square = linesOf(squarePath(), {{"stitchLenMm", 2.5}}, 0)[0];
  EXPECT_EQ(square.front(), square.back());
  for (std::size_t i = 1; i < square.size(); ++i) EXPECT_NEAR(distance(square[i - 1], square[i]), 2.5, 1e-12);
  for (const Point corner : {Point{10, 0}, Point{10, 10}, Point{0, 10}}) {
    EXPECT_TRUE(std::find(square.begin(), square.end(), corner) != square.end());
  }
}

TEST(RunningStitch, ClosedDecorationsReturnToTheirStart) {
  for (const char* style : {"cross", "rope", "chain"}) {
    SCOPED_TRACE(style);
    const auto line = linesOf(squarePath(), {{"stitchLenMm", 2.5}, {"style", style}}, 0)[0];
    ASSERT_GT(line.size(), 10u);
    EXPECT_LT(distance(line.front(), line.back()), 2.1);
  }
  // Rope and chain end exactly on their first station.
  const auto rope = linesOf(squarePath(), {{"style", "rope"}}, 0)[0];
  EXPECT_EQ(rope.back(), (Point{0, 0}));
}

TEST(RunningStitch, CurveAdaptationOnACircle) {
  const model::Path circle = circlePath(5);
  const auto outline = geometry::flattenSubpath(circle.subpaths[0], 0.1);
  const auto adaptive = linesOf(circle, {{"stitchLenMm", 2.5}}, 4)[0];
  ASSERT_GT(adaptive.size(), 12u);
  for (std::size_t i = 1; i < adaptive.size(); ++i) {
    EXPECT_LE(distance(adaptive[i - 1], adaptive[i]), 2.5 + 1e-9);
    // Every point of the outline the stitch skips stays within 0.15 mm of it.
    for (const Point& q : outline) {
      const double along = geometry::projectOnSegment(q, adaptive[i - 1], adaptive[i]);
      if (along <= 0 || along >= 1) continue;
      if (distance(q, adaptive[i - 1]) > 2.5 || distance(q, adaptive[i]) > 2.5) continue;
      EXPECT_LE(geometry::distanceToSegment(q, adaptive[i - 1], adaptive[i]), 0.15 + 1e-9);
    }
  }
  // Fixed lengths: equal arcs of the flattened outline, so chords agree to
  // within what the outline's own vertices bend them.
  const auto fixed = linesOf(circle, {{"stitchLenMm", 2.5}}, 0)[0];
  const double first = distance(fixed[0], fixed[1]);
  for (std::size_t i = 1; i < fixed.size(); ++i) EXPECT_NEAR(distance(fixed[i - 1], fixed[i]), first, 0.005);
  EXPECT_EQ(fixed.size(), 14u);  // round(31.4 / 2.5) = 13 stitches
  // The object's own strength overrides the setting.
  EXPECT_EQ(linesOf(circle, {{"stitchLenMm", 2.5}, {"dynamicStrength", 0}}, 4)[0], fixed);
}

TEST(RunningStitch, LengthsBeanCountAndDefaults) {
  const auto tiny = linesOf(model::Path{{{{corner(0, 0), corner(1, 0)}, false}}}, {{"stitchLenMm", 0}}, 0)[0];
  EXPECT_EQ(tiny.size(), 11u);
  EXPECT_NEAR(distance(tiny[0], tiny[1]), 0.1, 1e-12);

  const auto plain = linesOf(circlePath(5), {{"stitchLenMm", 2}}, 4)[0];
  const auto bean = linesOf(circlePath(5), {{"stitchLenMm", 2}, {"bean", true}}, 4)[0];
  EXPECT_EQ(bean.size(), 3 * plain.size() - 2);
  // An explicit style wins over the older flag; an unknown one falls back to it.
  EXPECT_EQ(linesOf(circlePath(5), {{"stitchLenMm", 2}, {"bean", true}, {"style", "plain"}}, 4)[0], plain);
  EXPECT_EQ(linesOf(circlePath(5), {{"stitchLenMm", 2}, {"bean", true}, {"style", "zigzag"}}, 4)[0], bean);

  const RunningParams d = readRunningParams(json::object(), model::defaultSnap());
  EXPECT_EQ(d.stitchLenMm, 2.5);
  EXPECT_EQ(d.dynamicStrength, 4);
  EXPECT_EQ(d.style.kind, RunningStyle::Kind::Plain);
  EXPECT_EQ(d.style.pitchMm, 2.5);
  const RunningParams cross = readRunningParams({{"style", "cross"}, {"styleWidthMm", 1}}, model::defaultSnap());
  EXPECT_DOUBLE_EQ(cross.style.pitchMm, 1.6);
  EXPECT_DOUBLE_EQ(baseStep(cross), 1);
  EXPECT_EQ(readRunningParams({{"style", "chain"}}, model::defaultSnap()).style.widthMm, 0.6);
  // Lines of fewer than 2 points are dropped.
  EXPECT_TRUE(linesOf(model::Path{{{{corner(1, 1)}, false}}}, json::object(), 4).empty());
}

TEST(RunningStyles, HandJitterIsRepeatableAndKeepsTheEnds) {
  const Line line = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}};
  const RunningStyle hand{RunningStyle::Kind::Hand, 2, 2, 0.5};
  const Line a = applyStyle(line, hand, false);
  EXPECT_EQ(a, applyStyle(line, hand, false));
  EXPECT_EQ(a.front(), line.front());
  EXPECT_EQ(a.back(), line.back());
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    EXPECT_NE(a[i], line[i]);
    EXPECT_LE(std::fabs(a[i].x - line[i].x), 0.25 * 0.5 * 2 + 1e-12);
    EXPECT_LE(std::fabs(a[i].y - line[i].y), 0.12 * 0.5 * 2 + 1e-12);
  }
  EXPECT_EQ(applyStyle(line, {RunningStyle::Kind::Hand, 2, 2, 0}, false), line);
}

TEST(RunningStyles, TooShortOrWidthlessLinesStayUnchanged) {
  // Six stations at 0.6 mm: a chain needs seven.
  const Line six = {{0, 0}, {3, 0}};
  EXPECT_EQ(geometry::resample(six, 0.6).size(), 6u);
  EXPECT_EQ(applyStyle(six, {RunningStyle::Kind::Chain, 0.6, 0.6, 0.5}, false), six);
  const Line longer = {{0, 0}, {3.6, 0}};
  EXPECT_NE(applyStyle(longer, {RunningStyle::Kind::Chain, 0.6, 0.6, 0.5}, false), longer);
  const Line shortRope = {{0, 0}, {0.5, 0}};
  EXPECT_EQ(applyStyle(shortRope, {RunningStyle::Kind::Rope, 2, 0.35, 0.5}, false), shortRope);
  for (auto kind : {RunningStyle::Kind::Cross, RunningStyle::Kind::Rope, RunningStyle::Kind::Chain}) {
    EXPECT_EQ(applyStyle(longer, {kind, 0, 0.6, 0.5}, false), longer);
  }
}

TEST(RunningStitch, RoutesWithoutTheirAnalysisFail) {
  auto r = runningLines(squarePath(), readRunningParams({{"route", "redwork"}}, model::defaultSnap()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "running.routeUnavailable");
  RunningRoutes routes;
  routes.centreLines = [](const model::Path&) {
    return std::vector<geometry::Polyline>{{{{0, 0}, {10, 0}, {10, 5}}, false}};
  };
  auto c = runningLines(squarePath(), readRunningParams({{"route", "centerline"}}, model::defaultSnap()), routes);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 1u);
  EXPECT_TRUE(std::find(c->front().begin(), c->front().end(), Point{10, 0}) != c->front().end());
}

}  // namespace
}  // namespace engine::stitch
