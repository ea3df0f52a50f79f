/*
 * Builds the diagnostic of a failed compile and moves it to and from JSON, letting through only
 * fields that pass their checks. normalized is the common gate: an unknown stage or key disappears
 * there instead of causing a second failure. An error gathers context on its way outwards, where
 * toCalculationError adds stage and object and withObjectIndex adds the index. Both start from
 * diagnosticOf, which fills gaps from the error's message, object id and characters.
 */
#include "engine/compile/calculation_error.h"

#include <algorithm>
#include <cmath>

namespace engine::compile {

namespace {

// The order is not alphabetical, which is why isStageName searches it linearly. The views point at
// string literals, which live as long as the program.
const std::vector<std::string_view> kStages = {
    "validation",    "position-compensation",
    "fill",          "satin",
    "running",       "redwork",
    "quilt",         "applique",
    "font",          "ith-validation",
    "ith-placement", "ith-front",
    "ith-seam",      "ith-motif",
    "ith-parts",     "stitch-plan",
    "canvas",        "counts",
    "footprints",    "density",
    "check",         "export",
    "worker",
};

// Each prefix loop completes short names, so "zip" becomes "ith.error.zip". The loops add 5, 21,
// 4, 5 and 4 keys; with kUnavailableKey that makes 40.
std::vector<std::string> whitelist() {
  std::vector<std::string> keys;
  for (const char* k : {"settings", "multihoop", "deformation", "satin", "tooLarge"}) {
    keys.push_back(std::string("position.error.") + k);
  }
  for (const char* k :
       {"closed",       "frontOffset",   "allowance", "allowanceLimit", "opening",     "references",  "motifsMissing",
        "motifOutside", "motifGeometry", "overlap",   "workflow",       "unsupported", "unavailable", "parts",
        "envelope",     "zip",           "hardware",  "zipTravel",      "zipVp3",      "split",       "package"}) {
    keys.push_back(std::string("ith.error.") + k);
  }
  for (const char* k : {"frameRequired", "disconnected", "tooLarge", "shapeRequired"}) {
    keys.push_back(std::string("quilt.error.") + k);
  }
  for (const char* k : {"missing", "pathShort", "pathUnavailable", "originalSizeError", "hoopWhole"}) {
    keys.push_back(std::string("fonts.") + k);
  }
  for (const char* k : {"compute.invalidParameters", "compute.fontColorSequence", "compute.fontGeometry",
                        "compute.ithMotifAlreadyAssigned"}) {
    keys.push_back(k);
  }
  keys.push_back(std::string(kUnavailableKey));
  // isWhitelistedKey uses a binary search, which needs sorted keys.
  std::sort(keys.begin(), keys.end());
  return keys;
}

struct Mapped {
  std::string_view message;
  std::string_view key;
};
// Several messages may share a key, as the three about a stitch font's source and pose do. A key
// used here must also be on the whitelist, or normalized would drop it again after the mapping.
constexpr Mapped kMappedMessages[] = {
    {"invalid ITH parameters", "compute.invalidParameters"},
    {"Stitch font colour sequence missing", "compute.fontColorSequence"},
    {"Stitch font source missing", "compute.fontGeometry"},
    {"Stitch font pose missing", "compute.fontGeometry"},
    {"Stitch font pose invalid", "compute.fontGeometry"},
    {"fonts.originalSize", "fonts.originalSizeError"},
};

// False for an absent value as well as for an empty or overlong one, so callers can reset on false
// without a separate test. The length is size(), thus in bytes: "ä" in UTF-8 counts as 2.
bool lengthWithin(const std::optional<std::string>& s, std::size_t max) { return s && !s->empty() && s->size() <= max; }

std::optional<std::string> stringField(const json& j, const char* key) {
  if (j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
  return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& stageNames() { return kStages; }

bool isStageName(std::string_view stage) { return std::find(kStages.begin(), kStages.end(), stage) != kStages.end(); }

const std::vector<std::string>& whitelistedKeys() {
  // Built on the first call and then kept; the language makes this initialisation safe when
  // several threads arrive at once.
  static const std::vector<std::string> keys = whitelist();
  return keys;
}

bool isWhitelistedKey(std::string_view key) {
  const auto& keys = whitelistedKeys();
  return std::binary_search(keys.begin(), keys.end(), key);
}

std::optional<std::string> mappedMessageKey(std::string_view message) {
  for (const Mapped& m : kMappedMessages) {
    if (m.message == message) return std::string(m.key);
  }
  return std::nullopt;
}

bool Diagnostic::empty() const { return !objectId && !objectName && !objectIndex && !stage && !messageKey && !chars; }

Diagnostic normalized(Diagnostic d) {
  if (!lengthWithin(d.objectId, 256)) d.objectId.reset();
  if (!lengthWithin(d.objectName, 512)) d.objectName.reset();
  if (d.objectIndex && (*d.objectIndex < 0 || *d.objectIndex >= 100000)) d.objectIndex.reset();
  if (d.stage && !isStageName(*d.stage)) d.stage.reset();
  if (d.messageKey && !isWhitelistedKey(*d.messageKey)) d.messageKey.reset();
  // Has to come after the key check: a key dropped above no longer equals "fonts.missing", so its
  // characters go with it.
  if (!lengthWithin(d.chars, 512) || d.messageKey != "fonts.missing") d.chars.reset();
  return d;
}

json diagnosticToJson(const Diagnostic& raw) {
  const Diagnostic d = normalized(raw);
  if (d.empty()) return nullptr;
  json j = json::object();
  if (d.objectId) j["objectId"] = *d.objectId;
  if (d.objectName) j["objectName"] = *d.objectName;
  if (d.objectIndex) j["objectIndex"] = *d.objectIndex;
  if (d.stage) j["stage"] = *d.stage;
  if (d.messageKey) j["messageKey"] = *d.messageKey;
  if (d.chars) j["messageParams"] = {{"chars", *d.chars}};
  return j;
}

Diagnostic diagnosticFromJson(const json& j) {
  Diagnostic d;
  if (!j.is_object()) return d;
  d.objectId = stringField(j, "objectId");
  d.objectName = stringField(j, "objectName");
  if (j.contains("objectIndex") && j["objectIndex"].is_number()) {
    const double index = j["objectIndex"].get<double>();
    // Tested as a double before the cast, because converting a value outside int's range is
    // undefined. 2.5 and 100000 are left out, while 3.0 is taken as 3.
    if (std::isfinite(index) && index == std::floor(index) && index >= 0 && index < 100000) {
      d.objectIndex = static_cast<int>(index);
    }
  }
  d.stage = stringField(j, "stage");
  d.messageKey = stringField(j, "messageKey");
  if (j.contains("messageParams") && j["messageParams"].is_object()) d.chars = stringField(j["messageParams"], "chars");
  return normalized(d);
}

CalculationError fromError(const Error& e) { return CalculationError{e.code, e.detail, {}, "", {}}; }

CalculationError ithError(std::string_view code, const std::string& objectId) {
  return CalculationError{"ith.error." + std::string(code), "", {}, objectId, {}};
}

CalculationError unavailable(const std::string& what) {
  CalculationError e{std::string(kUnavailableKey), what + " is not available in this engine", {}, "", {}};
  return e;
}

Diagnostic diagnosticOf(const CalculationError& e) {
  // Normalised first, so that an invalid field counts as missing and the fallbacks below can fill
  // it.
  Diagnostic d = normalized(e.diagnostic);
  if (!d.messageKey) {
    if (isWhitelistedKey(e.message)) {
      d.messageKey = e.message;
    } else {
      d.messageKey = mappedMessageKey(e.message);
    }
  }
  if (!d.objectId && !e.objectId.empty()) d.objectId = e.objectId;
  if (!d.chars && !e.characters.empty()) {
    std::string chars;
    // Lists at most 64 characters, so 70 of one byte each give 64 plus 63 blanks, 127 bytes. The
    // cut to 512 keeps normalized from dropping a longer list whole.
    const std::size_t count = std::min<std::size_t>(e.characters.size(), 64);
    for (std::size_t i = 0; i < count; ++i) chars += (i ? " " : "") + e.characters[i];
    d.chars = chars.substr(0, 512);
  }
  return normalized(d);
}

CalculationError toCalculationError(const CalculationError& e, std::string_view stage,
                                    const model::DesignObject* object, bool force) {
  Diagnostic d = diagnosticOf(e);
  // Id and name are replaced together, so an inner object's id is not paired with the outer
  // object's name.
  if (object && (force || !d.objectId || *d.objectId == object->id)) {
    d.objectId = object->id;
    d.objectName = object->name;
  }
  // The innermost stage wins: an error passing through several wrappers keeps the first one set.
  if (!d.stage) d.stage = std::string(stage);
  CalculationError out = e;
  out.diagnostic = normalized(d);
  return out;
}

CalculationError withObjectIndex(const CalculationError& e, int index) {
  Diagnostic d = diagnosticOf(e);
  if (!d.stage) d.stage = "stitch-plan";
  // Unlike the stage, the index replaces one that is already there.
  d.objectIndex = index;
  CalculationError out = e;
  out.diagnostic = normalized(d);
  return out;
}

std::string stageOfObject(const model::DesignObject& object) {
  // Decided before the mode, so an object with a stitch source counts as "font" whatever its mode.
  if (object.raw.contains("stitchSource") && object.raw["stitchSource"].is_object()) return "font";
  const std::string& mode = object.mode;
  if (mode == "running") {
    // The const reference keeps the conditional's temporary alive to the end of the block. A
    // missing route becomes null, which is no string and so gives "running".
    const json& route = object.params.contains("route") ? object.params["route"] : json();
    return route.is_string() && route.get<std::string>() == "redwork" ? "redwork" : "running";
  }
  if (mode == "fill" || mode == "satin" || mode == "quilt" || mode == "applique") return mode;
  if (mode == "ith") return "ith-seam";
  return "stitch-plan";
}

}  // namespace engine::compile
