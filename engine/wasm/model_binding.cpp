// The model's record checks for the page (stitch-parameter normalisation,
// ITH, position compensation, width profiles, thread colours) and the satin
// width answers, over JSON text (web/document/params.ts wraps them).
#include <emscripten/bind.h>

#include <string>

#include "engine/model/model_checks.h"

namespace {

std::string checkModelRecordJs(const std::string& check, const std::string& recordJson, const std::string& place) {
  return engine::model::checkModelRecord(check, recordJson, place);
}

std::string satinWidthQueryJs(const std::string& query, const std::string& argsJson) {
  return engine::model::satinWidthQuery(query, argsJson);
}

}  // namespace

EMSCRIPTEN_BINDINGS(model) {
  emscripten::function("checkModelRecord", &checkModelRecordJs);
  emscripten::function("satinWidthQuery", &satinWidthQueryJs);
}
