/*
 * Turns the page's JSON options into TraceOptions and builds the tracers' complexity error.
 * Parsing starts from the defaults, overwrites just the keys present and stops at the first bad
 * value, so a caller gets a complete set of options or an error.
 */
#include "engine/trace/trace_input.h"

#include <cmath>
#include <string>

namespace engine::trace {

Error complexityLimit(const char* what) {
  return makeError("image.complexityLimit", std::string("image-complexity-limit: ") + what);
}

Result<TraceOptions> traceOptionsFromJson(const nlohmann::json& j) {
  TraceOptions o;
  if (!j.is_object()) return makeError("image.invalid", "trace options are not an object");
  // A key that is present must hold a finite number; null is refused too, unlike an absent key,
  // which leaves the slot as it is.
  const auto number = [&](const char* key, double& slot) -> Status {
    if (!j.contains(key)) return Ok{};
    const auto& v = j[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()))
      return makeError("image.invalid", std::string("trace option ") + key + " is not a number");
    slot = v.get<double>();
    return Ok{};
  };
  // The first entry is spelled as std::pair so that the type of the whole list can be deduced from
  // it.
  for (auto [key, slot] : {std::pair{"pxPerMm", &o.pxPerMm},
                           {"colorCount", &o.colorCount},
                           {"colorTolerance", &o.colorTolerance},
                           {"minRegionAreaMm2", &o.minRegionAreaMm2},
                           {"simplifyTolMm", &o.simplifyTolMm},
                           {"smoothing", &o.smoothing},
                           {"lineCleanup", &o.lineCleanup},
                           {"closeStrokes", &o.closeStrokes},
                           {"lineArtBias", &o.lineArtBias}}) {
    if (Status s = number(key, *slot); !s) return s.error();
  }
  // "auto" leaves the optional empty, as does an absent key; another string goes on to number()
  // and fails there.
  if (j.contains("lineColorCount") &&
      !(j["lineColorCount"].is_string() && j["lineColorCount"].get<std::string>() == "auto")) {
    double count = 0;
    if (Status s = number("lineColorCount", count); !s) return s.error();
    o.lineColorCount = count;
  }
  if (j.contains("lineArt")) {
    if (!j["lineArt"].is_boolean()) return makeError("image.invalid", "trace option lineArt is not a flag");
    o.lineArt = j["lineArt"].get<bool>();
  }
  return o;
}

}  // namespace engine::trace
