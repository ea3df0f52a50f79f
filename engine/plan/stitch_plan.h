// The stitch plan: the engine's single output and the input of every
// machine-format writer, the renderer and the preview player.
//
// Coordinates are design millimetres (y down), as doubles.
//
// A plan is built with PlanBuilder (plan_builder.h), which keeps the
// statistics and the owner ranges as it goes, and crosses to the page in the
// packed form of plan_pack.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::plan {

// Machine commands, in the fixed order that gives their packed codes.
enum class Command : std::uint8_t {
  Stitch = 0,
  Jump = 1,
  Trim = 2,
  ColorChange = 3,
  Stop = 4,
  End = 5,
};

// The command's name in plans and project JSON ("stitch", "colorChange", ...)
// and back; nothing for an unknown name.
std::string_view commandName(Command cmd);
std::optional<Command> commandFromName(std::string_view name);

struct Stitch {
  double x = 0;
  double y = 0;
  Command cmd = Command::Stitch;
};

// The catalogue thread behind a palette colour, when the palette names one.
struct ThreadRef {
  std::string manufacturer;
  std::string series;
  std::string code;
};

// A thread of the plan's thread order (a palette entry as the plan keeps it).
struct Thread {
  std::string id;
  std::string hex;  // "#rrggbb"
  std::string name;
  std::optional<ThreadRef> thread;
};

struct StopHint {
  std::size_t stitchIndex = 0;
  std::string messageKey;
  std::string paramsJson;  // optional message parameters as JSON text; empty when none
  std::string objectId;
};

struct PlanStats {
  double stitchCount = 0;
  double jumpCount = 0;
  double trimCount = 0;
  double colorChanges = 0;
  double stops = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double threadMm = 0;
  double estMinutes = 0;
};

// A half-open range [start, end) of indices into the plan's stitches, all of
// them "stitch" commands of one design object ("" for stitches of none).
struct OwnerRange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string objectId;
};

// A non-fatal remark gathered while compiling.
struct Notice {
  std::string objectId;
  std::string messageKey;
};

struct StitchPlan {
  std::vector<Stitch> stitches;
  std::vector<Thread> threadOrder;
  std::vector<StopHint> stopHints;
  PlanStats stats;
  std::vector<Notice> notices;           // absent from the plan's JSON when empty
  std::string positionCompensationJson;  // the record as JSON text; empty when compensation did not run
  // Kept beside the plan, never written into its JSON: the page holds it in a
  // side table keyed by the plan object.
  std::vector<OwnerRange> owners;
};

}  // namespace engine::plan
