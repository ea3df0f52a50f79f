/*
 * Lays running-stitch figures over a box as closed and open polylines, with one branch per pattern
 * or pattern family. quiltPattern counts cells or rows from the box and the size and refuses a
 * grid that is too large before making figures. It then emits them row by row, or column by column
 * for honeycomb, and outside "lines" checks the running point total after each. Positions count
 * from the coordinate origin, not from the box, so boxes over one shape share a lattice.
 */
#include "engine/stitch/quilt/quilt_patterns.h"

#include <cmath>

#include "engine/geometry/numeric.h"

namespace engine::stitch::quilt {

namespace {

using geometry::Point;
using geometry::Polyline;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxCells = 40'000;
// A row of "lines" holds two points, so this many rows reach the point limit without a count of
// their own.
constexpr double kMaxRows = 125'000;
constexpr std::size_t kMaxPoints = 250'000;

Error tooLarge(const char* what) { return makeError("quilt.error.tooLarge", what); }

// The cell grid over the box: columns and rows from one before to one past
// the box's cells.
struct Grid {
  long col0, col1, row0, row1;
  double cells() const { return static_cast<double>(col1 - col0 + 1) * static_cast<double>(row1 - row0 + 1); }
};

// With x from 0 to 30 and s = 8 the columns run from -1 to ceil(3.75) + 1 = 5 and cover -8 to 48.
// The extra cells matter for figures that reach past their own cell, such as circles3.
Grid gridOver(const geometry::Bounds& b, double s) {
  return {static_cast<long>(std::floor(b.minX / s)) - 1, static_cast<long>(std::ceil(b.maxX / s)) + 1,
          static_cast<long>(std::floor(b.minY / s)) - 1, static_cast<long>(std::ceil(b.maxY / s)) + 1};
}

Point polar(Point c, double r, double angle) { return {c.x + r * num::cos(angle), c.y + r * num::sin(angle)}; }

// A closed polygon of n points on the circle (first point repeated at the end).
Polyline circle(Point c, double r, int n) {
  Polyline p{{}, true};
  for (int k = 0; k < n; ++k) p.points.push_back(polar(c, r, 2 * kPi * k / n));
  return p;
}

// Rounds the point count up to a multiple so that vertices fall where neighbouring figures meet.
// The square root keeps the chords within about 0.01 mm of the arc at any size: circles with s =
// 10 give pi * sqrt(250) = 49.7, then 13 groups of 4, so 52 points.
int segmentsFor(double radiusLike, double unit, int multiple) {
  return static_cast<int>(std::ceil(kPi * std::sqrt(radiusLike / unit) / multiple)) * multiple;
}

// The 16-point star: radii alternating 0.5 s and 0.26 s, the first on +x.
Polyline star(Point c, double s) {
  Polyline p{{}, true};
  for (int k = 0; k < 16; ++k) p.points.push_back(polar(c, (k % 2 == 0 ? 0.5 : 0.26) * s, 2 * kPi * k / 16));
  return p;
}

// The second star cell: an 8-point star, each side split around a small
// loop, and the links from the star's points to the corners and the loops.
void stars2Cell(Point c, double s, std::vector<Polyline>& out) {
  const Point starUnit[8] = {{-0.4, -0.4}, {0, -1.0 / 6}, {0.4, -0.4}, {1.0 / 6, 0},
                             {0.4, 0.4},   {0, 1.0 / 6},  {-0.4, 0.4}, {-1.0 / 6, 0}};
  Polyline starLine{{}, true};
  for (Point u : starUnit) starLine.points.push_back(c + u * s);
  out.push_back(starLine);
  const Point corners[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
  for (int k = 0; k < 4; ++k) {
    const Point a = c + corners[k] * s, b = c + corners[(k + 1) % 4] * s;
    const Point p4 = geometry::lerp(a, b, 0.4), p6 = geometry::lerp(a, b, 0.6), mid = geometry::lerp(a, b, 0.5);
    // With s = 10 and the centre at the origin, the first side is cut at x = -1 and x = 1 on y =
    // -5, and the loop's other two corners are (0, -4) and (0, -6). The cell across that side
    // draws the same loop.
    const Point inward = geometry::lerp(mid, c, 0.2);
    const Point outward = mid + (mid - inward);
    out.push_back({{a, p4}, false});
    out.push_back({{p6, b}, false});
    out.push_back({{p4, inward, p6, outward}, true});
    // Even star points face the corners and odd ones the sides, so 2k and 2k + 1 pair with corner
    // k and the side after it; reordering either table would cross the links.
    out.push_back({{starLine.points[static_cast<std::size_t>(2 * k)], a}, false});
    out.push_back({{starLine.points[static_cast<std::size_t>(2 * k + 1)], inward}, false});
  }
}

}  // namespace

Result<std::vector<Polyline>> quiltPattern(std::string_view pattern, double s, const geometry::Bounds& box) {
  std::vector<Polyline> out;
  const Grid g = gridOver(box, s);
  if (pattern == "lines") {
    if (g.row1 - g.row0 + 1 > kMaxRows) return tooLarge("too many pattern rows");
    for (long row = g.row0; row <= g.row1; ++row) {
      out.push_back({{{g.col0 * s, row * s}, {(g.col1 + 1) * s, row * s}}, false});
    }
    return out;
  }
  if (g.cells() > kMaxCells) return tooLarge("too many pattern cells");
  std::size_t points = 0;
  const auto add = [&](Polyline p) {
    points += p.points.size();
    out.push_back(std::move(p));
  };
  const auto cellCentre = [&](long col, long row) { return Point{(col + 0.5) * s, (row + 0.5) * s}; };

  if (pattern == "waves" || pattern == "zigzag") {
    const bool waves = pattern == "waves";
    const int perCell = waves ? 32 : 4;
    for (long row = g.row0; row <= g.row1; ++row) {
      Polyline line{{}, false};
      for (long col = g.col0; col <= g.col1; ++col) {
        for (int k = 0; k < perCell; ++k) {
          const double f = static_cast<double>(k) / perCell;
          // At f = 0, 0.25, 0.5 and 0.75 the zigzag gives -s/4, 0, s/4 and 0; the wave swings by
          // the same quarter of s.
          const double dy = waves ? num::sin(2 * kPi * f) * s / 4 : (1 - 4 * std::abs(f - 0.5)) * s / 4;
          line.points.push_back({(col + f) * s, row * s + dy});
        }
      }
      line.points.push_back({(g.col1 + 1) * s, row * s - (waves ? 0 : s / 4)});
      add(std::move(line));
      if (points > kMaxPoints) return tooLarge("too many pattern points");
    }
    return out;
  }
  if (pattern == "honeycomb") {
    // R makes a hexagon s high between its flat sides, and columns stand 1.5 R, about 0.87 s,
    // apart. That can take more columns than the square grid has, hence a second count against the
    // limit.
    const double R = s / std::sqrt(3.0);
    const long col0 = static_cast<long>(std::floor(box.minX / (1.5 * R))) - 2;
    const long cols = static_cast<long>(std::ceil(box.width() / (1.5 * R))) + 4;
    if (static_cast<double>(cols) * static_cast<double>(g.row1 - g.row0 + 1) > kMaxCells)
      return tooLarge("too many pattern cells");
    for (long col = col0; col < col0 + cols; ++col) {
      for (long row = g.row0; row <= g.row1; ++row) {
        // The remainder of a negative odd column is -1; adding 2 brings it to 1, so odd columns on
        // both sides of zero shift by half a cell.
        const Point c{col * 1.5 * R, row * s + ((col % 2 + 2) % 2 == 1 ? s / 2 : 0)};
        Polyline hex{{}, true};
        for (int k = 0; k < 6; ++k) hex.points.push_back(polar(c, R, 2 * kPi * k / 6));
        add(std::move(hex));
      }
      if (points > kMaxPoints) return tooLarge("too many pattern points");
    }
    return out;
  }
  if (pattern == "triangles1" || pattern == "triangles2") {
    const double h = s * std::sqrt(3.0) / 2;
    const long row0 = static_cast<long>(std::floor(box.minY / h)) - 1,
               row1 = static_cast<long>(std::ceil(box.maxY / h)) + 1;
    if (static_cast<double>(row1 - row0 + 1) * static_cast<double>(g.col1 - g.col0 + 1) > kMaxCells)
      return tooLarge("too many pattern cells");
    const bool spokes = pattern == "triangles2";
    for (long row = row0; row <= row1; ++row) {
      // With s = 10, row 0 has apexes at x = 10, 20 and so on at y = 8.66, and row 1, unshifted,
      // has its base corners there.
      const double shift = row % 2 == 0 ? s / 2 : 0;
      for (long col = g.col0; col <= g.col1; ++col) {
        const double x = col * s + shift, y = row * h;
        const Polyline tris[2] = {{{{x, y}, {x + s, y}, {x + s / 2, y + h}}, true},
                                  {{{x + s, y}, {x + 1.5 * s, y + h}, {x + s / 2, y + h}}, true}};
        for (const Polyline& t : tris) {
          add(t);
          if (!spokes) continue;
          const Point centroid = (t.points[0] + t.points[1] + t.points[2]) * (1.0 / 3);
          for (Point corner : t.points) add({{corner, centroid}, false});
        }
      }
      if (points > kMaxPoints) return tooLarge("too many pattern points");
    }
    return out;
  }
  for (long row = g.row0; row <= g.row1; ++row) {
    for (long col = g.col0; col <= g.col1; ++col) {
      const Point c = cellCentre(col, row);
      if (pattern == "diamonds") {
        add({{{col * s, row * s}, {(col + 1) * s, row * s}, {(col + 1) * s, (row + 1) * s}, {col * s, (row + 1) * s}},
             true});
      } else if (pattern == "circles") {
        add(circle(c, s / 2, segmentsFor(s, 0.04, 4)));
      } else if (pattern == "windmills") {
        const double r = s / std::sqrt(2.0);
        add(circle(c, r, segmentsFor(r, 0.02, 8)));
      } else if (pattern == "circles3") {
        add(circle(c, s, segmentsFor(s, 0.02, 12)));
      } else if (pattern == "stars2") {
        const std::size_t before = out.size();
        stars2Cell(c, s, out);
        // stars2Cell writes to out directly, past add, so its points are counted here.
        for (std::size_t i = before; i < out.size(); ++i) points += out[i].points.size();
      } else if (pattern == "stars3") {
        // A multiple of 8 gives the circle a vertex at each of the star's eight tips.
        add(circle(c, s / 2, segmentsFor(s, 0.04, 8)));
        add(star(c, s));
      } else {
        add(star(c, s));
      }
    }
    if (points > kMaxPoints) return tooLarge("too many pattern points");
  }
  return out;
}

}  // namespace engine::stitch::quilt
