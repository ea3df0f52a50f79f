/*
 * Builds two large inputs and runs one import on each per call. Each input is kept in a
 * function-local static, so it is prepared on the first call and later calls measure the import
 * alone. The object count goes to bench::keep as the result.
 */
#include "engine/import/import_benchmarks.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/bench/bench_corpus.h"
#include "engine/geometry/number_text.h"
#include "engine/import/dxf_import.h"
#include "engine/import/svg_import.h"

namespace engine::import::benchmarks {

namespace {

// The included file supplies the initialiser between the equals sign and the semicolon.
const char* const kLargestTangoIcon =
#include "engine/import/largest_tango_icon.json.inc"
    ;

// Rows of closed polylines with bulges, circles inside them (holes on one
// layer), lines, arcs and splines: 10,000 entities on 20 layers.
std::string dxf10000() {
  std::string s = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  const auto num = [](double v) { return num::numberToText(v); };
  for (int i = 0; i < 10000; ++i) {
    // A grid of 100 columns with a step of 12: i = 235 gives x = 420 and y = 24.
    const double x = (i % 100) * 12.0, y = (i / 100) * 12.0;
    const std::string layer = "L" + std::to_string(i % 20);
    switch (i % 5) {
      case 0:
        // The 42 follows the first point, so only the first side is an arc.
        s += "0\nLWPOLYLINE\n8\n" + layer + "\n90\n4\n70\n1\n10\n" + num(x) + "\n20\n" + num(y) + "\n42\n0.2\n10\n" +
             num(x + 10) + "\n20\n" + num(y) + "\n10\n" + num(x + 10) + "\n20\n" + num(y + 10) + "\n10\n" + num(x) +
             "\n20\n" + num(y + 10) + "\n";
        break;
      case 1:
        // For i = 1 the centre is (5, 5), inside the square from 0 to 10 drawn by the entity
        // before.
        s += "0\nCIRCLE\n8\n" + layer + "\n10\n" + num(x - 7) + "\n20\n" + num(y + 5) + "\n40\n2\n";
        break;
      case 2:
        s += "0\nLINE\n8\n" + layer + "\n10\n" + num(x) + "\n20\n" + num(y) + "\n11\n" + num(x + 9) + "\n21\n" +
             num(y + 9) + "\n";
        break;
      case 3:
        s += "0\nARC\n8\n" + layer + "\n10\n" + num(x + 5) + "\n20\n" + num(y + 5) + "\n40\n4\n50\n30\n51\n250\n";
        break;
      default:
        // No knots are written, only the degree and four control points.
        s += "0\nSPLINE\n8\n" + layer + "\n71\n3\n10\n" + num(x) + "\n20\n" + num(y) + "\n10\n" + num(x + 3) +
             "\n20\n" + num(y + 8) + "\n10\n" + num(x + 6) + "\n20\n" + num(y - 2) + "\n10\n" + num(x + 9) + "\n20\n" +
             num(y + 4) + "\n";
    }
  }
  return s + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

void largestTangoIcon() {
  static const std::string svg = nlohmann::json::parse(kLargestTangoIcon, nullptr, false)["svg"].get<std::string>();
  const auto r = importSvg(svg);
  // -1 marks a failed import, since no object count can equal it.
  bench::keep(r ? static_cast<double>(r->objects.size()) : -1);
}

void dxf10000Entities() {
  static const std::string text = dxf10000();
  const auto r = importDxf(text);
  bench::keep(r ? static_cast<double>(r->objects.size()) : -1);
}

}  // namespace engine::import::benchmarks
