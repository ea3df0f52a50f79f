/*
 * Compiles a whole design into a stitch plan in two stages. Assembler takes the objects in sewing
 * order (basting frames, bundled patches, then the rest), compiles them into items and gathers
 * these into colour blocks, tracking the needle so that starts, ends and hidden travel fit the
 * neighbours. Emitter then turns the blocks into stitches, jumps, trims, ties, stops and colour
 * changes, with needle state of its own. compileDesign runs both with position compensation in
 * between, since that works on blocks; compileAlone sends one object through the same path and
 * caches its polylines.
 */
#include "engine/compile/design_compile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/compile/color_parts.h"
#include "engine/compile/glyph_objects.h"
#include "engine/compile/object_compile.h"
#include "engine/compile/object_keys.h"
#include "engine/compile/planned_start.h"
#include "engine/compile/position_compensation.h"
#include "engine/compile/run_caches.h"
#include "engine/geometry/path_distance.h"
#include "engine/geometry/polyline.h"
#include "engine/ith/ith_items.h"
#include "engine/ith/ith_motifs.h"
#include "engine/ith/ith_workflow.h"
#include "engine/model/defaults.h"
#include "engine/plan/plan_builder.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/fill/hidden_travel.h"
#include "engine/stitch/quilt/quilt_after_applique.h"

namespace engine::compile {

namespace {

using model::DesignObject;
using plan::Command;
using ObjectList = std::vector<const DesignObject*>;

// Points closer than this count as the same place, so rounding noise neither causes a jump nor
// breaks a continued run.
constexpr double kSamePointMm = 1e-7;
constexpr double kMinTieMm = 0.2;
constexpr double kSoloHoopMm = 100000;
constexpr double kContinuationStepMm = 2.5;

// A value of another type, such as 1 or "true", is not converted: it gives the fallback.
bool flag(const json& j, const char* key, bool fallback) {
  return j.is_object() && j.contains(key) && j[key].is_boolean() ? j[key].get<bool>() : fallback;
}

std::string trimAfterOf(const PlanItem& run) { return run.trimAfter.empty() ? "auto" : run.trimAfter; }

// The first sewn point of a list of items, if any.
std::optional<Point> firstPoint(const Items& items) {
  for (const PlanItem& item : items) {
    if (item.isRun() && !item.points.empty()) return item.points.front();
  }
  return std::nullopt;
}

// The objects of the sequence from index `from` up to the next in-the-hoop
// object: those a compile may hide its travel under.
ObjectList upToIth(const ObjectList& seq, std::size_t from) {
  // An index past the end gives an empty list, so callers may pass k + 2 without a check.
  ObjectList later;
  for (std::size_t j = from; j < seq.size() && seq[j]->mode != "ith"; ++j) later.push_back(seq[j]);
  return later;
}

// A visible appliqué object marked as a patch (no registration mark).
bool isPatch(const DesignObject& o) {
  return o.visible && !o.registration && o.mode == "applique" && flag(o.params, "isPatch", false);
}

// Where the needle is after an object, the thread in use and what follows.
struct Needle {
  std::optional<Point> point;
  std::string colorId;
  std::string trimAfter;  // "" before anything was sewn
};

// The needle after items sewn in colorId: the last point (or last literal
// command) of the last run with points.
Needle needleAfter(const Items& items, const std::string& colorId, Needle needle) {
  // The search runs from the back past stops and empty runs. When nothing was sewn, as in a list
  // of stops, the needle passed in comes back unchanged.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->isRun() || it->points.empty()) continue;
    if (it->hasLiteral()) {
      needle.point = Point{it->literalCommands.back().x, it->literalCommands.back().y};
    } else {
      needle.point = it->points.back();
    }
    // A glyph with several threads leaves its last one in the machine, which may differ from the
    // object's colour.
    needle.colorId = it->literalThreadIds.empty() ? colorId : it->literalThreadIds.back();
    needle.trimAfter = trimAfterOf(*it);
    return needle;
  }
  return needle;
}

// Walks runs from the planned start as the emission would, counting trims
// and travel.
struct Walk {
  std::optional<Point> at;
  std::string trimAfter;
  MoveCost cost;
  double trimMm;

  void run(const PlanItem& r) {
    if (!r.isRun() || r.points.empty()) return;
    // Without a known start the first run costs nothing and just sets the position, so both
    // candidates of a comparison must be walked from the same start.
    if (at) {
      const MoveCost m = moveCost(*at, r.points.front(), r.forceTrimBefore, r.trimBefore, trimAfter, trimMm);
      cost.trims += m.trims;
      cost.distance += m.distance;
    }
    at = r.points.back();
    trimAfter = trimAfterOf(r);
  }
  // Charges the move without updating the position, so it has to be the last step of a walk.
  void moveTo(Point p) {
    if (!at) return;
    const MoveCost m = moveCost(*at, p, false, false, trimAfter, trimMm);
    cost.trims += m.trims;
    cost.distance += m.distance;
  }
};

class Assembler {
 public:
  Assembler(const model::Project& project, const CompileOptions& options, const model::Snap& snap,
            std::vector<plan::Notice>& notices)
      : project_(project),
        options_(options),
        snap_(snap),
        notices_(notices),
        freeEnds_(stitch::satin::satinFreeEnds(project.objects)) {}

  CalcResult<std::vector<ColorBlock>> run();

 private:
  const model::Project& project_;
  const CompileOptions& options_;
  const model::Snap& snap_;
  std::vector<plan::Notice>& notices_;
  const stitch::satin::SatinFreeEnds freeEnds_;
  std::vector<ColorBlock> blocks_;
  // True while the last block may take more items. It goes false after a glyph with several
  // threads, which forces the next item into a new block.
  bool open_ = false;
  Needle needle_;
  ColorBlock registration_;
  const DesignObject* firstMark_ = nullptr;
  const DesignObject* lastObject_ = nullptr;  // the object whose items were added last
  // The front-trim stop of an in-the-hoop object, due before the next
  // items that sew a stitch, and the object it belongs to.
  std::optional<PlanItem> frontTrim_;
  const DesignObject* frontTrimOwner_ = nullptr;
  // sewIth compares the count before and after its steps to learn whether the workflow sewed
  // anything.
  std::size_t sewingAdds_ = 0;  // how many item lists with a stitch were added

  PlannedStart plannedFor(const DesignObject& o) const {
    PlannedStart p;
    // The needle serves as a start hint for the same thread alone; at a change to another colour
    // the emission trims, so closeness saves no trim there.
    if (needle_.point && o.colorId == needle_.colorId) p.startNear = needle_.point;
    p.trimMm = snap_.trimThresholdMm;
    p.previousTrimAfter = needle_.trimAfter;
    return p;
  }

  CalcResult<Items> compile(const DesignObject& o, const PlannedStart* planned, const ObjectList& later) {
    return compileObjectRuns(o, snap_, planned, later, &freeEnds_);
  }

  void add(const DesignObject& o, const std::string& colorId, const Items& items);
  CalcStatus compileSequence(const ObjectList& seq);
  CalcStatus sewIth(const DesignObject& o);
  CalcStatus sewPatches(const ObjectList& patches);
  void continueFill(const DesignObject& o, Items& items, const ObjectList& seq, std::size_t k) const;
  // A quilt right after an appliqué starts where its cover ended, or notes why not.
  void joinQuilt(const DesignObject& o, Items& items) {
    if (o.mode != "quilt" || !lastObject_ || lastObject_->mode != "applique") return;
    // The last item is passed as a writable pointer into the open block, null when there is none.
    // The call therefore has to come before add, which could move the items.
    PlanItem* last =
        open_ && !blocks_.empty() && !blocks_.back().items.empty() ? &blocks_.back().items.back() : nullptr;
    if (!stitch::quilt::joinQuiltAfterApplique(*lastObject_, o, needle_.point, last, items)) {
      notices_.push_back({o.id, "quilt.joinUnavailable"});
    }
  }
  std::size_t sewColorGroup(const ObjectList& seq, std::size_t k);
  CalcResult<std::optional<Point>> endTarget(const ObjectList& seq, std::size_t k);
  void placeRegistration();
};

void Assembler::add(const DesignObject& o, const std::string& colorId, const Items& items) {
  if (items.empty()) return;
  // The waiting stop is moved out and cleared before the nested call, so it is given out once.
  // sewIth later reads the cleared field as the sign that the operator was asked.
  if (frontTrim_ && firstPoint(items)) {
    PlanItem stop = std::move(*frontTrim_);
    frontTrim_.reset();
    add(*frontTrimOwner_, frontTrimOwner_->colorId, {std::move(stop)});
  }
  if (options_.onObjectRuns) options_.onObjectRuns(o, items);
  const bool allStops = std::all_of(items.begin(), items.end(), [](const PlanItem& i) { return i.isStop(); });
  // A list made of stops joins the open block whatever its colour, so a message to the operator
  // does not cause a thread change. Lists that sew open a new block when the colour differs.
  if (!(open_ && allStops) && (!open_ || blocks_.back().colorId != colorId)) {
    blocks_.push_back({colorId, {}, {}});
    open_ = true;
  }
  if (firstPoint(items)) ++sewingAdds_;
  for (const PlanItem& item : items) {
    // The block can be closed in the middle of the list by a glyph with several threads, so it is
    // reopened per item. After a red and blue glyph in a red block, a red item starts a new block
    // instead of being sewn in blue.
    if (!open_) {
      blocks_.push_back({colorId, {}, {}});
      open_ = true;
    }
    blocks_.back().items.push_back(item);
    blocks_.back().owners.push_back(o.id);
    // A glyph with colour changes of its own ends the block: its last thread
    // need not be the block's colour.
    if (item.isRun() && item.literalThreadIds.size() > 1) open_ = false;
  }
  needle_ = needleAfter(items, colorId, needle_);
  lastObject_ = &o;
}

// A fill that follows a fill of the same colour starts with travel hidden
// under the objects sewn after the first, when such a way exists, instead
// of a jump or trim.
void Assembler::continueFill(const DesignObject& o, Items& items, const ObjectList& seq, std::size_t k) const {
  const DesignObject* prev = lastObject_;
  if (!prev || prev->mode != "fill" || o.mode != "fill" || prev->colorId != o.colorId || !needle_.point) return;
  // An explicit stop, trim or jump after the previous object wins over hidden travel: anything but
  // "auto" leaves the items as they are.
  if (prev->stopAfter || prev->trimAfter != "auto" || (needle_.trimAfter != "auto" && !needle_.trimAfter.empty())) {
    return;
  }
  if (o.startLocked || hasStitchSource(o) || hasStitchSource(*prev) || items.empty()) return;
  PlanItem& first = items.front();
  if (!first.isRun() || first.points.empty() || first.hasLiteral() || first.trimBefore || first.forceTrimBefore) {
    return;
  }
  // The list starts at k, not k + 1, because the fill itself also covers travel sewn ahead of it.
  const ObjectList later = upToIth(seq, k);
  // The shortest limit holds for both fills: with maximum lengths of 4 and 3 mm the step is 2.5
  // mm, with 4 and 2 mm it is 2 mm.
  const double step = std::min({kContinuationStepMm, stitch::fill::readFillParams(prev->params).maxStitchLenMm,
                                stitch::fill::readFillParams(o.params).maxStitchLenMm});
  const Point from = *needle_.point, to = first.points.front();
  auto route = stitch::fill::hiddenTravelBetween(from, to, *prev, later, step);
  // The route must meet the needle and the fill's first point, because the emission checks the
  // start of a continued run against the needle and would otherwise jump or trim.
  if (!route || geometry::distance(route->front(), from) > kSamePointMm ||
      geometry::distance(route->back(), to) > kSamePointMm) {
    return;
  }
  PlanItem lead = PlanItem::run(std::move(*route));
  lead.noTie = true;
  // Both the travel and the fill are marked as continued, so plainRun skips the jump and the
  // doubled first point of each. The insert comes last because it invalidates the reference first.
  lead.continueFromPrevious = true;
  first.continueFromPrevious = true;
  items.insert(items.begin(), std::move(lead));
}

// The first point the next object would sew when it started at the point of
// this object's path nearest to it.
CalcResult<std::optional<Point>> Assembler::endTarget(const ObjectList& seq, std::size_t k) {
  // Also covers k past the end, which happens when compileSequence asks about the successor of the
  // last pair.
  if (k + 1 >= seq.size()) return std::optional<Point>{};
  const DesignObject& cur = *seq[k];
  const DesignObject& next = *seq[k + 1];
  // No target is given when the next object has another colour or is an in-the-hoop workflow, and
  // the current object's end is then left open.
  if (next.colorId != cur.colorId || next.mode == "ith") return std::optional<Point>{};
  PlannedStart probe;
  // Compiling the successor from the point of this path nearest to it tells where it would really
  // begin. If no distance can be had, the first anchor of the path stands in.
  if (auto d = geometry::pathDistance(cur.path, next.path)) {
    probe.startNear = d->a;
  } else if (!cur.path.subpaths.empty() && !cur.path.subpaths[0].anchors.empty()) {
    probe.startNear = cur.path.subpaths[0].anchors[0].p;
  }
  probe.trimMm = snap_.trimThresholdMm;
  auto items = compile(next, &probe, upToIth(seq, k + 2));
  if (!items) return items.error();
  return firstPoint(*items);
}

CalcStatus Assembler::compileSequence(const ObjectList& seq) {
  std::map<std::size_t, Items> kept;  // successors compiled by the lookahead
  for (std::size_t k = 0; k < seq.size(); ++k) {
    if (const std::size_t sewn = sewColorGroup(seq, k); sewn > 0) {
      // The group sews letter k itself, so a lookahead result kept for it is dropped. The loop
      // adds one more to k: a group of 3 at k = 4 sets it to 6, and the walk goes on at 7.
      kept.erase(k);
      k += sewn - 1;
      continue;
    }
    const DesignObject& o = *seq[k];
    if (o.mode == "ith") {
      if (auto sewn = sewIth(o); !sewn) return sewn.error();
      continue;
    }
    const ObjectList later = upToIth(seq, k + 1);
    PlannedStart planned = plannedFor(o);
    auto end = endTarget(seq, k);
    if (!end) return end.error();
    planned.endNear = *end;
    Items a;
    // A kept result was already compiled to start where the chosen version of the previous object
    // ends, so it is taken over without another compile.
    if (auto it = kept.find(k); it != kept.end()) {
      a = std::move(it->second);
      kept.erase(it);
    } else {
      auto compiled = compile(o, &planned, later);
      if (!compiled) return compiled.error();
      a = std::move(*compiled);
    }
    // Trying two versions pays for neighbours in one colour; at a colour change the thread is cut
    // whatever the end point is.
    const bool lookahead = k + 1 < seq.size() && seq[k + 1]->colorId == o.colorId && seq[k + 1]->mode != "ith";
    if (lookahead) {
      const DesignObject& succ = *seq[k + 1];
      const ObjectList succLater = upToIth(seq, k + 2);
      auto succEnd = endTarget(seq, k + 1);
      if (!succEnd) return succEnd.error();
      // The successor as it would start after the given items of o.
      const auto following = [&](const Items& items) -> CalcResult<Items> {
        const Needle n = needleAfter(items, o.colorId, needle_);
        PlannedStart p;
        if (n.point && succ.colorId == n.colorId) p.startNear = n.point;
        p.endNear = *succEnd;
        p.trimMm = snap_.trimThresholdMm;
        p.previousTrimAfter = n.trimAfter;
        return compile(succ, &p, succLater);
      };
      // Walks both objects from the planned start and on to the successor's own target, so a gain
      // between the two cannot hide a longer move after them.
      const auto score = [&](const Items& x, const Items& y) {
        Walk w{planned.startNear, planned.previousTrimAfter, {}, snap_.trimThresholdMm};
        for (const PlanItem& i : x) w.run(i);
        for (const PlanItem& i : y) w.run(i);
        if (*succEnd) w.moveTo(**succEnd);
        return w.cost;
      };
      // First o is compiled as planned and the successor after it. Then o is compiled again to end
      // near the successor's first point, and the successor once more after that. The second pair
      // replaces the first when its walk is cheaper; on a tie the first stays.
      auto b = following(a);
      if (!b) return b.error();
      if (auto p = firstPoint(*b)) {
        PlannedStart again = planned;
        again.endNear = *p;
        auto a2 = compile(o, &again, later);
        if (!a2) return a2.error();
        auto b2 = following(*a2);
        if (!b2) return b2.error();
        if (cheaper(score(*a2, *b2), score(a, *b))) {
          a = std::move(*a2);
          b = std::move(b2);
        }
      }
      // Kept for the next round, so that the successor is sewn exactly as it was scored here.
      kept[k + 1] = std::move(*b);
    }
    // Both steps read the needle and the last object as the previous object left them, so they
    // must run before add updates these.
    joinQuilt(o, a);
    continueFill(o, a, seq, k);
    add(o, o.colorId, a);
  }
  return Ok{};
}

// Sews an in-the-hoop object step by step: its stops and lines, and in
// place of each motif step the step's objects, compiled as a sequence of
// their own. Once a fix step has tacked the front fabric, the operator is
// asked to trim it before the first motif stitch (unless an action of the
// workflow already asks for that).
CalcStatus Assembler::sewIth(const DesignObject& o) {
  if (auto available = checkIthAvailable(o); !available) return available.error();
  auto params = ith::readIthParams(o.params);
  if (!params) return toCalculationError(params.error(), "ith-validation", &o, true);
  // trimArmed says that a fix step has sewn front fabric which still needs trimming; trimAsked
  // says that the stop for it was really given out.
  bool trimArmed = false, trimAsked = false;
  const std::size_t sewingBefore = sewingAdds_;
  for (const ith::Step& step : params->steps) {
    if (step.kind == "finish") continue;
    if (step.kind == "motif") {
      if (trimArmed && !trimAsked) {
        json stopParams = ith::actionParams(*params, step);
        stopParams["ithStepId"] = step.id;
        // The stop is held back here, and add releases it ahead of the first items with a stitch.
        // A motif step that sews nothing thus produces no stop, and the next motif step raises it
        // again.
        frontTrim_ = PlanItem::stop("ith.action.trimFront", std::move(stopParams), o.id);
        frontTrimOwner_ = &o;
      }
      ObjectList motifs;
      // The loop goes over the project's objects, so motifs are sewn in the design's order,
      // whatever the order of the ids in the step.
      for (const DesignObject& m : project_.objects) {
        const bool named = std::find(step.objectIds.begin(), step.objectIds.end(), m.id) != step.objectIds.end();
        if (named && m.visible && isStitching(m)) motifs.push_back(&m);
      }
      if (auto sequence = compileSequence(motifs); !sequence) return sequence.error();
      // A cleared frontTrim_ means that add gave the stop out. What is left over is then dropped,
      // so that it cannot slip into a later step that is no motif.
      if (trimArmed && !frontTrim_) trimAsked = true;
      frontTrim_.reset();
      continue;
    }
    auto items = ith::ithStepItems(o, *params, step);
    if (!items) return toCalculationError(items.error(), stageOfObject(o), &o, true);
    // An explicit trim action disarms the automatic stop, and a later fix step that sews arms it
    // again.
    if (step.kind == "action" && step.messageKey == "ith.action.trimFront") trimArmed = false;
    if (step.kind == "fix" && firstPoint(*items)) trimArmed = true;
    add(o, o.colorId, *items);
  }
  // The closing stop is left out when the workflow sewed nothing or already ends with a stop,
  // which would halt the machine twice at one place.
  const bool endsWithStop = !blocks_.empty() && !blocks_.back().items.empty() && blocks_.back().items.back().isStop();
  if (o.stopAfter && sewingAdds_ > sewingBefore && !endsWithStop) {
    add(o, o.colorId, {PlanItem::stop("object.stopAfterHint", {{"name", o.name}}, o.id)});
  }
  return Ok{};
}

// Sews the stitch-font letters of one colour group that start at seq[k] by
// their reordered colour parts; answers how many objects it sewed (0 when
// seq[k] starts no group or the order does not improve).
std::size_t Assembler::sewColorGroup(const ObjectList& seq, std::size_t k) {
  const std::string group = colorGroupOf(*seq[k]);
  if (group.empty()) return 0;
  // The group is the unbroken stretch of letters with the same name. A single letter cannot gain,
  // as its parts keep their order, so it ends with the answer 0.
  std::size_t end = k + 1;
  while (end < seq.size() && colorGroupOf(*seq[end]) == group) ++end;
  const ObjectList letters(seq.begin() + static_cast<long>(k), seq.begin() + static_cast<long>(end));
  ColorOrderContext context{needle_.point, needle_.colorId, ""};
  if (end < seq.size()) {
    const DesignObject& next = *seq[end];
    // A stitch-font object starts with its glyph's first thread, which need not be the object's
    // own colour, so the change after the group is counted against that thread.
    context.endColorId = hasStitchSource(next) ? threadIdsOf(next).front() : next.colorId;
  }
  const auto parts = optimizeColorParts(letters, context);
  if (!parts) return 0;
  std::vector<std::size_t> partCount(letters.size(), 0);
  for (const ColorPart& p : *parts) ++partCount[p.object];
  for (const ColorPart& p : *parts) {
    const DesignObject& o = *letters[p.object];
    // The object's own trim setting applies after its last part; between its parts "auto" lets the
    // emission decide by distance.
    const bool last = p.index + 1 == partCount[p.object];
    add(o, p.colorId, {colorPartRun(p, last ? o.trimAfter : "auto")});
  }
  return letters.size();
}

// Sews the patches phase by phase: every placement, then every tack (after
// one stop for all patches or one per patch), one stop to trim them all,
// then every cover. The patches' own fabric stops give way to these.
CalcStatus Assembler::sewPatches(const ObjectList& patches) {
  static constexpr const char* kPhases[] = {"placement", "tack", "cover"};
  struct Patch {
    const DesignObject* object;
    Items phases[3];
    std::optional<PlanItem> stopAfter;
    // Stays -1 for a patch without runs, which no phase number equals, so its stop after is not
    // placed.
    int last = -1;  // the last phase with runs
  };
  std::vector<Patch> split;
  for (const DesignObject* o : patches) {
    // No start is planned yet, because the phases of other patches will come in between. sewPhase
    // turns each phase toward the needle when its turn comes.
    auto items = compile(*o, nullptr, {});
    if (!items) return items.error();
    Patch patch{o, {}, std::nullopt, -1};
    for (PlanItem& item : *items) {
      if (item.isStop()) {
        if (item.messageKey == "object.stopAfterHint") patch.stopAfter = std::move(item);
        continue;
      }
      // The item is moved into its phase, so the break is needed: the next comparison would read a
      // moved-from item.
      for (int k = 0; k < 3; ++k) {
        if (item.appliquePhase != kPhases[k]) continue;
        patch.phases[k].push_back(std::move(item));
        patch.last = std::max(patch.last, k);
        break;
      }
    }
    split.push_back(std::move(patch));
  }
  const json count = {
      {"count", std::count_if(split.begin(), split.end(), [](const Patch& p) { return !p.phases[1].empty(); })}};
  const bool once = project_.raw.contains("patchTackStops") && project_.raw["patchTackStops"] == "once";

  // Adds the given stops, the phase's runs and, after the patch's last phase, its own stop.
  // Planning happens right before add, because needle_ then shows where the previous patch's phase
  // ended.
  const auto sewPhase = [&](Patch& p, int k, Items before) {
    Items items = std::move(before);
    if (!p.phases[k].empty()) {
      PlannedStart planned = plannedFor(*p.object);
      rotateToPlannedStart(*p.object, p.phases[k], &planned);
      items.insert(items.end(), p.phases[k].begin(), p.phases[k].end());
    }
    if (k == p.last && p.stopAfter) items.push_back(*p.stopAfter);
    add(*p.object, p.object->colorId, items);
  };
  for (Patch& p : split) sewPhase(p, 0, {});
  int n = 0;
  const Patch* lastTacked = nullptr;
  for (Patch& p : split) {
    Items before;
    // Patches without a tack take no number. With three tacked patches the stops read 1, 2 and 3
    // of 3, or a single one comes before the first when the project asks for it once.
    if (!p.phases[1].empty()) {
      ++n;
      if (!once) {
        before.push_back(
            PlanItem::stop("patch.hint.placeFabricNth", {{"n", n}, {"count", count["count"]}}, p.object->id));
      } else if (n == 1) {
        before.push_back(PlanItem::stop("patch.hint.placeFabricAll", count, p.object->id));
      }
      lastTacked = &p;
    }
    sewPhase(p, 1, std::move(before));
  }
  // The trim stop goes ahead of the first patch with a cover. If there is none it goes to the last
  // tacked patch, whose third phase then consists of the stop, so the request is not lost.
  const Patch* trimOwner = lastTacked;
  for (const Patch& p : split) {
    if (!p.phases[2].empty()) {
      trimOwner = &p;
      break;
    }
  }
  // Without a tacked patch there is no fabric to trim, so no stop is due.
  bool trimStopDue = lastTacked != nullptr;
  for (Patch& p : split) {
    Items before;
    if (trimStopDue && &p == trimOwner) {
      before.push_back(PlanItem::stop("patch.hint.trimFabricAll", count, p.object->id));
      trimStopDue = false;
    }
    sewPhase(p, 2, std::move(before));
  }
  return Ok{};
}

// Puts the marks ahead of everything else by merging them into the first block, where they are
// sewn in that block's thread. Their own colour counts when the design has no other block.
// owners[k] names the object of items[k], so both lists have to grow in step.
void Assembler::placeRegistration() {
  if (registration_.items.empty()) return;
  if (blocks_.empty()) {
    blocks_.push_back(std::move(registration_));
    return;
  }
  ColorBlock& first = blocks_.front();
  Items items = registration_.items;
  std::vector<std::string> owners = registration_.owners;
  if (options_.stopAfterRegistration) {
    items.push_back(PlanItem::stop("multihoop.stopAlign", nullptr, firstMark_->id));
    owners.push_back(firstMark_->id);
  }
  items.insert(items.end(), first.items.begin(), first.items.end());
  owners.insert(owners.end(), first.owners.begin(), first.owners.end());
  first.items = std::move(items);
  first.owners = std::move(owners);
}

CalcResult<std::vector<ColorBlock>> Assembler::run() {
  // Objects that in-the-hoop motif steps name are sewn only inside their workflow.
  auto motifs = ith::validateIth(project_);
  if (!motifs) return motifs.error();
  const auto isMotif = [&](const DesignObject* o) { return motifs->count(o->id) > 0; };
  // Prepared parts of in-the-hoop objects are sewn apart from the design.
  std::vector<std::string> prepared;
  for (const DesignObject& o : project_.objects) {
    const json& ids = o.params.contains("preparedPartIds") ? o.params["preparedPartIds"] : json();
    if (o.mode != "ith" || !ids.is_array()) continue;
    for (const json& id : ids) {
      if (id.is_string()) prepared.push_back(id.get<std::string>());
    }
  }
  const auto isPrepared = [&](const DesignObject& o) {
    return std::find(prepared.begin(), prepared.end(), o.id) != prepared.end();
  };

  ObjectList taking;
  // With a frame root given, that workflow alone is sewn. Otherwise prepared parts are left out,
  // and a notice tells that they are sewn separately.
  if (!options_.ithFrameRootId.empty()) {
    const DesignObject* root = nullptr;
    for (const DesignObject& o : project_.objects) {
      if (o.id == options_.ithFrameRootId) root = &o;
    }
    if (!root || root->mode != "ith") return CalculationError{"ith.error.references", "", {}, "", {}};
    taking.push_back(root);
  } else {
    for (const DesignObject& o : project_.objects) {
      if (!isPrepared(o)) taking.push_back(&o);
    }
    if (!prepared.empty()) notices_.push_back({"", "ith.parts.separate"});
  }
  const auto sews = [](const DesignObject* o) { return o->visible && isStitching(*o); };

  // Basting frames go first and are skipped by the loops below. Motifs are skipped in each loop,
  // since sewIth sews them at their step.
  for (const DesignObject* o : taking) {
    if (!sews(o) || !o->bastingFrame || o->registration || isMotif(o)) continue;
    PlannedStart planned;
    if (needle_.point && o->colorId == needle_.colorId) planned.startNear = needle_.point;
    planned.trimMm = snap_.trimThresholdMm;
    auto items = compile(*o, &planned, {});
    if (!items) return items.error();
    add(*o, o->colorId, *items);
  }

  ObjectList patches;
  if (flag(project_.raw, "bundlePatches", false)) {
    for (const DesignObject* o : taking) {
      if (sews(o) && !o->bastingFrame && isPatch(*o) && !isMotif(o)) patches.push_back(o);
    }
    // Bundling a single patch has no use; when cleared, it falls into the main sequence and is
    // sewn with its own stops.
    if (patches.size() < 2) patches.clear();
  }
  if (auto sewn = sewPatches(patches); !sewn) return sewn.error();

  ObjectList main;
  for (const DesignObject* o : taking) {
    if (!sews(o) || o->bastingFrame || isMotif(o)) continue;
    if (std::find(patches.begin(), patches.end(), o) != patches.end()) continue;
    if (o->registration) {
      auto items = compile(*o, nullptr, {});
      if (!items) return items.error();
      // The first mark fixes the colour of the registration block and owns the alignment stop
      // after it.
      if (!firstMark_) {
        firstMark_ = o;
        registration_.colorId = o->colorId;
      }
      for (PlanItem& item : *items) {
        if (item.isRun()) item.noTie = true;
        registration_.items.push_back(std::move(item));
        registration_.owners.push_back(o->id);
      }
      continue;
    }
    main.push_back(o);
  }
  if (auto sequence = compileSequence(main); !sequence) return sequence.error();
  placeRegistration();

  std::vector<ColorBlock> blocks;
  // Blocks without a run, holding stops alone, are dropped, because the emission would change the
  // thread for each of them without sewing.
  for (ColorBlock& b : blocks_) {
    if (std::any_of(b.items.begin(), b.items.end(), [](const PlanItem& i) { return i.isRun(); })) {
      blocks.push_back(std::move(b));
    }
  }
  return blocks;
}

// The point `back` mm before the end of a run, along it.
Point pointBeforeEnd(const std::vector<Point>& pts, double back) {
  double left = back;
  for (std::size_t i = pts.size() - 1; i > 0; --i) {
    const double seg = geometry::distance(pts[i], pts[i - 1]);
    if (seg >= left && seg > 0) return geometry::lerp(pts[i], pts[i - 1], left / seg);
    left -= seg;
  }
  return pts.front();
}

// The point `along` mm from the start of a run.
Point pointAfterStart(const std::vector<Point>& pts, double along) {
  double left = along;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double seg = geometry::distance(pts[i - 1], pts[i]);
    // The test seg > 0 keeps doubled points from dividing by zero. On points at 0, 0.1 and 3 mm
    // with along = 0.3, the first segment takes 0.1 and the second gives the point at 0.3.
    if (seg >= left && seg > 0) return geometry::lerp(pts[i - 1], pts[i], left / seg);
    left -= seg;
  }
  return pts.back();
}

// A plain run turned toward the needle: an "open" run reversed when its end
// is nearer, a "ring" reopened at its point nearest the needle.
std::vector<Point> orientToNeedle(const PlanItem& run, const std::optional<Point>& needle) {
  if (!needle || run.points.size() < 2) return run.points;
  if (run.orient == "open") {
    const double toStart = geometry::distance(*needle, run.points.front());
    const double toEnd = geometry::distance(*needle, run.points.back());
    // The small margin keeps the given direction when both ends are equally near, so rounding
    // cannot flip the run.
    if (toEnd < toStart - 1e-9) return {run.points.rbegin(), run.points.rend()};
  } else if (run.orient == "ring" && run.points.size() > 2) {
    std::size_t best = 0;
    double bestD = geometry::distanceSquared(*needle, run.points[0]);
    // The last point is not tried, because in a closed ring it repeats the first.
    for (std::size_t k = 1; k + 1 < run.points.size(); ++k) {
      const double d = geometry::distanceSquared(*needle, run.points[k]);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return openRingAt(run.points, best);
  }
  return run.points;
}

plan::Thread threadOf(const model::Project& project, const std::string& colorId) {
  for (const model::PaletteEntry& e : project.palette) {
    if (e.id != colorId) continue;
    std::optional<plan::ThreadRef> thread;
    if (e.thread) thread = plan::ThreadRef{e.thread->manufacturer, e.thread->series, e.thread->code};
    return {e.id, e.hex, e.name, thread};
  }
  // A colour id missing from the palette still gives a usable thread: black, with the id as its
  // name.
  return {colorId, "#000000", colorId, std::nullopt};
}

// Turns colour blocks into machine commands.
class Emitter {
 public:
  Emitter(const model::Project& project, const CompileOptions& options, const model::Snap& snap)
      : project_(project),
        options_(options),
        snap_(snap),
        b_(snap.machineSpeedSpm),
        tie_(std::max(kMinTieMm, snap.tieStitchMm)) {}

  CalcResult<plan::StitchPlan> emit(const std::vector<ColorBlock>& blocks);

 private:
  const model::Project& project_;
  const CompileOptions& options_;
  const model::Snap& snap_;
  plan::PlanBuilder b_;
  double tie_;
  // Empty until the first jump or stitch. Until then there is no place to put trims, stops or the
  // end command, so these are skipped.
  std::optional<Point> needle_;
  // Set between a colour change and the next run. The thread was already tied off and trimmed at
  // the change, so that run must not trim again.
  bool colorChanged_ = false;
  std::string lastTrimAfter_ = "auto";
  // Says that the thread starts anew and needs securing: at the beginning, after a trim and after
  // a colour change.
  bool tieInDue_ = true;
  // The last run sewn, for its tie-off.
  std::vector<Point> lastPoints_;
  bool lastNoTie_ = true;
  bool lastForceTie_ = false;
  std::string lastOwner_;
  std::vector<PlanItem> pending_;  // stops waiting for the next sewing

  void stitch(Point p, const std::string& owner) {
    b_.stitch(p.x, p.y, owner);
    needle_ = p;
  }
  // Goes back tie_ mm along the last run and returns to the needle, which adds two stitches and 2
  // * tie_ of thread. It has to come before the trim; after a literal run lastNoTie_ suppresses
  // it.
  void tieOff() {
    if (!(options_.tieStitches || lastForceTie_) || !needle_ || lastPoints_.size() < 2 || lastNoTie_) return;
    const Point at = *needle_;
    stitch(pointBeforeEnd(lastPoints_, tie_), lastOwner_);
    stitch(at, lastOwner_);
    b_.sew(2 * tie_);
  }
  void trim() {
    if (needle_) b_.command(Command::Trim, needle_->x, needle_->y);
  }
  void flushStops() {
    if (needle_) {
      for (const PlanItem& s : pending_) {
        // b_.size() is read before the stop command is added, so the hint carries the plan's size
        // just ahead of its stop.
        b_.plan().stopHints.push_back({b_.size(), s.messageKey, s.params.is_null() ? "" : s.params.dump(), s.objectId});
        b_.command(Command::Stop, needle_->x, needle_->y);
      }
    }
    pending_.clear();
  }
  void jump(Point p) {
    b_.command(Command::Jump, p.x, p.y);
    needle_ = p;
  }
  // A stop before any sewing is dropped. The hint after an object gives way to other stops: it is
  // not queued when something waits already, and it is removed when another stop arrives, so the
  // operator is not halted twice at one place.
  void queueStop(const PlanItem& stop) {
    if (!needle_) return;
    const bool hint = stop.messageKey == "object.stopAfterHint";
    if (hint && !pending_.empty()) return;
    if (!hint) {
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                    [](const PlanItem& p) { return p.messageKey == "object.stopAfterHint"; }),
                     pending_.end());
    }
    pending_.push_back(stop);
  }
  CalcStatus literalRun(const PlanItem& run, const std::string& owner);
  void plainRun(const PlanItem& run, const std::string& owner);
};

CalcStatus Emitter::literalRun(const PlanItem& run, const std::string& owner) {
  const plan::Stitch& first = run.literalCommands.front();
  const Point firstPos{first.x, first.y};
  if (needle_ && !colorChanged_) {
    const bool far = geometry::distance(*needle_, firstPos) > snap_.trimThresholdMm;
    // A whole glyph is trimmed before when the previous run asks for it. A colour part, cut out of
    // its letter, is also trimmed on a move longer than the threshold, unless the previous run
    // asks for a jump.
    if (lastTrimAfter_ == "trim" || (run.literalColorPart && lastTrimAfter_ != "jump" && far)) {
      tieOff();
      trim();
    }
  }
  flushStops();
  // A run that begins with another command, such as the jump colorPartRun inserts, makes its own
  // way to the start.
  if (first.cmd == Command::Stitch && (!needle_ || geometry::distance(*needle_, firstPos) > kSamePointMm)) {
    jump(firstPos);
  }
  std::size_t thread = 0;
  for (const plan::Stitch& c : run.literalCommands) {
    const Point p{c.x, c.y};
    // In a colour part, trims and stops are written where the needle stands, not at their stored
    // point, because the parts were reordered and the needle may be elsewhere.
    const Point at = run.literalColorPart && needle_ ? *needle_ : p;
    switch (c.cmd) {
      case Command::Stitch:
        if (needle_) b_.sew(geometry::distance(*needle_, p));
        stitch(p, owner);
        break;
      case Command::Jump:
        jump(p);
        break;
      case Command::ColorChange:
        // Thread 0 was already put into threadOrder by the block, so the first colour change takes
        // id 1. A glyph with two ids and two changes ends in the error.
        if (++thread >= run.literalThreadIds.size()) {
          return CalculationError{"Stitch font colour sequence missing", "", {}, "", {}};
        }
        b_.plan().threadOrder.push_back(threadOf(project_, run.literalThreadIds[thread]));
        b_.command(c.cmd, at.x, at.y);
        break;
      case Command::Trim:
      case Command::Stop:
        b_.command(c.cmd, at.x, at.y);
        break;
      // Dropped, because emit writes one end command after the last block.
      case Command::End:
        break;
    }
  }
  lastNoTie_ = true;
  tieInDue_ = false;
  colorChanged_ = false;
  lastTrimAfter_ = trimAfterOf(run);
  return Ok{};
}

void Emitter::plainRun(const PlanItem& run, const std::string& owner) {
  const std::vector<Point> pts = orientToNeedle(run, needle_);
  // A continued run needs an unbroken thread and its first point at the needle; otherwise it is
  // treated as a run of its own.
  const bool continuing = run.continueFromPrevious && needle_ && !colorChanged_ && lastTrimAfter_ != "trim" &&
                          geometry::distance(pts.front(), *needle_) <= kSamePointMm;
  if (!continuing && needle_ && !colorChanged_) {
    const bool far = geometry::distance(pts.front(), *needle_) > snap_.trimThresholdMm;
    // A forced trim and the previous run's "trim" cut in each case. "jump" overrules trimBefore
    // and the distance, while "auto" trims for either of them.
    if (run.forceTrimBefore || lastTrimAfter_ == "trim" || (lastTrimAfter_ != "jump" && (run.trimBefore || far))) {
      tieOff();
      trim();
      tieInDue_ = true;
    }
  }
  // Stops come after the trim and before the jump, so the machine halts at the old place with the
  // thread already cut.
  flushStops();
  if (!continuing) jump(pts.front());
  const bool tieIn =
      (options_.tieStitches || run.forceTie) && (tieInDue_ || run.forceTie) && pts.size() >= 2 && !run.noTie;
  // The tie goes from the start to tie_ mm along the run and back, then on from point 1, so a run
  // of n points becomes n + 2 stitches.
  if (tieIn) {
    stitch(pts.front(), owner);
    stitch(pointAfterStart(pts, tie_), owner);
    stitch(pts.front(), owner);
    b_.sew(2 * tie_);
    for (std::size_t i = 1; i < pts.size(); ++i) stitch(pts[i], owner);
  } else {
    // A continued run begins at its second point, because the needle already stands on the first.
    for (std::size_t i = continuing ? 1 : 0; i < pts.size(); ++i) stitch(pts[i], owner);
  }
  b_.sew(geometry::polylineLength(pts, false));
  tieInDue_ = false;
  colorChanged_ = false;
  lastPoints_ = pts;
  lastNoTie_ = run.noTie;
  lastForceTie_ = run.forceTie;
  lastOwner_ = owner;
  lastTrimAfter_ = trimAfterOf(run);
}

CalcResult<plan::StitchPlan> Emitter::emit(const std::vector<ColorBlock>& blocks) {
  auto& threadOrder = b_.plan().threadOrder;
  bool endedLiteral = false;
  for (const ColorBlock& block : blocks) {
    // A glyph may end in the thread the next block wants. After a red and blue glyph, a blue block
    // finds "blue" last in threadOrder and goes on without a change command.
    const bool newThread = !(endedLiteral && !threadOrder.empty() && threadOrder.back().id == block.colorId);
    if (!threadOrder.empty() && newThread) {
      // The order matters: the tie-off needs the old thread, the trim cuts it, and waiting stops
      // belong to the old colour, so they come before the change.
      tieOff();
      trim();
      flushStops();
      if (needle_) b_.command(Command::ColorChange, needle_->x, needle_->y);
      colorChanged_ = true;
      tieInDue_ = true;
    }
    if (newThread) threadOrder.push_back(threadOf(project_, block.colorId));
    for (std::size_t k = 0; k < block.items.size(); ++k) {
      const PlanItem& item = block.items[k];
      if (item.isStop()) {
        queueStop(item);
        continue;
      }
      if (item.points.empty()) continue;
      if (item.hasLiteral()) {
        if (auto done = literalRun(item, block.owners[k]); !done) {
          CalculationError e = done.error();
          // literalRun does not know which object failed, so the owner is added here for
          // compileDesign to look up.
          e.diagnostic.objectId = block.owners[k];
          return e;
        }
        endedLiteral = true;
      } else {
        plainRun(item, block.owners[k]);
        endedLiteral = false;
      }
    }
  }
  // Waiting stops at the end are preceded by a trim, so the operator can take the work out. A
  // design that sewed nothing gets no end command.
  if (needle_) {
    tieOff();
    if (!pending_.empty()) trim();
    flushStops();
    b_.command(Command::End, needle_->x, needle_->y);
  }
  return b_.finish();
}

const DesignObject* objectById(const model::Project& project, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const DesignObject& o : project.objects) {
    if (o.id == *id) return &o;
  }
  return nullptr;
}

// In-the-hoop params of an object sewn alone: no motifs, no prepared parts.
json soloIthParams(json params) {
  if (!params.is_object()) return params;
  if (params.contains("steps") && params["steps"].is_array()) {
    for (json& step : params["steps"]) {
      if (step.is_object() && step.contains("kind") && step["kind"] == "motif") step["objectIds"] = json::array();
    }
  }
  params["preparedPartIds"] = json::array();
  params.erase("attachments");
  return params;
}

// The stitches of a plan as polylines, split at every other command.
std::vector<std::vector<Point>> stitchPolylines(const plan::StitchPlan& plan) {
  std::vector<std::vector<Point>> lines(1);
  for (const plan::Stitch& s : plan.stitches) {
    if (s.cmd == Command::Stitch) {
      lines.back().push_back({s.x, s.y});
    } else if (!lines.back().empty()) {
      // A new line is opened when the last one has points, so a trim followed by a jump splits
      // once and leaves no empty line between.
      lines.emplace_back();
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

CompileOptions compileOptionsFromJson(const json& j) {
  CompileOptions o;
  // A missing key or one of another type reads as false, so an empty object gives a plain compile.
  o.tieStitches = flag(j, "tieStitches", false);
  o.stopAfterRegistration = flag(j, "stopAfterRegistration", false);
  o.multiHoop = flag(j, "multiHoop", false);
  if (j.is_object() && j.contains("ithFrameRootId") && j["ithFrameRootId"].is_string()) {
    o.ithFrameRootId = j["ithFrameRootId"].get<std::string>();
  }
  return o;
}

CalcResult<std::vector<ColorBlock>> assembleBlocks(const model::Project& project, const CompileOptions& options,
                                                   const model::Snap& snap, std::vector<plan::Notice>& notices) {
  return Assembler(project, options, snap, notices).run();
}

CalcResult<plan::StitchPlan> emitPlan(const std::vector<ColorBlock>& blocks, const model::Project& project,
                                      const CompileOptions& options, const model::Snap& snap) {
  return Emitter(project, options, snap).emit(blocks);
}

CalcResult<plan::StitchPlan> compileDesign(const model::Project& given, const CompileOptions& options,
                                           const model::Snap& snap) {
  // In-the-hoop motif steps list what the outlines hold before anything is
  // sewn; a design whose motifs cannot be assigned is refused.
  auto normalised = ith::normalisedIthProject(given);
  if (!normalised) {
    return toCalculationError(normalised.error(), "stitch-plan",
                              objectById(given, diagnosticOf(normalised.error()).objectId));
  }
  // The normalised result may hold no project, and the given one is then used. The reference can
  // point into normalised, which has to live until the end.
  const model::Project& project = *normalised ? **normalised : given;
  const auto fail = [&](const CalculationError& e) {
    return toCalculationError(e, "stitch-plan", objectById(project, diagnosticOf(e).objectId));
  };
  const json& compensation = project.positionCompensation;
  // Bad settings are refused before the costly assembly, and so is compensation together with
  // several hoops.
  if (compensation.is_object() && flag(compensation, "enabled", false)) {
    auto settings = validatePositionSettings(compensation);
    if (!settings) return fail(settings.error());
    if (options.multiHoop) {
      CalculationError e{"position.error.multihoop", "", {}, "", {}};
      e.diagnostic.stage = "position-compensation";
      return fail(e);
    }
  }
  std::vector<plan::Notice> notices;
  auto blocks = assembleBlocks(project, options, snap, notices);
  if (!blocks) return fail(blocks.error());
  // Moves the points in the blocks before emission, so that jumps, trims and ties are worked out
  // from the compensated places.
  auto report = compensatePositions(project, *blocks, options.multiHoop, snap);
  if (!report) return fail(report.error());
  auto plan = emitPlan(*blocks, project, options, snap);
  if (!plan) return fail(plan.error());
  plan->notices = std::move(notices);
  if (*report) plan->positionCompensationJson = (*report)->dump();

  std::vector<const DesignObject*> sewing;
  for (const DesignObject& o : project.objects) {
    if (o.visible && isStitching(o)) sewing.push_back(&o);
  }
  // A single object leaves the tokens alone. compileAlone comes through here with one object and
  // would otherwise wipe the keys of the design last compiled.
  if (sewing.size() >= 2) {
    std::set<std::string>& tokens = runCaches().designTokens;
    tokens.clear();
    for (const DesignObject* o : sewing) tokens.insert(objectKey(*o, snap));
  }
  return plan;
}

model::Project oneObjectDesign(const model::DesignObject& object) {
  model::Project p;
  p.objects = {object};
  p.palette = {{object.colorId, "#000000", "", false, std::nullopt}};
  p.hoop = model::defaultHoop();
  p.positionCompensation = nullptr;
  p.generators = json::object();
  return p;
}

CalcResult<std::vector<std::vector<Point>>> compileAlone(const model::DesignObject& object, const model::Snap& snap) {
  // The key is taken from the object as given, before the copy below is made visible and stripped
  // of its references.
  const std::string key = objectKey(object, snap);
  RunCache<Polylines>& cache = runCaches().solos;
  if (const Polylines* hit = cache.get(key)) return *hit;
  model::Project p = oneObjectDesign(object);
  // The hoop measures 100000 mm, or 100 m, on each side, far larger than a design needs.
  p.hoop = {"solo", kSoloHoopMm, kSoloHoopMm, "none"};
  // A hidden object would be passed over by the assembly and give no stitches.
  p.objects[0].visible = true;
  if (object.mode == "ith") p.objects[0].params = soloIthParams(object.params);
  auto plan = compileDesign(p, {}, snap);
  // A failure is not cached, so the next call compiles again.
  if (!plan) return plan.error();
  Polylines lines = stitchPolylines(*plan);
  cache.put(key, lines);
  return lines;
}

}  // namespace engine::compile
