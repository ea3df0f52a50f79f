/*
 * Converts between plans in millimetres and relative integer records, and holds the position
 * helpers that go with them. On the way out, splitMoves rounds each absolute position and cuts the
 * move to it into pieces a format can encode. On the way back, collapseTrimJumps restores trims
 * and recordsToPlan sums the moves into positions, statistics and colour blocks. Moves are always
 * taken between rounded absolute positions, so rounding errors don't build up along a design. The
 * functions share no mutable state.
 */
#include "engine/formats/machine_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::formats {

namespace {

bool moves(Command c) { return c == Command::Stitch || c == Command::Jump; }

// floor(a / b) for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  // C++ division cuts toward zero, so a negative quotient with a remainder needs one less: -7 / 2
  // gives -3, and the floor is -4.
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// round(d * k / n) with halves going up, exactly in integers.
std::int32_t roundedFraction(std::int64_t d, std::int64_t k, std::int64_t n) {
  // Adding n before dividing by 2n is adding one half: d = 200, k = 1, n = 3 gives 403 / 6 = 67.
  // For k = n the result is exactly d, so the last piece lands on the target.
  return static_cast<std::int32_t>(floorDiv(2 * d * k + n, 2 * n));
}

// Division rounded up: 200 units with a step of 121 need 2 pieces. A zero move gives 0, which the
// caller raises to 1.
std::int64_t piecesFor(std::int64_t d, std::int64_t maxStep) { return (std::llabs(d) + maxStep - 1) / maxStep; }

const char* const kDefaultHex[8] = {"#2f6df0", "#e14b3b", "#1f9d55", "#e6a817",
                                    "#8b5cf6", "#0ea5a5", "#d1477a", "#6b7280"};

}  // namespace

std::int32_t toMachineUnits(double mm) {
  constexpr double kLimit = 536870912.0;  // 2^29
  const double v = std::floor(mm * 10 + 0.5);
  // Only NaN differs from itself. It must be caught before the cast, because converting NaN to an
  // integer is undefined.
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
}

std::vector<MachineRecord> splitMoves(const plan::StitchPlan& plan, MoveLimits limits) {
  std::vector<MachineRecord> out;
  out.reserve(plan.stitches.size());
  std::int32_t px = 0, py = 0;
  for (const plan::Stitch& s : plan.stitches) {
    if (!moves(s.cmd)) {
      out.push_back({s.cmd, 0, 0});
      continue;
    }
    // The move starts at the rounded position already reached, not at the previous entry's
    // millimetres, so each entry ends on its own rounded position. The 64-bit type leaves room for
    // the products below.
    const std::int64_t dx = static_cast<std::int64_t>(toMachineUnits(s.x)) - px;
    const std::int64_t dy = static_cast<std::int64_t>(toMachineUnits(s.y)) - py;
    const std::int64_t maxStep = s.cmd == Command::Stitch ? limits.maxStitch : limits.maxJump;
    // The axis that needs more pieces decides. The 1 keeps a record for a stitch or jump that
    // doesn't move.
    std::int64_t n = std::max<std::int64_t>({1, piecesFor(dx, maxStep), piecesFor(dy, maxStep)});
    if (s.cmd == Command::Stitch) {
      // The sewing limit applies to the true length, not to each axis: a move of (80, 80) is about
      // 113 units long and becomes two pieces even where the format allows 121 per axis.
      const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      n = std::max(n, static_cast<std::int64_t>(std::ceil(length / kMaxSewnStitchUnits)));
    }
    std::int32_t lastX = 0, lastY = 0;
    for (std::int64_t k = 1; k <= n; ++k) {
      const std::int32_t ex = roundedFraction(dx, k, n);
      const std::int32_t ey = roundedFraction(dy, k, n);
      // Each piece is the difference between two rounded end points. A 200-unit move in three
      // pieces ends at 67, 133 and 200, which gives steps of 67, 66 and 67 that still add up to
      // 200.
      out.push_back({k == n ? s.cmd : Command::Jump, ex - lastX, ey - lastY});
      lastX = ex;
      lastY = ey;
    }
    px += lastX;
    py += lastY;
  }
  return out;
}

std::vector<UnitPoint> absolutePositions(const plan::StitchPlan& plan) {
  std::vector<UnitPoint> out;
  out.reserve(plan.stitches.size());
  UnitPoint at;
  for (const plan::Stitch& s : plan.stitches) {
    // Coordinates stored on trims, colour changes and other non-moving entries are ignored; they
    // repeat the position before them.
    if (moves(s.cmd)) at = {toMachineUnits(s.x), toMachineUnits(s.y)};
    out.push_back(at);
  }
  return out;
}

UnitExtent extentOf(std::span<const UnitPoint> points) {
  if (points.empty()) return {};
  // Starting from the first point, not from zero, keeps the origin out of the extent of a design
  // that lies away from it.
  UnitExtent e{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const UnitPoint& p : points) {
    e.minX = std::min(e.minX, p.x);
    e.minY = std::min(e.minY, p.y);
    e.maxX = std::max(e.maxX, p.x);
    e.maxY = std::max(e.maxY, p.y);
  }
  return e;
}

PositionSummary summarizePositions(const plan::StitchPlan& plan) {
  PositionSummary out;
  UnitPoint at;
  bool first = true;
  for (const plan::Stitch& s : plan.stitches) {
    if (moves(s.cmd)) at = {toMachineUnits(s.x), toMachineUnits(s.y)};
    UnitExtent& e = out.extent;
    // The first entry sets the extent. If it is a trim, its position is the starting (0, 0), so
    // the origin counts, just as in the list from absolutePositions.
    if (first) e = {at.x, at.y, at.x, at.y};
    first = false;
    e = {std::min(e.minX, at.x), std::min(e.minY, at.y), std::max(e.maxX, at.x), std::max(e.maxY, at.y)};
  }
  out.last = at;
  return out;
}

void collapseTrimJumps(std::vector<MachineRecord>& records, TrimFlavour flavour) {
  auto isJump = [&](std::size_t i, std::int32_t dx, std::int32_t dy) {
    return records[i].cmd == Command::Jump && records[i].dx == dx && records[i].dy == dy;
  };
  // kept never runs ahead of i, so writing at kept can't overwrite a record that hasn't been read
  // yet.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records.size();) {
    if (i + 2 < records.size()) {
      const bool zeros = isJump(i, 0, 0) && isJump(i + 1, 0, 0) && isJump(i + 2, 0, 0);
      const bool dstShake =
          flavour == TrimFlavour::Dst && isJump(i, 2, 2) && isJump(i + 1, -4, -4) && isJump(i + 2, 2, 2);
      // Both triples add up to a zero move (2 - 4 + 2 = 0), so replacing them with a trim leaves
      // all later positions as they were. Skipping three records means triples don't overlap: four
      // zero jumps become one trim and one jump.
      if (zeros || dstShake) {
        records[kept++] = {Command::Trim, 0, 0};
        i += 3;
        continue;
      }
    }
    records[kept++] = records[i++];
  }
  records.resize(kept);
}

std::string defaultThreadName(std::size_t index) { return "Faden " + std::to_string(index + 1); }

plan::Thread defaultThread(std::size_t index) {
  // The colours repeat after eight blocks while id and name keep counting: index 8 has the colour
  // of index 0 but is named "Faden 9".
  return {"view-" + std::to_string(index), kDefaultHex[index % 8], defaultThreadName(index), std::nullopt};
}

plan::StitchPlan recordsToPlan(std::span<const MachineRecord> records, std::span<const plan::Thread> threads,
                               double machineSpeedSpm) {
  plan::StitchPlan out;
  plan::PlanStats& st = out.stats;
  out.stitches.reserve(records.size() + 1);
  std::int64_t ux = 0, uy = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0, sewn = 0;
  for (const MachineRecord& r : records) {
    ux += r.dx;
    uy += r.dy;
    // The sum stays in integers and is divided afresh for each record, so tenths of a millimetre
    // don't gather floating-point error.
    const double x = static_cast<double>(ux) / 10, y = static_cast<double>(uy) / 10;
    if (r.cmd == Command::End) {
      out.stitches.push_back({x, y, Command::End});
      // Records after the end command are dropped and don't count in the statistics.
      break;
    }
    if (r.cmd == Command::Stitch) {
      // The first stitch starts the extent, so neither the origin nor an opening jump widens it.
      if (st.stitchCount == 0) {
        minX = maxX = x;
        minY = maxY = y;
      }
      ++st.stitchCount;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      // Sewn length counts only between two neighbouring stitches; a jump, trim or colour change
      // between them breaks the thread path. The current entry is appended further down, so back()
      // is still the previous one.
      if (!out.stitches.empty() && out.stitches.back().cmd == Command::Stitch) {
        const double ddx = x - out.stitches.back().x, ddy = y - out.stitches.back().y;
        sewn += std::sqrt(ddx * ddx + ddy * ddy);
      }
    } else if (r.cmd == Command::Jump) {
      ++st.jumpCount;
    } else if (r.cmd == Command::Trim) {
      ++st.trimCount;
    } else if (r.cmd == Command::ColorChange) {
      ++st.colorChanges;
    } else if (r.cmd == Command::Stop) {
      ++st.stops;
    }
    out.stitches.push_back({x, y, r.cmd});
  }
  // Adds the missing end at the last position. A plan without entries stays empty.
  if (!out.stitches.empty() && out.stitches.back().cmd != Command::End) {
    out.stitches.push_back({out.stitches.back().x, out.stitches.back().y, Command::End});
  }
  // Without stitches the extent, thread length and time keep their defaults. A speed of zero or
  // less gives 0 minutes and avoids the division.
  if (st.stitchCount > 0) {
    st.minX = minX;
    st.minY = minY;
    st.maxX = maxX;
    st.maxY = maxY;
    st.threadMm = sewn * 1.25 * 1.15;
    st.estMinutes = machineSpeedSpm > 0 ? st.stitchCount / machineSpeedSpm : 0;
  }
  // Only colour changes open a block, so stops add none and even an empty plan has one thread.
  // Threads beyond the block count are left out.
  const std::size_t blocks = static_cast<std::size_t>(st.colorChanges) + 1;
  out.threadOrder.reserve(blocks);
  for (std::size_t i = 0; i < blocks; ++i) {
    if (i < threads.size()) {
      plan::Thread t = threads[i];
      t.id = "file-" + std::to_string(i);
      out.threadOrder.push_back(std::move(t));
    } else {
      out.threadOrder.push_back(defaultThread(i));
    }
  }
  return out;
}

}  // namespace engine::formats
