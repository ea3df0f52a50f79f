// INF: the thread list that travels beside an EXP file (and is read beside
// DST and TAP files too): one record per colour block with its colour,
// catalogue number, manufacturer and description.
//
//   Bytes companion = writeInf(plan);
//   std::vector<plan::Thread> threads = infThreads(readInf(companion));
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/plan/stitch_plan.h"

namespace engine::formats {

struct InfColor {
  int colorNumber = 0;
  std::uint8_t r = 0, g = 0, b = 0;
  int catalog = 0;
  std::string brand;  // the manufacturer
  std::string name;   // the description
};

// One record per colour block of the plan up to its first "end", stops
// included (a stop repeats the colour before it).
Bytes writeInf(const plan::StitchPlan& plan);

// Reads the records the header counts, stopping early where the data runs
// out; never fails (a broken companion gives fewer colours).
std::vector<InfColor> readInf(std::span<const std::uint8_t> bytes);

// The colours as plan threads: ids "file-<i>", the brand and name trimmed
// and joined by a space, or "Faden <i+1>" when both are empty.
std::vector<plan::Thread> infThreads(const std::vector<InfColor>& colors);

// The threads of a plan's colour blocks up to its first "end": threadOrder
// advanced at each colour change (the last entry again when it runs out),
// the previous thread repeated at each stop. Empty when threadOrder is.
std::vector<plan::Thread> blockThreads(const plan::StitchPlan& plan);

}  // namespace engine::formats
