#include <gtest/gtest.h>

#include "engine/model/model_checks.h"
#include "engine/model/stitch_params.h"

namespace engine::model {
namespace {

using Json = nlohmann::ordered_json;

// The table of check cases the page's binding test runs as well
// (web/document/params.test.ts): both must give these answers.
const char* const kCases =
#include "engine/model/model_checks_cases.json.inc"
    ;

TEST(ModelChecks, SharedCaseTable) {
  const Json cases = Json::parse(kCases);
  ASSERT_GT(cases.size(), 50u);
  for (const Json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const auto answer =
        checkModelRecord(c["check"].get<std::string>(), c["input"].dump(), c["place"].get<std::string>());
    if (c.contains("value")) {
      ASSERT_TRUE(answer) << answer.error().detail;
      // ordered_json compares objects field by field in order, so this also
      // holds the fixed field order of normalised records.
      EXPECT_EQ(*answer, c["value"]);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().code, "model.invalid");
      EXPECT_EQ(answer.error().detail, c["error"].get<std::string>());
    }
  }
}

TEST(ModelChecks, UnreadableInputAndUnknownCheck) {
  EXPECT_EQ(checkModelRecord("params", "{", "object 1").error().code, "model.json");
  EXPECT_EQ(checkModelRecord("paramz", "{}", "").error().code, "model.check");
}

// The compile normalises with the engine's own json type; it must answer
// what the binding answers.
TEST(StitchParams, EngineJsonGivesTheSameRecord) {
  const nlohmann::json record =
      nlohmann::json::parse(R"({"mode":"running","stitchLenMm":2,"route":"redwork","redworkGapMm":-1})");
  auto normalized = normalizeParams(record, "object 1");
  ASSERT_TRUE(normalized);
  EXPECT_EQ(*normalized,
            nlohmann::json::parse(R"({"mode":"running","stitchLenMm":2,"route":"redwork","redworkGapMm":0})"));
}

TEST(StitchParams, SizeLimitsOfBranchProfiles) {
  Json stops = Json::array();
  for (int i = 0; i < 16385; ++i) stops.push_back({{"position", i / 16385.0}, {"widthMm", 1}});
  EXPECT_FALSE(validateBranchProfile(stops));
  stops.erase(stops.end() - 1);
  EXPECT_TRUE(validateBranchProfile(stops));

  // 13 branches of 16384 stops pass every branch but exceed 200,000 in total.
  Json satin = {{"mode", "satin"}, {"widthMm", 3}, {"spacingMm", 0.3}, {"subpathWidthProfiles", Json::array()}};
  for (int i = 0; i < 13; ++i) satin["subpathWidthProfiles"].push_back(stops);
  auto r = normalizeParams(satin, "object 1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail, "invalid satin branch profiles");
}

}  // namespace
}  // namespace engine::model
