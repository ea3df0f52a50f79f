// The satin style of a path, and how its outline reads as a band between two
// edges, for the page's main thread (web/engine/satinStyles.ts caches the
// answers per path record).
#include <emscripten/bind.h>

#include <string>

#include "engine/model/path.h"
#include <algorithm>

#include "engine/stitch/satin/ribbon_band.h"
#include "engine/stitch/satin/ring_column.h"
#include "engine/stitch/satin/satin_style.h"
#include "engine/wasm/typed_arrays.h"

namespace {

// "rails", "centerline" or "contour"; "contour" for a path that does not read.
std::string resolveSatinStyleJs(const emscripten::val& pathFlat, const std::string& requested) {
  auto path = engine::model::pathFromFlat(engine::wasm::vectorFrom<double>(pathFlat));
  if (!path) return "contour";
  return engine::stitch::satin::resolveSatinStyle(*path, requested);
}

// {widestMm, ambiguous}: the widest column of the ring pairs or the
// consistent ribbon band the outline is sewn as between two edges (0 when it
// is neither), and whether a single closed outline reads as a band only when
// its ends are looked for loosely, so its two edges are not clear.
emscripten::val satinBandJs(const emscripten::val& pathFlat) {
  namespace satin = engine::stitch::satin;
  double widest = 0;
  bool ambiguous = false;
  if (auto path = engine::model::pathFromFlat(engine::wasm::vectorFrom<double>(pathFlat))) {
    const std::vector<satin::RingPair> pairs = satin::ringPairs(*path);
    for (const satin::RingPair& pair : pairs) widest = std::max(widest, satin::ringColumn(pair, 0.5, {}).maxWidthMm);
    if (pairs.empty()) {
      if (auto band = satin::consistentBand(*path)) {
        widest = band->widestRungMm;
      } else {
        ambiguous = satin::ribbonBand(*path, true).has_value();
      }
    }
  }
  emscripten::val out = emscripten::val::object();
  out.set("widestMm", widest);
  out.set("ambiguous", ambiguous);
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(satin) {
  emscripten::function("resolveSatinStyle", &resolveSatinStyleJs);
  emscripten::function("satinBand", &satinBandJs);
}
