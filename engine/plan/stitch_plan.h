// The stitch plan: the engine's single output and the input of every
// machine-format writer, the renderer and the preview player.
//
// Coordinates are design millimetres (y down), as doubles.
#pragma once

#include <cstdint>
#include <string>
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

struct Stitch {
  double x = 0;
  double y = 0;
  Command cmd = Command::Stitch;
};

// A thread of the plan's thread order (a palette entry as the plan keeps it).
struct Thread {
  std::string id;
  std::string hex;   // "#rrggbb"
  std::string name;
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

struct StitchPlan {
  std::vector<Stitch> stitches;
  std::vector<Thread> threadOrder;
  std::vector<StopHint> stopHints;
  PlanStats stats;
};

}  // namespace engine::plan
