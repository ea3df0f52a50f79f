// Carrying openings, envelope, zipper and attachments to a new outline.
#include "engine/ith/ith_transport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/affine.h"

namespace engine::ith {
namespace {

// No handles, so edges are straight and perimeters can be worked out by hand.
model::Anchor corner(Point p) { return {p, std::nullopt, std::nullopt, false}; }

// The ring starts at a and closes from d back to a. Opening positions are fractions measured from
// that start in that order, so reordering the corners changes what they mean.
model::Subpath quad(Point a, Point b, Point c, Point d) { return {{corner(a), corner(b), corner(c), corner(d)}, true}; }

// Runs along the y edge first, then the far side, then back along y + h. For 100 x 60 the corners
// after the start lie at 100, 160 and 260 of 320 mm.
model::Subpath rect(double x, double y, double w, double h) {
  return quad({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h});
}

// A valid record holding every kind of carried point.
Json construction() {
  // The figures belong to rect(0, 0, 100, 60): the opening at 0.65625 of 320 mm is 210 mm along,
  // the middle of the lower edge, and the envelope axis runs across at half the height.
  return Json::parse(R"({
    "mode": "ith", "kind": "turn-flat", "stitchLenMm": 2.5, "passes": 2, "frontSeamOffsetMm": 0.5, "allowanceMm": 5,
    "openings": [{"ring": 0, "position": 0.65625, "lengthMm": 30, "purpose": "turn"}],
    "layers": [], "steps": [], "preparedPartIds": ["part"],
    "envelope": {"start": {"x": 0, "y": 30}, "end": {"x": 100, "y": 30}, "overlapMm": 20, "hemMm": 10},
    "zip": {"start": {"x": 10, "y": 0}, "end": {"x": 90, "y": 0}, "teethWidthMm": 5, "stitchOffsetMm": 5, "foldMm": 6,
            "sliderPosition": 0.5, "clearanceMm": 5, "hardware": [{"center": {"x": 50, "y": 20}, "radiusMm": 3}]},
    "attachments": [{"partId": "part", "position": {"x": 50, "y": 0}, "angleDeg": 0}]})");
}

// The tolerance absorbs the rounding of sines and cosines in the rotated cases.
void expectPoint(const Json& p, Point expected) {
  EXPECT_NEAR(p["x"].get<double>(), expected.x, 1e-9);
  EXPECT_NEAR(p["y"].get<double>(), expected.y, 1e-9);
}

TEST(TransportIthParams, CarriesEveryPointByTheAffineBetweenTheOutlines) {
  // A quarter turn about the origin, then 5 mm to the right.
  const geometry::Affine m = geometry::composeAffine(geometry::translation(5, 0), geometry::rotation(90, {0, 0}));
  // Expected points go through the same map as the outline, so the test does not depend on which
  // way a positive angle turns.
  const auto moved = [&](Point p) { return geometry::applyAffine(m, p); };
  const model::Path before{{rect(0, 0, 100, 60)}};
  const model::Path after{{quad(moved({0, 0}), moved({100, 0}), moved({100, 60}), moved({0, 60}))}};

  // Without mapped points, the function has to find the affine from the two outlines itself.
  const auto out = transportIthParams(before, after, construction(), std::nullopt);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->has_value());
  const Json& p = **out;
  EXPECT_EQ(p["openings"][0]["ring"], 0);
  // A turn and a shift keep all lengths and the starting corner, so the fraction along the ring
  // must come back unchanged.
  EXPECT_NEAR(p["openings"][0]["position"].get<double>(), 0.65625, 1e-12);
  EXPECT_EQ(p["openings"][0]["lengthMm"], 30);
  expectPoint(p["envelope"]["start"], moved({0, 30}));
  expectPoint(p["envelope"]["end"], moved({100, 30}));
  expectPoint(p["zip"]["start"], moved({10, 0}));
  expectPoint(p["zip"]["end"], moved({90, 0}));
  expectPoint(p["zip"]["hardware"][0]["center"], moved({50, 20}));
  expectPoint(p["attachments"][0]["position"], moved({50, 0}));
  // The difference of the two images drops the 5 mm shift and leaves the turned unit vector, whose
  // direction is the expected angle.
  const Point turned = moved({1, 0}) - moved({0, 0});
  EXPECT_NEAR(p["attachments"][0]["angleDeg"].get<double>(), std::atan2(turned.y, turned.x) * 180 / geometry::kPi,
              1e-9);
  // Fields without carried points must pass through as they were.
  EXPECT_EQ(p["layers"], construction()["layers"]);
}

TEST(TransportIthParams, TakesTheCallersMappedPointsAndProjectsOpenings) {
  const model::Path before{{rect(0, 0, 100, 60)}};
  const model::Path after{{rect(0, 0, 200, 60)}};
  const Json params = construction();
  std::vector<Point> pts = ithCarriedPoints(before, params);
  // One opening, two envelope ends, three zipper points, an attachment's two.
  ASSERT_EQ(pts.size(), 8u);
  // 210 mm along the ring is 100 + 60 + 50, which is 50 mm back from the right on the lower edge.
  expectPoint(Json{{"x", pts[0].x}, {"y", pts[0].y}}, {50, 60});
  // Stretched to double width and 3 mm down: the opening's point lands off
  // the new outline and is projected back onto its lower edge.
  for (Point& q : pts) q = {2 * q.x, q.y + 3};
  const auto out = transportIthParams(before, after, params, pts);
  // Two layers to check: the call succeeded, and it gave new params rather than nothing.
  ASSERT_TRUE(out && out->has_value());
  // The point (50, 60) was mapped to (100, 63), whose nearest point on the outline is (100, 60).
  // That is 200 + 60 + 100 mm along a 520 mm perimeter.
  EXPECT_NEAR((**out)["openings"][0]["position"].get<double>(), (200 + 60 + 100) / 520.0, 1e-12);
  // Only openings are projected; the envelope's end keeps the full 3 mm shift.
  expectPoint((**out)["envelope"]["start"], {0, 33});
  // The 1 mm vector (1, 0) became (2, 0): the angle stays 0.
  EXPECT_NEAR((**out)["attachments"][0]["angleDeg"].get<double>(), 0, 1e-12);
}

TEST(TransportIthParams, RefindsTheRingWhenTheSubpathCountChanged) {
  const model::Subpath a = rect(0, 0, 100, 60), b = rect(200, 0, 50, 50);
  const model::Path before{{a, b}};
  Json params = construction();
  // With these gone the opening is the only carried point, so the mapped list holds a single
  // entry.
  params.erase("envelope");
  params.erase("zip");
  params.erase("attachments");
  params["openings"][0]["ring"] = 1;
  params["openings"][0]["position"] = 0.25;  // (250, 0)
  // Each outline here has one sub-path against two before, which forces the search by shared
  // anchors. In the second case (250, 0) lies 50 mm along a 400 mm perimeter, hence 0.125. In the
  // last, ring 1 equals the new count and the position keeps its old 0.25.
  const struct {
    const char* name;
    model::Path after;
    std::size_t ring;
    double position;
  } cases[] = {
      {"the ring left alone", {{b}}, 0, 0.25},
      // One anchor still at (200, 0): the same ring, though it grew.
      {"the ring re-drawn from one shared point", {{rect(200, 0, 100, 100)}}, 0, 0.125},
      {"no ring shares a point: past the last ring", {{rect(300, 0, 50, 50)}}, 1, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The points are handed back unmoved, so the results depend on the ring search and the
    // projection alone.
    const auto out = transportIthParams(before, c.after, params, ithCarriedPoints(before, params));
    ASSERT_TRUE(out && out->has_value());
    EXPECT_EQ((**out)["openings"][0]["ring"], c.ring);
    EXPECT_NEAR((**out)["openings"][0]["position"].get<double>(), c.position, 1e-12);
  }
}

TEST(TransportIthParams, LeavesTheParamsWhenNothingCarriesOrNoMapFits) {
  const model::Path before{{rect(0, 0, 100, 60)}};
  const model::Path moved{{rect(10, 0, 100, 60)}};
  // Only one corner moves, from (100, 60) to (120, 60). The three fixed corners already pin an
  // affine to the identity, which would leave the fourth in place, so none fits.
  const model::Path edited{{quad({0, 0}, {100, 0}, {120, 60}, {0, 60})}};
  Json bare = construction();
  // The opening list is emptied, not erased, because it is read without a check for its presence;
  // the other three keys may be absent.
  bare["openings"] = Json::array();
  for (const char* k : {"envelope", "zip", "attachments"}) bare.erase(k);
  EXPECT_TRUE(ithCarriedPoints(before, bare).empty());
  const auto nothing = transportIthParams(before, moved, bare, std::nullopt);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_value()) << "nothing to carry";
  // This record does have points to carry, so the empty answer can only come from the missing
  // affine.
  const auto noAffine = transportIthParams(before, edited, construction(), std::nullopt);
  ASSERT_TRUE(noAffine);
  EXPECT_FALSE(noAffine->has_value()) << "no affine between the outlines and no point map";
}

TEST(TransportIthParams, Errors) {
  const model::Path path{{rect(0, 0, 100, 60)}};
  Json broken = construction();
  // One value out of place in an otherwise valid record is enough for a refusal.
  broken["passes"] = 3;
  // The last case supplies all eight points, so it passes the count check and reaches the one for
  // finite values; the case before it stops at the count, with one point for eight.
  const struct {
    const char* name;
    Json params;
    std::optional<std::vector<Point>> mapped;
    const char* code;
  } cases[] = {
      {"not ITH parameters", broken, std::nullopt, "model.invalid"},
      {"too few mapped points", construction(), std::vector<Point>{{0, 0}}, "ith.points"},
      {"a mapped point that is not a number", construction(), std::vector<Point>(8, Point{NAN, 0}), "ith.points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The outline is the same on both sides, so the params or the mapped points must cause the
    // failure.
    const auto out = transportIthParams(path, path, c.params, c.mapped);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().code, c.code);
  }
}

}  // namespace
}  // namespace engine::ith
