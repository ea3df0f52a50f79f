/*
 * Splits a design over several hoop frames and makes a project of each frame's share.
 * frameProjects drives this: it plans the frames, lets splitDesign deal out the objects, then has
 * placeInFrame move each share so that its frame's centre is the origin. An object goes whole to
 * one or more frames, or as a cut piece to the frames whose keep box it reaches. Shares hold raw
 * JSON records in design order, and placing one maps its path, stitch placement and parameters by
 * the same transform. Frames come out in the order of their earliest object.
 */
#include "engine/multihoop/design_split.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "engine/compile/glyph_objects.h"
#include "engine/compile/object_compile.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/model/transform_params.h"
#include "engine/stitch/satin/generate_satin.h"
#include "engine/stitch/satin/satin_params.h"

namespace engine::multihoop {

namespace {

using geometry::Affine;
using geometry::lerp;
using model::DesignObject;

// Slack for rounding, so an object exactly as large as its frame still counts as held.
constexpr double kHoldTolerance = 1e-6;
constexpr double kCutTolerance = 0.1;
// Pieces no longer than this are dropped, such as the zero-length one left where a line merely
// touches the box.
constexpr double kMinPieceMm = 1e-6;

bool holds(const Bounds& box, const Bounds& b) {
  return b.minX >= box.minX - kHoldTolerance && b.maxX <= box.maxX + kHoldTolerance &&
         b.minY >= box.minY - kHoldTolerance && b.maxY <= box.maxY + kHoldTolerance;
}

Point centreOf(const Bounds& b) { return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; }

bool openOverlap(const Bounds& a, const Bounds& b) {
  // Strict comparisons: frames that share only an edge do not overlap and keep their full boxes.
  return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
}

// Each frame shrunk by `inset` on every side where an overlapping frame
// reaches beyond it: there the neighbour sews the rest.
std::vector<Bounds> keepBoxes(const std::vector<Frame>& frames, double inset) {
  std::vector<Bounds> boxes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Bounds f = frames[i].box();
    Bounds k = f;
    for (std::size_t j = 0; j < frames.size(); ++j) {
      const Bounds g = frames[j].box();
      if (j == i || !openOverlap(f, g)) continue;
      // Each side is computed from the frame `f`, not from `k`, so several neighbours beyond the
      // same side move it in only once. A neighbour ending level with this frame leaves that side
      // alone.
      if (g.minX < f.minX) k.minX = f.minX + inset;
      if (g.maxX > f.maxX) k.maxX = f.maxX - inset;
      if (g.minY < f.minY) k.minY = f.minY + inset;
      if (g.maxY > f.maxY) k.maxY = f.maxY - inset;
    }
    boxes.push_back(k);
  }
  return boxes;
}

// The frame holding b whole whose centre is nearest to b's; -1 when none.
int nearestHoldingFrame(const std::vector<Frame>& frames, const Bounds& b) {
  const Point c = centreOf(b);
  int best = -1;
  double bestDistance = INFINITY;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!holds(frames[i].box(), b)) continue;
    const Point fc = frames[i].centre();
    const double d = std::hypot(fc.x - c.x, fc.y - c.y);
    // The strict comparison gives a tie to the earlier frame.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Chooses between cutting the enclosed region and cutting along the line. One open subpath is
// enough to rule out the region, and a closed satin of style "contour" is cut along its outline
// too.
bool cutsAsArea(const DesignObject& o) {
  const bool closed = !o.path.subpaths.empty() && std::all_of(o.path.subpaths.begin(), o.path.subpaths.end(),
                                                              [](const model::Subpath& s) { return s.closed; });
  if (!closed) return false;
  if (o.mode == "fill" || o.mode == "applique") return true;
  if (o.mode != "satin") return false;
  return stitch::satin::satinStyleOf(o.path, stitch::satin::readSatinParams(o.params, 8)) != "contour";
}

model::Subpath straightSubpath(const std::vector<Point>& points, bool closed) {
  model::Subpath s;
  s.closed = closed;
  for (Point p : points) s.anchors.push_back({p, std::nullopt, std::nullopt, false});
  return s;
}

model::Path cutArea(const model::Path& path, const Bounds& box) {
  const geometry::Region shape = geometry::regionFromRings(geometry::pathRings(path, kCutTolerance));
  const geometry::Region clip = geometry::regionFromRings(
      {{{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}}});
  model::Path out;
  // Each ring becomes a closed subpath of one path, so a shape that falls into several parts
  // inside the box remains a single object.
  for (const geometry::Ring& ring : geometry::regionRings(geometry::regionIntersection(shape, clip))) {
    out.subpaths.push_back(straightSubpath(ring, true));
  }
  return out;
}

// The part of segment a-b inside the box as parameters [t0, t1], if any.
std::optional<std::pair<double, double>> clipSegment(Point a, Point b, const Bounds& box) {
  // Narrows [0, 1] axis by axis to the stretch between the box's sides. From (0, 0) to (10, 0)
  // with a box of x 4 to 20 and y -1 to 1, x gives 0.4 to 2, so the result is [0.4, 1].
  double t0 = 0, t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double lo[2] = {box.minX - a.x, box.minY - a.y};
  const double hi[2] = {box.maxX - a.x, box.maxY - a.y};
  for (int axis = 0; axis < 2; ++axis) {
    // A segment parallel to these sides never crosses them, and dividing by zero is avoided: it
    // lies between them for its whole length or not at all.
    if (d[axis] == 0) {
      if (lo[axis] > 0 || hi[axis] < 0) return std::nullopt;
      continue;
    }
    double enter = lo[axis] / d[axis];
    double leave = hi[axis] / d[axis];
    // A segment running towards smaller coordinates meets the upper side first.
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    // Equal values pass, so touching the box in one point yields a part of zero length.
    if (t0 > t1) return std::nullopt;
  }
  return std::pair{t0, t1};
}

double lineLength(const std::vector<Point>& line) {
  double length = 0;
  for (std::size_t i = 1; i < line.size(); ++i)
    length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return length;
}

// The flattened lines cut at the box: open pieces, a ring that crosses the
// box's edge rejoined where it started inside.
model::Path cutLines(const model::Path& path, const Bounds& box) {
  model::Path out;
  for (const geometry::Polyline& line : geometry::pathPolylines(path, kCutTolerance)) {
    std::vector<Point> pts = line.points;
    // Repeats the first point so that the closing edge is clipped like the others.
    if (line.closed) pts.push_back(pts.front());
    std::vector<std::vector<Point>> pieces;
    std::vector<Point> current;
    bool startsAtFirst = false, endsAtLast = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const auto t = clipSegment(pts[i], pts[i + 1], box);
      if (!t) continue;
      // A start above 0 means the line has just come in from outside, so a new piece begins.
      // Otherwise `current` already ends at pts[i] and simply grows.
      if (current.empty() || t->first > 0) {
        if (!current.empty()) pieces.push_back(std::move(current));
        current = {lerp(pts[i], pts[i + 1], t->first)};
        if (i == 0 && t->first == 0) startsAtFirst = true;
      }
      current.push_back(lerp(pts[i], pts[i + 1], t->second));
      if (t->second < 1) {
        pieces.push_back(std::move(current));
        // A moved-from vector has no guaranteed content, and the next round relies on `current`
        // being empty.
        current.clear();
      } else if (i + 2 == pts.size()) {
        endsAtLast = true;
      }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    // A ring starting inside the box and leaving it yields a first piece from the start to the
    // exit and a last one from the re-entry back to the start. They are joined as re-entry, start,
    // exit, skipping the doubled start point. Requiring more than one piece also keeps front and
    // back distinct for the move.
    if (line.closed && pieces.size() > 1 && startsAtFirst && endsAtLast) {
      std::vector<Point>& last = pieces.back();
      last.insert(last.end(), pieces.front().begin() + 1, pieces.front().end());
      pieces.front() = std::move(last);
      pieces.pop_back();
    }
    for (const std::vector<Point>& piece : pieces) {
      if (piece.size() >= 2 && lineLength(piece) > kMinPieceMm) out.subpaths.push_back(straightSubpath(piece, false));
    }
  }
  return out;
}

// The object's piece inside the box as a record with a new id; null when
// nothing of it lies there.
json cutPiece(const DesignObject& o, const Bounds& box, std::size_t frameNumber) {
  const model::Path piece = cutsAsArea(o) ? cutArea(o.path, box) : cutLines(o.path, box);
  if (piece.subpaths.empty()) return nullptr;
  // All other fields, the stitch parameters included, stay those of the whole object. The frame
  // number keeps the ids of its pieces apart: object "a" cut for frame 2 becomes "a~2".
  json record = o.raw;
  record["id"] = o.id + "~" + std::to_string(frameNumber);
  record["path"] = model::pathToJson(piece);
  return record;
}

json placedRecord(json record, const Affine& m, bool turned) {
  if (record.contains("path") && record["path"].contains("subpaths") && record["path"]["subpaths"].is_array()) {
    for (json& sub : record["path"]["subpaths"]) {
      if (!sub.contains("anchors") || !sub["anchors"].is_array()) continue;
      for (json& a : sub["anchors"]) {
        for (const char* key : {"p", "hIn", "hOut"}) {
          if (a.contains(key)) a[key] = model::transformPoint(a[key], m);
        }
      }
    }
  }
  geometry::Affine placement = geometry::kIdentity;
  // The conditional yields a copy, which the reference keeps alive, so writing the key below does
  // not change `old`.
  const json& old = record.contains("stitchPlacement") ? record["stitchPlacement"] : json();
  if (old.is_array() && old.size() == 6) {
    for (std::size_t i = 0; i < 6; ++i) placement[i] = old[i].is_number() ? old[i].get<double>() : placement[i];
  }
  // A plain move updates a placement only if the record already has one, while a turn always
  // writes one, starting from the identity when there was none.
  if (old.is_array() || turned) record["stitchPlacement"] = geometry::composeAffine(m, placement);
  if (turned) {
    const double before =
        record.contains("rotationDeg") && record["rotationDeg"].is_number() ? record["rotationDeg"].get<double>() : 0;
    record["rotationDeg"] = geometry::affineAngle(m, before);
  }
  model::transformRecordParams(record, m);
  return record;
}

Result<std::vector<Frame>> manualFramesOf(const model::Project& project) {
  return framesFromJson(project.raw.contains("manualHoops") ? project.raw["manualHoops"] : json());
}

}  // namespace

compile::CalcResult<std::vector<FrameShare>> splitDesign(const std::vector<DesignObject>& objects,
                                                         const std::vector<Frame>& frames,
                                                         const SplitOptions& options) {
  // One visible "ith" object stops the whole split; the empty list is a success, not an error.
  for (const DesignObject& o : objects) {
    if (o.visible && o.mode == "ith") return std::vector<FrameShare>{};
  }
  // Each of two neighbours gives up half of the excess overlap. Frames at x 0 to 100 and 80 to 180
  // overlap by 20; with a stitch overlap of 2 the inset is 9, so they keep 0 to 91 and 89 to 180.
  // The lower limit of 0 stops a larger stitch overlap from growing the boxes.
  const std::vector<Bounds> keep =
      keepBoxes(frames, std::max(0.0, (options.frameOverlapMm - options.stitchOverlapMm) / 2));
  std::map<std::string, int> groupFrame;
  if (options.keepGroups) {
    std::map<std::string, Bounds> groups;
    for (const DesignObject& o : objects) {
      if (!o.groupId.empty() && o.visible && compile::isStitching(o)) groups[o.groupId].add(objectBounds(o));
    }
    // A group that fits no frame gets -1, and its members are then dealt out one by one.
    for (const auto& [group, bounds] : groups) groupFrame[group] = nearestHoldingFrame(frames, bounds);
  }

  std::vector<FrameShare> shares;
  // The object count stands for "nothing yet", which sorts frames without objects to the end.
  std::vector<std::size_t> firstObject(frames.size(), objects.size());
  for (const Frame& f : frames) shares.push_back({f, {}, {}});
  // The one place that fills a share, so `objects` and `cut` stay the same length and firstObject
  // stays in step.
  const auto give = [&](std::size_t frame, std::size_t index, json record, bool cut) {
    shares[frame].objects.push_back(std::move(record));
    shares[frame].cut.push_back(cut);
    firstObject[frame] = std::min(firstObject[frame], index);
  };

  for (std::size_t i = 0; i < objects.size(); ++i) {
    const DesignObject& o = objects[i];
    if (!o.visible || !compile::isStitching(o)) continue;
    const Bounds b = objectBounds(o);
    if (b.empty()) continue;
    // These objects are never cut, so one that fits no frame fails the entire split. This comes
    // before the group rule, so such an object follows its own bounds even inside a group.
    if (compile::hasStitchSource(o)) {
      const int f = nearestHoldingFrame(frames, b);
      if (f < 0) {
        compile::CalculationError e{"fonts.hoopWhole", "a stitch-font letter fits no single hoop frame", {}, "", {}};
        return compile::withObjectIndex(compile::toCalculationError(e, "stitch-plan", &o, true), static_cast<int>(i));
      }
      give(static_cast<std::size_t>(f), i, o.raw, false);
      continue;
    }
    // Uses the full frame box, not the keep box: a mark centred in the overlap goes whole to each
    // frame there.
    if (o.registration) {
      const Point c = centreOf(b);
      for (std::size_t f = 0; f < frames.size(); ++f) {
        const Bounds box = frames[f].box();
        if (c.x >= box.minX && c.x <= box.maxX && c.y >= box.minY && c.y <= box.maxY) give(f, i, o.raw, false);
      }
      continue;
    }
    if (auto g = groupFrame.find(o.groupId); !o.groupId.empty() && g != groupFrame.end() && g->second >= 0) {
      give(static_cast<std::size_t>(g->second), i, o.raw, false);
      continue;
    }
    // If no frame holds the object, it falls through and is cut after all.
    if (options.keepWhole) {
      if (const int f = nearestHoldingFrame(frames, b); f >= 0) {
        give(static_cast<std::size_t>(f), i, o.raw, false);
        continue;
      }
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
      // An object lying wholly in the strip two keep boxes share goes uncut to both. Overlapping
      // bounds do not prove that the shape itself reaches the box, hence the null test on the
      // piece.
      if (!keep[f].overlaps(b)) continue;
      if (holds(keep[f], b)) {
        give(f, i, o.raw, false);
      } else if (json piece = cutPiece(o, keep[f], f + 1); !piece.is_null()) {
        give(f, i, std::move(piece), true);
      }
    }
  }

  std::vector<std::size_t> order(frames.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stability keeps the planned order among frames that start with the same object.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return firstObject[a] < firstObject[b]; });
  std::vector<FrameShare> sorted;
  for (std::size_t i : order) sorted.push_back(std::move(shares[i]));
  return sorted;
}

std::vector<json> placeInFrame(const std::vector<json>& objects, const Frame& frame) {
  const Point c = frame.centre();
  Affine m = geometry::translation(-c.x, -c.y);
  const bool turned = frame.rot.has_value() && *frame.rot != 0;
  // The frame's centre is moved to the origin first, so the turn about {0, 0} leaves it there.
  // With centre (150, 50) and a turn of 90, the point (160, 50) goes to (10, 0) and then to (0,
  // 10).
  if (turned) m = geometry::composeAffine(geometry::rotation(*frame.rot, {0, 0}), m);
  std::vector<json> out;
  out.reserve(objects.size());
  for (const json& o : objects) out.push_back(placedRecord(o, m, turned));
  return out;
}

int objectsNotInOneFrame(const std::vector<DesignObject>& objects, const std::vector<Frame>& frames) {
  // With at most one frame the count is 0, even if an object is too large for it.
  if (frames.size() <= 1) return 0;
  int count = 0;
  for (const DesignObject& o : objects) {
    if (isFramedObject(o) && !objectBounds(o).empty() && nearestHoldingFrame(frames, objectBounds(o)) < 0) ++count;
  }
  return count;
}

compile::CalcResult<json> frameProjects(const model::Project& project, const ExportSettings& settings) {
  const bool manual = settings.frames.mode == "manual";
  auto manualFrames = manualFramesOf(project);
  if (!manualFrames) return compile::fromError(manualFrames.error());
  MultiHoopSettings planning = settings.frames;
  // Plans frames whether or not the settings have them switched on.
  planning.enabled = true;
  const std::vector<Frame> cells = plannedFrames(project.objects, project.hoop, *manualFrames, planning);
  json out = {{"cells", cells.size()}, {"frames", json::array()}};
  // One manual frame is enough for an export, while automatic planning needs at least two. Below
  // that `frames` stays empty but `cells` still tells the count.
  if (cells.size() <= (manual ? 0u : 1u)) return out;
  const SplitOptions split{settings.frames.hoopOverlapMm, settings.stitchOverlapMm, manual || settings.keepWhole,
                           manual};
  auto shares = splitDesign(project.objects, cells, split);
  if (!shares) return shares.error();
  for (const FrameShare& share : *shares) {
    // Starts from the full project record, so fields not overwritten here are the same in each
    // frame's project.
    json design = project.raw;
    design["objects"] = placeInFrame(share.objects, share.cell);
    design["image"] = nullptr;
    design["bundlePatches"] = false;
    out["frames"].push_back({{"cell", frameToJson(share.cell)}, {"project", std::move(design)}});
  }
  return out;
}

}  // namespace engine::multihoop
