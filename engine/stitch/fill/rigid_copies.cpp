/*
 * Keeps the fill runs of each pattern part in a map that lives as long as the process, and gives
 * each copy those runs mapped by its pose. On a miss, rigidCopyRuns takes the asking copy back to
 * the part's frame and fills it there. storeMotifPart and clearMotifParts decide only which
 * entries are dropped: a stored record is compared with the next one and is not an input of the
 * fill. The maps are shared without a lock, so calls must not overlap between threads.
 */
#include "engine/stitch/fill/rigid_copies.h"

#include <map>

#include "engine/geometry/keys.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/region.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/placed.h"

namespace engine::stitch::fill {

namespace {

using nlohmann::json;

// At this size a map is emptied as a whole before the next insertion; dropped runs are simply
// computed again.
constexpr std::size_t kMaxRememberedParts = 256;

struct PartRuns {
  std::string revision;
  std::vector<geometry::Line> runs;
};

// A pose's numbers (part index, place, angles) all lie in the engine's range,
// which also keeps the part index an int.
bool number(const json& j, const char* key) {
  return j.contains(key) && j[key].is_number() && geometry::inEngineRange(j[key].get<double>());
}

// Runs per generator part and compile setting: genId, NUL, part, NUL, setting.
std::map<std::string, PartRuns>& partRuns() {
  static std::map<std::string, PartRuns> parts;
  return parts;
}

// What the page stored per generator part (genId, NUL, part).
std::map<std::string, std::string>& motifRecords() {
  static std::map<std::string, std::string> records;
  return records;
}

// The NUL keeps id and part apart: without it, "p" with part 12 and "p1" with part 2 would share
// the key "p12".
std::string partKey(const std::string& genId, int part) { return genId + std::string(1, '\0') + std::to_string(part); }

template <typename Map>
void eraseWithPrefix(Map& map, const std::string& prefix) {
  // The map is sorted, so keys with a common prefix lie side by side and the loop can stop at the
  // first one that differs.
  for (auto it = map.lower_bound(prefix); it != map.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = map.erase(it);
}

}  // namespace

std::optional<RigidPose> rigidPoseOf(const model::DesignObject& o) {
  if (o.genId.empty() || !o.raw.contains("patternPose") || !o.raw["patternPose"].is_object()) return std::nullopt;
  const json& pose = o.raw["patternPose"];
  // Only the JSON boolean true counts; a number 1 or the text "true" is no rigid pose.
  if (!pose.contains("rigid") || pose["rigid"] != true || !number(pose, "part") || !number(pose, "angle") ||
      !number(pose, "x") || !number(pose, "y")) {
    return std::nullopt;
  }
  RigidPose r;
  r.part = static_cast<int>(pose["part"].get<double>());
  // The turn about the origin comes first, then the move, so the part's origin lands exactly on
  // (x, y).
  r.placement = geometry::composeAffine(geometry::translation(pose["x"].get<double>(), pose["y"].get<double>()),
                                        geometry::rotation(pose["angle"].get<double>(), {0, 0}));
  if (pose.contains("sourceRevision") && pose["sourceRevision"].is_string()) {
    r.revision = pose["sourceRevision"].get<std::string>();
  }
  if (number(pose, "sourceAngleDeg")) r.sourceAngleDeg = pose["sourceAngleDeg"].get<double>();
  return r;
}

std::optional<Result<std::vector<geometry::Line>>> rigidCopyRuns(const model::DesignObject& object,
                                                                 double maxSatinStitchMm) {
  const auto pose = rigidPoseOf(object);
  // An empty optional means the object is no rigid copy; an error inside the Result means it is
  // one but could not be filled.
  if (!pose || object.mode != "fill") return std::nullopt;
  auto inverse = geometry::invertAffine(pose->placement);
  if (!inverse) return Result<std::vector<geometry::Line>>(inverse.error());
  std::map<std::string, PartRuns>& parts = partRuns();
  // The satin limit is part of the key, so runs computed under one setting do not serve another.
  const std::string key =
      partKey(object.genId, pose->part) + std::string(1, '\0') + "compile-fill:" + num::numberToText(maxSatinStitchMm);
  auto hit = parts.find(key);
  if (hit == parts.end() || hit->second.revision != pose->revision) {
    // The first copy to ask supplies the outline and params; later copies of that revision reuse
    // its runs even when their own path differs.
    model::DesignObject part = mapObject(object, *inverse);
    // The recorded angle replaces the one mapped back through the inverse, so the rows run at the
    // part's own angle without rounding from the transforms.
    if (pose->sourceAngleDeg) part.params["angleDeg"] = *pose->sourceAngleDeg;
    FillContext ctx;
    ctx.maxSatinStitchMm = maxSatinStitchMm;
    auto runs = generateFill(part.path, readFillParams(part.params), ctx);
    // A failure is not remembered, so the next call tries again.
    if (!runs) return Result<std::vector<geometry::Line>>(runs.error());
    if (parts.size() >= kMaxRememberedParts) parts.clear();
    hit = parts.insert_or_assign(key, PartRuns{pose->revision, std::move(*runs)}).first;
  }
  // Mapped on a copy, because the remembered runs must stay in the part's frame for the next pose.
  std::vector<geometry::Line> placed = hit->second.runs;
  for (geometry::Line& run : placed) {
    for (geometry::Point& p : run) p = geometry::applyAffine(pose->placement, p);
  }
  return Result<std::vector<geometry::Line>>(std::move(placed));
}

void storeMotifPart(const std::string& genId, int part, const model::Path& path, const json& params,
                    const std::string& revision) {
  const std::string key = partKey(genId, part);
  std::string record = geometry::pathKey(path) + "\n" + params.dump() + "\n" + revision;
  auto& records = motifRecords();
  if (const auto it = records.find(key); it != records.end() && it->second == record) return;
  if (records.size() >= kMaxRememberedParts) records.clear();
  records[key] = std::move(record);
  // The closing NUL limits this to one part, under every setting: the prefix for part 1 does not
  // match part 12.
  eraseWithPrefix(partRuns(), key + std::string(1, '\0'));
}

void clearMotifParts(const std::string& genId) {
  const std::string prefix = genId + std::string(1, '\0');
  eraseWithPrefix(motifRecords(), prefix);
  eraseWithPrefix(partRuns(), prefix);
}

}  // namespace engine::stitch::fill
