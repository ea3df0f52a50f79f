/*
 * Checks the importer from DXF text to finished objects, mostly on small drawings written inline.
 * dxf() wraps entity pairs into a whole document, imported() runs importDxf on it, and the tests
 * compare shapes, names, warnings or error texts. Expected coordinates are in design millimetres
 * with y negated. The last test has ezdxf write the file instead, and is skipped where that
 * library is missing.
 */
#include "engine/import/dxf_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"

namespace engine::import {
namespace {

using geometry::Point;

// An ASCII DXF of the given entity pairs ("0\nLINE\n8\nA\n...").
std::string dxf(const std::string& entities, const std::string& header = "") {
  return "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A failed import is recorded but does not stop the test; it goes on with an empty result. Callers
// therefore assert the object count before indexing.
ImportResult imported(const std::string& text) {
  auto r = importDxf(text);
  EXPECT_TRUE(r) << r.error().detail;
  return r ? *r : ImportResult{};
}

// The largest distance of the first sub-path's flattened points from the circle, inwards or
// outwards. The centre is in design coordinates.
double maxRadiusError(const model::Path& path, Point centre, double radius) {
  double worst = 0;
  for (const Point& p : geometry::flattenSubpath(path.subpaths.at(0), 0.001))
    worst = std::max(worst, std::fabs(distance(p, centre) - radius));
  return worst;
}

// In inches, centre (2, 3) and radius 1 become (50.8, -76.2) and 25.4.
TEST(DxfImport, CircleInInchesAndTheSharedColour) {
  const auto r = imported(dxf("0\nCIRCLE\n8\nRing\n10\n2\n20\n3\n40\n1\n", "9\n$INSUNITS\n70\n1\n"));
  ASSERT_EQ(r.objects.size(), 1u);
  const ImportObject& o = r.objects[0];
  EXPECT_EQ(o.name, "Ring 1");
  EXPECT_EQ(o.kind, StitchKind::Fill);
  EXPECT_TRUE(o.path.subpaths[0].closed);
  // Four quarter pieces leave five anchors, and the last, repeating the first, is dropped.
  EXPECT_EQ(o.path.subpaths[0].anchors.size(), 4u);
  EXPECT_LT(maxRadiusError(o.path, {50.8, -76.2}, 25.4), 0.01);  // y negated
  ASSERT_EQ(r.colors.size(), 1u);
  EXPECT_EQ(r.colors[0].hex, "#1a1a1a");
  EXPECT_EQ(r.colors[0].name, "DXF");
}

TEST(DxfImport, BulgesArcsAndEllipses) {
  const auto r = imported(dxf(
      // A bulge of 1 from (0, 0) to (10, 0): a half circle; DXF's counter-clockwise runs below in design y.
      "0\nLWPOLYLINE\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n"
      "0\nARC\n10\n0\n20\n0\n40\n5\n50\n0\n51\n90\n"
      "0\nELLIPSE\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n0\n42\n6.283185307179586\n"
      "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"));
  ASSERT_EQ(r.objects.size(), 4u);
  const auto& half = r.objects[0];
  EXPECT_EQ(half.kind, StitchKind::Running);
  EXPECT_EQ(half.name, "DXF 1");
  EXPECT_LT(maxRadiusError(half.path, {5, 0}, 5), 2e-3);  // a quarter-turn cubic is within 2.7e-4 of its radius
  const auto box = geometry::pathBounds(half.path, 0.001);
  EXPECT_NEAR(box.maxY, 5, 1e-3);  // the half circle is on the +y side in design coordinates
  EXPECT_NEAR(box.minY, 0, 1e-9);
  EXPECT_LT(maxRadiusError(r.objects[1].path, {0, 0}, 5), 2e-3);
  EXPECT_EQ(r.objects[1].path.subpaths[0].anchors.size(), 2u);  // a quarter in one piece
  const auto& ellipse = r.objects[2].path.subpaths[0];
  EXPECT_TRUE(ellipse.closed);
  const auto ebox = geometry::pathBounds(r.objects[2].path, 0.001);
  // The half-axes are 10 and 10 * 0.5 = 5, so the box is 20 by 10.
  EXPECT_NEAR(ebox.width(), 20, 1e-3);
  EXPECT_NEAR(ebox.height(), 10, 1e-2);
  EXPECT_EQ(r.objects[3].path.subpaths[0].anchors.size(), 2u);
}

TEST(DxfImport, SplinesThroughFitPointsOrControlPoints) {
  // The first spline has three fit points (groups 11 and 21) and is fitted through them. The
  // second has three control points of degree 2 and six knots, 3 + 2 + 1, so the file's own knots
  // are used.
  const auto r =
      imported(dxf("0\nSPLINE\n70\n8\n71\n3\n74\n3\n11\n0\n21\n0\n11\n5\n21\n5\n11\n10\n21\n0\n"
                   "0\nSPLINE\n70\n8\n71\n2\n72\n6\n73\n3\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n10\n0\n20\n0\n10\n"
                   "5\n20\n10\n10\n10\n20\n0\n"));
  ASSERT_EQ(r.objects.size(), 2u);
  const auto fit = geometry::flattenSubpath(r.objects[0].path.subpaths[0], 0.01);
  EXPECT_NEAR(fit.front().x, 0, 1e-9);
  EXPECT_NEAR(fit.back().x, 10, 1e-9);
  // The middle fit point (5, 5) is the top of the curve, at -5 once y is negated.
  EXPECT_NEAR(geometry::pathBounds(r.objects[0].path, 0.01).minY, -5, 0.05);
  // A quadratic with control (5, 10) peaks at half its control's height.
  EXPECT_NEAR(geometry::pathBounds(r.objects[1].path, 0.01).minY, -5, 0.25);
}

TEST(DxfImport, HolesOnTheSameLayerOnly) {
  // A closed square from (a, a) to (b, b) on the given layer, its four corners listed once and
  // closed by flag 1 in group 70.
  const auto square = [](const char* layer, double a, double b) {
    std::string s = "0\nLWPOLYLINE\n8\n" + std::string(layer) + "\n90\n4\n70\n1\n";
    for (auto [x, y] : {std::pair{a, a}, {b, a}, {b, b}, {a, b}})
      s += "10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
    return s;
  };
  const auto same = imported(dxf(square("A", 0, 10) + square("A", 2, 8) + square("A", 3, 7)));
  ASSERT_EQ(same.objects.size(), 1u);
  // The outer square comes first and takes both others directly: its own sub-path and two more.
  EXPECT_EQ(same.objects[0].path.subpaths.size(), 3u);  // even-odd: the innermost square is filled again
  const auto apart = imported(dxf(square("A", 0, 10) + square("B", 2, 8)));
  EXPECT_EQ(apart.objects.size(), 2u);
  // A hole that first took a hole of its own keeps it when it becomes a hole.
  const auto inner = imported(dxf(square("A", 2, 8) + square("A", 3, 7) + square("A", 0, 10)));
  // The 2 to 8 square comes first and takes the 3 to 7 one. The 0 to 10 square then takes both
  // sub-paths at once and passes over the smallest, already consumed: three in all.
  ASSERT_EQ(inner.objects.size(), 1u);
  EXPECT_EQ(inner.objects[0].path.subpaths.size(), 3u);
}

TEST(DxfImport, WarningsPerKind) {
  const auto r = imported(
      dxf("0\nLINE\n8\nL\n10\n0\n20\n0\n11\n1\n21\nnan\n0\nLINE\n10\ninf\n20\n0\n11\n1\n21\n1\n"
          "0\nTEXT\n1\nx\n0\nTEXT\n1\ny\n0\nPOINT\n10\n0\n20\n0\n0\nHATCH\n8\nL\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n"));
  ASSERT_EQ(r.objects.size(), 1u);
  std::vector<std::string> texts;
  for (const auto& w : r.warnings) texts.push_back(w.text);
  // The order is fixed: invalid coordinates as the entities are converted, then one line per
  // skipped kind in order of first appearance, then the kinds found in the raw text.
  EXPECT_EQ(texts, (std::vector<std::string>{"Ebene „L“: Element mit ungültigen Koordinaten übersprungen",
                                             "Element mit ungültigen Koordinaten übersprungen",
                                             "2 × TEXT übersprungen (nicht unterstützt)",
                                             "1 × POINT übersprungen (nicht unterstützt)",
                                             "HATCH kann nicht gelesen werden und fehlt in der Zeichnung"}));
  EXPECT_EQ(r.warnings[2].key, "import.dxf.unsupportedKind");
  EXPECT_EQ(r.warnings[2].params["kind"], "TEXT");
}

// Issue 40: finite coordinates beyond the engine's range once in
// millimetres leave their entity out with the invalid-coordinates warning.
TEST(DxfImport, EntitiesBeyondTheEnginesRange) {
  // Without a header the factor is 1, so the limit shows directly: 1048575 is accepted and 1048576
  // is not. 1.1e37 is finite, so it passes the first check and is stopped by the range check.
  const auto r =
      imported(dxf("0\nLINE\n10\n0\n20\n0\n11\n1048575\n21\n-1048575\n"
                   "0\nLINE\n10\n0\n20\n0\n11\n1048576\n21\n0\n"
                   "0\nLINE\n10\n0\n20\n0\n11\n1.1e37\n21\n0\n"));
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(r.warnings.size(), 2u);
  for (const auto& w : r.warnings) EXPECT_EQ(w.key, "import.dxf.invalidCoordinates");
  // 50,000 inches are 1,270,000 mm: a drawing of nothing else has nothing to import.
  const auto inches = importDxf(dxf("0\nLINE\n10\n0\n20\n0\n11\n50000\n21\n0\n", "9\n$INSUNITS\n70\n1\n"));
  ASSERT_FALSE(inches);
  EXPECT_EQ(inches.error().code, "dxf.invalid");
}

// A fuzz-made case: an arc's angles of many turns reached the piece count's
// int conversion; they are directions, so the arc draws one turn at most.
TEST(DxfImport, AnglesOfManyTurns) {
  const auto r =
      imported(dxf("0\nARC\n10\n0\n20\n0\n40\n5\n50\n0\n51\n1e300\n"
                   "0\nELLIPSE\n10\n0\n20\n0\n11\n5\n21\n0\n40\n0.5\n41\n-1e300\n42\n1e300\n"));
  ASSERT_EQ(r.objects.size(), 2u);
  for (const ImportObject& o : r.objects) {
    // Each piece adds one anchor to the start anchor, so nine anchors mean at most eight
    // quarter-turn pieces. Without the angles being reduced first, 1e300 would saturate the piece
    // count.
    EXPECT_LE(o.path.subpaths.at(0).anchors.size(), 9u);
    for (const auto& a : o.path.subpaths[0].anchors) EXPECT_TRUE(std::isfinite(a.p.x) && std::isfinite(a.p.y));
  }
}

TEST(DxfImport, Refusals) {
  // The detail is compared in full, so rewording a parser message or changing the lines dxf() puts
  // in front breaks these cases.
  const struct {
    const char* name;
    std::string text;
    std::string detail;
  } cases[] = {
      {"empty", "", "empty DXF document"},
      {"odd lines", "0\nSECTION\n2", "DXF parse failed: a group code without a value at line 3"},
      {"code", "x\nSECTION\n", "DXF parse failed: invalid group code 'x' at line 1"},
      {"number", dxf("0\nLINE\n10\n1,5\n"), "DXF parse failed: invalid number '1,5' for group code 10 at line 14"},
      {"infinite flags", dxf("0\nLWPOLYLINE\n70\n1e999\n"),
       "DXF parse failed: invalid integer '1e999' for group code 70 at line 14"},
      {"nothing", dxf("0\nTEXT\n1\nhello\n"), "no supported entities found"},
      {"no end", "0\nSECTION\n2\nENTITIES\n", "DXF parse failed: section ENTITIES without ENDSEC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = importDxf(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "dxf.invalid");
    EXPECT_EQ(r.error().detail, c.detail);
  }
  ImportBudget tight;
  // Two control points need max(16, 8 * 2) + 1 = 17 samples, more than the 10 allowed.
  tight.splineSamples = 10;
  const auto spline = importDxf(dxf("0\nSPLINE\n71\n1\n10\n0\n20\n0\n10\n1\n20\n1\n"), tight);
  ASSERT_FALSE(spline);
  EXPECT_EQ(spline.error().code, "import.tooComplex");
}

// Drawings written by ezdxf (python3-ezdxf, under Debian's own /usr/bin/python3), a DXF library of its own.
TEST(DxfImport, ReadsWhatEzdxfWrites) {
  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-ezdxf is not installed (tools/deps.sh)";
  // The process id keeps test processes running side by side from overwriting each other's file.
  const auto file = std::filesystem::temp_directory_path() / ("tessaline-ezdxf-" + std::to_string(getpid()) + ".dxf");
  const std::string script =
      "import ezdxf, sys\n"
      "doc = ezdxf.new('R2010', setup=True)\n"
      "doc.header['$INSUNITS'] = 5\n"
      "m = doc.modelspace()\n"
      "m.add_circle((0, 0), 1, dxfattribs={'layer': 'Kreis'})\n"
      "m.add_lwpolyline([(0, 0, 0, 0, 1), (2, 0)], format='xyseb')\n"
      "m.add_ellipse((0, 0), major_axis=(3, 0), ratio=0.5)\n"
      "m.add_spline([(0, 0), (1, 2), (3, 1), (4, 0)])\n"
      "m.add_spline(dxfattribs={'degree': 3}).set_open_uniform([(0, 0), (1, 2), (3, 2), (4, 0)])\n"
      "p = m.add_polyline2d([(0, 0), (4, 0), (4, 4)], close=True)\n"
      "m.add_text('x')\n"
      "h = m.add_hatch(); h.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)])\n"
      "doc.saveas(sys.argv[1])\n";
  const std::string cmd = "/usr/bin/python3 -c \"$SCRIPT\" '" + file.string() + "'";
  // The script travels in an environment variable because it contains single quotes and line
  // breaks, which would need escaping inside the shell command.
  setenv("SCRIPT", script.c_str(), 1);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(file);
  const auto r = imported(text.str());
  // Circle, polyline, ellipse, two splines and the closed polyline. The text and the hatch add no
  // object. The triangle reaches x = 40 and the ellipse only 30, so neither becomes a hole of the
  // other.
  ASSERT_EQ(r.objects.size(), 6u);
  EXPECT_EQ(r.objects[0].name, "Kreis 1");
  EXPECT_LT(maxRadiusError(r.objects[0].path, {0, 0}, 10), 3e-3);  // centimetres
  // A bulge of 1 from (0, 0) to (2, 0) is a half circle around (1, 0), which in centimetres gives
  // centre (10, 0) and radius 10.
  EXPECT_LT(maxRadiusError(r.objects[1].path, {10, 0}, 10), 1e-2);
  EXPECT_TRUE(r.objects[5].path.subpaths[0].closed);
  bool hatch = false, text1 = false;
  for (const auto& w : r.warnings) {
    hatch = hatch || w.text == "HATCH kann nicht gelesen werden und fehlt in der Zeichnung";
    text1 = text1 || w.text == "1 × TEXT übersprungen (nicht unterstützt)";
  }
  EXPECT_TRUE(hatch);
  EXPECT_TRUE(text1);
}

}  // namespace
}  // namespace engine::import
