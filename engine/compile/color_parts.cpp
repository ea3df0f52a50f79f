/*
 * Splits multi-colour letters into one part per thread and searches greedily for a sewing order
 * with fewer thread changes. colorGroupOf decides which objects may take part; optimizeColorParts
 * cuts each letter up through partsOf, notes which earlier letters each one must wait for, then
 * places one ready part at a time, staying on the current colour while it can. The new and the
 * given order are both costed by colourChanges, and the new one is returned when it is strictly
 * cheaper. colorPartRun turns a placed part into a run for the design compile.
 */
#include "engine/compile/color_parts.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

#include "engine/compile/glyph_objects.h"
#include "engine/geometry/path_distance.h"

namespace engine::compile {

namespace {

using model::DesignObject;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
std::string lowerText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const json& sourceOf(const DesignObject& o) { return o.raw["stitchSource"]; }

// The glyph's outline: the object's sub-paths before the frame markers.
model::Path outlineOf(const DesignObject& o) {
  model::Path outline;
  const json& f = sourceOf(o)["frameSubpath"];
  // A negative index is clamped to 0 before the cast, since as an unsigned number it would become
  // a huge count. A value that is no integer also gives 0 and so an empty outline.
  const std::size_t frame =
      f.is_number_integer() ? static_cast<std::size_t>(std::max<long long>(0, f.get<long long>())) : 0;
  for (std::size_t s = 0; s < frame && s < o.path.subpaths.size(); ++s) outline.subpaths.push_back(o.path.subpaths[s]);
  return outline;
}

// Jumps and trims are left out, so a long jump does not widen the extent that decides whether two
// letters touch.
geometry::Bounds stitchExtent(const std::vector<ColorPart>& parts) {
  geometry::Bounds b;
  for (const ColorPart& p : parts) {
    for (const plan::Stitch& s : p.commands) {
      if (s.cmd == plan::Command::Stitch) b.add(Point{s.x, s.y});
    }
  }
  return b;
}

// The gap on an axis is 0 where the boxes overlap on it. Boxes from x 0 to 2 and x 50 to 52 at the
// same height give dx = 48, dy = 0 and a gap of 48.
double boxGap(const geometry::Bounds& a, const geometry::Bounds& b) {
  const double dx = std::max({a.minX - b.maxX, b.minX - a.maxX, 0.0});
  const double dy = std::max({a.minY - b.maxY, b.minY - a.maxY, 0.0});
  return std::sqrt(dx * dx + dy * dy);
}

// The part must hold at least one command. partsOf refuses parts without a stitch, so for its
// parts the loop finds a point and the fallback is not reached.
Point firstStitch(const ColorPart& p) {
  for (const plan::Stitch& s : p.commands) {
    if (s.cmd == plan::Command::Stitch) return {s.x, s.y};
  }
  return {p.commands.front().x, p.commands.front().y};
}

Point lastPoint(const ColorPart& p) { return {p.commands.back().x, p.commands.back().y}; }

// The colour changes of an order, from the thread in use to the thread after it.
int colourChanges(const std::vector<const ColorPart*>& order, const ColorOrderContext& ctx) {
  // Red, blue, red, blue without a context gives 3; an endColorId of "red" adds a fourth for the
  // change back.
  int changes = 0;
  std::string current = ctx.startColorId;
  for (const ColorPart* p : order) {
    // Without a thread in use, the first part's thread is no change.
    if (p->colorId != current && !current.empty()) ++changes;
    current = p->colorId;
  }
  if (!ctx.endColorId.empty() && current != ctx.endColorId) ++changes;
  return changes;
}

// A letter's colour parts: its placed commands split at the colour changes.
std::optional<std::vector<ColorPart>> partsOf(const DesignObject& o, std::size_t index) {
  auto commands = literalStitches(o);
  if (!commands) return std::nullopt;
  const std::vector<std::string> threads = threadIdsOf(o);
  // One part exists from the start, so n colour changes give n + 1 parts. A leading or trailing
  // change leaves a part without stitches, which is refused below.
  std::vector<ColorPart> parts(1);
  for (const plan::Stitch& s : *commands) {
    if (s.cmd == plan::Command::ColorChange) {
      parts.emplace_back();
      continue;
    }
    parts.back().commands.push_back(s);
  }
  if (parts.size() != threads.size()) return std::nullopt;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const bool stitches = std::any_of(parts[k].commands.begin(), parts[k].commands.end(),
                                      [](const plan::Stitch& s) { return s.cmd == plan::Command::Stitch; });
    if (!stitches) return std::nullopt;
    parts[k].object = index;
    parts[k].index = k;
    parts[k].colorId = threads[k];
  }
  return parts;
}

}  // namespace

std::string colorGroupOf(const DesignObject& o) {
  // hasStitchSource has to be tested before sourceOf reads the key, because operator[] on a const
  // json requires that the key exists.
  if (!o.visible || o.stopAfter || o.mode != "manual" || !hasStitchSource(o)) return "";
  const json& source = sourceOf(o);
  if (!source.contains("colorOrderGroup") || !source["colorOrderGroup"].is_string()) return "";
  const json& glyph = source.contains("glyph") ? source["glyph"] : json();
  if (!glyph.is_object() || !glyph.contains("stitches") || !glyph["stitches"].is_array()) return "";
  for (const json& s : glyph["stitches"]) {
    if (s.is_object() && s.contains("cmd") && s["cmd"] == "stop") return "";
  }
  const json& threads = glyph.contains("threads") && glyph["threads"].is_array() ? glyph["threads"] : json::array();
  // Each thread is compared with the one before it, ignoring case, so "#FF0000" next to "#ff0000"
  // rules the letter out. Fewer than two threads pass.
  for (std::size_t i = 1; i < threads.size(); ++i) {
    const auto hex = [&](std::size_t k) {
      return threads[k].is_object() && threads[k].contains("hex") && threads[k]["hex"].is_string()
                 ? lowerText(threads[k]["hex"].get<std::string>())
                 : std::string();
    };
    if (hex(i) == hex(i - 1)) return "";
  }
  return source["colorOrderGroup"].get<std::string>();
}

std::optional<std::vector<ColorPart>> optimizeColorParts(const std::vector<const DesignObject*>& objects,
                                                         const ColorOrderContext& ctx) {
  std::vector<std::vector<ColorPart>> letters;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto parts = partsOf(*objects[i], i);
    if (!parts) return std::nullopt;
    letters.push_back(std::move(*parts));
  }
  // after[j]: the letters whose last part must be sewn before letter j starts.
  const std::size_t n = letters.size();
  std::vector<std::vector<std::size_t>> after(n);
  std::vector<geometry::Bounds> extents;
  for (const auto& parts : letters) extents.push_back(stitchExtent(parts));
  int exactTests = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // A letter waits for earlier letters alone, so the waiting relation has no cycles and the
    // first unfinished letter can go on.
    for (std::size_t i = 0; i < j; ++i) {
      if (boxGap(extents[i], extents[j]) > kColorPartTouchMm) continue;
      bool apart = false;
      if (++exactTests <= kMaxColorPartDistanceTests) {
        // An absent or incomplete distance does not count as apart: when in doubt, the later
        // letter waits.
        const auto d = geometry::pathDistance(outlineOf(*objects[i]), outlineOf(*objects[j]));
        apart = d && d->complete && d->distance > kColorPartTouchMm;
      }
      if (!apart) after[j].push_back(i);
    }
  }

  // From here on the orders hold pointers into letters, which must not grow or be moved from until
  // the result is copied out.
  std::vector<const ColorPart*> given;
  for (const auto& parts : letters) {
    for (const ColorPart& p : parts) given.push_back(&p);
  }
  std::vector<std::size_t> placedCount(n, 0);
  // A part is ready when as many parts of its letter are placed as its own index. A first part
  // also waits until every letter in after is complete.
  const auto ready = [&](const ColorPart& p) {
    if (placedCount[p.object] != p.index) return false;
    if (p.index > 0) return true;
    return std::all_of(after[p.object].begin(), after[p.object].end(),
                       [&](std::size_t i) { return placedCount[i] == letters[i].size(); });
  };
  std::vector<const ColorPart*> order;
  std::string colour = ctx.startColorId;
  std::optional<Point> needle = ctx.startAt;
  // Without a needle every distance is 0, and the strict comparisons below then keep the earliest
  // candidate.
  const auto distanceTo = [&](const ColorPart& p) {
    return needle ? geometry::distance(*needle, firstStitch(p)) : 0.0;
  };
  while (order.size() < given.size()) {
    std::vector<const ColorPart*> candidates;
    for (const ColorPart* p : given) {
      if (ready(*p)) candidates.push_back(p);
    }
    if (candidates.empty()) return std::nullopt;
    // Going on with the thread in use costs no change, so a new colour is picked when no ready
    // part has the current one.
    const bool keep =
        std::any_of(candidates.begin(), candidates.end(), [&](const ColorPart* p) { return p->colorId == colour; });
    if (!keep) {
      // The colour with the most ready parts; ties by the nearest first
      // stitch, then by the earliest part.
      std::map<std::string, int> counts;
      for (const ColorPart* p : candidates) ++counts[p->colorId];
      const ColorPart* best = nullptr;
      for (const ColorPart* p : candidates) {
        // With two red parts and one blue part ready, red wins on the count of 2 even when the
        // blue one is nearer.
        if (!best || counts[p->colorId] > counts[best->colorId] ||
            (counts[p->colorId] == counts[best->colorId] && distanceTo(*p) < distanceTo(*best))) {
          best = p;
        }
      }
      colour = best->colorId;
    }
    const ColorPart* chosen = nullptr;
    for (const ColorPart* p : candidates) {
      if (p->colorId == colour && (!chosen || distanceTo(*p) < distanceTo(*chosen))) chosen = p;
    }
    order.push_back(chosen);
    ++placedCount[chosen->object];
    needle = lastPoint(*chosen);
  }
  // An equal count is no gain, and the caller then keeps whole letters.
  if (colourChanges(order, ctx) >= colourChanges(given, ctx)) return std::nullopt;
  std::vector<ColorPart> out;
  for (const ColorPart* p : order) out.push_back(*p);
  return out;
}

std::optional<ColorChangeCounts> countColorChanges(const std::vector<const DesignObject*>& objects) {
  std::vector<ColorPart> parts;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto letter = partsOf(*objects[i], i);
    if (!letter) return std::nullopt;
    parts.insert(parts.end(), letter->begin(), letter->end());
  }
  const auto changes = [](const std::vector<ColorPart>& order) {
    std::vector<const ColorPart*> pointers;
    for (const ColorPart& p : order) pointers.push_back(&p);
    // The empty context leaves out changes to neighbouring objects, so both counts cover the
    // letters alone.
    return colourChanges(pointers, {});
  };
  const int given = changes(parts);
  const auto optimized = optimizeColorParts(objects, {});
  return ColorChangeCounts{given, optimized ? changes(*optimized) : given};
}

PlanItem colorPartRun(const ColorPart& part, const std::string& trimAfter) {
  PlanItem run;
  for (const plan::Stitch& s : part.commands) {
    if (s.cmd == plan::Command::Stitch) run.points.push_back({s.x, s.y});
  }
  run.literalCommands = part.commands;
  // The jump is copied out before the insert, which may move the vector's contents. The part's
  // commands must not be empty.
  if (run.literalCommands.front().cmd == plan::Command::Stitch) {
    plan::Stitch jump = run.literalCommands.front();
    jump.cmd = plan::Command::Jump;
    run.literalCommands.insert(run.literalCommands.begin(), jump);
  }
  run.literalThreadIds = {part.colorId};
  run.literalColorPart = true;
  run.noTie = true;
  run.trimAfter = trimAfter;
  return run;
}

}  // namespace engine::compile
