/*
 * Turns one design object into its sewing items, reusing cached results. compileObjectRuns is the
 * way in: it checks the in-the-hoop kind, then compiles the object directly, or compiles a
 * prototype and maps it through the object's placement. Both ways go through cachedObjectRuns,
 * which calls objectRuns only when compileKey finds no entry. Equal keys share items, so the key
 * has to cover what objectRuns depends on. Errors are passed up as values and get the object's
 * stage at the end.
 */
#include "engine/compile/object_compile.h"

#include "engine/compile/glyph_objects.h"
#include "engine/compile/mode_generators.h"
#include "engine/compile/object_keys.h"
#include "engine/compile/run_caches.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/number_text.h"
#include "engine/stitch/fill/covers.h"
#include "engine/stitch/fill/placed.h"

namespace engine::compile {

namespace {

using num::numberToText;

// The pointer leads into the object's own raw JSON, so it is valid only while that object lives
// unchanged.
const json* stitchSourceOf(const model::DesignObject& o) {
  return o.raw.contains("stitchSource") && o.raw["stitchSource"].is_object() ? &o.raw["stitchSource"] : nullptr;
}

std::string text(const json& j, const char* key) {
  if (!j.contains(key)) return "";
  if (j[key].is_string()) return j[key].get<std::string>();
  if (j[key].is_number()) return numberToText(j[key].get<double>());
  return "";
}

// fontId/contentVersion/character/colorId/threadIds of a stitch-font object, else "-".
std::string fontLine(const model::DesignObject& o) {
  const json* source = stitchSourceOf(o);
  if (!source) return "-";
  std::string threads;
  if (source->contains("threadIds") && (*source)["threadIds"].is_array()) {
    for (const json& id : (*source)["threadIds"]) {
      if (!threads.empty()) threads += ",";
      threads += id.is_string() ? id.get<std::string>() : "";
    }
  }
  // A missing or malformed glyph becomes an empty object, so its character adds an empty part to
  // the line instead of failing.
  const json glyph = source->contains("glyph") && (*source)["glyph"].is_object() ? (*source)["glyph"] : json::object();
  // Font f, version 1, character A, colour red and threads t1 and t2 give "f/1/A/red/t1,t2".
  return text(*source, "fontId") + "/" + text(*source, "contentVersion") + "/" + text(glyph, "character") + "/" +
         o.colorId + "/" + threads;
}

// The dash keeps a missing point apart from a real point at the origin.
std::string pointOrDash(const std::optional<Point>& p) {
  return p ? numberToText(p->x) + "," + numberToText(p->y) : "-";
}

// A hit is returned as a copy, so the caller may change the items without touching the cache.
// Failures are not stored, so the same object is compiled again next time.
CalcResult<Items> cachedObjectRuns(const model::DesignObject& o, const model::Snap& snap, const PlannedStart* planned,
                                   const std::vector<const model::DesignObject*>& later,
                                   const stitch::satin::SatinFreeEnds* freeEnds) {
  const std::string key = compileKey(o, snap, planned, freeEnds, later);
  RunCache<Items>& cache = runCaches().items;
  if (const Items* hit = cache.get(key)) return *hit;
  auto items = objectRuns(o, snap, planned, later, freeEnds);
  if (items) cache.put(key, *items);
  return items;
}

// Needs object.stitchPlacement to be set; compileObjectRuns calls it only then. The prototype is
// compiled without a planned start, because that start refers to the placed object. It is applied
// last, once the points have been mapped.
CalcResult<Items> placedObjectRuns(const model::DesignObject& o, const model::Snap& snap, const PlannedStart* planned,
                                   const std::vector<const model::DesignObject*>& later,
                                   const stitch::satin::SatinFreeEnds* freeEnds) {
  auto prototype = placementPrototype(o, later, freeEnds);
  if (!prototype) return prototype.error();
  auto items = cachedObjectRuns(prototype->object, snap, nullptr, prototype->laterObjects(), prototype->freeEndTest());
  if (!items) return items.error();
  const geometry::Affine& m = *o.stitchPlacement;
  for (PlanItem& item : *items) {
    // A stop has no points to map, but it must name this object and not the prototype.
    if (item.isStop()) {
      item.objectId = o.id;
      continue;
    }
    for (Point& p : item.points) p = geometry::applyAffine(m, p);
    // Literal commands hold their own coordinates beside the run's points. Both need the same
    // mapping, or the two would drift apart.
    for (plan::Stitch& s : item.literalCommands) {
      const Point q = geometry::applyAffine(m, {s.x, s.y});
      s.x = q.x;
      s.y = q.y;
    }
  }
  rotateToPlannedStart(o, *items, planned);
  return items;
}

// A stop can be the last item itself, or the last command of the last run's literal commands.
// Items after that run that are not runs are passed over, and a last run without literal commands
// answers false.
bool endsWithStop(const Items& items) {
  if (items.empty()) return false;
  if (items.back().isStop()) return true;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->isRun()) continue;
    return it->hasLiteral() && it->literalCommands.back().cmd == plan::Command::Stop;
  }
  return false;
}

bool anyRunHasPoints(const Items& items) {
  for (const PlanItem& item : items) {
    if (item.isRun() && !item.points.empty()) return true;
  }
  return false;
}

}  // namespace

bool ithKindAvailable(std::string_view kind) {
  return kind == "turn-flat" || kind == "turn-filled" || kind == "raw-edge" || kind == "envelope";
}

// Parameters of other modes pass. For "ith", a missing kind or one that is not a string becomes
// the empty string, which is refused like an unknown kind.
CalcStatus checkIthParams(const json& params) {
  if (!params.is_object() || !params.contains("mode") || params["mode"] != "ith") return Ok{};
  const std::string kind =
      params.contains("kind") && params["kind"].is_string() ? params["kind"].get<std::string>() : "";
  if (ithKindAvailable(kind)) return Ok{};
  CalculationError e = ithError("unavailable", "");
  e.diagnostic.stage = "ith-validation";
  return e;
}

CalcStatus checkIthAvailable(const model::DesignObject& object) {
  if (!object.visible || object.mode != "ith") return Ok{};
  auto checked = checkIthParams(object.params);
  if (!checked) return toCalculationError(checked.error(), "ith-validation", &object, true);
  return Ok{};
}

bool isStitching(const model::DesignObject& object) { return !object.mode.empty() && object.mode != "none"; }

// A stitch source takes precedence over the mode, so such an object needs no mode generator. The
// steps after generating have a fixed order: short runs go first, so that the object's trim lands
// on a run that remains, and the start is moved last.
CalcResult<Items> objectRuns(const model::DesignObject& o, const model::Snap& snap, const PlannedStart* planned,
                             const std::vector<const model::DesignObject*>& later,
                             const stitch::satin::SatinFreeEnds* freeEnds) {
  CalcResult<Items> generated = Items{};
  if (hasStitchSource(o)) {
    generated = glyphItems(o);
  } else {
    const ModeGenerator generate = generatorOf(o.mode);
    if (!generate) return unavailable("the stitch mode \"" + o.mode + "\"");
    generated = generate(ModeInput{o, snap, planned, later, freeEnds});
  }
  if (!generated) return generated.error();
  // Glyph items are left unspread even when the object's mode is one that spreads.
  const bool spread = !hasStitchSource(o) && modeSpreads(o.mode);
  Items items;
  for (PlanItem& item : *generated) {
    if (item.isRun() && item.points.size() < 2) continue;
    // Runs with literal commands keep their points, since only the points would move and not the
    // commands.
    if (spread && item.isRun() && !item.hasLiteral()) item.points = spreadTinySteps(item.points);
    items.push_back(std::move(item));
  }
  // The object's choice replaces the trim the generator set, but only on the last run; stops
  // behind it are skipped. In-the-hoop objects keep the trims of their generator.
  if (o.mode != "ith" && o.trimAfter != "auto") {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (it->isRun()) {
        it->trimAfter = o.trimAfter;
        break;
      }
    }
  }
  rotateToPlannedStart(o, items, planned);
  return items;
}

// The free ends enter the key only for these satins, so a neighbour's change does not cost other
// objects their cached items.
bool isAutoCapped(const model::DesignObject& o) {
  return o.mode == "satin" && o.params.contains("cap") && o.params["cap"] == "auto";
}

// Gives two lines of the key. With a cover signature S, a fill with coverThin gives "S" twice, and
// other objects give "-" and then "S".
std::string coverKeyLines(const model::DesignObject& o, const std::vector<const model::DesignObject*>& laterObjects) {
  const bool coverThin = o.mode == "fill" && o.params.contains("coverThin") && o.params["coverThin"] == true;
  const std::string covers = stitch::fill::fillCoverSignature(o, laterObjects);
  return (coverThin ? covers : "-") + "\n" + covers;
}

// Anything new that objectRuns reads needs a line here, or a changed object would get stale items.
// Absent values are written as "-" to keep each line's place. The "planned" line separates a plan
// with no points from no plan at all.
std::string compileKey(const model::DesignObject& o, const model::Snap& snap, const PlannedStart* planned,
                       const stitch::satin::SatinFreeEnds* freeEnds,
                       const std::vector<const model::DesignObject*>& laterObjects) {
  const std::string lines[] = {
      o.id,
      fontLine(o),
      pathKey(o.path, keepsExactPath(o)),
      canonicalJson(o.params),
      o.trimAfter.empty() ? "-" : o.trimAfter,
      o.startLocked ? "1" : "0",
      planned ? "planned" : "-",
      numberToText(snap.maxSatinStitchMm) + "|" + numberToText(snap.runningDynamicStrength),
      isAutoCapped(o) && freeEnds ? freeEnds->signature() : "-",
      pointOrDash(planned ? planned->startNear : std::nullopt),
      pointOrDash(planned ? planned->endNear : std::nullopt),
      planned && planned->trimMm ? numberToText(*planned->trimMm) : "-",
      planned && !planned->previousTrimAfter.empty() ? planned->previousTrimAfter : "-",
      coverKeyLines(o, laterObjects),
  };
  std::string key;
  for (const std::string& line : lines) {
    if (!key.empty()) key += "\n";
    key += line;
  }
  return key;
}

// The pointers lead into covers, so the prototype must outlive the list and its covers must not
// change meanwhile.
std::vector<const model::DesignObject*> PlacementPrototype::laterObjects() const {
  std::vector<const model::DesignObject*> later;
  later.reserve(covers.size());
  for (const model::DesignObject& c : covers) later.push_back(&c);
  return later;
}

// Brings the object's surroundings into the prototype's frame as well: the covers for fills only,
// and the free ends when there are some. The object must have a stitchPlacement, which is read
// without a test.
CalcResult<PlacementPrototype> placementPrototype(const model::DesignObject& object,
                                                  const std::vector<const model::DesignObject*>& laterObjects,
                                                  const stitch::satin::SatinFreeEnds* freeEnds) {
  auto prototype = stitch::fill::placedObject(object);
  if (!prototype) return fromError(prototype.error());
  PlacementPrototype out{std::move(*prototype), {}, std::nullopt};
  if (object.mode == "fill") {
    auto covers = stitch::fill::placedCovers(object, laterObjects);
    if (!covers) return fromError(covers.error());
    out.covers = std::move(*covers);
  }
  if (freeEnds) out.freeEnds = stitch::satin::placedFreeEnds(*freeEnds, *object.stitchPlacement, object.id);
  return out;
}

// The in-the-hoop check comes before the cache is asked, so an unavailable kind never reaches a
// generator.
CalcResult<Items> compileObjectRuns(const model::DesignObject& object, const model::Snap& snap,
                                    const PlannedStart* planned,
                                    const std::vector<const model::DesignObject*>& laterObjects,
                                    const stitch::satin::SatinFreeEnds* freeEnds) {
  if (auto ith = checkIthAvailable(object); !ith) return ith.error();
  auto items = object.stitchPlacement ? placedObjectRuns(object, snap, planned, laterObjects, freeEnds)
                                      : cachedObjectRuns(object, snap, planned, laterObjects, freeEnds);
  if (!items) return toCalculationError(items.error(), stageOfObject(object), &object, true);
  // The stop is added after the cache, so stopAfter and the object's name need no place in the
  // key. An object without stitches gets no stop, and one that already ends with a stop gets no
  // second one.
  if (object.stopAfter && anyRunHasPoints(*items) && !endsWithStop(*items)) {
    items->push_back(PlanItem::stop("object.stopAfterHint", {{"name", object.name}}, object.id));
  }
  return items;
}

}  // namespace engine::compile
