// Numbers as text exactly as the page's JavaScript writes them.
//
// Keys and hashes built from numbers (cache keys, seeds) must come out the
// same in C++ and in TypeScript, so the engine writes numbers the way
// JavaScript's String(number) does: the shortest decimal that reads back as
// the same double, "1e+21" and "1e-7" style exponents outside
// [1e-7, 1e21), "0" for both zeros, "NaN", "Infinity", "-Infinity".
#pragma once

#include <string>

namespace engine::num {

std::string numberToText(double value);

}  // namespace engine::num
