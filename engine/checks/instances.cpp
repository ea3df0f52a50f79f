#include "engine/checks/instances.h"

#include <algorithm>
#include <cmath>

#include "engine/compile/glyph_objects.h"
#include "engine/compile/object_compile.h"
#include "engine/compile/run_caches.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/stitch/fill/placed.h"

namespace engine::checks {

namespace {

constexpr double kDepthStart = 0.07;
constexpr double kDepthSpan = 0.86;
constexpr double kDepthWithinObject = 0.95;
// The colour of a thread the palette does not know.
constexpr const char* kUnknownThreadHex = "#808080";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hexOfId(const HexOf& hexOf, const std::string& id) {
  auto it = hexOf.find(id);
  return it == hexOf.end() ? std::string() : it->second;
}

// A glyph's literal commands split at jumps, trims and colour changes; each
// colour part takes its thread's colour, or the object's when the palette
// does not know the thread.
void appendLiteralRuns(const compile::PlanItem& item, const std::string& objectHex, const HexOf& hexOf,
                       ObjectRuns& out) {
  std::size_t part = 0;
  auto hexOfPart = [&] {
    if (part < item.literalThreadIds.size()) {
      std::string hex = hexOfId(hexOf, item.literalThreadIds[part]);
      if (!hex.empty()) return hex;
    }
    return objectHex;
  };
  ColoredRun run{hexOfPart(), {}};
  auto close = [&] {
    if (run.points.size() > 1) out.push_back(run);
    run.points.clear();
  };
  for (const plan::Stitch& s : item.literalCommands) {
    switch (s.cmd) {
      case plan::Command::Stitch: run.points.push_back({s.x, s.y}); break;
      case plan::Command::ColorChange:
        close();
        ++part;
        run.hex = hexOfPart();
        break;
      default: close(); break;
    }
  }
  close();
}

// The runs of a placed copy: its prototype's runs, remembered once for all
// copies of the same source (and seeded to the page), mapped by the copy's
// matrix. A fill's later objects are seen in the prototype's frame, where
// it hides its travel under them.
compile::Polylines placedRuns(const model::DesignObject& object,
                              const std::vector<const model::DesignObject*>& laterObjects, const model::Snap& snap) {
  auto prototype = compile::placementPrototype(object);
  if (!prototype) return {};
  std::vector<model::DesignObject> covers;
  std::vector<const model::DesignObject*> placedLater;
  if (object.mode == "fill") {
    auto mapped = stitch::fill::placedCovers(object, laterObjects);
    if (!mapped) return {};
    covers = std::move(*mapped);
    for (const model::DesignObject& c : covers) placedLater.push_back(&c);
  }
  const std::string key = "preview:" + compile::compileKey(*prototype, snap, nullptr, nullptr, placedLater);
  compile::RunCache<compile::Polylines>& cache = compile::runCaches().prototypes;
  compile::Polylines lines;
  if (const compile::Polylines* hit = cache.get(key)) {
    lines = *hit;
  } else {
    auto items = compile::compileObjectRuns(*prototype, snap, nullptr, placedLater);
    if (!items) return {};
    for (const compile::PlanItem& item : *items)
      if (item.isRun() && item.points.size() > 1) lines.push_back(item.points);
    cache.put(key, lines);
  }
  for (auto& line : lines)
    for (Point& p : line) p = geometry::applyAffine(*object.stitchPlacement, p);
  return lines;
}

}  // namespace

HexOf paletteHexes(const std::vector<model::PaletteEntry>& palette) {
  HexOf hexOf;
  for (const model::PaletteEntry& e : palette) hexOf.emplace(e.id, e.hex);
  return hexOf;
}

std::vector<const model::DesignObject*> drawableObjects(const std::vector<model::DesignObject>& objects) {
  std::vector<const model::DesignObject*> drawable;
  for (const model::DesignObject& o : objects) {
    if (o.visible && compile::isStitching(o)) drawable.push_back(&o);
  }
  return drawable;
}

CalcResult<ObjectRuns> previewRuns(const model::DesignObject& object,
                                   const std::vector<const model::DesignObject*>& laterObjects,
                                   const model::Snap& snap, const HexOf& hexOf) {
  if (auto available = compile::checkIthAvailable(object); !available) return available.error();
  ObjectRuns runs;
  std::string hex = hexOfId(hexOf, object.colorId);
  if (hex.empty()) hex = kUnknownThreadHex;
  if (object.stitchPlacement && !compile::hasStitchSource(object)) {
    for (auto& line : placedRuns(object, laterObjects, snap)) runs.push_back({hex, std::move(line)});
    return runs;
  }
  auto items = compile::compileObjectRuns(object, snap, nullptr, laterObjects);
  if (!items) return runs;
  for (const compile::PlanItem& item : *items) {
    if (!item.isRun()) continue;
    if (item.hasLiteral()) {
      appendLiteralRuns(item, hex, hexOf, runs);
    } else if (item.points.size() > 1) {
      runs.push_back({hex, item.points});
    }
  }
  return runs;
}

std::array<double, 3> threadRgb(const std::string& hex) {
  std::array<double, 3> rgb{0.5, 0.5, 0.5};
  if (hex.size() < 7 || hex[0] != '#') return rgb;
  for (int c = 0; c < 3; ++c) {
    const int hi = hexDigit(hex[1 + 2 * c]), lo = hexDigit(hex[2 + 2 * c]);
    if (hi < 0 || lo < 0) return {0.5, 0.5, 0.5};
    rgb[c] = (hi * 16 + lo) / 255.0;
  }
  return rgb;
}

double rowBrightness(Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return 1 + 0.05 * num::sin(1.7);
  const double across = ((a.x + b.x) / 2 * -dy + (a.y + b.y) / 2 * dx) / length;
  return 1 + 0.05 * num::sin(0.9 * across + 1.7);
}

InstanceSet runInstances(const std::vector<ObjectRunsOf>& objects) {
  InstanceSet set;
  std::size_t total = 0;
  for (const ObjectRunsOf& o : objects)
    for (const ColoredRun& r : *o.runs) total += r.points.empty() ? 0 : r.points.size() - 1;
  set.segs.reserve(total * 4);
  set.cols.reserve(total * 3);
  set.depth.reserve(total);
  const double slice = kDepthSpan / static_cast<double>(std::max<std::size_t>(1, objects.size()));
  for (std::size_t d = 0; d < objects.size(); ++d) {
    const ObjectRunsOf& o = objects[d];
    std::size_t segments = 0;
    for (const ColoredRun& r : *o.runs) segments += r.points.empty() ? 0 : r.points.size() - 1;
    const double start = kDepthStart + static_cast<double>(d) * slice;
    set.ranges.push_back({o.objectId, set.count, segments});
    std::size_t k = 0;
    for (const ColoredRun& r : *o.runs) {
      const std::array<double, 3> rgb = threadRgb(r.hex);
      for (std::size_t i = 1; i < r.points.size(); ++i, ++k) {
        const Point a = r.points[i - 1], b = r.points[i];
        set.segs.insert(set.segs.end(), {float(a.x), float(a.y), float(b.x), float(b.y)});
        const double factor = rowBrightness(a, b);
        for (double c : rgb) set.cols.push_back(float(std::min(1.0, c * factor)));
        const double within = segments > 1 ? double(k) / double(segments - 1) * slice * kDepthWithinObject : 0;
        set.depth.push_back(float(start + within));
      }
    }
    set.count += segments;
  }
  return set;
}

CalcResult<InstanceSet> buildInstances(const std::vector<model::DesignObject>& objects, const model::Snap& snap,
                                       const HexOf& hexOf) {
  const std::vector<const model::DesignObject*> drawable = drawableObjects(objects);
  std::vector<ObjectRuns> runs;
  runs.reserve(drawable.size());
  for (std::size_t i = 0; i < drawable.size(); ++i) {
    std::vector<const model::DesignObject*> later(drawable.begin() + static_cast<long>(i) + 1, drawable.end());
    auto r = previewRuns(*drawable[i], later, snap, hexOf);
    if (!r) return compile::withObjectIndex(r.error(), static_cast<int>(drawable[i] - objects.data()));
    runs.push_back(std::move(*r));
  }
  std::vector<ObjectRunsOf> of;
  for (std::size_t i = 0; i < drawable.size(); ++i) of.push_back({drawable[i]->id, &runs[i]});
  return runInstances(of);
}

}  // namespace engine::checks
