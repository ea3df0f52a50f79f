// Parity cases of the stitch-block edits: re-spacing, and recognising
// lines and fills (with their outline on the grid), whose every double must
// agree between the two builds.
#include "engine/geometry/raster_outline.h"
#include "engine/parity/cases.h"
#include "engine/plan/fill_detection.h"
#include "engine/plan/stitch_blocks.h"

namespace engine::parity {
namespace {

using geometry::Point;

// Reads a list of [x, y] pairs. An entry of another shape is dropped and the rest kept, and
// anything but an array gives an empty list.
std::vector<Point> pointsFromJson(const json& j) {
  std::vector<Point> out;
  if (!j.is_array()) return out;
  for (const json& p : j)
    if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
      out.push_back({p[0].get<double>(), p[1].get<double>()});
  return out;
}

// [[x, y, "command"], ...]; entries with an unknown command are left out.
std::vector<plan::Stitch> stitchesFromJson(const json& j) {
  std::vector<plan::Stitch> out;
  if (!j.is_array()) return out;
  for (const json& s : j) {
    // The shape is tested before the values are read, because get on a value of the wrong type is
    // an error in the JSON library.
    if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_string()) continue;
    const auto cmd = plan::commandFromName(s[2].get<std::string>());
    if (cmd) out.push_back({s[0].get<double>(), s[1].get<double>(), *cmd});
  }
  return out;
}

// Coordinates go out through bits rather than as plain JSON numbers, since the results are
// compared double for double.
json pointsBits(const std::vector<Point>& points) {
  json out = json::array();
  for (const Point& p : points) out.push_back(json::array({bits(p.x), bits(p.y)}));
  return out;
}

// One list per ring, in the order the rings came.
json ringsBits(const geometry::Rings& rings) {
  json out = json::array();
  for (const auto& r : rings) out.push_back(pointsBits(r));
  return out;
}

double numberArg(const json& args, const char* key, double fallback) {
  // contains must come first: the const subscript has no defined result for an absent key.
  return args.contains(key) && args[key].is_number() ? args[key].get<double>() : fallback;
}

}  // namespace

// Runs respaceStitches on the case's stitches. The fallbacks 5, 0.6 and 0.2 repeat the defaults of
// Respacing, so a change there needs the same change here.
json blocksRespaceCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need stitches"}};
  const auto out = plan::respaceStitches(
      stitchesFromJson(args["stitches"]),
      {numberArg(args, "maxLen", 5), numberArg(args, "minLen", 0.6), numberArg(args, "devTol", 0.2)});
  json list = json::array();
  for (const plan::Stitch& s : out)
    list.push_back(json::array({bits(s.x), bits(s.y), std::string(plan::commandName(s.cmd))}));
  return list;
}

json blocksDetectSpineCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need points"}};
  const auto spine = plan::detectSpine(pointsFromJson(args["points"]));
  // Finding no spine is a valid outcome and is reported as null, distinct from the error object
  // for unusable arguments.
  if (!spine) return nullptr;
  return {{"spine", pointsBits(spine->spine)}, {"multiplier", bits(spine->multiplier)}};
}

// Like the spine case, gives null when no fill is recognised; otherwise the angle, spacing and
// boundary rings go out as bits.
json blocksDetectFillCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need stitches"}};
  const auto fill = plan::detectFill(stitchesFromJson(args["stitches"]));
  if (!fill) return nullptr;
  return {{"angleRad", bits(fill->angleRad)},
          {"spacingMm", bits(fill->spacingMm)},
          {"boundary", ringsBits(fill->boundary)}};
}

// Outlines the points directly, so the grid outline is compared even for clouds on which fill
// detection would not reach it.
json blocksRasterOutlineCase(const json& args) {
  if (!args.is_object()) return {{"error", "args need points"}};
  return ringsBits(
      geometry::rasterOutline(pointsFromJson(args["points"]), {numberArg(args, "reach", 0.85), std::nullopt}));
}

}  // namespace engine::parity
