/*
 * Checks how stitch parameters follow an affine transform. One test compares a table of single
 * transforms with expected records, the other carries one fill forward and back through the
 * inverse. Both use expectNear, which walks the expected JSON recursively, so rounding in angles
 * and points is tolerated while texts and flags must match exactly.
 */
#include "engine/model/transform_params.h"

#include <gtest/gtest.h>

namespace engine::model {
namespace {

using nlohmann::json;

// Equal as JSON, numbers within 1e-9.
void expectNear(const json& got, const json& want, const std::string& at = "") {
  if (want.is_number()) {
    // A failed ASSERT returns from this call alone, before `get` could throw on a non-number; the
    // caller goes on with its next element.
    ASSERT_TRUE(got.is_number()) << at;
    EXPECT_NEAR(got.get<double>(), want.get<double>(), 1e-9) << at;
    return;
  }
  if (want.is_object() || want.is_array()) {
    // Equal sizes together with the lookup of each wanted key rule out extra fields, so a leftover
    // `reversed` set to false fails where the key should be gone.
    ASSERT_EQ(got.size(), want.size()) << at << ": " << got.dump();
    for (auto it = want.begin(); it != want.end(); ++it) {
      const std::string key = want.is_object() ? it.key() : std::to_string(std::distance(want.begin(), it));
      if (want.is_object()) ASSERT_TRUE(got.contains(it.key())) << at << "/" << key;
      const json& g = want.is_object() ? got.at(it.key()) : got.at(std::distance(want.begin(), it));
      expectNear(g, *it, at + "/" + key);
    }
    return;
  }
  EXPECT_EQ(got, want) << at;
}

TEST(TransformParams, CarriesAnglesGradientsAndGuidesAsTheEditorDoes) {
  // Takes (x, y) to (-y, x), which gives the expected guide points: (0, 2) becomes (-2, 0) and (3,
  // 2) becomes (-2, 3).
  const geometry::Affine quarter = geometry::rotation(90, {0, 0});
  // The expected angles follow from the full image before it is reduced: 30 mirrored is 330,
  // stored as 150 with a flip; 20 turned is 110, with no flip; 100 turned is 190, stored as 10
  // with a flip; the quilt's 170 becomes 260, stored as 80.
  const struct {
    const char* name;
    json params;
    geometry::Affine m;
    json want;
  } cases[] = {
      {"a fill at 30 mirrored across the line at 0 gets 150 and flips its gradient",
       {{"mode", "fill"}, {"angleDeg", 30}, {"gradient", {{"colorId", "b"}}}},
       {1, 0, 0, -1, 0, 0},
       {{"mode", "fill"}, {"angleDeg", 150}, {"gradient", {{"colorId", "b"}, {"reversed", true}}}}},
      {"a quarter turn carries the pattern angle and the guide, the image below 180 keeps the gradient",
       {{"mode", "fill"},
        {"angleDeg", 20},
        {"patternAngleDeg", 10},
        {"gradient", {{"colorId", "b"}, {"reversed", true}}},
        {"guideCurve", {{{"x", 1}, {"y", 0}}}},
        {"fillAngleLines", {{{"start", {{"x", 0}, {"y", 2}}}, {"end", {{"x", 3}, {"y", 2}}}}}}},
       quarter,
       {{"mode", "fill"},
        {"angleDeg", 110},
        {"patternAngleDeg", 100},
        {"gradient", {{"colorId", "b"}, {"reversed", true}}},
        {"guideCurve", {{{"x", 0}, {"y", 1}}}},
        {"fillAngleLines", {{{"start", {{"x", -2}, {"y", 0}}}, {"end", {{"x", -2}, {"y", 3}}}}}}}},
      {"an image past 180 unflips a reversed gradient",
       {{"mode", "fill"}, {"angleDeg", 100}, {"gradient", {{"colorId", "b"}, {"reversed", true}}}},
       quarter,
       {{"mode", "fill"}, {"angleDeg", 10}, {"gradient", {{"colorId", "b"}}}}},
      {"a quilt turns its angle",
       {{"mode", "quilt"}, {"angleDeg", 170}},
       quarter,
       {{"mode", "quilt"}, {"angleDeg", 80}}},
      {"a move keeps the angle and moves the guide",
       {{"mode", "fill"}, {"angleDeg", 33.3}, {"guideCurve", {{{"x", 1}, {"y", 0}}}}},
       geometry::translation(5, 5),
       {{"mode", "fill"}, {"angleDeg", 33.3}, {"guideCurve", {{{"x", 6}, {"y", 5}}}}}},
      {"a satin is left as it is", {{"mode", "satin"}, {"widthMm", 3}}, quarter, {{"mode", "satin"}, {"widthMm", 3}}},
  };
  // The exact comparison after the loop picks the move by its index 4, so a row inserted before it
  // must change that index too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(transformParams(c.params, c.m), c.want);
  }
  // A move keeps the angle bit for bit.
  EXPECT_EQ(transformParams(cases[4].params, cases[4].m)["angleDeg"].get<double>(), 33.3);
}

// A placed copy is generated from its params carried back by the inverse
// placement: the round trip must give the source's own params.
TEST(TransformParams, TheInverseGivesTheParamsBack) {
  const json source = {{"mode", "fill"}, {"angleDeg", 20}, {"patternAngleDeg", 35}, {"gradient", {{"colorId", "b"}}}};
  // The turn by 250 exercises the flag in both directions: 20 goes to 270, stored as 90 and
  // reversed, and the way back gives 200, stored as 20 with the flag removed. The last two entries
  // are mirrors; the final one reflects across a line at 30 degrees, so 20 goes to 40.
  const geometry::Affine transforms[] = {geometry::rotation(60, {4, 1}),
                                         geometry::rotation(90, {0, 0}),
                                         geometry::rotation(135, {-3, 8}),
                                         geometry::rotation(250, {0, 0}),
                                         {1, 0, 0, -1, 0, 7},
                                         {0.5, 0.8660254037844386, 0.8660254037844386, -0.5, 2, 3}};
  for (const geometry::Affine& m : transforms) {
    SCOPED_TRACE(testing::Message() << m[0] << "," << m[1] << "," << m[2] << "," << m[3]);
    const auto inverse = geometry::invertAffine(m);
    // Has to hold before `*inverse` is read.
    ASSERT_TRUE(inverse.ok());
    expectNear(transformParams(transformParams(source, m), *inverse), source);
  }
}

}  // namespace
}  // namespace engine::model
