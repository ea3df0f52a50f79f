// The one failure every compile answers with: a CalculationError, whose
// diagnostic names the object, the stage and the translation key the page
// shows. Only valid fields ever cross to the page: each is checked against
// its limits, the stage against the stage names and the key against the
// whitelist, and whatever fails its check is left out.
//
//   CalcResult<Items> r = withStage("running", &object, [&] { return work(); });
//   if (!r) reply.diagnostic = diagnosticToJson(diagnosticOf(r.error()));
//
// Errors of generators (engine::Error) become CalculationErrors with their
// code as the message (fromError), so a generator that fails with a
// whitelisted key shows that key.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/design.h"
#include "engine/result.h"

namespace engine::compile {

using json = nlohmann::json;

// The stage names in their fixed order.
const std::vector<std::string_view>& stageNames();
bool isStageName(std::string_view stage);

// The translation keys a diagnostic may carry, sorted.
const std::vector<std::string>& whitelistedKeys();
bool isWhitelistedKey(std::string_view key);
// The key of a plain message that has one ("invalid ITH parameters" ->
// "compute.invalidParameters"); nothing otherwise.
std::optional<std::string> mappedMessageKey(std::string_view message);

// The key of every "not available yet" failure: a stitch mode or a job kind
// whose generator this engine does not have.
inline constexpr std::string_view kUnavailableKey = "compute.unavailable";

struct Diagnostic {
  std::optional<std::string> objectId;    // 1 to 256 characters
  std::optional<std::string> objectName;  // 1 to 512 characters
  std::optional<int> objectIndex;         // 0 <= index < 100000
  std::optional<std::string> stage;       // a stage name
  std::optional<std::string> messageKey;  // a whitelisted key
  std::optional<std::string> chars;       // messageParams.chars, with "fonts.missing" only; 1 to 512 characters
  bool empty() const;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// The diagnostic with every invalid field removed.
Diagnostic normalized(Diagnostic d);
// {objectId?, objectName?, objectIndex?, stage?, messageKey?, messageParams?}
// of the normalised diagnostic; null when no field is valid.
json diagnosticToJson(const Diagnostic& d);
// Reads a diagnostic record of any shape, keeping only valid fields.
Diagnostic diagnosticFromJson(const json& j);

struct CalculationError {
  std::string message;  // the text the page sees as the error
  std::string detail;   // plain English for logs; never shown
  Diagnostic diagnostic;
  std::string objectId;                 // an in-the-hoop error's own object ("" for none)
  std::vector<std::string> characters;  // the characters a font lacks
};

template <typename T>
using CalcResult = Result<T, CalculationError>;
using CalcStatus = CalcResult<Ok>;

// A generator's error as a CalculationError: its code is the message.
CalculationError fromError(const Error& e);
// An in-the-hoop failure: message "ith.error." + code, carrying the object.
CalculationError ithError(std::string_view code, const std::string& objectId);
// A stitch mode or job kind this engine cannot compute yet.
CalculationError unavailable(const std::string& what);

// The normalised diagnostic of an error: its own fields first, then the
// message as key (when whitelisted or mapped), the error's object id and the
// characters it lacks.
Diagnostic diagnosticOf(const CalculationError& e);

// The error with the stage (unless one is named already) and the object: the
// object's id and name replace the diagnostic's when forced, when it names
// no object or when it names this one.
CalculationError toCalculationError(const CalculationError& e, std::string_view stage,
                                    const model::DesignObject* object, bool force = false);
// An error with the object's index, and stage "stitch-plan" unless it names one.
CalculationError withObjectIndex(const CalculationError& e, int index);

// The stage of an object's compile: "font", "redwork", or by mode.
std::string stageOfObject(const model::DesignObject& object);

// Runs work (returning a CalcResult) and turns its failure into
// toCalculationError(error, stage, object).
template <typename Work>
auto withStage(std::string_view stage, const model::DesignObject* object, Work&& work) -> decltype(work()) {
  auto r = work();
  if (!r) return toCalculationError(r.error(), stage, object);
  return r;
}

}  // namespace engine::compile
