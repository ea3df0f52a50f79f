#include "engine/stitch/satin/stroke_pieces.h"

#include <gtest/gtest.h>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/model/defaults.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/junction_zones.h"
#include "engine/stitch/satin/piece_band.h"
#include "engine/stitch/satin/satin_test_shapes.h"

namespace engine::stitch::satin {
namespace {

using namespace testing;

struct Expected {
  int butts;
  bool rayCut;
  double areaMm2;
};

// An E of 3 mm strokes: a 20 mm stem, arms 12, 8 and 12 mm long.
model::Path letterE() {
  return {{polyline({{0, 0},
                     {12, 0},
                     {12, 3},
                     {3, 3},
                     {3, 8.5},
                     {11, 8.5},
                     {11, 11.5},
                     {3, 11.5},
                     {3, 17},
                     {12, 17},
                     {12, 20},
                     {0, 20}},
                    true)}};
}

// An N of 3 mm stems 20 mm high and a diagonal between them.
model::Path letterN() {
  return {{polyline({{0, 0}, {3, 0}, {12, 14}, {12, 0}, {15, 0}, {15, 20}, {12, 20}, {3, 6}, {3, 20}, {0, 20}}, true)}};
}

TEST(StrokePieces, CutsAtJunctionsAndAlongEdges) {
  // An H: two 3 mm stems joined by a 3 mm bar; an L: a 3 mm stem on a 3 mm foot.
  const model::Path letterH = {{polyline(
      {{0, 0}, {3, 0}, {3, 8.5}, {9, 8.5}, {9, 0}, {12, 0}, {12, 20}, {9, 20}, {9, 11.5}, {3, 11.5}, {3, 20}, {0, 20}},
      true)}};
  const model::Path letterL = {{polyline({{0, 0}, {3, 0}, {3, 17}, {14, 17}, {14, 20}, {0, 20}}, true)}};
  // A 3 mm stem flaring into a 6 mm base that runs on as a 2.5 mm bar: the
  // cut along the base's side leaves the base on the stem (61.5 mm² against
  // the bar's 17.5 mm²). The repair moves the stem's lowest 6.25 mm (10 of
  // its 32 heights are at least 1.35 times its 3 mm width), cut 0.04 mm
  // higher at y = 13.71, to the bar: the stem keeps 3 x 13 mm and 0.71 mm of
  // its flare.
  const model::Path footedStem = {
      {polyline({{0, 0}, {3, 0}, {3, 13}, {6, 16}, {6, 17.5}, {13, 17.5}, {13, 20}, {0, 20}}, true)}};
  const double stemAboveFoot = 39 + 3 * 0.71 + 0.71 * 0.71 / 2;
  // A cross: a 3 mm stem through a 2.5 mm bar, cut into the stem and the two arms.
  const model::Path cross = {{polyline({{6, 0},
                                        {9, 0},
                                        {9, 8.75},
                                        {15, 8.75},
                                        {15, 11.25},
                                        {9, 11.25},
                                        {9, 20},
                                        {6, 20},
                                        {6, 11.25},
                                        {0, 11.25},
                                        {0, 8.75},
                                        {6, 8.75}},
                                       true)}};
  const struct {
    const char* name;
    model::Path path;
    std::vector<Expected> pieces;  // in their order
    bool tiles = true;             // the pieces' areas add up to the shape's
    double areaTolerance = 1e-6;   // pieces joined or cut by region operations lie on a grid of 1/1024 mm
  } cases[] = {
      {"T: the stem, squared at the bar, before the bar", letterT(), {{1, false, 51}, {0, false, 60}}},
      {"H: the bar squared at both stems first", letterH, {{2, false, 18}, {1, false, 60}, {0, false, 60}}},
      {"L: the foot cut off along its top edge", letterL, {{1, true, 33}, {1, true, 60}}},
      {"a stem's widened base moves to the bar beside it",
       footedStem,
       {{1, true, stemAboveFoot}, {1, true, 94 - stemAboveFoot}},
       true,
       1e-3},
      // The arms and the stem's crossing (grown by 0.02 mm) first, then the whole stem.
      {"+: the bar joined across the stem", cross, {{1, false, 15 * 2.5 + 2 * 3 * 0.02}, {0, false, 60}}, false, 0.02},
      // The stem ends square at the top arm's inner corner and the top arm
      // runs into it; the bottom arm ends square at the stem.
      {"E: the arms meet the stem square", letterE(), {{2, true, 36}, {2, true, 51}, {1, false, 24}, {1, true, 27}}},
      // A band turning at a sharp inward corner is cut there too.
      {"N: both stems cut off the diagonal", letterN(), {{1, true, 49}, {1, true, 49}, {0, true, 76}}},
      // The hole joins the outline at one foot of the bar, the bar is cut off
      // at the other, and the legs part at the hole's top corner.
      {"A: the bar and two legs",
       {{polyline({{8, 0}, {12, 0}, {20, 24}, {16.8, 24}, {15.13, 19}, {4.87, 19}, {3.2, 24}, {0, 24}}, true),
         polyline({{10, 5}, {13.8, 16}, {6.2, 16}}, true)}},
       {{1, false, 26.79}, {1, true, 75.5618}, {1, true, 84.1982}},
       false,
       1e-3},
      {"a ring does not split", letterO(), {}},
      {"a bar does not split", {{rect(0, 0, 20, 3)}}, {}},
      {"a comb of 400 teeth is no stroke",
       [] {
         std::vector<Point> comb{{0, 0}, {800, 0}};
         for (int i = 400; i-- > 0;) {
           comb.push_back({2.0 * i + 2, 5});
           comb.push_back({2.0 * i + 1, 5});
           comb.push_back({2.0 * i + 1, 3});
           comb.push_back({2.0 * i, 3});
         }
         return model::Path{{polyline(comb, true)}};
       }(),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const geometry::Rings rings = geometry::pathRings(c.path, 0.05);
    const std::vector<StrokePiece> pieces = strokePieces(rings);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    double total = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pieces[i].butts, c.pieces[i].butts);
      EXPECT_EQ(pieces[i].rayCut, c.pieces[i].rayCut);
      EXPECT_NEAR(pieces[i].areaMm2, c.pieces[i].areaMm2, c.areaTolerance);
      ASSERT_EQ(pieces[i].path.subpaths.size(), pieces[i].rings.size());
      total += pieces[i].areaMm2;
    }
    // The pieces tile the shape.
    if (!pieces.empty() && c.tiles) EXPECT_NEAR(total, std::abs(geometry::signedArea(rings[0])), 1e-6);
  }
}

TEST(StrokePieces, SquaredEndsAreSewnToTheirCorners) {
  // Each band's rails start and end on outline corners, apart: the first
  // and last rungs run along the piece's squared ends.
  const geometry::Rings rings = geometry::pathRings(letterE(), 0.05);
  int bands = 0;
  for (const StrokePiece& piece : strokePieces(rings)) {
    const std::optional<Band> band = pieceBand(piece, 0.24);
    if (!band) continue;
    ++bands;
    const auto onCorner = [&](Point p) {
      return std::any_of(piece.rings[0].begin(), piece.rings[0].end(),
                         [&](Point q) { return geometry::distance(p, q) < 1e-6; });
    };
    for (const auto& [a, b] :
         {std::pair{band->pair.a.front(), band->pair.b.front()}, std::pair{band->pair.a.back(), band->pair.b.back()}}) {
      EXPECT_TRUE(onCorner(a) && onCorner(b));
      EXPECT_NEAR(geometry::distance(a, b), 3, 1e-6);
    }
  }
  EXPECT_EQ(bands, 3);
}

TEST(StrokePieces, ColumnsFollowOnWhereTheyMeet) {
  // The N's three columns, each turned to start where the one before ends,
  // sew as one run with and without underlay.
  for (const char* underlay : {"none", "zigzag"}) {
    SCOPED_TRACE(underlay);
    nlohmann::json params = model::modeDefaults("satin");
    params["underlay"] = underlay;
    EXPECT_EQ(generateSatin(letterN(), readSatinParams(params, 8), {}, {}).size(), 1u);
  }
}

TEST(JunctionZones, CornersFacingAcrossAStroke) {
  // The T's two inward corners face each other across its 3 mm stem.
  const std::vector<JunctionZone> zones = junctionZones(geometry::pathRings(letterT(), 0.05));
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].members.size(), 2u);
  EXPECT_NEAR(zones[0].center.x, 10, 1e-9);
  EXPECT_NEAR(zones[0].center.y, 3, 1e-9);
  EXPECT_NEAR(zones[0].r, 1.5 + 0.9, 1e-9);
  // Corners of one ring closer along it than 3 x their distance do not pair:
  // a notch 2 mm wide and 1 mm deep.
  const model::Path notch = {{polyline({{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 4}, {4, 4}, {4, 5}, {0, 5}}, true)}};
  EXPECT_TRUE(junctionZones(geometry::pathRings(notch, 0.05)).empty());
}

}  // namespace
}  // namespace engine::stitch::satin
