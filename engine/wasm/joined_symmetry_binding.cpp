// Joined symmetry for the page: sectors, clips and components over JSON
// text (engine/model/joined_symmetry_query.h, web/engine/joinedSymmetry.ts).
#include <emscripten/bind.h>

#include <string>

#include "engine/model/joined_symmetry_query.h"

namespace {

std::string joinedSymmetryQuery(const std::string& query, const std::string& argsJson) {
  return engine::model::joinedSymmetryQuery(query, argsJson);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_joined_symmetry) {
  emscripten::function("joinedSymmetryQuery", &joinedSymmetryQuery);
}
