// Multi-hoop planning for the page: frames, registration marks and splits,
// asked by name with JSON arguments (engine/multihoop/multihoop_query.h,
// web/engine/multiHoop.ts). A failed split answers "compile.failed" with the
// CalculationError's message as detail and its diagnostic, as a stitch job does.
#include <emscripten/bind.h>

#include <string>

#include "engine/multihoop/multihoop_query.h"
#include "engine/wasm/reply.h"

namespace {

emscripten::val multiHoopQuery(const std::string& query, const std::string& argsJson) {
  const auto answer = engine::multihoop::multiHoopQuery(query, argsJson);
  if (answer) return engine::wasm::okReply(engine::wasm::jsonValue(*answer));
  emscripten::val failure = engine::wasm::errorReply(engine::makeError("compile.failed", answer.error().message));
  failure.set("diagnostic", engine::compile::diagnosticToJson(engine::compile::diagnosticOf(answer.error())).dump());
  return failure;
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_multihoop) { emscripten::function("multiHoopQuery", &multiHoopQuery); }
