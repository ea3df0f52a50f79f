#include "engine/stitch/fill/rigid_copies.h"

#include <map>

#include "engine/geometry/number_text.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/placed.h"

namespace engine::stitch::fill {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxRememberedParts = 256;

struct PartRuns {
  std::string revision;
  std::vector<geometry::Line> runs;
};

bool number(const json& j, const char* key) { return j.contains(key) && j[key].is_number(); }

}  // namespace

std::optional<RigidPose> rigidPoseOf(const model::DesignObject& o) {
  if (o.genId.empty() || !o.raw.contains("patternPose") || !o.raw["patternPose"].is_object()) return std::nullopt;
  const json& pose = o.raw["patternPose"];
  if (!pose.contains("rigid") || pose["rigid"] != true || !number(pose, "part") || !number(pose, "angle") ||
      !number(pose, "x") || !number(pose, "y")) {
    return std::nullopt;
  }
  RigidPose r;
  r.part = static_cast<int>(pose["part"].get<double>());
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
  if (!pose || object.mode != "fill") return std::nullopt;
  auto inverse = geometry::invertAffine(pose->placement);
  if (!inverse) return Result<std::vector<geometry::Line>>(inverse.error());
  static std::map<std::string, PartRuns> parts;
  const std::string key = object.genId + std::string(1, '\0') + std::to_string(pose->part) + std::string(1, '\0') +
                          "compile-fill:" + num::numberToText(maxSatinStitchMm);
  auto hit = parts.find(key);
  if (hit == parts.end() || hit->second.revision != pose->revision) {
    model::DesignObject part = mapObject(object, *inverse);
    if (pose->sourceAngleDeg) part.params["angleDeg"] = *pose->sourceAngleDeg;
    FillContext ctx;
    ctx.maxSatinStitchMm = maxSatinStitchMm;
    auto runs = generateFill(part.path, readFillParams(part.params), ctx);
    if (!runs) return Result<std::vector<geometry::Line>>(runs.error());
    if (parts.size() >= kMaxRememberedParts) parts.clear();
    hit = parts.insert_or_assign(key, PartRuns{pose->revision, std::move(*runs)}).first;
  }
  std::vector<geometry::Line> placed = hit->second.runs;
  for (geometry::Line& run : placed) {
    for (geometry::Point& p : run) p = geometry::applyAffine(pose->placement, p);
  }
  return Result<std::vector<geometry::Line>>(std::move(placed));
}

}  // namespace engine::stitch::fill
