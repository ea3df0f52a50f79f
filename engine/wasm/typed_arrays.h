// Moving flat number arrays across the binding: JavaScript typed arrays in,
// typed-array copies out (never views into the module's memory, which moves
// when it grows).
#pragma once

#include <emscripten/val.h>

#include <string>
#include <vector>

namespace engine::wasm {

template <typename T>
std::vector<T> vectorFrom(const emscripten::val& array) {
  return emscripten::convertJSArrayToNumberVector<T>(array);
}

template <typename T>
emscripten::val typedArrayOf(const std::vector<T>& values) {
  return emscripten::val(emscripten::typed_memory_view(values.size(), values.data())).template call<emscripten::val>("slice");
}

}  // namespace engine::wasm
