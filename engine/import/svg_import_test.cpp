/*
 * Feeds small inline SVG strings to importSvg and checks the objects, palette entries and warnings
 * that come back. Cases expected to succeed go through imported(), while cases that must be
 * refused call importSvg directly and inspect the error. Geometry is measured with anchorBounds on
 * an object's path, in millimetres. Warning texts are mostly compared literally, German ones
 * included, so rewording a message in the importer breaks these tests.
 */
#include "engine/import/svg_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry/flatten.h"

namespace engine::import {
namespace {

using geometry::Point;

// A failed import is recorded without stopping the test, and the empty result returned then makes
// a later objects.at(0) throw instead of reading past the end. The error detail is only evaluated
// when the check fails.
ImportResult imported(const std::string& svg) {
  auto r = importSvg(svg);
  EXPECT_TRUE(r) << r.error().detail;
  return r ? *r : ImportResult{};
}

// Keeps the order and any duplicates, so a test can compare the whole sequence of warnings.
std::vector<std::string> keys(const ImportResult& r) {
  std::vector<std::string> out;
  for (const auto& w : r.warnings) out.push_back(w.key);
  return out;
}

// Matches the complete text, not a part of it, and ignores position and further warnings.
bool hasWarning(const ImportResult& r, const std::string& text) {
  for (const auto& w : r.warnings) {
    if (w.text == text) return true;
  }
  return false;
}

TEST(SvgImport, ViewBoxScalesUniformlyUnlessAspectIsFree) {
  // Carries the closing svg tag, so each root below only adds its opening tag and both measure the
  // same square.
  const std::string rect = "<rect x='0' y='0' width='100' height='100'/></svg>";
  const auto uniform = imported("<svg viewBox='0 0 100 100' width='100mm' height='50mm'>" + rect);
  const auto box = geometry::anchorBounds(uniform.objects.at(0).path);
  // The axes would scale by 100/100 = 1 and 50/100 = 0.5; the smaller factor applies to both, so
  // the square comes out as 50 x 50.
  EXPECT_DOUBLE_EQ(box.width(), 50);
  EXPECT_DOUBLE_EQ(box.height(), 50);
  const auto free =
      imported("<svg viewBox='0 0 100 100' width='100mm' height='50mm' preserveAspectRatio='none'>" + rect);
  const auto freeBox = geometry::anchorBounds(free.objects.at(0).path);
  // With preserveAspectRatio='none' each axis keeps its own factor, 1 and 0.5, which gives 100 x
  // 50.
  EXPECT_DOUBLE_EQ(freeBox.width(), 100);
  EXPECT_DOUBLE_EQ(freeBox.height(), 50);
  // The viewBox origin moves to 0; inches, points and pixels convert.
  const auto inches =
      imported("<svg viewBox='10 10 1 1' width='1in' height='1in'><rect x='10' y='10' width='1' height='1'/></svg>");
  // One unit is 25.4 mm here, so the edges land at (10 - 10) * 25.4 = 0 and (11 - 10) * 25.4 =
  // 25.4.
  EXPECT_DOUBLE_EQ(geometry::anchorBounds(inches.objects.at(0).path).minX, 0);
  EXPECT_NEAR(geometry::anchorBounds(inches.objects.at(0).path).maxX, 25.4, 1e-12);
}

TEST(SvgImport, SizeWarnings) {
  // The value appears in the message as written, so a percentage such as 50% is reported the same
  // way as a bare number.
  const auto unitless = [](const std::string& value) {
    return "Größe „" + value +
           "“ ohne Einheit — 1 Einheit = 1 mm angenommen. Bei Bedarf über „Gesamtes Design skalieren“ anpassen.";
  };
  const std::string em = "Unknown unit 'em' on svg width/height, using 1 unit = 1 mm";
  // Every size that cannot scale says so, with or without a (valid) viewBox, and 1 unit stays 1 mm.
  const struct {
    // The attributes of the svg tag, followed by the warnings in the order they must appear:
    // viewBox first, then width, then height.
    std::string root;
    std::vector<std::string> warnings;
  } cases[] = {
      {"viewBox='0 0 10 10' width='200' height='50%'", {unitless("200"), unitless("50%")}},
      {"viewBox='0 0 10 10' width='3em'", {em}},
      {"viewBox='0 0 -1 10'", {"Invalid viewBox '0 0 -1 10' ignored"}},
      {"viewBox='0 0 -1 10' width='200' height='10em'", {"Invalid viewBox '0 0 -1 10' ignored", unitless("200"), em}},
      {"width='200' height='40mm'", {unitless("200")}},
      {"width='10em' height='40mm'", {em}},
  };
  for (const auto& c : cases) {
    const auto r = imported("<svg " + c.root + "><rect width='5' height='5'/></svg>");
    std::vector<std::string> texts;
    for (const auto& w : r.warnings) texts.push_back(w.text);
    // Comparing whole lists also catches an extra, missing or reordered warning, which hasWarning
    // would let pass.
    EXPECT_EQ(texts, c.warnings) << c.root;
    // The 5-unit rectangle must stay 5 mm wide. In the first case, taking width 200 over a 10-unit
    // viewBox as a scale would give 100 instead.
    EXPECT_DOUBLE_EQ(geometry::anchorBounds(r.objects.at(0).path).maxX, 5) << c.root;
  }
}

TEST(SvgImport, StrokeWidthChoosesSatinOrRunning) {
  // The widths sit around the 0.4 mm limit: 0.5 is above it, and exactly 0.4 is not, so that line
  // must become running stitch.
  const auto r = imported(
      "<svg><path d='M0 0 L10 0' fill='none' stroke='red' stroke-width='0.5'/>"
      "<line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='0.4'/>"
      "<g transform='scale(2)'><path d='M0 9 L10 9' style='fill:none;stroke:#00f;stroke-width:0.3'/></g></svg>");
  ASSERT_EQ(r.objects.size(), 3u);
  EXPECT_EQ(r.objects[0].kind, StitchKind::Satin);
  EXPECT_DOUBLE_EQ(*r.objects[0].widthMm, 0.5);
  EXPECT_EQ(r.objects[1].kind, StitchKind::Running);
  EXPECT_EQ(r.objects[2].kind, StitchKind::Satin);  // 0.3 scaled by 2
  EXPECT_DOUBLE_EQ(*r.objects[2].widthMm, 0.6);
  // Lines of one kind share a single warning with a count; here the 0.5 and the 0.6 mm line make
  // 2.
  EXPECT_TRUE(hasWarning(r, "2 Linie(n) mit Strichbreite als Satin übernommen"));
  EXPECT_TRUE(hasWarning(r, "1 Linie(n) dünner als 0.4 mm — als Laufstich übernommen, Satin wäre dort nicht stickbar"));
  // Both red lines share one palette entry and the blue one adds the second.
  EXPECT_EQ(r.colors.size(), 2u);
  const auto uneven = imported(
      "<svg><path id='w' transform='scale(1 2)' d='M0 0 L1 0' fill='none' stroke='red' stroke-width='1'/></svg>");
  EXPECT_TRUE(hasWarning(
      uneven,
      "Element 'w' ist ungleichmäßig skaliert — die Strichbreite ist dort nicht eindeutig; gemittelt übernommen"));
  // Scales of 1 and 2 are averaged geometrically: a width of 1 becomes sqrt(1 * 2), about 1.414,
  // not 1.5.
  EXPECT_NEAR(*uneven.objects.at(0).widthMm, std::sqrt(2.0), 1e-12);
}

TEST(SvgImport, HiddenAndUndrawableElements) {
  const auto r = imported(
      "<svg><g display='none'><rect width='5' height='5'/></g><rect style='visibility:hidden' width='5' height='5'/>"
      "<defs><rect width='5' height='5'/></defs><rect id='nf' width='5' height='5' fill='none'/>"
      "<text>Hi</text><rect width='5' height='5' fill='blue' stroke='red'/></svg>");
  // Only the last rectangle is drawn. The ones under display:none, visibility:hidden and defs
  // vanish without a warning, as the exact key list below shows.
  ASSERT_EQ(r.objects.size(), 1u);
  EXPECT_EQ(keys(r), (std::vector<std::string>{"import.svg.nothingToDraw", "import.svg.unsupportedElement",
                                               "import.svg.strokeIgnored"}));
  EXPECT_TRUE(hasWarning(r, "Element <rect> has neither fill nor stroke and was skipped"));
  EXPECT_TRUE(hasWarning(r, "Unsupported element <text> ignored"));
  // Without an id the element is called by its tag name; the uneven line in the stroke test is
  // called by its id 'w'.
  EXPECT_TRUE(hasWarning(r, "Element 'rect' has both fill and stroke; the stroke was ignored"));
  // A drawing with nothing to import is still a success, with a warning and not an error.
  const auto empty = imported("<svg><g/></svg>");
  EXPECT_TRUE(hasWarning(empty, "No importable geometry found in the SVG"));
}

TEST(SvgImport, SeparateOutlinesSplitRingsKeepTheirHole) {
  // Three squares in one path (one with a hole), and a ring of two circles.
  const auto r = imported(
      "<svg><path id='abc' d='M0 0h10v10h-10z M2 2h6v6h-6z M20 0h10v10h-10z M40 0h10v10h-10z'/>"
      "<path d='M90 50 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 z M95 50 a5 5 0 1 0 10 0 a5 5 0 1 0 -10 0 z'/></svg>");
  // Three regions from the first path plus the unsplit ring make four objects.
  ASSERT_EQ(r.objects.size(), 4u);
  // Regions of a split path are named after its id with a number from 1, and they share one group.
  EXPECT_EQ(r.objects[0].name, "abc 1");
  EXPECT_EQ(r.objects[2].name, "abc 3");
  EXPECT_EQ(r.objects[0].path.subpaths.size(), 2u);  // with its hole
  EXPECT_EQ(r.objects[0].group, r.objects[2].group);
  EXPECT_TRUE(r.objects[0].group.has_value());
  // The ring has a single outer outline, so it is not split, gets no group and keeps both circles
  // as sub-paths.
  EXPECT_EQ(r.objects[3].path.subpaths.size(), 2u);
  EXPECT_FALSE(r.objects[3].group.has_value());
  EXPECT_EQ(r.objects[3].name, "Pfad 4");
  // Crossing outlines stay one object.
  const auto crossing = imported("<svg><path d='M0 0h10v10h-10z M5 -5h10v10h-10z'/></svg>");
  // Neither square contains the other's first point, (0,0) or (5,-5), so both count as outer
  // outlines and only the edge crossing test prevents a split.
  EXPECT_EQ(crossing.objects.size(), 1u);
}

TEST(SvgImport, Colours) {
  // Alpha is dropped in every notation. Channels are rounded and clamped: 50% of 255 is 127.5 and
  // becomes 80 in hex, 300 becomes ff and -5 becomes 00.
  const struct {
    const char* value;
    const char* hex;
  } cases[] = {
      {"#ABC", "#aabbcc"},
      {"#abcd", "#aabbcc"},
      {"#112233", "#112233"},
      {"#11223344", "#112233"},
      {"rgb(100%, 0%, 50%)", "#ff0080"},
      {"rgba(255 128 0 / 0.5)", "#ff8000"},
      {"hsl(120, 100%, 25%)", "#008000"},
      {"Orange", "#ffa500"},
      {"currentColor", "#000000"},
      {"url(#gradient)", "#000000"},
      {"rgb(300,-5,0)", "#ff0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto r = imported(std::string("<svg><rect width='1' height='1' fill='") + c.value + "'/></svg>");
    ASSERT_EQ(r.colors.size(), 1u);
    EXPECT_EQ(r.colors[0].hex, c.hex);
    EXPECT_EQ(r.colors[0].name, "Color 1");
  }
  // An unresolved paint reference still yields an object, in black, and the warning names the
  // property and the value.
  const auto unknown = imported("<svg><rect width='1' height='1' fill='url(#g)'/></svg>");
  EXPECT_TRUE(hasWarning(unknown, "fill-Farbe 'url(#g)' unbekannt — als Schwarz übernommen"));
}

TEST(SvgImport, ShapesAndTheirWarnings) {
  const auto r = imported(
      "<svg><rect width='10' height='6' rx='2'/><circle cx='5' cy='5' r='3'/><ellipse rx='3' ry='0'/>"
      "<rect width='0' height='5'/><line x1='1' y1='1' x2='1' y2='1' stroke='red'/>"
      "<polygon points='0,0 10,0 10'/><polyline points='0 0 x'/><polyline points='1 1' stroke='red'/>"
      "<path/><path d='M0 0 Q'/><path d='M5 5'/></svg>");
  // The rounded rectangle, the circle and the polygon survive; the other elements each lead to one
  // of the warnings below.
  ASSERT_EQ(r.objects.size(), 3u);
  // Each of the four rounded corners needs an anchor where its arc starts and one where it ends.
  EXPECT_EQ(r.objects[0].path.subpaths[0].anchors.size(), 8u);  // rounded corners
  EXPECT_EQ(r.objects[1].path.subpaths[0].anchors.size(), 4u);
  EXPECT_EQ(r.objects[2].path.subpaths[0].anchors.size(), 2u);  // the polygon's first two points
  // The path error's offset counts characters within the d attribute: 'M0 0 Q' is 6 long, so
  // offset 6 is its end, where a number was due.
  const std::vector<std::string> texts = {"<ellipse> with non-positive radius skipped",
                                          "<rect> with non-positive size skipped",
                                          "<line> with zero length skipped",
                                          "Odd number of coordinates on <polygon>; last value ignored",
                                          "Invalid points list on <polyline> skipped",
                                          "<polyline> with fewer than 2 points skipped",
                                          "<path> without path data skipped",
                                          "<path> skipped: SVG path data error at offset 6: expected number",
                                          "<path> with empty geometry skipped"};
  for (const auto& t : texts) EXPECT_TRUE(hasWarning(r, t)) << t;
}

TEST(SvgImport, Transforms) {
  const auto r = imported(
      "<svg><rect width='1' height='1' transform='translate(10 20) rotate(90) scale(2, 3)'/>"
      "<rect width='1' height='1' transform='matrix(1 0 0 1) skewX(45) foo(1) rotate(a)'/></svg>");
  const auto box = geometry::anchorBounds(r.objects.at(0).path);
  // The rightmost transform applies first: the unit square becomes 2 x 3, the rotation puts it at
  // x -3 to 0 and y 0 to 2, and the move gives x 7 to 10 and y 20 to 22.
  EXPECT_NEAR(box.minX, 7, 1e-12);
  EXPECT_NEAR(box.maxX, 10, 1e-12);
  EXPECT_NEAR(box.maxY, 22, 1e-12);
  // The unusable entries are skipped one by one. The 45 degree skew adds y to x, so the corner
  // (1,1) moves to x = 2.
  EXPECT_NEAR(geometry::anchorBounds(r.objects.at(1).path).maxX, 2, 1e-12);  // the skew applied
  EXPECT_TRUE(hasWarning(r, "matrix() with 4 arguments skipped"));
  EXPECT_TRUE(hasWarning(r, "Unsupported transform 'foo' skipped"));
  EXPECT_TRUE(hasWarning(r, "Invalid transform arguments in 'rotate' skipped"));
}

// Issue 40: a coordinate beyond the engine's range, as written or once
// transformed, leaves its element out with a warning; one at the range's
// edge is kept.
TEST(SvgImport, ElementsBeyondTheEnginesRange) {
  // The first square ends exactly at 1048574 + 1 = 1048575 and is kept; the second reaches
  // 1048575.001 and is dropped. The last two are small as written and leave the range only through
  // their transform.
  const struct {
    const char* name;
    const char* element;
    bool kept;
  } cases[] = {
      {"a square ending at the edge", "<rect x='1048574' y='-1048575' width='1' height='1'/>", true},
      {"a square just beyond the edge", "<rect x='1048575' y='0' width='0.001' height='1'/>", false},
      {"the fuzz finding's outline", "<path d='M0 0 L1.1e37 0 L871 60 L0 60 Z'/>", false},
      {"a small square scaled beyond", "<rect width='1' height='1' transform='scale(1e7)'/>", false},
      {"a line moved beyond", "<line x2='1' stroke='red' transform='translate(0 -2e6)'/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = imported(std::string("<svg>") + c.element + "</svg>");
    EXPECT_EQ(r.objects.size(), c.kept ? 1u : 0u);
    if (!c.kept) {
      // Stops the test here when no warning exists, because the next lines read the first one.
      ASSERT_FALSE(r.warnings.empty());
      EXPECT_EQ(r.warnings[0].key, "import.svg.beyondRange");
      EXPECT_EQ(r.warnings[0].params["limit"], "1048575");
      // The search text starts at the closing bracket of the tag name, so one check fits rect,
      // path and line.
      EXPECT_NE(r.warnings[0].text.find("> beyond +-1048575 mm skipped"), std::string::npos);
    }
  }
}

TEST(SvgImport, RefusesWhatIsNotSvg) {
  // This is well-formed XML, so the reader accepts it and the check of the root's name refuses it;
  // the second input fails in the reader itself, on the mismatched closing tag.
  const auto html = importSvg("<html/>");
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error().detail, "Not an SVG document (root element is <html>)");
  const auto broken = importSvg("<svg><g></svg>");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code, "svg.invalid");
}

TEST(SvgImport, BudgetRefusesHugeFlattening) {
  std::string d;
  // Fifty separate squares, 2 wide and 3 apart, need at least 50 * 4 = 200 points, twice the limit
  // set below. The other limits keep their defaults.
  for (int i = 0; i < 50; ++i) d += "M" + std::to_string(i * 3) + " 0 h2 v2 h-2 z ";
  ImportBudget tight;
  tight.flattenedPoints = 100;
  const auto r = importSvg("<svg><path d='" + d + "'/></svg>", tight);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "import.tooComplex");
}

}  // namespace
}  // namespace engine::import
