/*
 * Fills a shape with rings following its outline inwards, then short lines through what is left in
 * the middle. contourFill rasterizes the shape, measures how deep its pixels lie, and feeds
 * ContourRuns the outline first, then the iso-lines level by level, then the centre lines of the
 * leftover regions. ContourRuns keeps the run being grown, so the order of feeding is the order of
 * sewing, and finish() has to come last. Depths and levels are in pixels; toMm converts points
 * back before they reach the runs.
 */
#include "engine/stitch/fill/contour_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/geometry/needle.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/raster.h"
#include "engine/geometry/raster_fields.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/routing/ring_router.h"
#include "engine/stitch/rows.h"

namespace engine::stitch::fill {

namespace {

using geometry::distance;
using geometry::Line;
using geometry::Point;
using geometry::Rings;

constexpr double kCornerDeg = 45;
constexpr double kSimplifyMm = 0.08;
constexpr double kMinRingAreaMm2 = 1;
constexpr double kMinRegionMm2 = 0.25;
constexpr double kMinLegMm = 1e-6;

// Runs grown ring by ring: a ring or line joins the current run over a
// short straight inside step, else it starts a new run.
class ContourRuns {
 public:
  // Neighbouring rings lie about one spacing apart, so a reach of two leaves slack for the step
  // between them: at 0.4 mm spacing, steps up to 0.8 mm are joined.
  ContourRuns(const Rings& rings, double spacing, double stitchLen)
      : index_(rings), reach_(2 * spacing), r_(stitchLen) {}

  // Rings nearest first: each time the one whose first point is nearest the
  // current end (the first of the batch when no run has begun).
  void addBatch(std::vector<Line> batch) {
    while (!batch.empty()) {
      std::size_t pick = 0;
      if (!current_.empty()) {
        for (std::size_t k = 1; k < batch.size(); ++k) {
          if (distance(batch[k].front(), current_.back()) < distance(batch[pick].front(), current_.back())) pick = k;
        }
      }
      addRing(batch[pick]);
      batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(pick));
    }
  }

  // The line is turned round when its far end is nearer, which keeps the joining step short. Lines
  // of fewer than two points, such as an empty centre line, are ignored.
  void addLine(Line line) {
    if (line.size() < 2) return;
    if (!current_.empty() && distance(current_.back(), line.back()) < distance(current_.back(), line.front())) {
      std::reverse(line.begin(), line.end());
    }
    append(std::move(line));
  }

  // Moves the collected runs out, so the object is not meant to be fed again. A leftover run of a
  // single point is dropped, since it holds no stitch.
  std::vector<Line> finish() {
    if (current_.size() >= 2) out_.push_back(std::move(current_));
    current_.clear();
    return std::move(out_);
  }

 private:
  geometry::RegionIndex index_;
  double reach_;
  double r_;
  Line current_;
  std::vector<Line> out_;

  void addRing(const Line& ring) {
    std::vector<Point> cornerPoints;
    for (const auto& c : geometry::corners(ring, true, kCornerDeg)) cornerPoints.push_back(ring[c.index]);
    Line pts = geometry::stitchLine(ring, cornerPoints, r_, true, std::numeric_limits<double>::infinity(), true);
    if (pts.size() < 4) return;  // fewer than 3 points besides the closing one
    // The first ring keeps its own starting point; later ones are turned so that the step from the
    // run's end is as short as their needle points allow.
    if (!current_.empty()) {
      // Start and end at the vertex nearest the run's end.
      pts.pop_back();
      std::size_t near = 0;
      for (std::size_t k = 1; k < pts.size(); ++k) {
        if (distance(pts[k], current_.back()) < distance(pts[near], current_.back())) near = k;
      }
      // The closing point is off at this moment, else it would end up doubled inside the ring:
      // points 0 1 2 3 with 2 nearest become 2 3 0 1, and 2 is added again to close it.
      std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(near), pts.end());
      pts.push_back(pts.front());
    }
    append(std::move(pts));
  }

  void append(Line pts) {
    if (current_.empty()) {
      current_ = std::move(pts);
      return;
    }
    const Point from = current_.back();
    if (distance(from, pts.front()) <= reach_ && insideSegment(from, pts.front(), index_)) {
      const Line step = divideRoute({from, pts.front()}, r_);
      // The ends of the step are the run's last point and the new piece's first, both present
      // anyway, so only the points between them are inserted.
      current_.insert(current_.end(), step.begin() + 1, step.end() - 1);
      current_.insert(current_.end(), pts.begin(), pts.end());
      return;
    }
    if (current_.size() >= 2) out_.push_back(std::move(current_));
    current_ = std::move(pts);
  }
};

Point toMm(const geometry::Raster& raster, Point pixel) {
  return {raster.cx0 + pixel.x / raster.pxPerMm, raster.cy0 + pixel.y / raster.pxPerMm};
}

// The path A -> M -> B through a region: A farthest from its first cell, B
// farthest from A, M nearest its centroid.
Line regionCentreLine(const std::vector<int>& cells, const geometry::Raster& raster, const geometry::RegionIndex& index,
                      double stitchLen) {
  const int w = raster.w;
  const auto at = [&](int c) { return Point{double(c % w), double(c / w)}; };
  const auto farthestFrom = [&](Point p) {
    int best = cells.front();
    for (int c : cells) {
      if (geometry::distanceSquared(at(c), p) > geometry::distanceSquared(at(best), p)) best = c;
    }
    return best;
  };
  // The centroid of a bent or ring-shaped region can lie outside it, so the path goes through the
  // region's own cell nearest to it.
  Point centroid{0, 0};
  for (int c : cells) centroid = centroid + at(c);
  centroid = centroid * (1.0 / static_cast<double>(cells.size()));
  int mid = cells.front();
  for (int c : cells) {
    if (geometry::distanceSquared(at(c), centroid) < geometry::distanceSquared(at(mid), centroid)) mid = c;
  }
  // Two sweeps find a long axis without comparing all pairs: in a straight strip, the cell
  // farthest from the first is at one end, and the cell farthest from that is at the other.
  const int a = farthestFrom(at(cells.front()));
  const int b = farthestFrom(at(a));
  const Point A = toMm(raster, at(a)), M = toMm(raster, at(mid)), B = toMm(raster, at(b));
  Line path;
  for (const auto& [from, to] : {std::pair{A, M}, std::pair{M, B}}) {
    // Each leg is tested alone, so when one would leave the shape the other can still be sewn.
    // With both dropped the path is empty.
    if (distance(from, to) < kMinLegMm || !insideSegment(from, to, index)) continue;
    const Line leg = geometry::resample({from, to}, stitchLen, false, true);
    // When the first leg was kept, the second starts on the M it ended on, and that point is
    // skipped.
    path.insert(path.end(), leg.begin() + (path.empty() || !(path.back() == leg.front()) ? 0 : 1), leg.end());
  }
  return path;
}

}  // namespace

std::vector<Line> contourFill(const Rings& rings, double spacing, double stitchLen) {
  const double s = std::max(0.05, spacing), r = std::max(0.3, stitchLen);
  const geometry::Raster raster = geometry::rasterize(rings, kContourPxPerMm);
  // Returning here also keeps the search for the maximum depth below from dereferencing the end of
  // an empty field.
  if (std::none_of(raster.mask.begin(), raster.mask.end(), [](std::uint8_t v) { return v != 0; })) return {};
  const double px = raster.pxPerMm;               // lower than 8 for large shapes
  static thread_local std::vector<double> depth;  // kept between calls, so that its memory is reused
  geometry::exactDistanceInto(raster, depth);
  const double D = *std::max_element(depth.begin(), depth.end());
  const geometry::RegionIndex index(rings);
  ContourRuns runs(rings, s, r);
  runs.addBatch(std::vector<Line>(rings.begin(), rings.end()));

  // In pixels: 2 mm spacing at 8 pixels per mm gives levels 8.5, 24.5, 40.5 and so on.
  const double first = s / 2 * px + 0.5, step = s * px;
  const int count = std::min(kMaxContourLevels, std::max(1, static_cast<int>(std::ceil((D - first) / step)) + 1));
  std::vector<double> levels;
  // Levels beyond the deepest pixel are left out. In a shape too thin for even the first one, the
  // list stays empty and the whole inside is treated as leftover.
  for (int n = 0; n < count && first + n * step <= D; ++n) levels.push_back(first + n * step);
  double deepest = 0;
  const auto traced = geometry::isoLines(depth, raster.w, raster.h, levels, geometry::Saddle::Mean);
  for (std::size_t n = 0; n < traced.size(); ++n) {
    if (traced[n].empty()) break;
    std::vector<Line> batch;
    for (const auto& line : traced[n]) {
      if (!line.closed) continue;
      Line ring;
      for (const Point q : line.points) ring.push_back(toMm(raster, q));
      ring = geometry::simplifyRing(ring, kSimplifyMm);
      if (ring.size() >= 3 && std::fabs(geometry::signedArea(ring)) >= kMinRingAreaMm2)
        batch.push_back(std::move(ring));
    }
    runs.addBatch(std::move(batch));
    // Set even when the level's rings were all too small to sew, so the leftover is what lies
    // deeper than the last level traced, not the last ring sewn.
    deepest = levels[n];
  }
  // Centre lines of what the innermost ring leaves, labelled within the
  // box of the pixels deeper than it (which keeps their labels' order).
  int i0 = raster.w, j0 = raster.h, i1 = -1, j1 = -1;
  for (int j = 0; j < raster.h; ++j) {
    for (int i = 0; i < raster.w; ++i) {
      // The strict comparison keeps outside pixels, at depth 0, out of the leftover even when no
      // level was traced and deepest is still 0.
      if (!(depth[static_cast<std::size_t>(j * raster.w + i)] > deepest)) continue;
      i0 = std::min(i0, i), i1 = std::max(i1, i), j0 = std::min(j0, j), j1 = std::max(j1, j);
    }
  }
  std::vector<std::vector<int>> regions;
  if (i1 >= i0) {
    const int bw = i1 - i0 + 1, bh = j1 - j0 + 1;
    std::vector<std::uint8_t> deeper(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
    for (int j = 0; j < bh; ++j) {
      for (int i = 0; i < bw; ++i) {
        deeper[static_cast<std::size_t>(j * bw + i)] =
            depth[static_cast<std::size_t>((j + j0) * raster.w + i + i0)] > deepest;
      }
    }
    const std::vector<int> label = geometry::labels4(deeper, bw, bh);
    for (int c = 0; c < static_cast<int>(label.size()); ++c) {
      const int l = label[static_cast<std::size_t>(c)];
      if (l < 0) continue;
      if (l >= static_cast<int>(regions.size())) regions.resize(static_cast<std::size_t>(l) + 1);
      // Back from box to raster index: with bw 10, i0 3 and j0 5, cell 27 is row 2, column 7 of
      // the box, so row 7, column 10 of the raster.
      regions[static_cast<std::size_t>(l)].push_back((c / bw + j0) * raster.w + c % bw + i0);
    }
  }
  for (const auto& cells : regions) {
    // At 8 pixels per mm the limit is 16 pixels. It also rejects empty regions, which
    // regionCentreLine could not take because it reads the first cell.
    if (static_cast<double>(cells.size()) / (px * px) < kMinRegionMm2) continue;
    runs.addLine(regionCentreLine(cells, raster, index, r));
  }
  return runs.finish();
}

}  // namespace engine::stitch::fill
