/*
 * Turns plan items into JSON and back, in two forms. itemToJson writes an item whole, points
 * included, and equality is defined on that form. packRuns instead gathers the points of all runs
 * into packed polylines and leaves each run an index into them, which unpackRuns resolves again.
 * Both forms share the same field writers, so a field missing there is lost in packing and ignored
 * by comparison. Unpacking checks its input and answers an error at the first bad item, never a
 * partial list.
 */
#include "engine/compile/plan_item.h"

#include <cmath>

#include "engine/geometry/region.h"

namespace engine::compile {

namespace {

Error invalid(const std::string& detail) { return makeError("runs.invalid", detail); }

json stitchesJson(const std::vector<plan::Stitch>& stitches) {
  json list = json::array();
  for (const plan::Stitch& s : stitches) {
    list.push_back({{"x", s.x}, {"y", s.y}, {"cmd", std::string(plan::commandName(s.cmd))}});
  }
  return list;
}

Result<std::vector<plan::Stitch>> stitchesFromJson(const json& list) {
  std::vector<plan::Stitch> out;
  if (!list.is_array()) return invalid("literalCommands is not a list");
  for (const json& s : list) {
    // Presence and type are tested before each read, because the JSON library throws on a wrong
    // type and does not allow a const lookup of a missing key.
    if (!s.is_object() || !s.contains("x") || !s["x"].is_number() || !s.contains("y") || !s["y"].is_number() ||
        !s.contains("cmd") || !s["cmd"].is_string()) {
      return invalid("literal command without x, y and cmd");
    }
    auto cmd = plan::commandFromName(s["cmd"].get<std::string>());
    if (!cmd) return invalid("literal command of unknown kind");
    const geometry::Point p{s["x"].get<double>(), s["y"].get<double>()};
    // Literal commands travel as plain JSON beside the packed polylines, so their coordinates need
    // a range check of their own.
    if (!geometry::inEngineRange(p))
      return invalid(std::string("literal command beyond ") + geometry::kEngineRangeText);
    out.push_back({p.x, p.y, *cmd});
  }
  return out;
}

// A missing key or a value of another type reads as false, and as empty text in the helper below.
// This lets the writer leave out defaults; malformed lists, by contrast, are errors.
bool flag(const json& j, const char* key) { return j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); }

std::string text(const json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

// The flags of a run item, without its points.
json runFields(const PlanItem& item) {
  // Only values that differ from the default are written, so a plain run is just its type. A new
  // field of a run must be added both here and in runFromJson. The messageKey, params and objectId
  // of a run are not written.
  json j = {{"type", "run"}};
  if (item.hasLiteral()) j["literalCommands"] = stitchesJson(item.literalCommands);
  if (!item.literalThreadIds.empty()) j["literalThreadIds"] = item.literalThreadIds;
  if (item.literalColorPart) j["literalColorPart"] = true;
  if (item.noTie) j["noTie"] = true;
  if (item.forceTie) j["forceTie"] = true;
  if (item.trimBefore) j["trimBefore"] = true;
  if (item.forceTrimBefore) j["forceTrimBefore"] = true;
  if (!item.trimAfter.empty()) j["trimAfter"] = item.trimAfter;
  if (item.continueFromPrevious) j["continueFromPrevious"] = true;
  if (!item.orient.empty()) j["orient"] = item.orient;
  if (!item.routeSeams.empty()) j["routeSeams"] = item.routeSeams;
  if (!item.appliquePhase.empty()) j["appliquePhase"] = item.appliquePhase;
  return j;
}

json stopJson(const PlanItem& item) {
  json j = {{"type", "stop"}, {"messageKey", item.messageKey}, {"objectId", item.objectId}};
  // Null params are left out, and unpackRuns reads a missing key as null, so the round trip keeps
  // them.
  if (!item.params.is_null()) j["params"] = item.params;
  return j;
}

// Expects the caller to have checked that j is an object of type "run"; the points come from the
// unpacked polylines, not from j.
Result<PlanItem> runFromJson(const json& j, std::vector<Point> points) {
  PlanItem item = PlanItem::run(std::move(points));
  if (j.contains("literalCommands")) {
    auto literal = stitchesFromJson(j["literalCommands"]);
    if (!literal) return literal.error();
    item.literalCommands = std::move(*literal);
  }
  if (j.contains("literalThreadIds")) {
    if (!j["literalThreadIds"].is_array()) return invalid("literalThreadIds is not a list");
    for (const json& id : j["literalThreadIds"]) {
      if (!id.is_string()) return invalid("literal thread id is not text");
      item.literalThreadIds.push_back(id.get<std::string>());
    }
  }
  if (j.contains("routeSeams")) {
    if (!j["routeSeams"].is_array()) return invalid("routeSeams is not a list");
    for (const json& s : j["routeSeams"]) {
      if (!s.is_number_integer()) return invalid("route seam is not an integer");
      item.routeSeams.push_back(s.get<int>());
    }
  }
  item.literalColorPart = flag(j, "literalColorPart");
  item.noTie = flag(j, "noTie");
  item.forceTie = flag(j, "forceTie");
  item.trimBefore = flag(j, "trimBefore");
  item.forceTrimBefore = flag(j, "forceTrimBefore");
  item.trimAfter = text(j, "trimAfter");
  item.continueFromPrevious = flag(j, "continueFromPrevious");
  item.orient = text(j, "orient");
  item.appliquePhase = text(j, "appliquePhase");
  return item;
}

}  // namespace

PlanItem PlanItem::run(std::vector<Point> points) {
  PlanItem item;
  item.points = std::move(points);
  return item;
}

PlanItem PlanItem::stop(std::string messageKey, json params, std::string objectId) {
  PlanItem item;
  item.type = Type::Stop;
  item.messageKey = std::move(messageKey);
  item.params = std::move(params);
  item.objectId = std::move(objectId);
  return item;
}

// Compares the JSON forms, so coordinates must match exactly, without tolerance, and fields that
// are not written do not count. Each call builds both forms, which is costly for long runs.
bool operator==(const PlanItem& a, const PlanItem& b) { return itemToJson(a) == itemToJson(b); }

json itemToJson(const PlanItem& item) {
  if (item.isStop()) return stopJson(item);
  json j = runFields(item);
  json points = json::array();
  for (const Point& p : item.points) points.push_back({{"x", p.x}, {"y", p.y}});
  j["points"] = std::move(points);
  return j;
}

PackedRuns packRuns(const Items& items) {
  PackedRuns packed;
  std::vector<std::vector<Point>> lists;
  for (const PlanItem& item : items) {
    if (item.isStop()) {
      packed.items.push_back(stopJson(item));
      continue;
    }
    json j = runFields(item);
    // The index is taken before the list is appended. Stops add no list, so it can fall behind the
    // item's position: run, stop, run gives the indices 0 and 1, not 0 and 2.
    j["run"] = lists.size();
    lists.push_back(item.points);
    packed.items.push_back(std::move(j));
  }
  packed.runs = plan::packPolylines(lists);
  return packed;
}

Result<Items> unpackRuns(const PackedRuns& packed) {
  // The polylines are unpacked first because the index check of each run needs their count.
  auto lists = plan::unpackPolylines(packed.runs);
  if (!lists) return invalid(lists.error().detail);
  if (!packed.items.is_array()) return invalid("items is not a list");
  Items items;
  for (const json& j : packed.items) {
    // An entry that is not an object, or has no text type, gets an empty type and fails the run
    // check below.
    const std::string type = j.is_object() ? text(j, "type") : "";
    if (type == "stop") {
      items.push_back(PlanItem::stop(text(j, "messageKey"), j.contains("params") ? j["params"] : json(nullptr),
                                     text(j, "objectId")));
      continue;
    }
    // The order of the tests matters, as each makes the next one possible. Negative and fractional
    // indices are refused by the unsigned test, and with two lists an index of 2 is out of range.
    if (type != "run" || !j.contains("run") || !j["run"].is_number_unsigned() ||
        j["run"].get<std::size_t>() >= lists->size()) {
      return invalid("item is neither a stop nor a run with a valid list index");
    }
    // The list is copied rather than moved out, so two items naming the same index both get their
    // points.
    auto item = runFromJson(j, (*lists)[j["run"].get<std::size_t>()]);
    if (!item) return item.error();
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace engine::compile
