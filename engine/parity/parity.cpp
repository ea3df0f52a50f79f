/*
 * Turns one corpus line into one answer line, with doubles spelled as their bits. Malformed lines
 * and unknown names come back as an "error" answer, so they still yield a line to compare.
 */
#include "engine/parity/parity.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine::parity {

std::string doubleBits(double v) {
  // Copying the bytes keeps the sign of zero: 0.0 gives 0x0000000000000000, -0.0 gives
  // 0x8000000000000000.
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  // Room for "0x", 16 digits and the terminating zero.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(u));
  return text;
}

json bits(double v) { return doubleBits(v); }

json bits(const std::vector<double>& values) {
  json out = json::array();
  for (double v : values) out.push_back(doubleBits(v));
  return out;
}

std::string evaluateCase(std::string_view caseLine) {
  json c = json::parse(caseLine.begin(), caseLine.end(), nullptr, false);
  json answer = json::object();
  if (c.is_discarded() || !c.is_object() || !c.contains("fn") || !c["fn"].is_string()) {
    answer["error"] = "case is not an object with a string \"fn\"";
    return answer.dump();
  }
  const std::string fn = c["fn"].get<std::string>();
  answer["fn"] = fn;
  // Absent args reach the case function as null.
  const json args = c.contains("args") ? c["args"] : json();
  for (const CaseKind& kind : caseKinds()) {
    if (fn == kind.name) {
      answer["result"] = kind.run(args);
      return answer.dump();
    }
  }
  answer["error"] = "unknown case kind";
  return answer.dump();
}

}  // namespace engine::parity
