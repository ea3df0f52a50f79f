// Rows bent by angle lines: turning between lines, fans where they meet,
// parallel rows beside one line, and systems that keep to their pixels.
#include "engine/stitch/fill/angle_line_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/geometry/region_index.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/segment_crossing.h"

namespace engine::stitch::fill {
namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;

const geometry::Rings kSquare = {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}};

struct Sewn {
  std::vector<Line> runs;
  std::vector<CollectedRow> rows;
};

Sewn sew(const std::vector<AngleLine>& lines, const std::string& density = "off", double spacing = 0.5) {
  Sewn out;
  AngleLineParams p;
  p.spacing = spacing;
  p.stitchLen = 3;
  p.fanDensity = density;
  p.rowCollector = [&](CollectedRow r) { out.rows.push_back(std::move(r)); };
  out.runs = angleLineFill(kSquare, lines, p);
  return out;
}

double rowDeg(const CollectedRow& r) {
  double a = std::atan2(r.row.dir.y, r.row.dir.x) * 180 / M_PI;
  while (a < -90) a += 180;
  while (a >= 90) a -= 180;
  return a;
}

// Rows that pass within 1 mm of the point.
int rowsNear(const Sewn& s, Point q) {
  int n = 0;
  for (const CollectedRow& r : s.rows) {
    for (std::size_t k = 1; k < r.points.size(); ++k) {
      if (geometry::distanceToSegment(q, r.points[k - 1], r.points[k]) < 1) {
        ++n;
        break;
      }
    }
  }
  return n;
}

TEST(AngleLineFill, RowsFollowTheLinesTheyLieBetween) {
  struct Case {
    const char* name;
    std::vector<AngleLine> lines;
    double lowDeg, highDeg;
  };
  const std::vector<Case> cases = {
      {"two parallel lines", {{{-5, -2}, {45, -2}}, {{-5, 42}, {45, 42}}}, 0, 0},
      // Lines at 0 and -30 degrees (y grows downwards) meeting far to the left: rows turn evenly.
      {"lines meeting far away", {{{0, -1}, {40, -1}}, {{0, 41}, {40, 41 - 40 * std::tan(M_PI / 6)}}}, -30, 0},
      {"one line", {{{0, 0}, {40, 40}}}, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sewn s = sew(c.lines);
    ASSERT_FALSE(s.runs.empty());
    ASSERT_GT(s.rows.size(), 40u);
    double low = INFINITY, high = -INFINITY;
    for (const CollectedRow& r : s.rows) {
      low = std::min(low, rowDeg(r));
      high = std::max(high, rowDeg(r));
    }
    EXPECT_NEAR(low, c.lowDeg, 1.5);
    EXPECT_NEAR(high, c.highDeg, 1.5);
    // Every needle point inside the square, stitches within the length.
    const geometry::RegionIndex index(kSquare);
    for (const Line& run : s.runs) {
      for (std::size_t k = 0; k < run.size(); ++k) {
        EXPECT_TRUE(index.contains(run[k]) || index.distance(run[k]) < 0.1);
        if (k > 0) EXPECT_LE(distance(run[k - 1], run[k]), 3 + 1e-6);
      }
    }
  }
}

TEST(AngleLineFill, TurningRowsSpreadEvenlyAcrossTheShape) {
  const Sewn s = sew({{{0, -1}, {40, -1}}, {{0, 41}, {40, 41 - 40 * std::tan(M_PI / 6)}}});
  // Along the middle of the square, the rows' angle grows steadily with y.
  std::vector<std::pair<double, double>> byY;
  for (const CollectedRow& r : s.rows) {
    for (std::size_t k = 1; k < r.points.size(); ++k) {
      const Point a = r.points[k - 1], b = r.points[k];
      if ((a.x - 20) * (b.x - 20) <= 0 && a.x != b.x)
        byY.push_back({geometry::lerp(a, b, (20 - a.x) / (b.x - a.x)).y, rowDeg(r)});
    }
  }
  std::sort(byY.begin(), byY.end());
  ASSERT_GT(byY.size(), 40u);
  for (std::size_t k = 1; k < byY.size(); ++k) EXPECT_LE(byY[k].second, byY[k - 1].second + 0.5);
  EXPECT_LT(byY[byY.size() / 2].second, -8);
  EXPECT_GT(byY[byY.size() / 2].second, -25);
}

TEST(AngleLineFill, CrossingLinesFanAndDensityThinsTowardsThePivot) {
  const std::vector<AngleLine> cross = {{{5, 5}, {35, 35}}, {{5, 35}, {35, 5}}};
  const Sewn off = sew(cross, "off"), normal = sew(cross, "normal"), strong = sew(cross, "strong");
  // Every row of the plain fan reaches the pivot; thinned ones stop short,
  // keeping about the spacing between rows farther out.
  EXPECT_GT(rowsNear(off, {20, 20}), 5 * rowsNear(normal, {20, 20}));
  EXPECT_GT(rowsNear(off, {20, 20}), 5 * rowsNear(strong, {20, 20}));
  EXPECT_GT(rowsNear(off, {24, 20}), 2 * rowsNear(normal, {24, 20}));
  EXPECT_GT(rowsNear(off, {24, 20}), 2 * rowsNear(strong, {24, 20}));
}

TEST(AngleLineFill, SystemsNeverSewIntoEachOther) {
  const Sewn s = sew({{{5, 5}, {35, 35}}, {{5, 35}, {35, 5}}}, "normal");
  std::size_t fans = 0;
  for (std::size_t a = 0; a < s.rows.size(); ++a) {
    fans += s.rows[a].row.fan;
    for (std::size_t b = a + 1; b < s.rows.size(); ++b) {
      if (s.rows[a].row.system == s.rows[b].row.system) continue;
      const Line& x = s.rows[a].points;
      const Line& y = s.rows[b].points;
      for (std::size_t i = 1; i < x.size(); ++i) {
        for (std::size_t j = 1; j < y.size(); ++j) {
          ASSERT_FALSE(geometry::segmentsCross(x[i - 1], x[i], y[j - 1], y[j])) << a << " " << b;
        }
      }
    }
  }
  EXPECT_GT(fans, 20u);
}

// Whether the stitch lies along one of the sewn rows (ends within 0.25 mm of it).
bool alongARow(const Sewn& s, Point a, Point b) {
  for (const CollectedRow& r : s.rows) {
    const auto near = [&](Point q) {
      for (std::size_t k = 1; k < r.points.size(); ++k) {
        if (geometry::distanceToSegment(q, r.points[k - 1], r.points[k]) < 0.25) return true;
      }
      return false;
    };
    if (near(a) && near(b)) return true;
  }
  return false;
}

TEST(AngleLineFill, ThinnedFanRowsAlternateAboutThePivotAndTravelCrossesNoRow) {
  const Point pivot{20, 20};
  const Sewn s = sew({{{5, 5}, {35, 35}}, {{5, 35}, {35, 5}}}, "normal");
  std::set<int> thinned;
  for (const CollectedRow& r : s.rows) {
    if (r.row.fanMinR > 0) thinned.insert(r.row.system);
  }
  int fanRows = 0;
  for (const CollectedRow& r : s.rows) {
    if (!thinned.count(r.row.system) || r.points.size() < 2) continue;
    ++fanRows;
    // Even rows run towards the pivot, odd rows away from it (rows through
    // the pivot run either way).
    if (geometry::distanceToSegment(pivot, r.points.front(), r.points.back()) < 1) continue;
    const bool towards = distance(r.points.back(), pivot) < distance(r.points.front(), pivot);
    EXPECT_EQ(towards, r.row.index % 2 == 0) << r.row.index;
  }
  EXPECT_GT(fanRows, 20);
  // Travel between rows never properly crosses a longer row stitch sewn
  // before it in the same run, away from that stitch's ends.
  int travels = 0;
  for (const Line& run : s.runs) {
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (alongARow(s, run[i - 1], run[i])) continue;
      ++travels;
      for (std::size_t j = 1; j + 1 < i; ++j) {
        const Point c = run[j - 1], d = run[j];
        const auto sides = geometry::segmentSides(run[i - 1], run[i], c, d);
        if (!sides.properCrossing() || distance(c, d) < 1 || !alongARow(s, c, d)) continue;
        const double along = sides.alongCd() * distance(c, d);
        EXPECT_TRUE(along < 1 || distance(c, d) - along < 1) << "travel " << i << " crosses " << j;
      }
    }
  }
  EXPECT_GT(travels, 0);
}

}  // namespace
}  // namespace engine::stitch::fill
