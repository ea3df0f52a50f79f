// Moving flat number arrays across the binding: JavaScript typed arrays in,
// typed-array copies out (never views into the module's memory, which moves
// when it grows).
#pragma once

#include <emscripten/val.h>

#include <string>
#include <vector>

#include "engine/geometry/point.h"

namespace engine::wasm {

template <typename T>
std::vector<T> vectorFrom(const emscripten::val& array) {
  return emscripten::convertJSArrayToNumberVector<T>(array);
}

template <typename T>
emscripten::val typedArrayOf(const std::vector<T>& values) {
  return emscripten::val(emscripten::typed_memory_view(values.size(), values.data()))
      .template call<emscripten::val>("slice");
}

// Points as one flat x, y array.
inline emscripten::val xyOf(const std::vector<geometry::Point>& points) {
  std::vector<double> flat;
  flat.reserve(points.size() * 2);
  for (const geometry::Point& p : points) flat.insert(flat.end(), {p.x, p.y});
  return typedArrayOf(flat);
}

}  // namespace engine::wasm
