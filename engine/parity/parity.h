// Native/WebAssembly parity: one evaluator compiled into both builds.
//
// A corpus case is one JSON line {"fn": name, "args": ...}. evaluateCase runs
// the named engine function and answers one JSON line in which every double
// is written as its exact bit pattern, so two builds agree only when their
// answers are identical to the last bit. tools/parity.mjs runs a corpus
// through the native CLI and the WebAssembly module and compares the lines.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace engine::parity {

using json = nlohmann::json;

// "0x3ff0000000000000" for 1.0: the IEEE-754 bits of v, as hexadecimal text.
std::string doubleBits(double v);
json bits(double v);
json bits(const std::vector<double>& values);

// A JSON answer as its text (a double's text is its shortest round-trip
// form, so equal texts are equal bits), or {error, detail}.
template <typename Json>
json answerText(const Result<Json>& answer) {
  if (!answer) return {{"error", answer.error().code}, {"detail", answer.error().detail}};
  return answer->dump();
}

// A case function takes the case's args and answers its result in bit form.
// It returns an object with "error" for malformed args.
using CaseFn = json (*)(const json& args);

struct CaseKind {
  const char* name;
  CaseFn run;
};

// Every case kind the corpus may name (defined in cases.cpp).
const std::vector<CaseKind>& caseKinds();

// Evaluates one corpus line and answers one result line (no newline).
std::string evaluateCase(std::string_view caseLine);

}  // namespace engine::parity
