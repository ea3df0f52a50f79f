// The engine defaults: the parameters every stitch mode starts from, the
// five engine settings, the hoop list and the default palette.
//
// The record is one data file, engine/model/engine_defaults.json, compiled
// into the engine and imported by the page (web/engine/defaults.ts), so both
// halves read the same values.
//
//   double len = modeDefaults("running")["stitchLenMm"].get<double>();  // 2.5
//   Hoop first = defaultHoop();                                          // 100 x 100
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "engine/model/design.h"

namespace engine::model {

// The whole record as parsed from the data file.
const json& engineDefaults();

// The parameters of one stitch mode ("fill", "satin", "quilt", "running",
// "applique"; "ith" for the in-the-hoop defaults); an empty object otherwise.
const json& modeDefaults(std::string_view mode);

// What the engine sews with for a key that a stored record of the mode
// ("fill", "satin", "running", "applique") leaves out: the record's
// "omitted" entry, which the page's panels show too. Null when it names none.
const json& omittedDefault(std::string_view mode, std::string_view key);

// The built-in hoops in their order; the default hoop is the first.
const std::vector<Hoop>& defaultHoops();
const Hoop& defaultHoop();
const std::vector<PaletteEntry>& defaultPalette();

// A closed range of a setting, from the record's "limits".
struct Limits {
  double min;
  double max;
  double clamp(double v) const { return v < min ? min : (v > max ? max : v); }
};
// key is a path into "limits" such as "maxSatinStitchMm" or "ith/passes".
Limits limitsOf(std::string_view key);

}  // namespace engine::model
