/*
 * Collects a stitch plan entry by entry and derives its statistics, either while a PlanBuilder is
 * appending or afterwards from a bare stitch list. Both ways share the same helpers for counts,
 * extent, thread length and time, so their figures follow the same rules. They differ in the sewn
 * length: the builder trusts what callers pass to sew, while statsOfStitches measures it from
 * positions.
 */
#include "engine/plan/plan_builder.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine::plan {

namespace {

void countCommand(PlanStats& s, Command cmd) {
  switch (cmd) {
    case Command::Stitch:
      s.stitchCount += 1;
      break;
    case Command::Jump:
      s.jumpCount += 1;
      break;
    case Command::Trim:
      s.trimCount += 1;
      break;
    case Command::ColorChange:
      s.colorChanges += 1;
      break;
    case Command::Stop:
      s.stops += 1;
      break;
    case Command::End:
      break;
  }
}

// Call this after countCommand has counted the same stitch: a count of 1 is how the first stitch
// is recognised.
void widenExtent(PlanStats& s, double x, double y) {
  // The first stitch sets the extent; an empty plan keeps it at 0.
  if (s.stitchCount == 1) {
    s.minX = s.maxX = x;
    s.minY = s.maxY = y;
    return;
  }
  s.minX = std::min(s.minX, x);
  s.maxX = std::max(s.maxX, x);
  s.minY = std::min(s.minY, y);
  s.maxY = std::max(s.maxY, y);
}

void completeStats(PlanStats& s, double sewnMm, double machineSpeedSpm) {
  s.threadMm = sewnMm * kThreadPerSewnMm;
  // 1600 stitches at 800 per minute give 2 minutes; a speed of 0 or less gives 0.
  s.estMinutes = machineSpeedSpm > 0 ? s.stitchCount / machineSpeedSpm : 0;
}

}  // namespace

PlanBuilder::PlanBuilder(double machineSpeedSpm) : machineSpeedSpm_(machineSpeedSpm) {}

void PlanBuilder::stitch(double x, double y, const std::string& objectId) {
  auto& stitches = plan_.stitches;
  auto& owners = plan_.owners;
  const std::size_t index = stitches.size();
  // Ranges end one past their last stitch, so a range can grow only if it ends exactly here. A
  // trim or jump in between takes up an index and forces a new range, even for the same object.
  const bool extends = !owners.empty() && owners.back().end == index && owners.back().objectId == objectId;
  stitches.push_back({x, y, Command::Stitch});
  if (extends) {
    owners.back().end = index + 1;
  } else {
    owners.push_back({index, index + 1, objectId});
  }
  countCommand(plan_.stats, Command::Stitch);
  widenExtent(plan_.stats, x, y);
}

void PlanBuilder::command(Command cmd, double x, double y) {
  if (cmd == Command::Stitch) {
    stitch(x, y, "");
    return;
  }
  plan_.stitches.push_back({x, y, cmd});
  countCommand(plan_.stats, cmd);
}

void PlanBuilder::sew(double mm) { sewnMm_ += mm; }

StitchPlan PlanBuilder::finish() {
  auto& stitches = plan_.stitches;
  if (!stitches.empty() && stitches.back().cmd != Command::End) {
    stitches.push_back({stitches.back().x, stitches.back().y, Command::End});
  }
  completeStats(plan_.stats, sewnMm_, machineSpeedSpm_);
  // The plan is moved out, so the builder is spent after this call.
  return std::move(plan_);
}

PlanStats statsOfStitches(const std::vector<Stitch>& stitches, double machineSpeedSpm) {
  PlanStats s;
  double sewn = 0;
  bool havePosition = false;
  double px = 0, py = 0;
  for (const Stitch& st : stitches) {
    countCommand(s, st.cmd);
    if (st.cmd == Command::Stitch) {
      widenExtent(s, st.x, st.y);
      if (havePosition) {
        const double dx = st.x - px, dy = st.y - py;
        sewn += std::sqrt(dx * dx + dy * dy);
      }
    }
    // Jumps move the needle without sewing. After a stitch at (0, 0), a jump to (10, 0) and a
    // stitch at (12, 0), 2 mm are sewn. Positions of trims, colour changes and stops are ignored.
    if (st.cmd == Command::Stitch || st.cmd == Command::Jump) {
      px = st.x;
      py = st.y;
      havePosition = true;
    }
  }
  completeStats(s, sewn, machineSpeedSpm);
  return s;
}

std::vector<std::pair<std::string, std::vector<Stitch>>> stitchesByObject(const StitchPlan& plan) {
  std::vector<std::pair<std::string, std::vector<Stitch>>> out;
  std::map<std::string, std::size_t> slot;  // objectId -> index in out
  for (const OwnerRange& r : plan.owners) {
    // The slot is taken before the push, so it is the index the new entry will get. Owners A, B, A
    // give two entries, A holding the stitches of both its ranges.
    auto [it, added] = slot.try_emplace(r.objectId, out.size());
    if (added) out.push_back({r.objectId, {}});
    auto& list = out[it->second].second;
    const std::size_t end = std::min(r.end, plan.stitches.size());
    for (std::size_t i = r.start; i < end; ++i) {
      if (plan.stitches[i].cmd == Command::Stitch) list.push_back(plan.stitches[i]);
    }
  }
  return out;
}

}  // namespace engine::plan
