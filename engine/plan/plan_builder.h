// Building a stitch plan: stitches and commands are appended in sewing order
// while the builder keeps the statistics and the owner ranges.
//
//   PlanBuilder b(snap.machineSpeedSpm);
//   b.stitch(0, 0, "obj-1");
//   b.stitch(2.5, 0, "obj-1");
//   b.sew(2.5);                      // the run's polyline length
//   b.command(Command::Trim, 2.5, 0);
//   StitchPlan plan = b.finish();    // adds "end", fills stats.threadMm, estMinutes
#pragma once

#include <string>
#include <vector>

#include "engine/plan/stitch_plan.h"

namespace engine::plan {

// The thread length of a sewn length: thread runs over and under the fabric.
inline constexpr double kThreadPerSewnMm = 1.25 * 1.15;

class PlanBuilder {
 public:
  explicit PlanBuilder(double machineSpeedSpm);

  // A needle penetration owned by objectId ("" for none): extends the last
  // owner range when the previous entry is a stitch of the same object.
  void stitch(double x, double y, const std::string& objectId);
  // Any command but "stitch" (a stitch given here counts as ownerless).
  void command(Command cmd, double x, double y);
  // Adds to the sewn length: a run's polyline length, twice a tie's length,
  // or a literal stitch's distance from the previous needle position.
  void sew(double mm);

  // The plan so far (thread order, stop hints and notices are filled in here).
  StitchPlan& plan() { return plan_; }
  std::size_t size() const { return plan_.stitches.size(); }

  // Ends a non-empty plan with "end" at the last position (unless it already
  // ends so) and completes the statistics. An empty plan stays empty.
  StitchPlan finish();

 private:
  StitchPlan plan_;
  double machineSpeedSpm_;
  double sewnMm_ = 0;
};

// Statistics of a plan given only as commands (a plan read from a machine
// file): counts and extent as PlanBuilder keeps them, and the sewn length as
// the distance of every stitch from the previous needle position.
PlanStats statsOfStitches(const std::vector<Stitch>& stitches, double machineSpeedSpm);

// The "stitch" commands inside each object's owner ranges, in plan order,
// as (objectId, stitches) pairs in order of each object's first range.
std::vector<std::pair<std::string, std::vector<Stitch>>> stitchesByObject(const StitchPlan& plan);

}  // namespace engine::plan
