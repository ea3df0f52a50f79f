// Real machine files written by other programs, checked against the case
// table beside them (tests/data/machine-files/cases.json): each reads as
// recorded, one design stored in several formats reads to the same needle
// points, and every readable file survives a round trip through every
// readable format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/formats/inf.h"
#include "engine/formats/jef.h"
#include "engine/formats/machine_file.h"
#include "engine/test_paths.h"

namespace engine::formats {
namespace {

using nlohmann::json;
using plan::Command;

const json& cases() {
  static const json table = [] {
    std::ifstream in(std::string(TESSALINE_SAMPLES_DIR) + "/cases.json");
    return json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), nullptr,
                       false);
  }();
  return table;
}

const json& sampleEntry(const std::string& file) {
  static const json none;
  for (const json& s : cases()["samples"]) {
    if (s["file"] == file) return s;
  }
  return none;
}

// The file's bytes, or nullopt when a file kept outside the repository for
// its licence is not beside the clone. A missing file of the repository
// reads as no bytes, which its test reports as an empty file.
std::optional<Bytes> sampleBytes(const std::string& file) {
  const bool outside = sampleEntry(file).value("outside", false);
  const std::string path = std::string(outside ? TESSALINE_SHARED_SAMPLES_DIR : TESSALINE_SAMPLES_DIR) + "/" + file;
  if (outside && !std::filesystem::exists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Declares `var` as the sample read into a plan; skips the test, naming the
// file, when the file is kept outside and absent.
#define READ_SAMPLE_OR_SKIP(var, file)                                                               \
  const std::optional<Bytes> var##Bytes = sampleBytes(file);                                         \
  if (!var##Bytes) GTEST_SKIP() << (file) << " is kept outside the repository and is not beside it"; \
  const Result<plan::StitchPlan> var = readMachineFile(file, *var##Bytes);                           \
  ASSERT_TRUE(var) << var.error().detail

// Where the needle goes down: each sewn position that differs from the one
// before, with its colour block. Zero-length stitches and the pieces a
// format splits long moves into differ between writers; these do not.
struct NeedlePoint {
  int block;
  double x, y;
};

std::vector<NeedlePoint> needlePoints(const plan::StitchPlan& p, double dx = 0, double dy = 0) {
  std::vector<NeedlePoint> out;
  int block = 0;
  for (const plan::Stitch& s : p.stitches) {
    if (s.cmd == Command::ColorChange) ++block;
    if (s.cmd != Command::Stitch) continue;
    const NeedlePoint n{block, s.x + dx, s.y + dy};
    if (!out.empty() && std::abs(out.back().x - n.x) < 1e-9 && std::abs(out.back().y - n.y) < 1e-9) continue;
    out.push_back(n);
  }
  return out;
}

std::vector<NeedlePoint> shifted(std::vector<NeedlePoint> points, double dx, double dy) {
  for (NeedlePoint& n : points) n = {n.block, n.x + dx, n.y + dy};
  return points;
}

struct Extent {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Extent extentOf(const std::vector<NeedlePoint>& points) {
  Extent e{1e9, 1e9, -1e9, -1e9};
  for (const NeedlePoint& n : points)
    e = {std::min(e.minX, n.x), std::min(e.minY, n.y), std::max(e.maxX, n.x), std::max(e.maxY, n.y)};
  return e;
}

void expectSameNeedlePoints(const std::vector<NeedlePoint>& actual, const std::vector<NeedlePoint>& expected,
                            double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i].block, expected[i].block) << "needle point " << i;
    ASSERT_NEAR(actual[i].x, expected[i].x, tolerance) << "needle point " << i;
    ASSERT_NEAR(actual[i].y, expected[i].y, tolerance) << "needle point " << i;
  }
}

std::string testName(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

std::vector<std::string> sampleFiles(bool readable) {
  std::vector<std::string> out;
  for (const json& s : cases()["samples"]) {
    if (s.value("read", true) == readable) out.push_back(s["file"].get<std::string>());
  }
  return out;
}

auto fileName = [](const ::testing::TestParamInfo<std::string>& info) { return testName(info.param); };

class ReadableSample : public ::testing::TestWithParam<std::string> {};

TEST(MachineSamples, CaseTableReads) {
  ASSERT_FALSE(cases().is_discarded());
  EXPECT_EQ(cases()["samples"].size(), 20u);
}

TEST_P(ReadableSample, ReadsAsRecorded) {
  const json& s = sampleEntry(GetParam());
  READ_SAMPLE_OR_SKIP(plan, GetParam());
  EXPECT_EQ(plan->stats.stitchCount, s["stitches"].get<double>());
  EXPECT_EQ(plan->threadOrder.size(), s["colours"].get<std::size_t>());
  const std::vector<double> extent = s["extent"].get<std::vector<double>>();
  EXPECT_NEAR(plan->stats.minX, extent[0], 1e-9);
  EXPECT_NEAR(plan->stats.minY, extent[1], 1e-9);
  EXPECT_NEAR(plan->stats.maxX, extent[2], 1e-9);
  EXPECT_NEAR(plan->stats.maxY, extent[3], 1e-9);
  EXPECT_EQ(plan->stitches.back().cmd, Command::End);
  // A PES header that names its threads gives their names; without it the
  // blocks get the default names.
  if (s.contains("threadNames")) {
    EXPECT_EQ(plan->threadOrder[0].name != "Faden 1", s["threadNames"].get<bool>());
  }
}

// The colours a file of this format reads back: exactly the plan's, or for
// a palette format the palette colours its writer chose.
std::vector<std::string> expectedColours(const plan::StitchPlan& plan, const std::string& format) {
  std::vector<std::string> out;
  const json& palette = cases()["roundTrip"]["paletteColours"];
  if (std::find(palette.begin(), palette.end(), format) == palette.end()) {
    for (const plan::Thread& t : plan.threadOrder) out.push_back(t.hex);
    return out;
  }
  for (std::uint32_t i : jefColorIndexes(plan, splitMoves(plan, kJefLimits))) out.push_back(hexOf(jefPalette()[i]));
  return out;
}

TEST_P(ReadableSample, RoundTripsThroughEveryReadableFormat) {
  READ_SAMPLE_OR_SKIP(plan, GetParam());
  const double tolerance = cases()["roundTrip"]["toleranceMm"].get<double>();
  const json& corner = cases()["roundTrip"]["cornerOrigin"];
  const std::vector<NeedlePoint> original = needlePoints(*plan);
  const Extent e = extentOf(original);
  for (const FormatEntry& f : machineFormats()) {
    if (f.read == nullptr) continue;
    SCOPED_TRACE(f.extension);
    const Result<Bytes> bytes = f.write(*plan, "Sample");
    ASSERT_TRUE(bytes) << bytes.error().detail;
    const Bytes inf = writeInf(*plan);
    const Result<plan::StitchPlan> back = readMachineFile(
        std::string("sample.") + f.extension, *bytes, f.colorsFromInf ? std::optional(std::span(inf)) : std::nullopt);
    ASSERT_TRUE(back) << back.error().detail;
    const bool fromCorner = std::find(corner.begin(), corner.end(), f.extension) != corner.end();
    expectSameNeedlePoints(needlePoints(*back), fromCorner ? shifted(original, -e.minX, -e.minY) : original, tolerance);
    std::vector<std::string> colours;
    for (const plan::Thread& t : back->threadOrder) colours.push_back(t.hex);
    EXPECT_EQ(colours, expectedColours(*plan, f.extension));
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, ReadableSample, ::testing::ValuesIn(sampleFiles(true)), fileName);

class WriteOnlySample : public ::testing::TestWithParam<std::string> {};

TEST_P(WriteOnlySample, IsRefusedByName) {
  const std::optional<Bytes> bytes = sampleBytes(GetParam());
  ASSERT_TRUE(bytes);
  const Result<plan::StitchPlan> plan = readMachineFile(GetParam(), *bytes);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().detail, "Unsupported stitch file: " + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Samples, WriteOnlySample, ::testing::ValuesIn(sampleFiles(false)), fileName);

// One design in several formats: the same needle points as the first file
// of its list, after the offsets and origins the table states.
class OneDesign : public ::testing::TestWithParam<std::string> {};

TEST_P(OneDesign, ReadsAlikeInEveryFormat) {
  const double tolerance = cases()["crossFormat"]["toleranceMm"].get<double>();
  const json* design = nullptr;
  for (const json& d : cases()["crossFormat"]["designs"]) {
    if (d["name"] == GetParam()) design = &d;
  }
  ASSERT_NE(design, nullptr);
  std::optional<std::vector<NeedlePoint>> reference;
  Extent ref;
  for (const json& entry : (*design)["files"]) {
    const std::string file = entry["file"].get<std::string>();
    SCOPED_TRACE(file);
    READ_SAMPLE_OR_SKIP(plan, file);
    const std::vector<double> offset = entry.value("offsetMm", std::vector<double>{0, 0});
    const std::vector<NeedlePoint> points = needlePoints(*plan, -offset[0], -offset[1]);
    const Extent e = extentOf(points);
    if (!reference) {
      reference = points;
      ref = e;
      continue;
    }
    EXPECT_NEAR(e.maxX - e.minX, ref.maxX - ref.minX, tolerance) << "width";
    EXPECT_NEAR(e.maxY - e.minY, ref.maxY - ref.minY, tolerance) << "height";
    const auto missing = std::min(entry.value("missingLeadingPoints", std::size_t{0}), reference->size());
    const std::vector<NeedlePoint> expected(reference->begin() + static_cast<std::ptrdiff_t>(missing),
                                            reference->end());
    if (entry.value("origin", std::string()) == "corner") {
      expectSameNeedlePoints(shifted(points, -e.minX, -e.minY), shifted(expected, -ref.minX, -ref.minY), tolerance);
    } else {
      expectSameNeedlePoints(points, expected, tolerance);
    }
  }
}

std::vector<std::string> designNames() {
  std::vector<std::string> out;
  for (const json& d : cases()["crossFormat"]["designs"]) out.push_back(d["name"].get<std::string>());
  return out;
}

INSTANTIATE_TEST_SUITE_P(Samples, OneDesign, ::testing::ValuesIn(designNames()), fileName);

}  // namespace
}  // namespace engine::formats
