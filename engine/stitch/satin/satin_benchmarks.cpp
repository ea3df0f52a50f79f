/*
 * Measures satin generation on one long plain column and on a set of letters. The inputs are
 * static locals, built in the first call, so later calls time the generator without parsing. Each
 * case hands its stitch count to bench::keep, which gives the work a result that is used.
 */
#include "engine/stitch/satin/satin_benchmarks.h"

#include <nlohmann/json.hpp>

#include "engine/bench/bench_corpus.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/satin/generate_satin.h"

namespace engine::stitch::satin::benchmarks {

namespace {

// The included text becomes the initialiser of this array, so it has to be a string literal.
const char kLetters[] =
#include "engine/stitch/satin/satin_letters.json.inc"
    ;

model::Subpath line(Point a, Point b) {
  model::Subpath s;
  s.anchors = {{a, std::nullopt, std::nullopt, false}, {b, std::nullopt, std::nullopt, false}};
  return s;
}

std::size_t stitches(const std::vector<Line>& runs) {
  std::size_t n = 0;
  for (const Line& r : runs) n += r.size();
  return n;
}

}  // namespace

void railsColumn() {
  static const model::Path rails = {{line({0, 0}, {200, 0}), line({0, 5}, {200, 5})}};
  static const SatinParams p =
      readSatinParams({{"mode", "satin"}, {"spacingMm", 0.4}, {"underlay", "centerZigzag"}, {"cap", "none"}}, 8);
  bench::keep(static_cast<double>(stitches(generateSatin(rails, p, {}, {}))));
}

void capitals() {
  static const std::vector<model::Path> letters = [] {
    std::vector<model::Path> out;
    // The last argument turns parse exceptions off; the loop below relies on valid text with a
    // "letters" array.
    const nlohmann::json data = nlohmann::json::parse(kLetters, nullptr, false);
    for (const nlohmann::json& letter : data["letters"]) {
      const std::string ch = letter["character"];
      // Only the first byte is tested: "A" passes, "a" and "7" are skipped.
      if (ch[0] < 'A' || ch[0] > 'Z') continue;
      if (auto path = model::pathFromJson(letter["path"])) out.push_back(*path);
    }
    return out;
  }();
  static const SatinParams p = readSatinParams({{"mode", "satin"}, {"spacingMm", 0.4}, {"underlay", "zigzag"}}, 8);
  // The stroke pieces, bands, styles, hints and skeletons of a letter are
  // remembered across calls; emptied here, every iteration sews the letters
  // cold, as a first compile of a lettered design does.
  geometry::clearSharedCaches();
  std::size_t n = 0;
  for (const model::Path& path : letters) n += stitches(generateSatin(path, p, {}, {}));
  bench::keep(static_cast<double>(n));
}

}  // namespace engine::stitch::satin::benchmarks
