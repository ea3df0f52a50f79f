// Parity cases of the numeric floor. "args" lists the arguments, each a JSON
// number or a bit pattern "0x3ff0000000000000" (JSON cannot name NaN or the
// infinities); the two-argument functions take [a, b] pairs. The answer is
// the list of results, as bit patterns or, for numberToText, as texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

bool argumentValue(const json& arg, double& value) {
  if (arg.is_number()) {
    value = arg.get<double>();
    return true;
  }
  if (!arg.is_string()) return false;
  const std::string text = arg.get<std::string>();
  if (text.size() != 18 || text.compare(0, 2, "0x") != 0) return false;
  char* end = nullptr;
  const std::uint64_t bits = std::strtoull(text.c_str() + 2, &end, 16);
  if (*end != '\0') return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

json malformed() {
  return json{{"error", "args must list numbers or \"0x\" bit patterns, in pairs for two-argument functions"}};
}

template <typename Answer>
json eachArgument(const json& args, Answer answer) {
  if (!args.is_array()) return malformed();
  json out = json::array();
  for (const json& arg : args) {
    double x = 0;
    if (!argumentValue(arg, x)) return malformed();
    out.push_back(answer(x));
  }
  return out;
}

json eachPair(const json& args, double (*f)(double, double)) {
  if (!args.is_array()) return malformed();
  json out = json::array();
  for (const json& pair : args) {
    double a = 0;
    double b = 0;
    if (!pair.is_array() || pair.size() != 2 || !argumentValue(pair[0], a) || !argumentValue(pair[1], b)) {
      return malformed();
    }
    out.push_back(bits(f(a, b)));
  }
  return out;
}

json eachBits(const json& args, double (*f)(double)) {
  return eachArgument(args, [f](double x) { return bits(f(x)); });
}

}  // namespace

json numSinCase(const json& args) { return eachBits(args, num::sin); }
json numCosCase(const json& args) { return eachBits(args, num::cos); }
json numExpCase(const json& args) { return eachBits(args, num::exp); }
json numLogCase(const json& args) { return eachBits(args, num::log); }
json numJsRoundCase(const json& args) { return eachBits(args, num::jsRound); }
json numAtan2Case(const json& args) { return eachPair(args, num::atan2); }
json numPowCase(const json& args) { return eachPair(args, num::pow); }
json numNumberToTextCase(const json& args) {
  return eachArgument(args, [](double x) { return json(num::numberToText(x)); });
}

}  // namespace engine::parity
