// The SVG importer over real icon themes installed from Debian
// (tango-icon-theme, adwaita-icon-theme), and its coverage against
// rsvg-convert (librsvg2-bin) as the reference renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/import/svg_import.h"
#include "engine/sanitizer.h"

namespace engine::import {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> svgsUnder(const char* folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file() && e.path().extension() == ".svg") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Theme {
  const char* package;
  const char* folder;
  std::size_t atLeast;
};
constexpr Theme kThemes[] = {{"tango-icon-theme", "/usr/share/icons/Tango", 846},
                             {"adwaita-icon-theme", "/usr/share/icons/Adwaita", 100}};

TEST(SvgCorpus, EveryThemeIconImports) {
  for (const Theme& theme : kThemes) {
    SCOPED_TRACE(theme.package);
    const auto files = svgsUnder(theme.folder);
    if (files.empty()) GTEST_SKIP() << theme.package << " is not installed (tools/deps.sh)";
    EXPECT_GE(files.size(), theme.atLeast);
    std::size_t withObjects = 0;
    for (const fs::path& f : files) {
      const auto r = importSvg(readText(f));
      ASSERT_TRUE(r) << f << ": " << r.error().detail;
      withObjects += !r->objects.empty();
    }
    EXPECT_GT(withObjects, files.size() * 9 / 10);
  }
}

// The union of the imported fills, and the sum of their areas: equal when no
// fill overlaps another (even-odd and non-zero then agree within each, too).
struct Coverage {
  double unionArea = 0;
  double summedArea = 0;
  geometry::Bounds box;
};

std::optional<Coverage> fillCoverage(const ImportResult& r) {
  Coverage c;
  geometry::Region all;
  for (const ImportObject& o : r.objects) {
    if (o.kind != StitchKind::Fill) return std::nullopt;
    const geometry::Rings rings = geometry::pathRings(o.path, 0.01);
    const geometry::Region evenOdd = geometry::regionFromRings(rings);
    const double area = geometry::regionArea(evenOdd);
    // Sub-paths that overlap or nest fill differently by the two rules.
    if (std::fabs(geometry::regionArea(geometry::unionOfRings(rings)) - area) > 1e-3 * area) return std::nullopt;
    c.summedArea += area;
    all = geometry::regionUnion(all, evenOdd);
  }
  c.unionArea = geometry::regionArea(all);
  for (const auto& ring : geometry::regionRings(all)) c.box.add(geometry::pointsBounds(ring));
  if (c.unionArea <= 0 || std::fabs(c.unionArea - c.summedArea) > 1e-3 * c.unionArea) return std::nullopt;
  return c;
}

// The file's rendering by rsvg-convert: covered fraction of the box of its
// half-covered pixels.
std::optional<double> rsvgCoverage(const fs::path& svg, const fs::path& png) {
  const std::string cmd = "rsvg-convert -w 400 -a -o '" + png.string() + "' '" + svg.string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  if (!px) return std::nullopt;
  double covered = 0;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int a = px[(y * w + x) * 4 + 3];
      covered += a / 255.0;
      if (a >= 128) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  stbi_image_free(px);
  if (x1 < x0) return std::nullopt;
  return covered / ((x1 - x0 + 1.0) * (y1 - y0 + 1.0));
}

// Fills without strokes, opacity, clipping, masks, filters or anything the
// importer leaves out, so that the rendering shows exactly the fills.
bool plainFills(const std::string& text, const ImportResult& r) {
  for (const char* avoid :
       {"opacity", "clip-path", "mask", "filter", "stroke:#", "stroke=\"#", "<use", "<text", "<image"}) {
    if (text.find(avoid) != std::string::npos) return false;
  }
  return std::all_of(r.warnings.begin(), r.warnings.end(), [](const ImportWarning& w) {
    return w.key == "import.svg.unknownColor" || w.key == "import.svg.unitlessSize";
  });
}

// Under the sanitizer every eighth icon is compared: the rendering oracle is
// what this test checks, and EveryThemeIconImports already reads every icon
// there.
#if defined(TESSALINE_UNDER_ASAN)
constexpr std::size_t kCompareEvery = 8;
#else
constexpr std::size_t kCompareEvery = 1;
#endif

TEST(SvgCorpus, FillsCoverWhatRsvgDraws) {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "librsvg2-bin is not installed (tools/deps.sh)";
  const fs::path png = fs::temp_directory_path() / ("tessaline-svg-coverage-" + std::to_string(getpid()) + ".png");
  std::size_t compared = 0, seen = 0;
  for (const Theme& theme : kThemes) {
    for (const fs::path& f : svgsUnder(theme.folder)) {
      if (seen++ % kCompareEvery != 0) continue;
      const std::string text = readText(f);
      const auto r = importSvg(text);
      if (!r || !plainFills(text, *r)) continue;
      const auto ours = fillCoverage(*r);
      if (!ours) continue;
      const auto theirs = rsvgCoverage(f, png);
      if (!theirs) continue;
      const double mine = ours->unionArea / (ours->box.width() * ours->box.height());
      EXPECT_NEAR(mine, *theirs, 0.02) << f;
      ++compared;
    }
  }
  fs::remove(png);
  if (compared == 0) GTEST_SKIP() << "no icon theme installed (tools/deps.sh)";
  EXPECT_GT(compared, 20u);
}

}  // namespace
}  // namespace engine::import
