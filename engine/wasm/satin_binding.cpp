// The satin style of a path for the page's main thread (web/engine/satinStyles.ts
// caches the answers per path record).
#include <emscripten/bind.h>

#include <string>

#include "engine/model/path.h"
#include "engine/stitch/satin/satin_style.h"
#include "engine/wasm/typed_arrays.h"

namespace {

// "rails", "centerline" or "contour"; "contour" for a path that does not read.
std::string resolveSatinStyleJs(const emscripten::val& pathFlat, const std::string& requested) {
  auto path = engine::model::pathFromFlat(engine::wasm::vectorFrom<double>(pathFlat));
  if (!path) return "contour";
  return engine::stitch::satin::resolveSatinStyle(*path, requested);
}

}  // namespace

EMSCRIPTEN_BINDINGS(satin) { emscripten::function("resolveSatinStyle", &resolveSatinStyleJs); }
