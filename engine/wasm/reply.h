// The one reply shape of the binding. Every function that can fail answers
//   {ok: true, value}            its result
//   {ok: false, code, detail}    code from engine/error_codes.h, detail plain English
// (a stitch job's failure also carries `diagnostic`, the JSON text of what
// the page shows). Functions that cannot fail answer their value as it is.
// web/engine/reply.ts unwraps every reply.
//
//   val flattenPath(const val& flat, double tolerance) {
//     auto path = pathFrom(flat);
//     if (!path) return errorReply(path.error());
//     return okReply(packedPolylinesOf(...));
//   }
//   // JSON results:
//   return jsonReply(engine::model::checkModelRecord(...));
#pragma once

#include <emscripten/val.h>

#include "engine/result.h"

namespace engine::wasm {

inline emscripten::val okReply(const emscripten::val& value) {
  emscripten::val reply = emscripten::val::object();
  reply.set("ok", true);
  reply.set("value", value);
  return reply;
}

inline emscripten::val errorReply(const Error& e) {
  emscripten::val reply = emscripten::val::object();
  reply.set("ok", false);
  reply.set("code", e.code);
  reply.set("detail", e.detail);
  return reply;
}

// A JSON value as the JavaScript value JSON.parse gives for its text.
template <typename Json>
emscripten::val jsonValue(const Json& value) {
  return emscripten::val::global("JSON").call<emscripten::val>("parse", value.dump());
}

template <typename Json>
emscripten::val jsonReply(const Result<Json>& result) {
  return result ? okReply(jsonValue(*result)) : errorReply(result.error());
}

}  // namespace engine::wasm
