/*
 * Places a font glyph's stored stitches on the design and turns them into one literal run.
 * glyphItems drives the path: literalStitches asks glyphPose for the placement and maps each
 * stitch through it, then threadIdsOf supplies the thread ids. The pose comes from comparing the
 * glyph's own three frame points with the first anchors of three consecutive subpaths. Malformed
 * pose or stitch data gives an error rather than a partial glyph, while missing thread data falls
 * back to the object's colour.
 */
#include "engine/compile/glyph_objects.h"

#include <cctype>
#include <cmath>

#include "engine/geometry/region.h"

namespace engine::compile {

namespace {

// The result points into object.raw, so it is valid only as long as the object is.
const json* sourceOf(const model::DesignObject& o) {
  return o.raw.is_object() && o.raw.contains("stitchSource") && o.raw["stitchSource"].is_object()
             ? &o.raw["stitchSource"]
             : nullptr;
}

const json* glyphOf(const json& source) {
  return source.contains("glyph") && source["glyph"].is_object() ? &source["glyph"] : nullptr;
}

CalculationError plain(const char* message) { return CalculationError{message, "", {}, "", {}}; }

std::optional<Point> pointOf(const json& j) {
  if (!j.is_object() || !j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number()) {
    return std::nullopt;
  }
  const Point p{j["x"].get<double>(), j["y"].get<double>()};
  if (!geometry::inEngineRange(p)) return std::nullopt;
  return p;
}

std::string lowerHex(const json& thread) {
  std::string hex =
      thread.is_object() && thread.contains("hex") && thread["hex"].is_string() ? thread["hex"].get<std::string>() : "";
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace

Point GlyphPose::map(Point f) const { return origin + h * (f.x - frameOrigin.x) + d * (f.y - frameOrigin.y); }

bool hasStitchSource(const model::DesignObject& object) { return sourceOf(object) != nullptr; }

CalcResult<GlyphPose> glyphPose(const model::DesignObject& object) {
  const json* source = sourceOf(object);
  if (!source) return plain("Stitch font source missing");
  const json& frameSubpath = source->contains("frameSubpath") ? (*source)["frameSubpath"] : json();
  // An absent key reads as a null JSON value and fails the integer test. The sign is checked
  // before the cast to size_t, where -1 would become a huge index.
  if (!frameSubpath.is_number_integer() || frameSubpath.get<long long>() < 0) return plain("Stitch font pose missing");
  const std::size_t first = static_cast<std::size_t>(frameSubpath.get<long long>());
  Point placed[3];
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t s = first + k;
    if (s >= object.path.subpaths.size() || object.path.subpaths[s].anchors.empty())
      return plain("Stitch font pose missing");
    placed[k] = object.path.subpaths[s].anchors.front().p;
  }
  const json& frame = source->contains("frame") ? (*source)["frame"] : json();
  std::optional<Point> n, o, s;
  if (frame.is_array() && frame.size() == 3) {
    n = pointOf(frame[0]);
    o = pointOf(frame[1]);
    s = pointOf(frame[2]);
  }
  if (!n || !o || !s) return plain("Stitch font pose invalid");
  const double width = o->x - n->x;
  const double height = s->y - n->y;
  // The negated comparisons also refuse NaN, and they keep zero out of the divisions below.
  if (!(width > 0) || !(height > 0)) return plain("Stitch font pose invalid");
  // Each placed edge divided by the frame's width or height is the image of one glyph unit. With
  // frame (0, 0), (4, 0), (0, 2) and markers (10, 10), (10, 14), (8, 10), h is (0, 4) / 4 = (0, 1)
  // and d is (-2, 0) / 2 = (-1, 0).
  GlyphPose pose{placed[0], (placed[1] - placed[0]) * (1 / width), (placed[2] - placed[0]) * (1 / height), *n};
  const bool unit = std::fabs(geometry::length(pose.h) - 1) <= kGlyphPoseTolerance &&
                    std::fabs(geometry::length(pose.d) - 1) <= kGlyphPoseTolerance;
  // The side of h on which d lies is not tested, so a mirrored glyph passes.
  if (!unit || std::fabs(geometry::dot(pose.h, pose.d)) > kGlyphPoseTolerance) return plain("fonts.originalSize");
  return pose;
}

CalcResult<std::vector<plan::Stitch>> literalStitches(const model::DesignObject& object) {
  auto pose = glyphPose(object);
  if (!pose) return pose.error();
  // glyphPose has already failed for an object without a source, so sourceOf is not null here.
  const json* glyph = glyphOf(*sourceOf(object));
  if (!glyph || !glyph->contains("stitches") || !(*glyph)["stitches"].is_array())
    return plain("Stitch font source missing");
  std::vector<plan::Stitch> out;
  for (const json& s : (*glyph)["stitches"]) {
    const auto p = pointOf(s);
    const auto cmd = s.is_object() && s.contains("cmd") && s["cmd"].is_string()
                         ? plan::commandFromName(s["cmd"].get<std::string>())
                         : std::nullopt;
    if (!p || !cmd) return plain("Stitch font source missing");
    // End is skipped rather than ending the loop, so commands after it are still placed.
    if (*cmd == plan::Command::End) continue;
    const Point q = pose->map(*p);
    out.push_back({q.x, q.y, *cmd});
  }
  return out;
}

std::vector<std::string> threadIdsOf(const model::DesignObject& object) {
  const json* source = sourceOf(object);
  const json* glyph = source ? glyphOf(*source) : nullptr;
  if (!glyph || !glyph->contains("threads") || !(*glyph)["threads"].is_array() || (*glyph)["threads"].empty()) {
    return {object.colorId};
  }
  const json& threads = (*glyph)["threads"];
  const json& stored =
      source->contains("threadIds") && (*source)["threadIds"].is_array() ? (*source)["threadIds"] : json::array();
  const std::string firstHex = lowerHex(threads[0]);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < threads.size(); ++i) {
    const bool own = lowerHex(threads[i]) == firstHex;
    const bool haveStored = i < stored.size() && stored[i].is_string();
    // With colorId red, threads #FF0000 and #00ff00 and stored ids stored-1 and blue, the result
    // is red, blue: thread 0 matches itself, so its stored id goes unused.
    ids.push_back(own || !haveStored ? object.colorId : stored[i].get<std::string>());
  }
  return ids;
}

CalcResult<Items> glyphItems(const model::DesignObject& object) {
  auto commands = literalStitches(object);
  if (!commands) return commands.error();
  PlanItem run;
  for (const plan::Stitch& s : *commands) {
    if (s.cmd == plan::Command::Stitch) run.points.push_back({s.x, s.y});
  }
  // A glyph without a Stitch command, such as one of jumps alone, gives no items and no error.
  if (run.points.empty()) return Items{};
  run.literalCommands = std::move(*commands);
  run.literalThreadIds = threadIdsOf(object);
  run.noTie = true;
  run.trimAfter = object.trimAfter;
  return Items{std::move(run)};
}

}  // namespace engine::compile
