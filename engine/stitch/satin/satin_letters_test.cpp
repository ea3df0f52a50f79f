// Capitals and digits of a free font (satin_letters.json, exported by
// tools/export_satin_letters.py) sewn in the styles "auto" and
// "centerline", and at a new satin's parameters: each letter's bare area, longest stitch, number of
// runs (each run after the first a jump or trim) and densest needle pile stay within the limits of
// satin_letter_limits.json, and every run stays inside the letter. Renders and the measured values go to
// build/satin-letters/ for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/geometry/flatten.h"
#include "engine/geometry/region_index.h"
#include "engine/model/defaults.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/satin_coverage.h"
#include "engine/test_paths.h"

namespace engine::stitch::satin {
namespace {

using nlohmann::json;

const char kLetters[] =
#include "engine/stitch/satin/satin_letters.json.inc"
    ;
const char kLimits[] =
#include "engine/stitch/satin/satin_letter_limits.json.inc"
    ;

// The letter's outline in grey and its stitches in black, 10 px per mm.
void render(const std::string& file, const geometry::Rings& rings, const std::vector<Line>& runs) {
  constexpr double kScale = 10;
  geometry::Bounds box = geometry::pointsBounds(rings.empty() ? Line{} : rings[0]);
  for (const geometry::Ring& r : rings) {
    const geometry::Bounds b = geometry::pointsBounds(r);
    box.minX = std::min(box.minX, b.minX);
    box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX);
    box.maxY = std::max(box.maxY, b.maxY);
  }
  const int w = static_cast<int>((box.maxX - box.minX) * kScale) + 21,
            h = static_cast<int>((box.maxY - box.minY) * kScale) + 21;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h), 255);
  const auto line = [&](geometry::Point a, geometry::Point b, unsigned char shade) {
    const int n = std::max(1, static_cast<int>(geometry::distance(a, b) * kScale * 2));
    for (int k = 0; k <= n; ++k) {
      const geometry::Point p = geometry::lerp(a, b, static_cast<double>(k) / n);
      const int x = static_cast<int>((p.x - box.minX) * kScale) + 10,
                y = static_cast<int>((p.y - box.minY) * kScale) + 10;
      if (x >= 0 && y >= 0 && x < w && y < h)
        pixels[static_cast<std::size_t>(y * w + x)] = std::min(pixels[static_cast<std::size_t>(y * w + x)], shade);
    }
  };
  for (const geometry::Ring& r : rings) {
    for (std::size_t i = 0; i < r.size(); ++i) line(r[i], r[(i + 1) % r.size()], 170);
  }
  for (const Line& run : runs) {
    for (std::size_t i = 1; i < run.size(); ++i) line(run[i - 1], run[i], 0);
  }
  stbi_write_png(file.c_str(), w, h, 1, pixels.data(), w);
}

// The most needle points in any 0.9 mm square (squares 0.3 mm apart). Rungs
// that fan about one point where strokes meet, or columns sewn over each
// other, pile thread there; a column sews a few points per square.
std::size_t densestPile(const std::vector<Line>& runs) {
  constexpr double kCellMm = 0.3;
  constexpr int kSquareCells = 3;
  std::map<std::pair<long, long>, std::size_t> cells;
  for (const Line& run : runs) {
    for (Point q : run) ++cells[{std::lround(std::floor(q.x / kCellMm)), std::lround(std::floor(q.y / kCellMm))}];
  }
  std::size_t most = 0;
  for (const auto& [cell, count] : cells) {
    for (int dx = 0; dx < kSquareCells; ++dx) {
      for (int dy = 0; dy < kSquareCells; ++dy) {
        std::size_t inSquare = 0;
        for (int i = 0; i < kSquareCells; ++i) {
          for (int j = 0; j < kSquareCells; ++j) {
            const auto it = cells.find({cell.first - dx + i, cell.second - dy + j});
            if (it != cells.end()) inSquare += it->second;
          }
        }
        most = std::max(most, inSquare);
      }
    }
  }
  return most;
}

TEST(SatinLetters, CoverageAndLongestStitchWithinLimits) {
  const json letters = json::parse(kLetters);
  const json limits = json::parse(kLimits);
  const std::string out = std::string(TESSALINE_SOURCE_DIR) + "/build/satin-letters";
  std::filesystem::create_directories(out);
  json measured;
  // "default" sews with a new satin's parameters (0.24 mm spacing, zigzag
  // underlay, cap "auto"); the styles at 0.4 mm show the routes more plainly.
  const std::pair<const char*, json> configurations[] = {
      {"default", model::modeDefaults("satin")},
      {"auto", {{"mode", "satin"}, {"style", "auto"}, {"spacingMm", 0.4}, {"underlay", "zigzag"}}},
      {"centerline", {{"mode", "satin"}, {"style", "centerline"}, {"spacingMm", 0.4}, {"underlay", "zigzag"}}},
  };
  for (const auto& [style, params] : configurations) {
    for (const json& letter : letters["letters"]) {
      const std::string ch = letter["character"];
      SCOPED_TRACE(std::string(style) + " " + ch);
      auto path = model::pathFromJson(letter["path"]);
      ASSERT_TRUE(path);
      const SatinParams p = readSatinParams(params, 8);
      const std::vector<Line> runs = generateSatin(*path, p, {}, {});
      const geometry::Rings rings = geometry::pathRings(*path, 0.05);
      const geometry::RegionIndex index(rings);
      double longest = 0;
      std::size_t outside = 0;
      for (const Line& run : runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
          if (!index.contains(run[i]) && index.distance(run[i]) > 0.05) ++outside;
          if (i > 0) longest = std::max(longest, geometry::distance(run[i - 1], run[i]));
        }
      }
      const double bare = uncoveredPercent(rings, runs);
      const std::size_t pile = densestPile(runs);
      measured[style][ch] = {{"uncoveredPct", std::ceil(bare * 10) / 10},
                             {"longestMm", std::ceil(longest * 10) / 10},
                             {"runs", runs.size()},
                             {"pile", pile}};
      render(out + "/" + style + "-" + ch + ".png", rings, runs);
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(outside, 0u);
      const json limit = limits.contains(style) && limits[style].contains(ch) ? limits[style][ch] : json::object();
      const auto number = [&](const char* key) {
        return limit.contains(key) && limit[key].is_number() ? limit[key].get<double>() : -1.0;
      };
      EXPECT_LE(bare, number("uncoveredPct"));
      EXPECT_LE(longest, number("longestMm"));
      EXPECT_LE(static_cast<double>(runs.size()), number("runs"));
      EXPECT_LE(static_cast<double>(pile), number("pile"));
    }
  }
  // The measured values beside the renders, for reviewing a change of limits.
  std::ofstream(out + "/measured.json") << measured.dump(1) << "\n";
  if (::testing::Test::HasFailure()) std::cerr << "measured: " << measured.dump() << "\n";
}

}  // namespace
}  // namespace engine::stitch::satin
