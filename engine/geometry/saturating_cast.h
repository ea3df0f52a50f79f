// Conversions of doubles to integers that cannot overflow, for values that
// can still lie outside the engine's range (derived ones, or ones a caller
// passes unchecked), where a static_cast would be undefined behaviour
// natively and a trap in WebAssembly.
//
//   const int steps = num::saturatingCast<int>(std::ceil(length / step));
#pragma once

#include <limits>

namespace engine::num {

// x truncated towards zero into the integer type I, saturating: NaN gives 0
// and a value beyond I's range gives the nearer end of it.
template <class I>
constexpr I saturatingCast(double x) {
  if (!(x == x)) return 0;
  if (x <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (x >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}

}  // namespace engine::num
