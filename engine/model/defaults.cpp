/*
 * Parses the embedded defaults record once, on first use, and serves the other lookups from it.
 * Hoops and palette are also converted once into typed lists. All of these live in function
 * statics, so the returned references stay valid between calls.
 */
#include "engine/model/defaults.h"

#include <string>

namespace engine::model {

namespace {

constexpr char kDefaultsJson[] =
#include "engine/model/engine_defaults.json.inc"
    ;

}  // namespace

const json& engineDefaults() {
  static const json record = json::parse(kDefaultsJson, nullptr, false);
  return record;
}

const json& modeDefaults(std::string_view mode) {
  static const json none = json::object();
  const json& record = engineDefaults();
  const std::string key(mode);
  // On a const json, operator[] needs the key to exist, so unknown modes are turned away first.
  if (key != "fill" && key != "satin" && key != "quilt" && key != "running" && key != "applique" && key != "ith") {
    return none;
  }
  return record[key];
}

const json& omittedDefault(std::string_view mode, std::string_view key) {
  // A static null, since the function returns a reference.
  static const json none;
  const json& omitted = engineDefaults()["omitted"];
  const auto m = omitted.find(std::string(mode));
  if (m == omitted.end()) return none;
  const auto k = m->find(std::string(key));
  return k == m->end() ? none : *k;
}

const std::vector<Hoop>& defaultHoops() {
  static const std::vector<Hoop> hoops = [] {
    std::vector<Hoop> list;
    for (const json& h : engineDefaults()["hoops"]) list.push_back(*hoopFromJson(h));
    return list;
  }();
  return hoops;
}

const Hoop& defaultHoop() { return defaultHoops().front(); }

const std::vector<PaletteEntry>& defaultPalette() {
  static const std::vector<PaletteEntry> palette = [] {
    std::vector<PaletteEntry> list;
    for (const json& e : engineDefaults()["defaultPalette"]) list.push_back(*paletteEntryFromJson(e));
    return list;
  }();
  return palette;
}

Limits limitsOf(std::string_view key) {
  const json* node = &engineDefaults()["limits"];
  std::string rest(key);
  // Each pass enters one level: "ith/passes" moves to "ith" and leaves "passes" as the key read
  // below. The path must exist in the record.
  for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
    node = &(*node)[rest.substr(0, slash)];
  }
  const json& range = (*node)[rest];
  return {range["min"].get<double>(), range["max"].get<double>()};
}

}  // namespace engine::model
