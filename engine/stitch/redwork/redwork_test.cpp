#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/geometry/cubic.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/stitch/redwork/center_lines.h"
#include "engine/stitch/redwork/redwork_graph.h"
#include "engine/stitch/redwork/redwork_lines.h"

namespace engine::stitch::redwork {
namespace {

model::Anchor corner(double x, double y) { return {{x, y}, std::nullopt, std::nullopt, false}; }
model::Subpath line(Point a, Point b) { return {{corner(a.x, a.y), corner(b.x, b.y)}, false}; }
model::Subpath rect(double x, double y, double w, double h) {
  return {{corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}, true};
}

// A circle of radius r around c from four cubic arcs.
model::Subpath circle(Point c, double r) {
  const double k = 0.5522847498 * r;
  model::Subpath sub;
  sub.closed = true;
  const Point p[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
  const Point t[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int i = 0; i < 4; ++i) sub.anchors.push_back({c + p[i], c + p[i] - t[i] * k, c + p[i] + t[i] * k, true});
  return sub;
}

// A circle of radius r around c from two cubic halves, and the same curve
// with each half split in two (at parameter 0.3): four cubics over exactly
// the first one's line, flattened to other chords.
model::Subpath halvesCircle(Point c, double r, bool split) {
  const geometry::Cubic halves[2] = {
      {c + Point{r, 0}, c + Point{r, 4 * r / 3}, c + Point{-r, 4 * r / 3}, c + Point{-r, 0}},
      {c + Point{-r, 0}, c + Point{-r, -4 * r / 3}, c + Point{r, -4 * r / 3}, c + Point{r, 0}}};
  std::vector<geometry::Cubic> pieces;
  for (const geometry::Cubic& h : halves) {
    if (!split) {
      pieces.push_back(h);
      continue;
    }
    const auto [a, b] = h.split(0.3);
    pieces.push_back(a);
    pieces.push_back(b);
  }
  model::Subpath sub;
  sub.closed = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const geometry::Cubic& before = pieces[(i + pieces.size() - 1) % pieces.size()];
    sub.anchors.push_back({pieces[i].p0, before.p2, pieces[i].p1, false});
  }
  return sub;
}

// A stretch of the two-cubic circle's first half (parameters 0.2 to 0.7),
// as an open sub-path.
model::Subpath partOfHalvesCircle(Point c, double r) {
  const model::Subpath whole = halvesCircle(c, r, false);
  const geometry::Cubic part =
      geometry::segmentCubic(whole.anchors[0], whole.anchors[1]).split(0.7).first.split(0.2 / 0.7).second;
  return {{{part.p0, std::nullopt, part.p1, false}, {part.p3, part.p2, std::nullopt, false}}, false};
}

// A point of circle({0, 0}, 5) between its anchors, and the curve's
// direction there (8 mm long).
geometry::Cubic firstArc() {
  const model::Subpath c = circle({0, 0}, 5);
  return geometry::segmentCubic(c.anchors[0], c.anchors[1]);
}
Point touch() { return firstArc().at(0.37); }
Point touchDirection() {
  const Point d = firstArc().derivative(0.37);
  return d * (8 / std::hypot(d.x, d.y));
}

// The sub-path scaled by k about the point c (k = -1 turns it half round c):
// a copy that touches the original at c, exactly, when c lies on it.
model::Subpath mapped(model::Subpath sub, Point c, double k) {
  const auto map = [&](Point p) { return c + (p - c) * k; };
  for (model::Anchor& a : sub.anchors) {
    a.p = map(a.p);
    if (a.hIn) a.hIn = map(*a.hIn);
    if (a.hOut) a.hOut = map(*a.hOut);
  }
  return sub;
}

// Every section is sewn exactly once each way, and every route ends at its start.
void expectDoublePass(const RedworkSummary& g) {
  std::map<std::pair<int, bool>, int> uses;
  for (const RedworkRoute& r : g.components) {
    ASSERT_FALSE(r.points.empty());
    EXPECT_LE(geometry::distance(r.points.front(), r.points.back()), 1e-9);
    for (const RouteStep& s : r.steps) ++uses[{s.section, s.reversed}];
  }
  for (std::size_t s = 0; s < g.sections.size(); ++s) {
    EXPECT_EQ((uses[{static_cast<int>(s), false}]), 1) << "section " << s;
    EXPECT_EQ((uses[{static_cast<int>(s), true}]), 1) << "section " << s;
  }
}

TEST(RedworkGraph, RoutesPerFigure) {
  struct Case {
    const char* name;
    model::Path path;
    double gap;
    int routes;
    int sections;  // -1: not checked
  };
  const Case cases[] = {
      {"one circle", {{circle({0, 0}, 5)}}, 0, 1, 1},
      {"two circles", {{circle({0, 0}, 5), circle({20, 0}, 5)}}, 0, 2, 2},
      {"plus sign", {{line({-5, 0}, {5, 0}), line({0, -5}, {0, 5})}}, 0, 1, 4},
      {"T junction", {{line({-5, 0}, {5, 0}), line({0, 0}, {0, 5})}}, 0, 1, 3},
      {"ends 0.8 apart, gap 1", {{line({0, 0}, {10, 0}), line({10.8, 0}, {20, 0})}}, 1, 1, -1},
      {"ends 0.8 apart, gap 0.5", {{line({0, 0}, {10, 0}), line({10.8, 0}, {20, 0})}}, 0.5, 2, 2},
      {"ends 0.8 apart, gap 5 acts as 1", {{line({0, 0}, {10, 0}), line({10.8, 0}, {20, 0})}}, 5, 1, -1},
      {"ends 1.5 apart, gap 5 acts as 1", {{line({0, 0}, {10, 0}), line({11.5, 0}, {20, 0})}}, 5, 2, 2},
      {"end near a line's middle", {{line({0, 0}, {10, 0}), line({5, 0.6}, {5, 10})}}, 1, 1, -1},
      {"gap not finite", {{line({0, 0}, {10, 0}), line({10.8, 0}, {20, 0})}}, NAN, 2, 2},
      {"square crossed by a diagonal line", {{rect(0, 0, 10, 10), line({-2, -2}, {12, 12})}}, 0, 1, -1},
      {"a curve drawn twice", {{circle({0, 0}, 5), circle({0, 0}, 5)}}, 0, 1, 1},
      {"a circle as 2 cubics and again as 4",
       {{halvesCircle({0, 0}, 5, false), halvesCircle({0, 0}, 5, true)}},
       0,
       1,
       -1},
      {"a circle as 4 cubics and again as 2",
       {{halvesCircle({0, 0}, 5, true), halvesCircle({0, 0}, 5, false)}},
       0,
       1,
       -1},
      // Touches between anchors, found on the curves, not on their chords.
      {"two circles touching outside", {{circle({0, 0}, 5), mapped(circle({0, 0}, 5), touch(), -1)}}, 0, 1, -1},
      {"a circle touching inside another", {{circle({0, 0}, 5), mapped(circle({0, 0}, 5), touch(), 0.4)}}, 0, 1, -1},
      {"a line touching a circle",
       {{circle({0, 0}, 5), line(touch() - touchDirection(), touch() + touchDirection())}},
       0,
       1,
       -1},
      {"part of a circle drawn over it", {{halvesCircle({0, 0}, 5, false), partOfHalvesCircle({0, 0}, 5)}}, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RedworkSummary g = redworkGraph(c.path, c.gap);
    EXPECT_EQ(static_cast<int>(g.components.size()), c.routes);
    EXPECT_EQ(g.jumpCount, c.routes - 1);
    if (c.sections >= 0) EXPECT_EQ(static_cast<int>(g.sections.size()), c.sections);
    expectDoublePass(g);
    EXPECT_NEAR(g.routeLengthMm,
                2 * (g.sourceLengthMm +
                     [&] {
                       double l = 0;
                       for (const auto& k : g.connectors) l += geometry::polylineLength(k, false);
                       return l;
                     }()),
                1e-9);
  }
}

// A curve drawn again over itself, split at other anchors or only in part,
// is sewn once each way: the overlap leaves the later curve.
TEST(RedworkGraph, OverlappingCurvesAreSewnOnce) {
  const double once = redworkGraph({{halvesCircle({0, 0}, 5, false)}}).routeLengthMm;
  const model::Path twice[] = {
      {{halvesCircle({0, 0}, 5, false), halvesCircle({0, 0}, 5, true)}},
      {{halvesCircle({0, 0}, 5, true), halvesCircle({0, 0}, 5, false)}},
      {{halvesCircle({0, 0}, 5, false), partOfHalvesCircle({0, 0}, 5)}},
  };
  for (const model::Path& path : twice) {
    const RedworkSummary g = redworkGraph(path);
    EXPECT_EQ(g.components.size(), 1u);
    // Out and back once; the kept cubics flatten to other chords than the two halves.
    EXPECT_NEAR(g.routeLengthMm, once, 0.05);
  }
}

TEST(RedworkGraph, PlusSignMeetsAtOneNode) {
  const RedworkSummary g = redworkGraph({{line({-5, 0}, {5, 0}), line({0, -5}, {0, 5})}});
  ASSERT_EQ(g.sections.size(), 4u);
  std::map<int, int> ends;
  for (const RedworkSection& s : g.sections) {
    ++ends[s.from];
    ++ends[s.to];
  }
  const auto centre = std::max_element(ends.begin(), ends.end(), [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_EQ(centre->second, 4);
  EXPECT_LE(geometry::distance(g.nodes[static_cast<std::size_t>(centre->first)], {0, 0}), 1e-9);
  EXPECT_NEAR(g.sourceLengthMm, 20, 1e-9);
  EXPECT_NEAR(g.routeLengthMm, 40, 1e-9);
}

TEST(RedworkGraph, GapConnectorIsMarked) {
  const RedworkSummary g = redworkGraph({{line({0, 0}, {10, 0}), line({10.8, 0}, {20, 0})}}, 1);
  ASSERT_EQ(g.connectors.size(), 1u);
  EXPECT_NEAR(geometry::polylineLength(g.connectors[0], false), 0.8, 1e-9);
  EXPECT_NEAR(g.sourceLengthMm, 19.2, 1e-9);
}

// Past the crossing budget each sub-path is routed alone, out and back.
TEST(RedworkGraph, CrossingBudgetFallsBackToSubpathsAlone) {
  const model::Path plus{{line({-5, 0}, {5, 0}), line({0, -5}, {0, 5})}};
  const RedworkSummary g = redworkGraph(plus, 0, {.crossingBudget = 0});
  EXPECT_TRUE(g.crossingBudgetExhausted);
  EXPECT_EQ(g.components.size(), 2u);
  expectDoublePass(g);
}

TEST(RedworkGraph, DenseGridStaysExact) {
  // 50 horizontal and 50 vertical lines: 2,500 crossings.
  model::Path grid;
  for (int i = 0; i < 50; ++i) {
    grid.subpaths.push_back(line({0, i + 0.5}, {50, i + 0.5}));
    grid.subpaths.push_back(line({i + 0.5, 0}, {i + 0.5, 50}));
  }
  const RedworkSummary g = redworkGraph(grid);
  EXPECT_EQ(g.components.size(), 1u);
  // Each line is cut into 51 pieces by 50 crossings.
  EXPECT_EQ(g.sections.size(), 100u * 51u);
  EXPECT_NEAR(g.sourceLengthMm, 5000, 1e-6);
  expectDoublePass(g);
}

TEST(RedworkLines, RoutesReturnToTheirStart) {
  const model::Path path{{circle({0, 0}, 5), line({-8, 0}, {8, 0})}};
  const auto lines = redworkLines(path, 2.5, 0, INFINITY);
  ASSERT_EQ(lines.size(), 1u);
  const auto& l = lines[0];
  EXPECT_LE(geometry::distance(l.front(), l.back()), 1e-9);
  for (std::size_t i = 1; i < l.size(); ++i) EXPECT_LE(geometry::distance(l[i - 1], l[i]), 2.5 * 1.25);
  // Out and back: about twice the drawing.
  EXPECT_NEAR(geometry::polylineLength(l, false), 2 * (2 * M_PI * 5 + 16), 1.5);
}

TEST(CenterLines, Shapes) {
  struct Case {
    const char* name;
    model::Path path;
    std::size_t lines;
    bool closed;
  };
  const Case cases[] = {
      {"1 x 1 mm square stays a ring", {{rect(0, 0, 1, 1)}}, 1, true},
      {"open line stays a line", {{line({0, 0}, {10, 0})}}, 1, false},
      {"long bar", {{rect(0, 0, 30, 2)}}, 1, false},
      {"plus-shaped outline",
       {{{{corner(-10, -1), corner(-1, -1), corner(-1, -10), corner(1, -10), corner(1, -1), corner(10, -1),
           corner(10, 1), corner(1, 1), corner(1, 10), corner(-1, 10), corner(-1, 1), corner(-10, 1)},
          true}}},
       1,
       false},
      {"ring shape", {{circle({0, 0}, 10), circle({0, 0}, 8)}}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = centerLines(c.path);
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[0].closed, c.closed);
  }
}

TEST(CenterLines, BarFollowsItsMiddle) {
  const auto lines = centerLines({{rect(0, 0, 30, 2)}});
  ASSERT_EQ(lines.size(), 1u);
  for (Point p : lines[0].points) EXPECT_NEAR(p.y, 1, 0.2);
  EXPECT_GT(geometry::polylineLength(lines[0].points, false), 25);
}

// A plus sign walked through its four arms: two dead ends are sewn out and
// back, the walk starts and ends at the other two; the tree pairing past the
// budget covers every arm too.
TEST(CenterLines, PairingBudgetFallsBackToTree) {
  const model::Path plus{
      {{{corner(-10, -1), corner(-1, -1), corner(-1, -10), corner(1, -10), corner(1, -1), corner(10, -1), corner(10, 1),
         corner(1, 1), corner(1, 10), corner(-1, 10), corner(-1, 1), corner(-10, 1)},
        true}}};
  for (std::size_t budget : {std::size_t{2'000'000}, std::size_t{0}}) {
    SCOPED_TRACE(budget);
    const auto lines = centerLines(plus, {.pairingBudget = budget});
    ASSERT_EQ(lines.size(), 1u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (Point p : lines[0].points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    EXPECT_LT(minX, -8);
    EXPECT_GT(maxX, 8);
    EXPECT_LT(minY, -8);
    EXPECT_GT(maxY, 8);
  }
}

}  // namespace
}  // namespace engine::stitch::redwork
