// The record layer that every machine-format writer and reader is built on.
//
// A stitch plan (millimetres, y down) becomes a list of MachineRecord: one
// command with an integer move in machine units of 0.1 mm, relative to the
// previous record. Writers get their records from splitMoves, which breaks
// every move into pieces the format can encode; readers produce records and
// hand them to recordsToPlan, which rebuilds the plan, its statistics and its
// thread order.
//
//   auto records = splitMoves(plan, kDstLimits);
//   for (const MachineRecord& r : records) encode(r);
//   ...
//   plan::StitchPlan back = recordsToPlan(collapseTrimJumps(read, TrimFlavour::Dst), threads);
//
// Records use the plan's frame (y grows downward); formats that count y
// upward negate dy in their own encoder and decoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/plan/stitch_plan.h"

namespace engine::formats {

using plan::Command;

struct MachineRecord {
  Command cmd = Command::Stitch;
  std::int32_t dx = 0;  // machine units (0.1 mm); only stitch and jump move
  std::int32_t dy = 0;
  bool operator==(const MachineRecord&) const = default;
};

struct UnitPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const UnitPoint&) const = default;
};

// The largest move per axis, in machine units, that a format encodes in one
// record for a sewn stitch and for a jump.
struct MoveLimits {
  std::int32_t maxStitch = 0;
  std::int32_t maxJump = 0;
};

// No sewn stitch is longer than this (9.0 mm), whatever the format allows:
// a longer stitch becomes jumps and one short stitch.
inline constexpr double kMaxSewnStitchUnits = 90;

// A plan coordinate in mm as machine units: round(v * 10) with halves going
// up (-0.25 mm gives -2, 0.25 mm gives 3). Non-finite values give 0 and the
// result is held within +-2^29 so that no later sum overflows.
std::int32_t toMachineUnits(double mm);

// The plan as records: no move exceeds the limits on either axis and no
// sewn stitch exceeds 9.0 mm. A long move becomes n pieces ending at rounded
// fractions k/n of the move; all but the last are jumps, the last carries the
// entry's own command. Non-moving commands pass with a zero move.
std::vector<MachineRecord> splitMoves(const plan::StitchPlan& plan, MoveLimits limits);

// One point per plan entry: the rounded position of the latest stitch or
// jump at or before it, starting from (0, 0).
std::vector<UnitPoint> absolutePositions(const plan::StitchPlan& plan);

// The smallest and largest coordinates of a list of points; all 0 when empty.
struct UnitExtent {
  std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};
UnitExtent extentOf(std::span<const UnitPoint> points);

// The extent and the last point of the absolute position list, without
// building the list; (0, 0) and an all-0 extent for an empty plan.
struct PositionSummary {
  UnitExtent extent;
  UnitPoint last;
};
PositionSummary summarizePositions(const plan::StitchPlan& plan);

// What a format reader gives: records in the plan frame and the threads the
// file names (none for formats without colours).
struct FileRecords {
  std::vector<MachineRecord> records;
  std::vector<plan::Thread> threads;
};

enum class TrimFlavour { Dst, Jef };

// Turns the jump triples by which DST, TAP and JEF express a trim back into
// one trim: three zero jumps (both flavours), or for Dst also the jumps
// (2, 2), (-4, -4), (2, 2).
// Works in place: the list only ever shrinks.
void collapseTrimJumps(std::vector<MachineRecord>& records, TrimFlavour flavour);

// The default colour of the i-th colour block that a file gives no colour.
plan::Thread defaultThread(std::size_t index);

// "Faden <i+1>": the name of a file colour that names no thread.
std::string defaultThreadName(std::size_t index);

// Rebuilds a plan from records read from a file: positions in mm, "end"
// last, statistics, and one thread per colour block (the given threads in
// order with ids "file-<i>", then defaults with ids "view-<i>").
plan::StitchPlan recordsToPlan(std::span<const MachineRecord> records, std::span<const plan::Thread> threads,
                               double machineSpeedSpm = 600);

}  // namespace engine::formats
