/*
 * Converts stitch plans and polylines between their in-memory form and flat arrays with JSON
 * beside them. Packing writes coordinates as x, y pairs in one array, command codes in a second,
 * and the remaining plan data as a JSON object. Unpacking reverses this but checks the shape first
 * and answers a "plan.invalid" or "polylines.invalid" error for input it refuses. Packing and
 * unpacking must change together, as the JSON keys and the order of the numbers are agreed between
 * them alone.
 */
#include "engine/plan/plan_pack.h"

namespace engine::plan {

namespace {

Error invalidPlan(const std::string& detail) { return makeError("plan.invalid", detail); }

bool isString(const json& o, const char* key) { return o.contains(key) && o[key].is_string(); }
bool isNumber(const json& o, const char* key) { return o.contains(key) && o[key].is_number(); }

// Entry i here names the field that statsField returns for i. The two lists must keep the same
// order and length, and the loops that count to 11 must follow when a field is added.
const char* const kStatsFields[] = {"stitchCount", "jumpCount", "trimCount", "colorChanges", "stops",     "minX",
                                    "minY",        "maxX",      "maxY",      "threadMm",     "estMinutes"};

double* statsField(PlanStats& s, int i) {
  double* fields[] = {&s.stitchCount, &s.jumpCount, &s.trimCount, &s.colorChanges, &s.stops,     &s.minX,
                      &s.minY,        &s.maxX,      &s.maxY,      &s.threadMm,     &s.estMinutes};
  return fields[i];
}

// A missing or non-numeric field fails the whole read, with the field named in the error; nothing
// falls back to a default.
Result<PlanStats> statsFromJson(const json& j) {
  PlanStats s;
  if (!j.is_object()) return invalidPlan("stats is not an object");
  for (int i = 0; i < 11; ++i) {
    if (!isNumber(j, kStatsFields[i])) return invalidPlan(std::string("stats.") + kStatsFields[i] + " is not a number");
    *statsField(s, i) = j[kStatsFields[i]].get<double>();
  }
  return s;
}

// Needs plan.stitches to be filled already, since stop hints are checked against its size.
// threadOrder and stats are required; stopHints, notices and positionCompensation may be absent.
// Entries go straight into the plan, so after an error it is half filled and unpackPlan drops it.
Status readMeta(const json& meta, StitchPlan& plan) {
  if (!meta.is_object()) return invalidPlan("meta is not an object");
  if (!meta.contains("threadOrder") || !meta["threadOrder"].is_array()) return invalidPlan("threadOrder is not a list");
  for (const json& t : meta["threadOrder"]) {
    if (!t.is_object() || !isString(t, "id") || !isString(t, "hex") || !isString(t, "name")) {
      return invalidPlan("threadOrder entry without id, hex and name");
    }
    Thread thread{t["id"].get<std::string>(), t["hex"].get<std::string>(), t["name"].get<std::string>(), std::nullopt};
    // The catalogue reference is optional, and a part of it that is missing or not a string
    // becomes empty text instead of an error.
    if (t.contains("thread") && t["thread"].is_object()) {
      const json& ref = t["thread"];
      auto text = [&](const char* key) { return isString(ref, key) ? ref[key].get<std::string>() : std::string(); };
      thread.thread = ThreadRef{text("manufacturer"), text("series"), text("code")};
    }
    plan.threadOrder.push_back(std::move(thread));
  }
  if (meta.contains("stopHints")) {
    if (!meta["stopHints"].is_array()) return invalidPlan("stopHints is not a list");
    for (const json& h : meta["stopHints"]) {
      if (!h.is_object() || !isNumber(h, "stitchIndex") || !isString(h, "messageKey")) {
        return invalidPlan("stopHint without stitchIndex and messageKey");
      }
      // The range is tested on the double, before the cast, because casting a negative or too
      // large double to an index is undefined. Writing the test as a negated "in range" also
      // refuses NaN. A fraction is cut off: 2.7 becomes 2.
      const double index = h["stitchIndex"].get<double>();
      if (!(index >= 0 && index < static_cast<double>(plan.stitches.size())))
        return invalidPlan("stopHint index out of range");
      StopHint hint;
      hint.stitchIndex = static_cast<std::size_t>(index);
      hint.messageKey = h["messageKey"].get<std::string>();
      // Params of null count as none, leaving paramsJson empty, which planMeta in turn writes as
      // no key at all.
      if (h.contains("params") && !h["params"].is_null()) hint.paramsJson = h["params"].dump();
      if (isString(h, "objectId")) hint.objectId = h["objectId"].get<std::string>();
      plan.stopHints.push_back(std::move(hint));
    }
  }
  if (!meta.contains("stats")) return invalidPlan("meta without stats");
  auto stats = statsFromJson(meta["stats"]);
  if (!stats) return stats.error();
  plan.stats = *stats;
  if (meta.contains("notices")) {
    if (!meta["notices"].is_array()) return invalidPlan("notices is not a list");
    for (const json& n : meta["notices"]) {
      if (!n.is_object() || !isString(n, "objectId") || !isString(n, "messageKey")) {
        return invalidPlan("notice without objectId and messageKey");
      }
      plan.notices.push_back({n["objectId"].get<std::string>(), n["messageKey"].get<std::string>()});
    }
  }
  if (meta.contains("positionCompensation") && !meta["positionCompensation"].is_null()) {
    plan.positionCompensationJson = meta["positionCompensation"].dump();
  }
  return Ok{};
}

}  // namespace

json statsJson(const PlanStats& stats) {
  json j = json::object();
  // statsField hands out pointers for writing, so it can't take the const argument; the copy is
  // only read.
  PlanStats copy = stats;
  for (int i = 0; i < 11; ++i) j[kStatsFields[i]] = *statsField(copy, i);
  return j;
}

json planMeta(const StitchPlan& plan) {
  json meta = json::object();
  json threads = json::array();
  for (const Thread& t : plan.threadOrder) {
    json entry = {{"id", t.id}, {"hex", t.hex}, {"name", t.name}};
    if (t.thread) {
      entry["thread"] = {
          {"manufacturer", t.thread->manufacturer}, {"series", t.thread->series}, {"code", t.thread->code}};
    }
    threads.push_back(std::move(entry));
  }
  meta["threadOrder"] = std::move(threads);
  json hints = json::array();
  for (const StopHint& h : plan.stopHints) {
    // objectId is written even when empty and reads back as empty.
    json hint = {{"stitchIndex", h.stitchIndex}, {"messageKey", h.messageKey}, {"objectId", h.objectId}};
    // The stored text is parsed again so that it nests as JSON; assigned directly, it would become
    // a quoted string.
    if (!h.paramsJson.empty()) hint["params"] = json::parse(h.paramsJson, nullptr, false);
    hints.push_back(std::move(hint));
  }
  meta["stopHints"] = std::move(hints);
  meta["stats"] = statsJson(plan.stats);
  if (!plan.positionCompensationJson.empty()) {
    meta["positionCompensation"] = json::parse(plan.positionCompensationJson, nullptr, false);
  }
  // An empty list leaves the key out, and readMeta takes the missing key as no notices.
  if (!plan.notices.empty()) {
    json notices = json::array();
    for (const Notice& n : plan.notices) notices.push_back({{"objectId", n.objectId}, {"messageKey", n.messageKey}});
    meta["notices"] = std::move(notices);
  }
  return meta;
}

json ownersJson(const std::vector<OwnerRange>& owners) {
  json list = json::array();
  for (const OwnerRange& r : owners) list.push_back({{"start", r.start}, {"end", r.end}, {"objectId", r.objectId}});
  return list;
}

// stitchCount is the length of the plan the ranges belong to. As end lies one past the last
// stitch, it may equal that count, and start may equal end for an empty range.
Result<std::vector<OwnerRange>> ownersFromJson(const json& list, std::size_t stitchCount) {
  if (!list.is_array()) return invalidPlan("owners is not a list");
  std::vector<OwnerRange> owners;
  for (const json& r : list) {
    if (!r.is_object() || !isNumber(r, "start") || !isNumber(r, "end") || !isString(r, "objectId")) {
      return invalidPlan("owner range without start, end and objectId");
    }
    // Compared as doubles before the casts, for the same reason as the stop hint index.
    const double start = r["start"].get<double>(), end = r["end"].get<double>();
    if (!(start >= 0 && start <= end && end <= static_cast<double>(stitchCount))) {
      return invalidPlan("owner range outside the plan");
    }
    owners.push_back(
        {static_cast<std::size_t>(start), static_cast<std::size_t>(end), r["objectId"].get<std::string>()});
  }
  return owners;
}

// Stitch i lands at xy[2 * i] and xy[2 * i + 1], with its command at commands[i].
PackedPlan packPlan(const StitchPlan& plan) {
  PackedPlan p;
  p.xy.reserve(plan.stitches.size() * 2);
  p.commands.reserve(plan.stitches.size());
  for (const Stitch& s : plan.stitches) {
    p.xy.push_back(s.x);
    p.xy.push_back(s.y);
    p.commands.push_back(static_cast<std::uint8_t>(s.cmd));
  }
  p.meta = planMeta(plan);
  p.owners = plan.owners;
  return p;
}

// Checks run in the order the later steps rely on: array sizes before indexing, stitches before
// the meta that refers to them, then the owner ranges against the finished stitch list.
Result<StitchPlan> unpackPlan(const PackedPlan& packed) {
  if (packed.xy.size() != packed.commands.size() * 2) return invalidPlan("xy does not hold two numbers per command");
  StitchPlan plan;
  plan.stitches.reserve(packed.commands.size());
  for (std::size_t i = 0; i < packed.commands.size(); ++i) {
    const std::uint8_t code = packed.commands[i];
    // Codes above End are refused before the cast, so End has to stay the highest value of
    // Command.
    if (code > static_cast<std::uint8_t>(Command::End)) return invalidPlan("unknown command code");
    plan.stitches.push_back({packed.xy[2 * i], packed.xy[2 * i + 1], static_cast<Command>(code)});
  }
  if (Status meta = readMeta(packed.meta, plan); !meta) return meta.error();
  for (const OwnerRange& r : packed.owners) {
    if (r.start > r.end || r.end > plan.stitches.size()) return invalidPlan("owner range outside the plan");
  }
  plan.owners = packed.owners;
  return plan;
}

PackedPolylines packPolylines(const std::vector<std::vector<geometry::Point>>& lists) {
  PackedPolylines p;
  std::size_t total = 0;
  for (const auto& l : lists) total += l.size();
  p.xy.reserve(total * 2);
  p.offsets.reserve(lists.size() + 1);
  for (const auto& l : lists) {
    for (const geometry::Point& q : l) {
      p.xy.push_back(q.x);
      p.xy.push_back(q.y);
    }
    // Offsets count points, not numbers, hence the halving. Lists of 3 and 2 points append 3 and
    // 5; an empty list repeats the offset before it.
    p.offsets.push_back(static_cast<std::uint32_t>(p.xy.size() / 2));
  }
  return p;
}

// List i spans the points from offsets[i] up to, but not including, offsets[i + 1], so there is
// one more offset than there are lists. Offsets 0, 3, 5 over ten numbers give lists of 3 and 2
// points, and a lone 0 with an empty xy gives no lists.
Result<std::vector<std::vector<geometry::Point>>> unpackPolylines(const PackedPolylines& packed) {
  const auto invalid = [](const char* d) { return makeError("polylines.invalid", d); };
  if (packed.xy.size() % 2 != 0) return invalid("xy holds an odd count of numbers");
  if (packed.offsets.empty() || packed.offsets.front() != 0) return invalid("offsets do not start at 0");
  if (packed.offsets.back() != packed.xy.size() / 2) return invalid("offsets do not end at the point count");
  std::vector<std::vector<geometry::Point>> lists;
  lists.reserve(packed.offsets.size() - 1);
  for (std::size_t i = 0; i + 1 < packed.offsets.size(); ++i) {
    const std::uint32_t from = packed.offsets[i], to = packed.offsets[i + 1];
    if (to < from) return invalid("offsets fall");
    std::vector<geometry::Point> l;
    l.reserve(to - from);
    for (std::uint32_t k = from; k < to; ++k) l.push_back({packed.xy[2 * k], packed.xy[2 * k + 1]});
    lists.push_back(std::move(l));
  }
  return lists;
}

}  // namespace engine::plan
