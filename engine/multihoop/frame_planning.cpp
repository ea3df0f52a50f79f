/*
 * Plans where the hoop is placed over a design: as a centred grid, as frames fitted to clusters of
 * objects, or as frames set by hand. plannedFrames is the entry that picks between the grid and
 * the manual frames, and clusterFrames is a separate way in that sizes each frame through
 * fitFrameSize. The grid functions share frameCount and coveredLength, so the number of frames,
 * their step and the room for an offset agree with each other. isFramedObject decides which
 * objects count in framedBounds and clusterFrames. The JSON readers check values before they
 * convert them and report failures as multihoop.invalid.
 */
#include "engine/multihoop/frame_planning.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/compile/object_compile.h"
#include "engine/geometry/flatten.h"
#include "engine/model/internal/record_rules.h"

namespace engine::multihoop {

namespace {

// Absorbs rounding in computed widths, so that bounds which exactly fill a hoop still count as
// fitting.
constexpr double kFitTolerance = 1e-6;

Bounds grown(const Bounds& b, double margin) {
  return {b.minX - margin, b.minY - margin, b.maxX + margin, b.maxY + margin};
}

// The length count frames of `size` cover with steps of max(1, size - overlap).
double coveredLength(int count, double size, double overlap) {
  // A single frame covers just its own size. Two 200 mm frames with 12 mm overlap cover 200 + 188
  // = 388 mm.
  return size + (count - 1) * std::max(1.0, size - overlap);
}

// The limit must not be negative, or the result would be the limit whatever v is. A limit of 0
// pins the value to 0.
double clampTo(double v, double limit) { return std::min(limit, std::max(-limit, v)); }

// Frame places and sizes, overlaps and offsets are millimetres in the
// engine's range.
using model::internal::isCoordinate;
using model::internal::notACoordinate;

double numberOr(const json& j, const char* key, double fallback) {
  return j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

Error invalid(std::string detail) { return makeError("multihoop.invalid", std::move(detail)); }

}  // namespace

int frameCount(double extent, double size, double overlap) {
  // Written as a negated comparison so that a NaN extent also gives one frame and never reaches
  // the cast to int.
  if (!(extent > size)) return 1;
  // The first frame covers size and each further one adds size - overlap; solving for the count
  // gives this quotient. For 250 mm in 200 mm hoops with 12 mm overlap it is 238 / 188 = 1.27, so
  // 2 frames.
  return static_cast<int>(std::ceil((extent - overlap) / std::max(1.0, size - overlap)));
}

Point gridOffsetLimit(const Bounds& bounds, double w, double h, double overlap) {
  if (bounds.empty()) return {0, 0};
  const auto slack = [&](double extent, double size) {
    // For the 250 mm example the frames cover 388 mm, which leaves (388 - 250) / 2 = 69 mm on each
    // side. The lower bound of 0 keeps the limit valid for clampTo.
    return std::max(0.0, (coveredLength(frameCount(extent, size, overlap), size, overlap) - extent) / 2);
  };
  return {slack(bounds.width(), w), slack(bounds.height(), h)};
}

std::vector<Frame> gridFrames(const Bounds& bounds, double w, double h, double overlap, Point offset) {
  if (bounds.empty()) return {};
  const int cols = frameCount(bounds.width(), w, overlap);
  const int rows = frameCount(bounds.height(), h, overlap);
  const Point limit = gridOffsetLimit(bounds, w, h, overlap);
  const double stepX = std::max(1.0, w - overlap);
  const double stepY = std::max(1.0, h - overlap);
  // Centre of the bounds, back by half the covered length, then the clamped offset. Bounds of -125
  // .. 125 start the grid at 0 - 194 = -194.
  const double x0 = (bounds.minX + bounds.maxX) / 2 - coveredLength(cols, w, overlap) / 2 + clampTo(offset.x, limit.x);
  const double y0 = (bounds.minY + bounds.maxY) / 2 - coveredLength(rows, h, overlap) / 2 + clampTo(offset.y, limit.y);
  std::vector<Frame> frames;
  frames.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    // Each place is computed from the origin rather than from the frame before it, so rounding
    // does not add up along a row.
    for (int c = 0; c < cols; ++c) frames.push_back({x0 + c * stepX, y0 + r * stepY, w, h, c, r, std::nullopt});
  }
  return frames;
}

Frame centredFrame(const Bounds& bounds, double w, double h, int col) {
  return {(bounds.minX + bounds.maxX) / 2 - w / 2, (bounds.minY + bounds.maxY) / 2 - h / 2, w, h, col, 0, std::nullopt};
}

FrameSize fitFrameSize(const Bounds& bounds, const std::vector<FrameSize>& sizes, double margin) {
  const Bounds g = grown(bounds, margin);
  // The minimum of 1 gives a frame with area even around a straight line, whose height is 0;
  // frameFromJson rejects frames without area.
  if (sizes.empty()) return {std::max(1.0, g.width()), std::max(1.0, g.height())};
  const FrameSize* best = nullptr;
  const FrameSize* largest = nullptr;
  for (const FrameSize& s : sizes) {
    const double area = s.w * s.h;
    // Strict comparisons here and for best let the first of several sizes with equal area win, so
    // the order of the list matters on ties.
    if (!largest || area > largest->w * largest->h) largest = &s;
    // Width is compared with width and height with height; a size is not tried turned by 90
    // degrees.
    const bool holds = s.w >= g.width() - kFitTolerance && s.h >= g.height() - kFitTolerance;
    if (holds && (!best || area < best->w * best->h)) best = &s;
  }
  return best ? *best : *largest;
}

bool isFramedObject(const model::DesignObject& object) {
  return object.visible && !object.registration && compile::isStitching(object);
}

// Measures the path alone, so the width of the stitches laid along it is not part of the extent.
Bounds objectBounds(const model::DesignObject& object) { return geometry::pathBounds(object.path); }

// The bounds stay empty when no object is framed, and gridFrames then returns no frames.
Bounds framedBounds(const std::vector<model::DesignObject>& objects) {
  Bounds b;
  for (const model::DesignObject& o : objects) {
    if (isFramedObject(o)) b.add(objectBounds(o));
  }
  return b;
}

std::vector<Frame> clusterFrames(const std::vector<model::DesignObject>& objects, const std::vector<FrameSize>& sizes,
                                 double margin) {
  // Clusters in the order their first object comes in the design.
  std::vector<Bounds> clusters;
  std::map<std::string, std::size_t> byKey;
  for (const model::DesignObject& o : objects) {
    if (!isFramedObject(o)) continue;
    const Bounds b = objectBounds(o);
    if (b.empty()) continue;
    // The prefixes keep an object id that equals some group's id from joining that group.
    const std::string key = o.groupId.empty() ? "o:" + o.id : "g:" + o.groupId;
    // The candidate index is the place the next cluster would take, so it is right only if the
    // push_back follows at once.
    auto [it, added] = byKey.emplace(key, clusters.size());
    if (added) {
      clusters.push_back(b);
    } else {
      clusters[it->second].add(b);
    }
  }
  double maxW = 0, maxH = 0;
  for (const FrameSize& s : sizes) {
    maxW = std::max(maxW, s.w);
    maxH = std::max(maxH, s.h);
  }
  // Strict comparisons: boxes that merely touch along an edge do not overlap and stay separate
  // clusters.
  const auto openOverlap = [](const Bounds& a, const Bounds& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
  };
  // Every merge restarts the search, because the grown box may now reach clusters that were passed
  // over before. It ends because each merge removes one cluster.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < clusters.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < clusters.size(); ++j) {
        if (!openOverlap(clusters[i], clusters[j])) continue;
        Bounds m = clusters[i];
        m.add(clusters[j]);
        // Limits merging only: a group already larger than every size stays one cluster. Without
        // sizes, overlapping clusters merge without limit.
        if (!sizes.empty() && (m.width() > maxW + kFitTolerance || m.height() > maxH + kFitTolerance)) continue;
        clusters[i] = m;
        // The merged box keeps the lower index, which preserves design order. Erasing makes the
        // indices in byKey stale, so all grouping must be finished before this loop starts.
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const FrameSize s = fitFrameSize(clusters[i], sizes, margin);
    frames.push_back(centredFrame(clusters[i], s.w, s.h, static_cast<int>(i)));
  }
  return frames;
}

std::vector<Frame> plannedFrames(const std::vector<model::DesignObject>& objects, const model::Hoop& hoop,
                                 const std::vector<Frame>& manualFrames, const MultiHoopSettings& settings) {
  if (!settings.enabled) return {};
  // Manual frames keep their place, size and turn but are renumbered, so col is the index whatever
  // was stored. Any mode other than "manual" plans the grid.
  if (settings.mode == "manual") {
    std::vector<Frame> frames = manualFrames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      frames[i].col = static_cast<int>(i);
      frames[i].row = 0;
    }
    return frames;
  }
  return gridFrames(framedBounds(objects), hoop.widthMm, hoop.heightMm, settings.hoopOverlapMm, settings.offsetMm);
}

json frameToJson(const Frame& f) {
  json j = {{"x", f.x}, {"y", f.y}, {"w", f.w}, {"h", f.h}, {"col", f.col}, {"row", f.row}};
  if (f.rot) j["rot"] = *f.rot;
  return j;
}

Result<Frame> frameFromJson(const json& j) {
  if (!j.is_object()) return invalid("a frame is not an object");
  for (const char* key : {"x", "y", "w", "h"}) {
    if (!j.contains(key) || !isCoordinate(&j[key])) return invalid(notACoordinate(std::string("a frame's ") + key));
  }
  Frame f{j["x"].get<double>(), j["y"].get<double>(), j["w"].get<double>(), j["h"].get<double>(), 0, 0, std::nullopt};
  // Negated comparisons, so anything that is not greater than 0 is refused.
  if (!(f.w > 0) || !(f.h > 0)) return invalid("a frame without area");
  for (const char* key : {"col", "row"}) {
    // The bound guarantees that the casts to int below cannot overflow. A value stored as a
    // floating-point number is refused, even a whole one.
    if (j.contains(key) && !(j[key].is_number_integer() && std::abs(j[key].get<long long>()) < 1000000)) {
      return invalid(std::string("a frame's ") + key + " is not a small integer");
    }
  }
  f.col = static_cast<int>(j.value("col", 0LL));
  f.row = static_cast<int>(j.value("row", 0LL));
  if (j.contains("rot") && !j["rot"].is_null()) {
    if (!model::internal::isNumber(&j["rot"])) return invalid("a frame's rot is not a finite number");
    // A turn of 0 is stored as no turn, so that frames which mean the same also compare equal.
    if (j["rot"].get<double>() != 0) f.rot = j["rot"].get<double>();
  }
  return f;
}

Result<std::vector<Frame>> framesFromJson(const json& j) {
  if (j.is_null()) return std::vector<Frame>{};
  if (!j.is_array()) return invalid("the frames are not a list");
  std::vector<Frame> frames;
  for (const json& item : j) {
    auto f = frameFromJson(item);
    // The first frame that does not read fails the whole list; no partial list is returned.
    if (!f) return f.error();
    frames.push_back(*f);
  }
  return frames;
}

Result<MultiHoopSettings> multiHoopSettingsFromJson(const json& j) {
  MultiHoopSettings s;
  if (j.is_null()) return s;
  if (!j.is_object()) return invalid("the multi-hoop settings are not an object");
  if (j.contains("enabled")) {
    if (!j["enabled"].is_boolean()) return invalid("enabled is not a boolean");
    s.enabled = j["enabled"].get<bool>();
  }
  if (j.contains("mode")) {
    if (!j["mode"].is_string()) return invalid("mode is not text");
    // Unknown mode names fall back to "grid" instead of failing.
    s.mode = j["mode"].get<std::string>() == "manual" ? "manual" : "grid";
  }
  if (j.contains("hoopOverlapMm") && !isCoordinate(&j["hoopOverlapMm"]))
    return invalid(notACoordinate("hoopOverlapMm"));
  // A value that is present has passed the check above, so the default applies when the key is
  // missing.
  s.hoopOverlapMm = numberOr(j, "hoopOverlapMm", s.hoopOverlapMm);
  if (j.contains("offsetMm") && !j["offsetMm"].is_null()) {
    const json& o = j["offsetMm"];
    if (!o.is_object() || !o.contains("x") || !o.contains("y") || !isCoordinate(&o["x"]) || !isCoordinate(&o["y"])) {
      return invalid("offsetMm is not a point");
    }
    s.offsetMm = {o["x"].get<double>(), o["y"].get<double>()};
  }
  return s;
}

}  // namespace engine::multihoop
