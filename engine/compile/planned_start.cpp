/*
 * Chooses how each run of an object is turned or opened and writes the chosen points back into the
 * compile items. rotateToPlannedStart picks out the runs that may change, remembers their slots
 * and passes them to orientRuns. That function collects alternatives per run through candidatesOf,
 * then links them into the cheapest chain, walking forward for the costs and backward for the
 * choice. The drawn points come first in each list and ties keep the earlier candidate, so equal
 * costs favour the drawn orientation.
 */
#include "engine/compile/planned_start.h"

#include <algorithm>
#include <numeric>

#include "engine/model/snap.h"
#include "engine/stitch/applique/applique.h"
#include "engine/stitch/running.h"
#include "engine/stitch/satin/satin_items.h"

namespace engine::compile {

namespace {

constexpr double kEqualDistanceMm = 1e-7;
// Per reference point, this many seams nearest to it become candidates.
constexpr std::size_t kSeamsPerReference = 4;

MoveCost operator+(MoveCost a, const MoveCost& b) { return {a.trims + b.trims, a.distance + b.distance}; }

bool isClosed(const std::vector<Point>& points) {
  return points.size() > 2 && geometry::distance(points.front(), points.back()) <= kRingCloseMm;
}

std::vector<Point> reversed(std::vector<Point> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

// The seams of a ring other than 0 and its last index, nearest to ref first
// (ties by lower index), at most kSeamsPerReference of them.
std::vector<int> nearestSeams(const std::vector<Point>& ring, const std::vector<int>& seams, Point ref) {
  // The last index repeats point 0, and candidatesOf adds the opening at 0 itself, so both would
  // only yield duplicates here.
  const int last = static_cast<int>(ring.size()) - 1;
  std::vector<int> usable;
  for (int s : seams) {
    if (s > 0 && s < last) usable.push_back(s);
  }
  std::stable_sort(usable.begin(), usable.end(), [&](int a, int b) {
    const double da = geometry::distanceSquared(ring[a], ref), db = geometry::distanceSquared(ring[b], ref);
    return da < db || (da == db && a < b);
  });
  if (usable.size() > kSeamsPerReference) usable.resize(kSeamsPerReference);
  return usable;
}

std::vector<std::vector<Point>> candidatesOf(const std::vector<OrientRun>& runs, std::size_t i,
                                             const PlannedStart& planned) {
  const OrientRun& run = runs[i];
  std::vector<std::vector<Point>> out{run.points};
  const bool closed = isClosed(run.points);
  if (!closed) {
    if (run.allowReverse) out.push_back(reversed(run.points));
    return out;
  }
  if (run.seams.empty()) return out;
  out.push_back(openRingAt(run.points, 0));
  std::vector<Point> refs;
  if (planned.startNear) refs.push_back(*planned.startNear);
  if (planned.endNear) refs.push_back(*planned.endNear);
  // The neighbours contribute their drawn ends, since their final orientation is not known yet.
  // The seams found this way are a shortlist, so the search returns the best of these candidates,
  // not of all seams.
  if (i > 0) {
    refs.push_back(runs[i - 1].points.front());
    refs.push_back(runs[i - 1].points.back());
  }
  if (i + 1 < runs.size()) {
    refs.push_back(runs[i + 1].points.front());
    refs.push_back(runs[i + 1].points.back());
  } else if (planned.endNear) {
    refs.push_back(*planned.endNear);
  }
  for (const Point& ref : refs) {
    for (int s : nearestSeams(run.points, run.seams, ref)) out.push_back(openRingAt(run.points, s));
  }
  return out;
}

// The seams a closed run of this object may be opened at.
std::vector<int> seamsOf(const model::DesignObject& object, const PlanItem& item) {
  if (object.mode == "quilt") return item.routeSeams;
  // Step between allowed seams. Bean stitching opens only at multiples of 3: a ring of 12 points
  // plus the closing one leaves 3, 6 and 9 after nearestSeams drops the ends.
  int every = 1;
  if (object.mode == "running") {
    using Kind = stitch::RunningStyle::Kind;
    const Kind kind = stitch::readRunningParams(object.params, model::defaultSnap()).style.kind;
    if (kind == Kind::Chain || kind == Kind::Rope || kind == Kind::Cross) return {};
    if (kind == Kind::Bean) every = 3;
  }
  if (object.mode == "applique") {
    const auto p = stitch::applique::readAppliqueParams(object.params);
    // A satin cover that starts at a concave corner must stay where it starts.
    if (p.coverStitch == "satin" && !object.path.subpaths.empty() && object.path.subpaths[0].closed &&
        stitch::satin::startsAtConcaveCorner(object.path.subpaths[0])) {
      return {};
    }
    if (p.coverStitch == "running" && p.coverRunBean && item.appliquePhase == "cover") every = 3;
  }
  std::vector<int> seams;
  for (int k = 0; k < static_cast<int>(item.points.size()); k += every) seams.push_back(k);
  return seams;
}

}  // namespace

MoveCost moveCost(Point a, Point b, bool forceTrimBefore, bool trimBefore, const std::string& previousTrimAfter,
                  double trimMm) {
  const double d = geometry::distance(a, b);
  // A forced trim or a previous "trim" wins over everything; otherwise a previous "jump"
  // suppresses both trimBefore and the distance rule. With trimMm 8, a move of exactly 8 mm costs
  // no trim and one of 8.5 mm costs one.
  const bool trim =
      forceTrimBefore || previousTrimAfter == "trim" || (previousTrimAfter != "jump" && (trimBefore || d > trimMm));
  return {trim ? 1 : 0, d};
}

bool cheaper(const MoveCost& a, const MoveCost& b) {
  // Distance decides only between equal trim counts, so 13 mm without a trim beats 9.5 mm with
  // one.
  if (a.trims != b.trims) return a.trims < b.trims;
  return a.distance < b.distance - kEqualDistanceMm;
}

std::vector<Point> openRingAt(const std::vector<Point>& ring, std::size_t d) {
  // Needs a non-empty ring, or n wraps round. With five points and d = 2 the result takes indices
  // 2, 3, 0, 1, 2, as many points as before.
  const std::size_t n = ring.size() - 1;  // without the closing point
  std::vector<Point> out;
  out.reserve(n + 1);
  for (std::size_t k = d; k < n; ++k) out.push_back(ring[k]);
  for (std::size_t k = 0; k < d; ++k) out.push_back(ring[k]);
  out.push_back(ring[d]);
  return out;
}

// Shortest path through layers of candidates: cost[i][c] is the cheapest way to reach run i in
// candidate c, from[i][c] the candidate of run i - 1 it came from. Only moves between runs are
// counted, as turning or reopening a run leaves its own length the same. Each run needs at least
// one point.
std::vector<std::vector<Point>> orientRuns(const std::vector<OrientRun>& runs, const PlannedStart& planned) {
  if (runs.empty()) return {};
  const double trimMm = planned.trimMm.value_or(kDefaultTrimMm);
  std::vector<std::vector<std::vector<Point>>> candidates;
  for (std::size_t i = 0; i < runs.size(); ++i) candidates.push_back(candidatesOf(runs, i, planned));

  std::vector<std::vector<MoveCost>> cost(runs.size());
  std::vector<std::vector<std::size_t>> from(runs.size());
  for (std::size_t c = 0; c < candidates[0].size(); ++c) {
    const auto& pts = candidates[0][c];
    cost[0].push_back(planned.startNear ? moveCost(*planned.startNear, pts.front(), runs[0].forceTrimBefore,
                                                   runs[0].trimBefore, planned.previousTrimAfter, trimMm)
                                        : MoveCost{});
    from[0].push_back(0);
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    for (const auto& pts : candidates[i]) {
      MoveCost best{};
      std::size_t bestFrom = 0;
      for (std::size_t p = 0; p < candidates[i - 1].size(); ++p) {
        const MoveCost c = cost[i - 1][p] + moveCost(candidates[i - 1][p].back(), pts.front(), runs[i].forceTrimBefore,
                                                     runs[i].trimBefore, runs[i - 1].trimAfter, trimMm);
        if (p == 0 || cheaper(c, best)) {
          best = c;
          bestFrom = p;
        }
      }
      cost[i].push_back(best);
      from[i].push_back(bestFrom);
    }
  }
  const std::size_t last = runs.size() - 1;
  std::size_t pick = 0;
  MoveCost best{};
  for (std::size_t c = 0; c < candidates[last].size(); ++c) {
    MoveCost total = cost[last][c];
    if (planned.endNear) {
      // PlannedStart carries no flags of the next object, so this move counts only the last run's
      // trimAfter and the distance.
      total =
          total + moveCost(candidates[last][c].back(), *planned.endNear, false, false, runs[last].trimAfter, trimMm);
    }
    if (c == 0 || cheaper(total, best)) {
      best = total;
      pick = c;
    }
  }
  std::vector<std::vector<Point>> chosen(runs.size());
  // Walks back from the best end. pick indexes the candidates of run i, so chosen[i] must be read
  // before pick is overwritten with the predecessor.
  for (std::size_t i = runs.size(); i-- > 0;) {
    chosen[i] = candidates[i][pick];
    pick = from[i][pick];
  }
  return chosen;
}

void rotateToPlannedStart(const model::DesignObject& object, Items& items, const PlannedStart* planned) {
  if (!planned || object.startLocked || object.registration) return;
  if (object.raw.contains("stitchSource") && object.raw["stitchSource"].is_object()) return;
  if (object.mode != "running" && object.mode != "quilt" && object.mode != "applique") return;
  std::vector<std::size_t> slots;
  std::vector<OrientRun> runs;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const PlanItem& item = items[k];
    // Literal runs are left out because their commands are emitted exactly; turning only the
    // points would make the two disagree.
    if (!item.isRun() || item.points.size() < 2 || item.hasLiteral()) continue;
    OrientRun run;
    run.points = item.points;
    if (isClosed(item.points)) run.seams = seamsOf(object, item);
    run.forceTrimBefore = item.forceTrimBefore;
    run.trimBefore = item.trimBefore;
    run.trimAfter = item.trimAfter;
    runs.push_back(std::move(run));
    slots.push_back(k);
  }
  auto chosen = orientRuns(runs, *planned);
  for (std::size_t r = 0; r < slots.size(); ++r) {
    items[slots[r]].points = std::move(chosen[r]);
    // The choice is final: clearing orient withdraws the permission to reverse or reopen the run
    // later.
    items[slots[r]].orient.clear();
  }
}

}  // namespace engine::compile
