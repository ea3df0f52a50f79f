// Joined symmetry for the page: sectors, clips and components, asked by
// name with JSON arguments (engine/model/joined_symmetry_query.h,
// web/engine/joinedSymmetry.ts); answers are replies of engine/wasm/reply.h.
#include <emscripten/bind.h>

#include <string>

#include "engine/model/joined_symmetry_query.h"
#include "engine/wasm/reply.h"

namespace {

emscripten::val joinedSymmetryQuery(const std::string& query, const std::string& argsJson) {
  return engine::wasm::jsonReply(engine::model::joinedSymmetryQuery(query, argsJson));
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_joined_symmetry) { emscripten::function("joinedSymmetryQuery", &joinedSymmetryQuery); }
