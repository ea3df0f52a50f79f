/*
 * Checks the width curve by sampling it, and the functions that derive widths and profiles from
 * params by comparing their results with hand-computed values. The stops helper builds the JSON
 * profiles that both kinds of test feed in.
 */
#include <gtest/gtest.h>

#include "engine/model/satin_width.h"

namespace engine::model {
namespace {

using json = nlohmann::json;

json stops(std::initializer_list<std::pair<double, double>> list) {
  json out = json::array();
  for (auto [p, w] : list) out.push_back({{"position", p}, {"widthMm", w}});
  return out;
}

TEST(WidthCurve, FlatBetweenEqualStopsAndNeverAboveAPeak) {
  // The secants are 0, 20 and −10, so the slopes at 0.3 and 0.5 become 0. That keeps the first
  // span at exactly 2 and makes 6 the peak.
  const WidthCurve curve(stopsFromJson(stops({{0, 2}, {0.3, 2}, {0.5, 6}, {1, 1}})));
  for (double x : {0.0, 0.1, 0.2, 0.3}) EXPECT_DOUBLE_EQ(curve.at(x), 2) << x;
  EXPECT_DOUBLE_EQ(curve.at(0.5), 6);
  for (int i = 0; i <= 100; ++i) EXPECT_LE(curve.at(i / 100.0), 6) << i;
  EXPECT_DOUBLE_EQ(curve.at(1), 1);
  // Positions outside [0, 1] give the width at the nearer end.
  EXPECT_DOUBLE_EQ(curve.at(-3), 2);
  EXPECT_DOUBLE_EQ(curve.at(7), 1);
}

TEST(WidthCurve, RisesMonotonicallyBetweenRisingStops) {
  // The steep, gentle, steep spans would tempt a plain cubic to overshoot; sampling every 0.005
  // would show a dip.
  const WidthCurve curve(stopsFromJson(stops({{0, 0}, {0.1, 1}, {0.9, 7}, {1, 8}})));
  double previous = 0;
  for (int i = 1; i <= 200; ++i) {
    const double w = curve.at(i / 200.0);
    EXPECT_GE(w, previous) << i;
    previous = w;
  }
}

TEST(SatinWidth, WidestExtentAndReversal) {
  const json profile = stops({{0, 1}, {0.4, 5}, {1, 2}});
  const json satin = {
      {"mode", "satin"}, {"widthMm", 3}, {"spacingMm", 0.3}, {"widthProfile", profile}, {"cap", "auto"}};
  EXPECT_EQ(maxSatinWidth(satin), 5);
  EXPECT_DOUBLE_EQ(satinHalfExtent(satin), 2.5 * 1.3);
  json foam = satin;
  foam["foam"] = true;
  EXPECT_EQ(maxSatinWidth(foam), 3);
  // Foam ignores the profile and its cap: widthMm 3 / 2, without the factor 1.3.
  EXPECT_EQ(satinHalfExtent(foam), 1.5);
  json tilted = satin;
  tilted["tiltDeg"] = 10;
  // A tilt removes only the cap reach; the widest stop still counts, 5 / 2.
  EXPECT_EQ(satinHalfExtent(tilted), 2.5);

  json branches = {{"mode", "satin"}, {"widthMm", 3}, {"pathRole", "centerline"}};
  branches["subpathWidthProfiles"] = json::array({stops({{0, 1}, {1, 7}}), stops({{0.2, 0}, {0.3, 0}})});
  EXPECT_EQ(maxSatinWidth(branches), 7);

  const json reversed = reverseWidthProfile(satin)["widthProfile"];
  EXPECT_EQ(reversed, stops({{0, 2}, {0.6, 5}, {1, 1}}));
  const json plain = {{"mode", "satin"}, {"widthMm", 3}};
  EXPECT_EQ(reverseWidthProfile(plain), plain);
}

TEST(SatinWidth, EffectiveProfileOfASubPath) {
  const json profile = stops({{0, 1}, {1, 2}});
  const json branch = stops({{0, 3}, {0.5, 0}});
  const json open = {{"mode", "satin"}, {"widthProfile", profile}};
  EXPECT_EQ(effectiveWidthProfile({false, false}, open, 1), profile);
  EXPECT_FALSE(effectiveWidthProfile({false, true}, open, 0));  // a closed sub-path outlines an area
  EXPECT_FALSE(effectiveWidthProfile({}, open, 0));

  json centerline = open;
  centerline["pathRole"] = "centerline";
  centerline["subpathWidthProfiles"] = json::array({branch});
  EXPECT_EQ(effectiveWidthProfile({true, true}, centerline, 0), branch);
  // The list has one branch profile, so sub-path 1 falls back to widthProfile, even though it is
  // closed.
  EXPECT_EQ(effectiveWidthProfile({true, true}, centerline, 1), profile);
  centerline["foam"] = true;
  EXPECT_FALSE(effectiveWidthProfile({false}, centerline, 0));
}

}  // namespace
}  // namespace engine::model
