// Compile items: what the object compile produces for one design object and
// the design compile turns into machine commands. An item is either a run of
// points sewn as consecutive stitches (with flags that say how it joins its
// neighbours) or an operator stop.
//
//   PlanItem run = PlanItem::run({{0, 0}, {2.5, 0}});
//   run.trimAfter = "trim";
//   PlanItem stop = PlanItem::stop("object.stopAfterHint", {{"name", "Leaf"}}, "obj-1");
//   PackedRuns packed = packRuns(items);      // the seed's transfer form
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/plan/plan_pack.h"
#include "engine/plan/stitch_plan.h"
#include "engine/result.h"

namespace engine::compile {

using geometry::Point;
using json = nlohmann::json;

struct PlanItem {
  enum class Type { Run, Stop };
  Type type = Type::Run;

  // Run fields.
  std::vector<Point> points;
  std::vector<plan::Stitch> literalCommands;  // emitted exactly; points then holds their stitches
  std::vector<std::string> literalThreadIds;  // one per colour part of literalCommands
  bool literalColorPart = false;
  bool noTie = false;
  bool forceTie = false;
  bool trimBefore = false;       // trim before unless the previous run ended with "jump"
  bool forceTrimBefore = false;  // always trim before
  std::string trimAfter;         // "", "auto", "trim" or "jump" ("" = unset)
  bool continueFromPrevious = false;
  std::string orient;  // "", "open" or "ring": may be reversed or reopened toward the needle
  std::vector<int> routeSeams;
  std::string appliquePhase;  // "", "placement", "tack" or "cover"

  // Stop fields.
  std::string messageKey;
  json params;  // null when none
  std::string objectId;

  bool isRun() const { return type == Type::Run; }
  bool isStop() const { return type == Type::Stop; }
  bool hasLiteral() const { return !literalCommands.empty(); }

  static PlanItem run(std::vector<Point> points);
  static PlanItem stop(std::string messageKey, json params, std::string objectId);
  friend bool operator==(const PlanItem&, const PlanItem&);
};

using Items = std::vector<PlanItem>;

// A list of compile items in transfer form: the points of every run packed
// in order, each run item holding the index of its list instead.
struct PackedRuns {
  plan::PackedPolylines runs;
  json items = json::array();
};

PackedRuns packRuns(const Items& items);
// Fails with "runs.invalid" for items of unknown type or run indices outside
// the packed lists.
Result<Items> unpackRuns(const PackedRuns& packed);

// The item as JSON (run items with their points), for tests and tools.
json itemToJson(const PlanItem& item);

}  // namespace engine::compile
