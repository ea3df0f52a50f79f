#include "engine/checks/instances.h"

#include <algorithm>
#include <cmath>

#include "engine/compile/glyph_objects.h"
#include "engine/compile/object_compile.h"
#include "engine/compile/object_keys.h"
#include "engine/compile/run_caches.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/numeric.h"
#include "engine/stitch/satin/satin_free_ends.h"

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
      case plan::Command::Stitch:
        run.points.push_back({s.x, s.y});
        break;
      case plan::Command::ColorChange:
        close();
        ++part;
        run.hex = hexOfPart();
        break;
      default:
        close();
        break;
    }
  }
  close();
}

// The preview key: the object key, what covers a fill, and for an
// "auto"-capped satin its free-end signature under its id. A start lock
// changes where fills and satins begin even without a planned start, so it
// is in the key too (a quilt's object key holds it already).
std::string previewKey(const model::DesignObject& o, const std::vector<const model::DesignObject*>& later,
                       const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap) {
  std::string key = compile::objectKey(o, snap) + "\n" + compile::coverKeyLines(o, later);
  if (compile::isAutoCapped(o)) key += "\ncaps:" + o.id + ":" + (freeEnds ? freeEnds->signature() : "-");
  if (o.startLocked && o.mode != "quilt") key += "\nlocked";
  return key;
}

// The object's runs as its generator sews them without a planned start;
// none when the generator fails.
compile::Polylines generatedRuns(const model::DesignObject& o, const std::vector<const model::DesignObject*>& later,
                                 const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap) {
  compile::Polylines lines;
  auto items = compile::objectRuns(o, snap, nullptr, later, freeEnds);
  if (!items) return lines;
  for (compile::PlanItem& item : *items)
    if (item.isRun() && item.points.size() > 1) lines.push_back(std::move(item.points));
  return lines;
}

// The runs of a placed copy: its prototype's runs, generated in the copy's
// own frame and remembered for every copy of the same source (seeded to the
// page), mapped by the copy's matrix.
compile::Polylines placedRuns(const model::DesignObject& object,
                              const std::vector<const model::DesignObject*>& laterObjects,
                              const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap) {
  auto prototype = compile::placementPrototype(object, laterObjects, freeEnds);
  if (!prototype) return {};
  const std::vector<const model::DesignObject*> later = prototype->laterObjects();
  // Copies of one source share the entry where nothing else differs: the
  // key holds the covers and free ends as the copy sees them.
  const std::string key = previewKey(prototype->object, later, prototype->freeEndTest(), snap);
  compile::RunCache<compile::Polylines>& cache = compile::runCaches().prototypes;
  compile::Polylines lines;
  if (const compile::Polylines* hit = cache.get(key)) {
    lines = *hit;
  } else {
    lines = generatedRuns(prototype->object, later, prototype->freeEndTest(), snap);
    cache.put(key, lines);
  }
  for (auto& line : lines)
    for (Point& p : line) p = geometry::applyAffine(*object.stitchPlacement, p);
  return lines;
}

// One object's preview runs: held here (stitch-font letters and placed
// copies), or the preview cache's entry, in the object's colour and valid
// until the cache is next written.
struct PreviewLines {
  ObjectRuns own;
  const compile::Polylines* cached = nullptr;
  std::string hex;
};

CalcResult<PreviewLines> previewLines(const model::DesignObject& object,
                                      const std::vector<const model::DesignObject*>& laterObjects,
                                      const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap,
                                      const HexOf& hexOf) {
  if (auto available = compile::checkIthAvailable(object); !available) return available.error();
  PreviewLines out;
  out.hex = hexOfId(hexOf, object.colorId);
  if (out.hex.empty()) out.hex = kUnknownThreadHex;
  if (compile::hasStitchSource(object)) {
    auto items = compile::objectRuns(object, snap, nullptr, laterObjects, freeEnds);
    if (!items) return out;
    for (const compile::PlanItem& item : *items) {
      if (item.isRun()) appendLiteralRuns(item, out.hex, hexOf, out.own);
    }
    return out;
  }
  if (object.stitchPlacement) {
    for (auto& line : placedRuns(object, laterObjects, freeEnds, snap)) out.own.push_back({out.hex, std::move(line)});
    return out;
  }
  const std::string key = previewKey(object, laterObjects, freeEnds, snap);
  compile::RunCache<compile::Polylines>& cache = compile::runCaches().previews;
  if ((out.cached = cache.get(key))) return out;
  compile::Polylines lines = generatedRuns(object, laterObjects, freeEnds, snap);
  cache.store(key, lines);
  if ((out.cached = cache.get(key))) return out;
  for (auto& line : lines) out.own.push_back({out.hex, std::move(line)});  // the budget dropped it at once
  return out;
}

// The buffers of the largest instance set given up so far, for the next set
// to write into: natively, handing a few megabytes back to the system after
// every set and faulting them in again for the next cost more than writing
// them. Never freed, as sets may outlive static destruction.
struct InstanceBuffers {
  std::vector<float> segs, cols, depth;
};
InstanceBuffers& spareBuffers() {
  static InstanceBuffers* spare = new InstanceBuffers;
  return *spare;
}

// Writes the objects' segments one object after the other: colour, depth
// within the object's slice, and its range.
class InstanceWriter {
 public:
  explicit InstanceWriter(std::size_t objects)
      : slice_(kDepthSpan / static_cast<double>(std::max<std::size_t>(1, objects))) {
    InstanceBuffers& spare = spareBuffers();
    set_.segs.swap(spare.segs);
    set_.cols.swap(spare.cols);
    set_.depth.swap(spare.depth);
    set_.segs.clear();
    set_.cols.clear();
    set_.depth.clear();
  }

  // runs(visit) calls visit(hex, points) for each run of the object.
  template <typename Runs>
  void add(const std::string& objectId, const Runs& runs) {
    std::size_t segments = 0;
    runs([&](const std::string&, const std::vector<Point>& points) {
      segments += points.empty() ? 0 : points.size() - 1;
    });
    const double start = kDepthStart + static_cast<double>(set_.ranges.size()) * slice_;
    set_.ranges.push_back({objectId, set_.count, segments});
    std::size_t k = 0;
    runs([&](const std::string& hex, const std::vector<Point>& points) {
      const std::array<double, 3> rgb = threadRgb(hex);
      for (std::size_t i = 1; i < points.size(); ++i, ++k) {
        const Point a = points[i - 1], b = points[i];
        set_.segs.insert(set_.segs.end(), {float(a.x), float(a.y), float(b.x), float(b.y)});
        const double factor = rowBrightness(a, b);
        for (double c : rgb) set_.cols.push_back(float(std::min(1.0, c * factor)));
        const double within = segments > 1 ? double(k) / double(segments - 1) * slice_ * kDepthWithinObject : 0;
        set_.depth.push_back(float(start + within));
      }
    });
    set_.count += segments;
  }

  InstanceSet finish() { return std::move(set_); }

 private:
  double slice_;
  InstanceSet set_;
};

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
                                   const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap,
                                   const HexOf& hexOf) {
  auto lines = previewLines(object, laterObjects, freeEnds, snap, hexOf);
  if (!lines) return lines.error();
  if (!lines->cached) return std::move(lines->own);
  ObjectRuns runs;
  runs.reserve(lines->cached->size());
  for (const auto& line : *lines->cached) runs.push_back({lines->hex, line});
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

InstanceSet::~InstanceSet() {
  InstanceBuffers& spare = spareBuffers();
  if (segs.capacity() <= spare.segs.capacity()) return;
  spare.segs.swap(segs);
  spare.cols.swap(cols);
  spare.depth.swap(depth);
}

CalcResult<InstanceSet> buildInstances(const std::vector<model::DesignObject>& objects, const model::Snap& snap,
                                       const HexOf& hexOf) {
  const std::vector<const model::DesignObject*> drawable = drawableObjects(objects);
  const stitch::satin::SatinFreeEnds freeEnds = stitch::satin::satinFreeEnds(objects);
  InstanceWriter writer(drawable.size());
  for (std::size_t i = 0; i < drawable.size(); ++i) {
    std::vector<const model::DesignObject*> later(drawable.begin() + static_cast<long>(i) + 1, drawable.end());
    auto lines = previewLines(*drawable[i], later, &freeEnds, snap, hexOf);
    if (!lines) return compile::withObjectIndex(lines.error(), static_cast<int>(drawable[i] - objects.data()));
    // Written before the next object's preview may write the cache.
    writer.add(drawable[i]->id, [&](const auto& visit) {
      if (!lines->cached) {
        for (const ColoredRun& r : lines->own) visit(r.hex, r.points);
        return;
      }
      for (const auto& line : *lines->cached) visit(lines->hex, line);
    });
  }
  return writer.finish();
}

}  // namespace engine::checks
