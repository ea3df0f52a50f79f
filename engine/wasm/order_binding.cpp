// The object-order tools through the binding (engine/compile/object_order.h).
//
//   planTravel(xy, commands) -> {travelMm, trims} of a packed plan's stitches
//   sortObjectsByColor(projectJson) -> reply of {order, changed}
//   optimizeObjectOrder(projectJson, snapJson) -> reply of {order, changed, repaired,
//       before, after}; a failing compile is "compile.failed" with its diagnostic
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "engine/compile/object_order.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::compile::TravelMeasure;
using nlohmann::json;

json measureJson(const TravelMeasure& m) { return {{"travelMm", m.travelMm}, {"trims", m.trims}}; }

// Parsing runs with exceptions switched off, so broken text comes back as a discarded value and
// becomes an error here. Valid JSON that does not read as a project gets its error from
// projectFromJson instead; both callers turn either one into a failed reply.
engine::Result<engine::model::Project> projectFrom(const std::string& text) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return engine::makeError("model.json", "the project is not JSON");
  return engine::model::projectFromJson(j);
}

// Answers the bare measure, not a reply, so arrays of unequal length are no error: the loop stops
// at the last entry that has a command and both coordinates. With 3 commands and 5 numbers, entry
// 2 would need xy[5], so two stitches are measured.
val planTravel(const val& xyArray, const val& commandsArray) {
  const auto xy = engine::wasm::vectorFrom<double>(xyArray);
  const auto commands = engine::wasm::vectorFrom<std::uint8_t>(commandsArray);
  engine::plan::StitchPlan plan;
  for (std::size_t i = 0; i < commands.size() && 2 * i + 1 < xy.size(); ++i) {
    // Codes above 5 become 0 before the cast, so a stray byte cannot turn into an undefined
    // command.
    const auto cmd = static_cast<engine::plan::Command>(commands[i] <= 5 ? commands[i] : 0);
    plan.stitches.push_back({xy[2 * i], xy[2 * i + 1], cmd});
    // The plan is built by hand, so its trim count must be kept in step with the stitches.
    if (cmd == engine::plan::Command::Trim) ++plan.stats.trimCount;
  }
  return engine::wasm::jsonValue(measureJson(engine::compile::planTravel(plan)));
}

val sortObjectsByColor(const std::string& projectJson) {
  auto project = projectFrom(projectJson);
  if (!project) return engine::wasm::errorReply(project.error());
  const auto r = engine::compile::sortObjectsByColor(*project);
  return engine::wasm::okReply(engine::wasm::jsonValue(json{{"order", r.order}, {"changed", r.changed}}));
}

val optimizeObjectOrder(const std::string& projectJson, const std::string& snapJson) {
  auto project = projectFrom(projectJson);
  if (!project) return engine::wasm::errorReply(project.error());
  const json snap = json::parse(snapJson, nullptr, false);
  // Unreadable snap text does not fail the call as an unreadable project does: it is passed on as
  // JSON null.
  auto r =
      engine::compile::optimizeObjectOrder(*project, engine::model::snapFromJson(snap.is_discarded() ? json() : snap));
  if (!r) {
    // The error's own code gives way to the general one. The diagnostic crosses as JSON text,
    // which the page still has to parse, unlike the value of a successful reply.
    val failure = engine::wasm::errorReply(engine::makeError("compile.failed", r.error().message));
    failure.set("diagnostic", engine::compile::diagnosticToJson(engine::compile::diagnosticOf(r.error())).dump());
    return failure;
  }
  return engine::wasm::okReply(engine::wasm::jsonValue(json{{"order", r->order},
                                                            {"changed", r->changed},
                                                            {"repaired", r->repaired},
                                                            {"before", measureJson(r->before)},
                                                            {"after", measureJson(r->after)}}));
}

}  // namespace

EMSCRIPTEN_BINDINGS(object_order) {
  emscripten::function("planTravel", &planTravel);
  emscripten::function("sortObjectsByColor", &sortObjectsByColor);
  emscripten::function("optimizeObjectOrder", &optimizeObjectOrder);
}
