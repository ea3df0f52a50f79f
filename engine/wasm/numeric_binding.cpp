// The numeric floor's text and rounding, exported so that the page's tests
// can hold them against JavaScript's own String(x) and Math.round.
#include <emscripten/bind.h>

#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"

EMSCRIPTEN_BINDINGS(numeric) {
  emscripten::function("numberToText", &engine::num::numberToText);
  emscripten::function("jsRound", &engine::num::jsRound);
}
