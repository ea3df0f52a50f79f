/*
 * Turns a stitch plan between its in-memory form and a packed form of plain number arrays and JSON
 * text. Reading checks the arrays first, then the JSON, and stops at the first broken rule, so a
 * caller gets a whole plan or one error. The two directions are not mirror images: reading fills
 * only stitches and threads, while writing also puts out stop hints and statistics but no
 * positions.
 */
#include "engine/formats/packed_plan.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine::formats {

namespace {

using json = nlohmann::json;

// Treats a missing key and a value of another type alike, as an empty string, so an incomplete
// thread entry does not fail the plan.
std::string stringField(const json& o, const char* key) {
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Error invalid(const std::string& what) { return makeError("format.invalid", "Invalid stitch plan: " + what); }

}  // namespace

Result<plan::StitchPlan> planFromPacked(std::span<const double> xy, std::span<const std::uint8_t> commands,
                                        std::string_view metaJson) {
  // Checked before the loop because entry i reads xy[2 * i] and xy[2 * i + 1]; three commands need
  // exactly six numbers.
  if (xy.size() != 2 * commands.size()) return invalid("xy must hold two numbers per command");
  plan::StitchPlan out;
  out.stitches.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // The cast below relies on this bound, which holds only while End stays the highest command
    // code.
    if (commands[i] > static_cast<std::uint8_t>(plan::Command::End)) return invalid("unknown command code");
    if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1])) return invalid("position is not finite");
    out.stitches.push_back({xy[2 * i], xy[2 * i + 1], static_cast<plan::Command>(commands[i])});
  }
  // With exceptions turned off, malformed text comes back as a discarded value.
  const json meta = json::parse(metaJson.begin(), metaJson.end(), nullptr, false);
  if (meta.is_discarded() || !meta.is_object()) return invalid("meta is not a JSON object");
  const auto order = meta.find("threadOrder");
  if (order == meta.end()) return out;
  if (!order->is_array()) return invalid("threadOrder is not a list");
  for (const json& entry : *order) {
    if (!entry.is_object()) return invalid("a threadOrder entry is not an object");
    plan::Thread t{stringField(entry, "id"), stringField(entry, "hex"), stringField(entry, "name"), std::nullopt};
    const auto ref = entry.find("thread");
    // A null or other non-object thread counts as no reference, not as an error.
    if (ref != entry.end() && ref->is_object()) {
      t.thread = plan::ThreadRef{stringField(*ref, "manufacturer"), stringField(*ref, "series"), stringField(*ref, "code")};
    }
    out.threadOrder.push_back(std::move(t));
  }
  return out;
}

std::string planMetaJson(const plan::StitchPlan& plan) {
  json threads = json::array();
  for (const plan::Thread& t : plan.threadOrder) {
    json entry = {{"id", t.id}, {"hex", t.hex}, {"name", t.name}};
    if (t.thread) {
      entry["thread"] = {{"manufacturer", t.thread->manufacturer}, {"series", t.thread->series}, {"code", t.thread->code}};
    }
    threads.push_back(std::move(entry));
  }
  json hints = json::array();
  for (const plan::StopHint& h : plan.stopHints) {
    json hint = {{"stitchIndex", h.stitchIndex}, {"messageKey", h.messageKey}, {"objectId", h.objectId}};
    // Empty or malformed parameters leave the key out but keep the hint.
    const json params = json::parse(h.paramsJson, nullptr, false);
    if (!h.paramsJson.empty() && !params.is_discarded()) hint["params"] = params;
    hints.push_back(std::move(hint));
  }
  const plan::PlanStats& s = plan.stats;
  const json stats = {{"stitchCount", s.stitchCount}, {"jumpCount", s.jumpCount}, {"trimCount", s.trimCount},
                      {"colorChanges", s.colorChanges}, {"stops", s.stops},     {"minX", s.minX},
                      {"minY", s.minY},                {"maxX", s.maxX},       {"maxY", s.maxY},
                      {"threadMm", s.threadMm},        {"estMinutes", s.estMinutes}};
  return json{{"threadOrder", threads}, {"stopHints", hints}, {"stats", stats}}.dump();
}

}  // namespace engine::formats
