/*
 * Fills a shape with rows sewn back and forth, joined by travel that is kept under rows still to
 * be sewn. serpentineFill turns the shape into a frame with level rows, and Serpentine cuts those
 * rows into sections, links sections that meet, and groups linked ones into components. Sewing is
 * greedy: the best-scored reachable section comes next. When none can be reached, the previous
 * section is resewn another way, then a corridor route is tried, then a new run starts. Runs,
 * crossing boxes, recorded travel and visited marks change together, so undoing a step must reset
 * them all.
 */
#include "engine/stitch/fill/serpentine.h"

#include <algorithm>
#include <cmath>

#include "engine/geometry/affine.h"
#include "engine/geometry/region_index.h"
#include "engine/geometry/segment_crossing.h"
#include "engine/stitch/fill/row_frame.h"
#include "engine/stitch/fill/run_cleanup.h"
#include "engine/stitch/fill/travel.h"

namespace engine::stitch::fill {

namespace {

using geometry::Bounds;
using geometry::distance;

constexpr double kSidePointMm = 1000;  // a side given as a point far beyond that end
constexpr double kStairInsetMm = 0.5;  // staircases keep off the row ends
constexpr double kStairBandMm = 20;    // staircase starts within this of the nearest
constexpr double kInsideMarginMm = 0.05;
constexpr double kMinSplitMm = 0.8;
constexpr double kNearCrossingMm = 1.2;
constexpr double kOutlineClearMm = 0.3;
constexpr std::size_t kCrossChunk = 64;

// Candidate scores: structure first, distance last.
constexpr double kArticulationScore = 10000000;
// Each weight exceeds the sum of those below it, so the terms act as a ranking: 10000000 >
// 1150000, 1000000 > 150000 and 100000 > 50000. This holds while distances in mm stay below 50000.
constexpr double kEndPoleScore = 1000000;
constexpr double kDeadEndScore = 100000;
constexpr double kEntryNeighbourScore = 50000;

// The values must stay 0 and 1, because 1 - side is used to get the opposite side.
enum Side { kLeft = 0, kRight = 1 };

// One direction of a join between two sections. buildLinks stores each join twice, once from
// either section, so a walk can go both ways. The gap is 0 where the two facing rows overlap in x.
struct Link {
  int to = 0;
  int pole = 0;  // 0: this section's first segment, 1: its last
  int toPole = 0;
  double gap = 0;
};

// Both vectors keep the same length. The flag of point k belongs to the stitch from k - 1 to k, so
// the flag of the first point describes no stitch.
struct Run {
  Line points;
  std::vector<char> travel;  // per point: the stitch ending there is travel
};

// A section and the pole to enter it by; the lowest score is tried first.
struct Candidate {
  int section = 0;
  int pole = 0;
  double score = 0;
};

// What must be put back to undo the sewing of one section.
struct Snapshot {
  // Sizes are enough to go back, because sewing only appends to the last run or adds runs after
  // it. The retry and corridor budgets are not part of this, so undone attempts still use them up.
  std::size_t runCount = 0;
  std::size_t lastSize = 0;
  bool firstSection = true;
};

// The last section sewn and how, kept so that retryPrevious can undo it and sew it differently. A
// section of -1 means there is nothing to retry.
struct Placement {
  int section = -1;
  int pole = 0;
  Side side = kLeft;
  Snapshot before;
  bool newRun = false;  // placed as a new run, without travel
};

Point midpoint(const RowSegment& s) { return {(s.x0 + s.x1) / 2, s.y}; }
Point endPoint(const RowSegment& s, Side side) { return {side == kLeft ? s.x0 : s.x1, s.y}; }

class Serpentine {
 public:
  // The initialiser list moves only the rings and rows out of the frame, so its growth can still
  // be read in the body. The lower limits on spacing and stitch length keep the later divisions by
  // h_ away from zero.
  Serpentine(RowFrame frame, const FillRows& p, const SerpentineOptions& o, std::optional<Point> startNear,
             std::optional<Point> endNear)
      : index_(std::move(frame.rings)),
        rows_(std::move(frame.rows)),
        p_(p),
        o_(o),
        startNear_(startNear),
        endNear_(endNear) {
    f_ = std::max(0.05, p.spacingMm);
    h_ = std::max(0.3, p.stitchMm);
    v_ = frame.growth + kInsideMarginMm;
  }

  // The build steps depend on each other: links need sections, components need links, and the end
  // target needs component numbers. The component count is reported before the firstComp check, so
  // a caller learns it even when the result is empty.
  std::vector<Line> sew() {
    if (!buildSections()) return {};
    numberSegments();
    buildLinks();
    buildComponents();
    if (o_.info) o_.info->comps = comps_;
    findEndTarget();
    // A requested first component is refused if it is out of range, or if it holds the end target
    // while others remain, since that one has to be sewn last.
    if (o_.firstComp && (*o_.firstComp < 0 || *o_.firstComp >= comps_ || (*o_.firstComp == endComp_ && comps_ > 1)))
      return {};
    visited_.assign(sections_.size(), 0);
    std::vector<char> compDone(comps_, 0);
    for (int n = 0; n < comps_; ++n) {
      const int c = n == 0 && o_.firstComp ? *o_.firstComp : nextComponent(compDone, comps_ - n);
      compDone[c] = 1;
      sewComponent(c);
    }
    std::vector<Line> out;
    for (Run& r : runs_) {
      // A run of fewer than two points holds no stitch and is dropped.
      if (r.points.size() >= 2) out.push_back(std::move(r.points));
    }
    return out;
  }

 private:
  geometry::RegionIndex index_;
  std::vector<Row> rows_;
  FillRows p_;
  SerpentineOptions o_;
  std::optional<Point> startNear_, endNear_;
  double f_ = 0.4, h_ = 3, v_ = kInsideMarginMm;

  std::vector<Section> sections_;
  std::vector<std::vector<Link>> links_;
  // Has one entry more than there are sections. Sections of 3 and 2 rows give 0, 3, 5, so segment
  // 4 is row 1 of section 1.
  std::vector<int> firstId_;                // per section, its first segment's number
  std::vector<std::pair<int, int>> segAt_;  // per segment number, section and index
  std::vector<int> comp_;
  int comps_ = 0;
  int endSec_ = -1, endPole_ = 0, endComp_ = -1;
  Side endSide_ = kLeft;

  std::vector<Run> runs_;
  std::vector<Bounds> chunks_;  // boxes of the last run's stitches, 64 at a time
  // Covers the travel of all runs, unlike chunks_, which startRun empties.
  TravelSeparator travel_;
  std::vector<char> visited_;
  bool firstSection_ = true;
  Placement previous_;
  int corridorRoutes_ = 0;
  // Shared by the whole fill and never refilled, which bounds the time spent on resewing.
  int retriesLeft_ = kSectionRetryBudget;

  // --- the row structure ---

  const RowSegment& poleSeg(int s, int pole) const {
    return pole == 0 ? sections_[s].segs.front() : sections_[s].segs.back();
  }
  bool inside(Point a, Point b) const { return insideSegment(a, b, index_, v_); }

  // Cuts the given sections further wherever a row end jumps too far from the one before, so that
  // within a piece the needle can turn from row to row along the edge. Returns false when there
  // are no sections or more than the limit, and sew then gives back nothing.
  bool buildSections() {
    const double far = 2 * h_, apart = std::max(2 * f_, kMinSplitMm);
    for (const Section& s : rowSections(rows_)) {
      Section piece;
      for (const RowSegment& seg : s.segs) {
        if (!piece.segs.empty()) {
          const RowSegment& last = piece.segs.back();
          const double dl = std::fabs(seg.x0 - last.x0), dr = std::fabs(seg.x1 - last.x1);
          // With 0.4 mm spacing and 3 mm stitches, a jump over 6 mm at either end splits outright,
          // a jump from 0.8 to 6 mm splits only if the line between the two ends is not inside,
          // and a smaller one never does.
          const bool split = dl > far || dr > far || (dl >= apart && !inside({last.x0, last.y}, {seg.x0, seg.y})) ||
                             (dr >= apart && !inside({last.x1, last.y}, {seg.x1, seg.y}));
          if (split) {
            sections_.push_back(std::move(piece));
            piece = {};
          }
        }
        piece.segs.push_back(seg);
      }
      if (!piece.segs.empty()) sections_.push_back(std::move(piece));
    }
    return !sections_.empty() && sections_.size() <= kMaxSerpentineSections;
  }

  // Every segment numbered section by section.
  void numberSegments() {
    firstId_.assign(sections_.size() + 1, 0);
    for (std::size_t k = 0; k < sections_.size(); ++k) {
      firstId_[k + 1] = firstId_[k] + static_cast<int>(sections_[k].segs.size());
      for (std::size_t i = 0; i < sections_[k].segs.size(); ++i)
        segAt_.push_back({static_cast<int>(k), static_cast<int>(i)});
    }
  }

  // Links the last row of one section to the first row of a section beginning on the very next
  // row. Rows that overlap in x link directly; otherwise the gap may be at most two stitches and
  // must be bridged by a line inside the shape.
  void buildLinks() {
    links_.assign(sections_.size(), {});
    std::vector<std::vector<int>> startingAt;  // sections by the row of their first segment
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      const int row = sections_[s].segs.front().row;
      if (row >= static_cast<int>(startingAt.size())) startingAt.resize(row + 1);
      startingAt[row].push_back(static_cast<int>(s));
    }
    for (std::size_t a = 0; a < sections_.size(); ++a) {
      const RowSegment& last = sections_[a].segs.back();
      if (last.row + 1 >= static_cast<int>(startingAt.size())) continue;
      for (int b : startingAt[last.row + 1]) {
        const RowSegment& first = sections_[b].segs.front();
        double gap = 0;
        Point from, to;
        if (first.x0 > last.x1) {
          gap = first.x0 - last.x1;
          from = {last.x1, last.y};
          to = {first.x0, first.y};
        } else if (last.x0 > first.x1) {
          gap = last.x0 - first.x1;
          from = {last.x0, last.y};
          to = {first.x1, first.y};
        }
        if (gap > 2 * h_) continue;
        if (gap > 0 && !inside(from, to)) continue;
        // The join leaves section a at its last row (pole 1) and enters b at its first (pole 0);
        // the second entry is the mirror image. Both are needed, because travel and the
        // articulation search follow links in either direction.
        links_[a].push_back({b, 1, 0, gap});
        links_[b].push_back({static_cast<int>(a), 0, 1, gap});
      }
    }
    for (auto& list : links_) {
      std::stable_sort(list.begin(), list.end(), [](const Link& x, const Link& y) { return x.gap < y.gap; });
    }
  }

  // Flood fill over the links. Sections with different component numbers have no chain of links
  // between them, so a staircase cannot lead from one to the other.
  void buildComponents() {
    comp_.assign(sections_.size(), -1);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      if (comp_[s] >= 0) continue;
      std::vector<int> stack{static_cast<int>(s)};
      comp_[s] = comps_;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (const Link& l : links_[at]) {
          if (comp_[l.to] < 0) {
            comp_[l.to] = comps_;
            stack.push_back(l.to);
          }
        }
      }
      ++comps_;
    }
  }

  // Picks the row end nearest the wanted end point, looking only at the first and last rows of
  // sections, since a section can finish only there. Without an end point endComp_ stays -1 and no
  // component is held back.
  void findEndTarget() {
    if (!endNear_) return;
    double best = INFINITY;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      for (int pole = 0; pole < 2; ++pole) {
        for (Side side : {kLeft, kRight}) {
          const double d = distance(*endNear_, endPoint(poleSeg(static_cast<int>(s), pole), side));
          if (d < best) {
            best = d;
            endSec_ = static_cast<int>(s);
            endPole_ = pole;
            endSide_ = side;
          }
        }
      }
    }
    endComp_ = comp_[endSec_];
  }

  // --- the sewing state ---

  std::optional<Point> currentPoint() const {
    if (!runs_.empty() && !runs_.back().points.empty()) return runs_.back().points.back();
    return startNear_;
  }
  bool hasRun() const { return !runs_.empty() && !runs_.back().points.empty(); }

  // Reuses a trailing empty run instead of adding another. The crossing boxes describe the current
  // run alone, so they are cleared here, while the recorded travel is kept.
  void startRun() {
    if (runs_.empty() || !runs_.back().points.empty()) runs_.emplace_back();
    chunks_.clear();
  }

  void append(Point q, bool travel) {
    if (runs_.empty()) runs_.emplace_back();
    Run& r = runs_.back();
    // A repeated point would make a stitch of no length, so it is skipped together with its travel
    // flag.
    if (!r.points.empty() && distance(r.points.back(), q) <= 1e-9) return;
    if (!r.points.empty()) {
      // Stitch k ends at point k and belongs to box (k - 1) / 64, so stitch 64 is in box 0 and
      // stitch 65 in box 1. restore and crosses use the same numbering, and the three must change
      // together.
      const std::size_t chunk = (r.points.size() - 1) / kCrossChunk;
      if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
      chunks_[chunk].add(r.points.back());
      chunks_[chunk].add(q);
      if (travel) travel_.record(r.points.back(), q);
    }
    r.points.push_back(q);
    r.travel.push_back(travel ? 1 : 0);
  }

  // The straight line to q in steps of at most h.
  void appendStraight(Point q, bool travel) {
    const Point from = runs_.back().points.back();
    // The small subtraction stops rounding from adding a step: 6 mm at 3 mm stitches gives 2
    // steps, 6.1 mm gives 3.
    const int steps = std::max(1, static_cast<int>(std::ceil(distance(from, q) / h_ - 1e-9)));
    for (int k = 1; k <= steps; ++k) append(geometry::lerp(from, q, static_cast<double>(k) / steps), travel);
  }

  Snapshot snapshot() const { return {runs_.size(), runs_.empty() ? 0 : runs_.back().points.size(), firstSection_}; }

  // Cuts the runs back to the snapshot, then rebuilds what is derived from them: recorded travel
  // from every run, crossing boxes from the last run only. A section of -1 means no section was
  // sewn since the snapshot, so no visited mark is cleared.
  void restore(const Snapshot& s, int section) {
    runs_.resize(s.runCount);
    if (!runs_.empty()) {
      runs_.back().points.resize(s.lastSize);
      runs_.back().travel.resize(s.lastSize);
    }
    firstSection_ = s.firstSection;
    if (section >= 0) visited_[section] = 0;
    chunks_.clear();
    travel_.clear();
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      const Run& run = runs_[r];
      for (std::size_t k = 1; k < run.points.size(); ++k) {
        if (run.travel[k]) travel_.record(run.points[k - 1], run.points[k]);
        if (r + 1 != runs_.size()) continue;
        const std::size_t chunk = (k - 1) / kCrossChunk;
        if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);
        chunks_[chunk].add(run.points[k - 1]);
        chunks_[chunk].add(run.points[k]);
      }
    }
  }

  // True when a -> b properly crosses a stitch of the current run (travel
  // may cross travel); unless strict, crossings near a stitch's ends and
  // crossings of stitches shorter than the row gap do not count.
  bool crosses(Point a, Point b, bool travel, bool strict = false) const {
    if (!hasRun()) return false;
    const Run& r = runs_.back();
    Bounds box;
    box.add(a);
    box.add(b);
    const double shortStitch = std::max(2 * f_, kMinSplitMm);
    // With 0.4 mm spacing both limits are 0.8 mm. With 1 mm spacing, stitches under 2 mm are
    // ignored, and so are crossings within 1.2 mm of a stitch's end.
    const double nearEnd = std::min(kNearCrossingMm, shortStitch);
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (!chunks_[c].overlaps(box)) continue;
      const std::size_t last = std::min((c + 1) * kCrossChunk, r.points.size() - 1);
      for (std::size_t k = c * kCrossChunk + 1; k <= last; ++k) {
        if (travel && r.travel[k]) continue;
        const Point c0 = r.points[k - 1], c1 = r.points[k];
        if (!strict && distance(c0, c1) < shortStitch) continue;
        const geometry::SegmentSides sides = geometry::segmentSides(a, b, c0, c1);
        if (!sides.properCrossing()) continue;
        const Point at = geometry::lerp(c0, c1, sides.alongCd());
        if (!strict && (distance(at, c0) <= nearEnd || distance(at, c1) <= nearEnd)) continue;
        return true;
      }
    }
    return false;
  }

  // --- sewing sections ---

  // The section's rows as serpentine pieces from its entry pole, the first
  // row starting at the given side.
  std::vector<Line> sectionPieces(int s, int pole, Side side) const {
    // Works on a copy, so entering from the last row can reverse the order without changing the
    // section.
    std::vector<RowSegment> segs = sections_[s].segs;
    if (pole == 1) std::reverse(segs.begin(), segs.end());
    const RowSegment& entry = segs.front();
    // Placing the imaginary previous point 1000 mm beyond the chosen end makes that end the nearer
    // one, so the rule that orients later rows also orients the first.
    Point at = side == kLeft ? Point{entry.x0 - kSidePointMm, entry.y} : Point{entry.x1 + kSidePointMm, entry.y};
    std::vector<Line> pieces;
    Line piece;
    for (const RowSegment& seg : segs) {
      std::optional<RowJitter> jitter;
      if (p_.offsetRule.jitterMm() > 0) jitter = RowJitter{seg.row, p_.offsetRule.jitterMm()};
      Line pts;
      for (double x : rowNeedles(seg.x0, seg.x1, h_, p_.offsetRule.offset(seg.row, h_), jitter))
        pts.push_back({x, seg.y});
      // Each row starts at the end nearer to where the last one stopped, which produces the back
      // and forth.
      if (geometry::distanceSquared(at, pts.back()) < geometry::distanceSquared(at, pts.front()))
        std::reverse(pts.begin(), pts.end());
      if (!piece.empty()) {
        const Point from = piece.back();
        // The turn to the next row is sewn only if it is at most two stitches long and inside, so
        // it needs one extra point at most: 5 mm at 3 mm stitches is halved. Otherwise the rows
        // continue as a separate piece.
        if (distance(from, pts.front()) <= 2 * h_ && inside(from, pts.front())) {
          const int steps = static_cast<int>(std::ceil(distance(from, pts.front()) / h_ - 1e-9));
          for (int k = 1; k < steps; ++k)
            piece.push_back(geometry::lerp(from, pts.front(), static_cast<double>(k) / steps));
        } else {
          pieces.push_back(std::move(piece));
          piece.clear();
        }
      }
      for (const Point& q : pts) {
        if (piece.empty() || distance(piece.back(), q) > 1e-9) piece.push_back(q);
      }
      at = piece.back();
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
  }

  // Sews the section from the current point, normally the middle of its entry row after travelTo,
  // and marks it visited. Only the first piece may join the current run; each later piece starts a
  // new one, as no travel is made between pieces.
  void place(int s, int pole, Side side) {
    std::vector<Line> pieces = sectionPieces(s, pole, side);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      Line& piece = pieces[k];
      bool joined = false;
      if (k == 0 && hasRun()) {
        const Point cur = runs_.back().points.back();
        if (inside(cur, piece.front())) {
          // If the piece's start cannot be reached inside, its other end is tried, and the piece
          // is then sewn backwards. That changes the planned direction, so here even a crossing
          // close to a stitch's end rules it out.
          joined = true;
        } else if (inside(cur, piece.back()) && !crosses(cur, piece.back(), false, true)) {
          std::reverse(piece.begin(), piece.end());
          joined = true;
        }
        if (joined) appendStraight(piece.front(), false);
      }
      if (!joined) startRun();
      for (const Point& q : piece) append(q, false);
    }
    visited_[s] = 1;
    firstSection_ = false;
  }

  // The starting side of a section entered at a pole.
  Side chooseSide(int s, int pole) const {
    // Each row swaps sides, so an even number of rows ends on the side where it began and an odd
    // number on the opposite one. Four rows started on the left end left; three end right.
    const RowSegment& entry = poleSeg(s, pole);
    const bool even = sections_[s].segs.size() % 2 == 0;
    bool othersLeft = false;
    for (std::size_t k = 0; k < sections_.size() && !othersLeft; ++k) {
      othersLeft = static_cast<int>(k) != s && !visited_[k];
    }
    // The last section to be sewn gives up the other preferences so that it finishes on the side
    // of the end target.
    if (o_.reserveEnd && s == endSec_ && !othersLeft) return even ? endSide_ : static_cast<Side>(1 - endSide_);
    if (firstSection_ && startNear_) {
      return distance(*startNear_, endPoint(entry, kLeft)) <= distance(*startNear_, endPoint(entry, kRight)) ? kLeft
                                                                                                             : kRight;
    }
    const int exitPole = 1 - pole;
    const Point exitMid = midpoint(poleSeg(s, exitPole));
    const Link* best = nullptr;
    double bestDx = INFINITY;
    // Looks at unsewn neighbours beyond the exit row and takes the one whose middle is closest in
    // x, so that the section finishes on the side towards it.
    for (const Link& l : links_[s]) {
      if (l.pole != exitPole || visited_[l.to] || l.to == s) continue;
      const double dx = std::fabs(midpoint(poleSeg(l.to, l.toPole)).x - exitMid.x);
      if (dx < bestDx) {
        bestDx = dx;
        best = &l;
      }
    }
    if (best) {
      const Side toward = midpoint(poleSeg(best->to, best->toPole)).x < exitMid.x ? kLeft : kRight;
      return even ? toward : static_cast<Side>(1 - toward);
    }
    const auto cur = currentPoint();
    if (!cur) return kLeft;
    return distance(*cur, endPoint(entry, kLeft)) <= distance(*cur, endPoint(entry, kRight)) ? kLeft : kRight;
  }

  // --- travel ---

  Line staircase(Point cur, int seg, const std::vector<int>& parent, const std::vector<std::pair<int, int>>& segAt,
                 Point entry) const {
    // Rows shorter than 1 mm have no room for both insets and shrink to their middle: a row from 2
    // to 2.6 gives 2.3.
    const auto clampedRange = [&](const RowSegment& s) {
      double lo = s.x0 + kStairInsetMm, hi = s.x1 - kStairInsetMm;
      if (hi < lo) lo = hi = (s.x0 + s.x1) / 2;
      return std::pair<double, double>{lo, hi};
    };
    const auto segment = [&](int id) -> const RowSegment& { return sections_[segAt[id].first].segs[segAt[id].second]; };
    const RowSegment& first = segment(seg);
    const auto [lo0, hi0] = clampedRange(first);
    Line pts{cur, {std::clamp(cur.x, lo0, hi0), first.y}};
    // Follows the parents from the first row to the entry row, going along each row and then
    // stepping to the next. For rows 0 to 10 and 4 to 12 with the needle at x = 1, the inset
    // ranges share 4.5 to 9.5, so it goes along to 4.5 and steps over there.
    for (int id = seg; parent[id] >= 0; id = parent[id]) {
      const RowSegment& a = segment(id);
      const RowSegment& b = segment(parent[id]);
      const auto [la, ha] = clampedRange(a);
      const auto [lb, hb] = clampedRange(b);
      const double lo = std::max(la, lb), hi = std::min(ha, hb);
      const Point at = pts.back();
      if (lo <= hi) {
        const double x = std::clamp(at.x, lo, hi);
        pts.push_back({x, a.y});
        pts.push_back({x, b.y});
      } else if (std::max(a.x0, b.x0) <= std::min(a.x1, b.x1)) {
        // The rows overlap, but not once inset, so the step is made in the middle of the true
        // overlap: rows 0 to 10 and 9.5 to 20 meet at 9.75.
        const double x = (std::max(a.x0, b.x0) + std::min(a.x1, b.x1)) / 2;
        pts.push_back({x, a.y});
        pts.push_back({x, b.y});
      } else if (b.x0 > a.x1) {
        pts.push_back({a.x1, a.y});
        pts.push_back({b.x0, b.y});
      } else {
        pts.push_back({a.x0, a.y});
        pts.push_back({b.x1, b.y});
      }
    }
    pts.push_back(entry);
    Line out{pts.front()};
    for (std::size_t k = 1; k < pts.size(); ++k) {
      if (distance(out.back(), pts[k]) > 1e-9) out.push_back(pts[k]);
    }
    return out;
  }

  // Travel from the current point to the midpoint of a section's entry
  // segment, hidden under rows not sewn yet; false when no way is inside.
  bool travelTo(int s, int pole) {
    // With no stitches yet there is nothing to travel from, and place begins the run at the
    // section itself.
    if (!hasRun()) return true;
    const Point cur = runs_.back().points.back();
    const Point entry = midpoint(poleSeg(s, pole));
    const bool straightOk = inside(cur, entry) && !crosses(cur, entry, true);
    // Only a hop of up to two stitches goes straight at once. A longer straight line is kept as
    // the last resort, after the staircases.
    if (distance(cur, entry) <= 2 * h_ && straightOk) {
      appendStraight(entry, true);
      return true;
    }
    // Breadth first over the unsewn segments from the entry outward.
    const std::vector<int>& firstId = firstId_;
    const std::vector<std::pair<int, int>>& segAt = segAt_;
    // A parent of -2 marks a segment not reached and -1 the entry row. As the search starts at the
    // entry, following parents from any reached segment leads to it.
    std::vector<int> parent(segAt.size(), -2);
    const int start = firstId[s] + (pole == 0 ? 0 : static_cast<int>(sections_[s].segs.size()) - 1);
    parent[start] = -1;
    std::vector<int> order{start};
    for (std::size_t q = 0; q < order.size(); ++q) {
      const int id = order[q];
      const auto [sec, i] = segAt[id];
      const int last = static_cast<int>(sections_[sec].segs.size()) - 1;
      const auto visit = [&](int next) {
        if (parent[next] != -2 || visited_[segAt[next].first]) return;
        parent[next] = id;
        order.push_back(next);
      };
      if (i > 0) visit(id - 1);
      if (i < last) visit(id + 1);
      for (const Link& l : links_[sec]) {
        if ((l.pole == 0 && i == 0) || (l.pole == 1 && i == last)) {
          visit(firstId[l.to] + (l.toPole == 0 ? 0 : static_cast<int>(sections_[l.to].segs.size()) - 1));
        }
      }
    }
    std::vector<std::pair<double, int>> reached;
    for (std::size_t q = 0; q < order.size(); ++q) {
      const auto [sec, i] = segAt[order[q]];
      const RowSegment& seg = sections_[sec].segs[i];
      const double dx = std::max({0.0, seg.x0 - cur.x, cur.x - seg.x1});
      // Sideways distance to the row's span plus the distance between rows, 0 sideways when the
      // needle is above or below the span. On a tie the lower search position wins, which is a row
      // no more steps from the entry.
      reached.push_back({dx + std::fabs(cur.y - seg.y), static_cast<int>(q)});
    }
    std::stable_sort(reached.begin(), reached.end());
    const double band = reached.front().first + kStairBandMm;
    for (int k = 0; k < kStaircaseCandidates && k < static_cast<int>(reached.size()); ++k) {
      if (reached[k].first > band) break;
      const Line stair = staircase(cur, order[reached[k].second], parent, segAt, entry);
      // Only the first leg, from the current point to the first unsewn row, is tested against sewn
      // stitches. The later legs follow rows not yet sewn, so they need only be inside.
      if (stair.size() < 2 || !inside(stair[0], stair[1]) || crosses(stair[0], stair[1], true)) continue;
      bool allInside = true;
      for (std::size_t j = 2; j < stair.size() && allInside; ++j) allInside = inside(stair[j - 1], stair[j]);
      if (!allInside) continue;
      appendTravel(stair);
      return true;
    }
    if (straightOk) {
      appendStraight(entry, true);
      return true;
    }
    return false;
  }

  // Cuts the staircase into stitches, drops tiny ones, optionally shortens the path, and only then
  // appends it. The recorded travel therefore holds earlier travel alone while shortcuts are
  // sought. Point 0 is the current point, already in the run, so appending starts at 1.
  void appendTravel(const Line& stair) {
    Line cut{stair.front()};
    for (std::size_t j = 1; j < stair.size(); ++j) {
      const Point a = stair[j - 1], b = stair[j];
      const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / h_ - 1e-9)));
      for (int k = 1; k <= steps; ++k) cut.push_back(geometry::lerp(a, b, static_cast<double>(k) / steps));
    }
    cut = dropTinyStitches(cut, tinyStitchLength(h_), h_, [&](Point a, Point b) { return inside(a, b); });
    if (o_.shortenTravel) {
      cut = shortcutTravel(cut, h_,
                           {[&](Point a, Point b) { return index_.clearSegment(a, b, kOutlineClearMm); },
                            [&](Point a, Point b) { return crosses(a, b, true); }, &travel_});
    }
    for (std::size_t j = 1; j < cut.size(); ++j) append(cut[j], true);
  }

  // --- choosing what to sew next ---

  // Sections of the component whose removal would split what is left unsewn.
  std::vector<char> articulationPoints(int c) const {
    // Depth first search with its own stack, where next[u] remembers the link to follow when u is
    // on top again. A section cuts if some child's branch has no link to a section above it; the
    // root cuts if it has more than one child. In a chain A, B, C starting at A, C has low 2
    // against B's depth 1, so B cuts.
    const int n = static_cast<int>(sections_.size());
    std::vector<char> cut(n, 0);
    std::vector<int> depth(n, -1), low(n, 0), parent(n, -1);
    std::vector<std::size_t> next(n, 0);
    for (int root = 0; root < n; ++root) {
      if (comp_[root] != c || visited_[root] || depth[root] >= 0) continue;
      int rootChildren = 0;
      depth[root] = low[root] = 0;
      std::vector<int> stack{root};
      while (!stack.empty()) {
        const int u = stack.back();
        if (next[u] < links_[u].size()) {
          const int w = links_[u][next[u]++].to;
          if (visited_[w] || w == u) continue;
          if (depth[w] < 0) {
            parent[w] = u;
            depth[w] = low[w] = depth[u] + 1;
            if (u == root) ++rootChildren;
            stack.push_back(w);
          } else if (w != parent[u]) {
            low[u] = std::min(low[u], depth[w]);
          }
          continue;
        }
        stack.pop_back();
        const int pu = parent[u];
        if (pu >= 0) {
          low[pu] = std::min(low[pu], low[u]);
          if (pu != root && low[u] >= depth[pu]) cut[pu] = 1;
        }
      }
      if (rootChildren > 1) cut[root] = 1;
    }
    return cut;
  }

  bool unvisitedNeighbourAt(int s, int pole) const {
    for (const Link& l : links_[s]) {
      if (l.pole == pole && !visited_[l.to] && l.to != s) return true;
    }
    return false;
  }

  // Scores each unsewn section by entry pole. The cheapest choice splits nothing, has unsewn
  // neighbours beyond its exit and none at its entry, and so scores only its distance. While other
  // sections are open a reserved end section is left out, so the list is empty only when the
  // component is finished.
  std::vector<Candidate> candidates(int c) const {
    int open = 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) open += comp_[s] == c && !visited_[s] ? 1 : 0;
    const std::vector<char> cut = articulationPoints(c);
    const auto cur = currentPoint();
    std::vector<Candidate> out;
    for (std::size_t k = 0; k < sections_.size(); ++k) {
      const int s = static_cast<int>(k);
      if (comp_[s] != c || visited_[s]) continue;
      if (o_.reserveEnd && s == endSec_ && open > 1) continue;
      // Both poles of a one-row section are the same row, so one candidate is enough.
      const int poles = sections_[s].segs.size() > 1 ? 2 : 1;
      for (int pole = 0; pole < poles; ++pole) {
        double score = cut[s] ? kArticulationScore : 0;
        if (!unvisitedNeighbourAt(s, 1 - pole)) score += kDeadEndScore;
        if (unvisitedNeighbourAt(s, pole)) score += kEntryNeighbourScore;
        if (s == endSec_ && pole == endPole_) score += kEndPoleScore;
        if (cur) score += distance(*cur, midpoint(poleSeg(s, pole)));
        out.push_back({s, pole, score});
      }
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    return out;
  }

  // Travels to and sews the first candidate that can be reached.
  bool tryCandidates(int c) {
    const std::vector<Candidate> list = candidates(c);
    if (list.empty()) return true;
    for (int k = 0; k < kSectionCandidates && k < static_cast<int>(list.size()); ++k) {
      if (attempt(list[k].section, list[k].pole, std::nullopt)) return true;
    }
    return false;
  }

  // Travels, then sews, and records the placement with the state from before the travel, so
  // undoing it removes the travel too. The side is chosen after travelling, because it may depend
  // on the current point.
  bool attempt(int s, int pole, std::optional<Side> side) {
    const Snapshot before = snapshot();
    if (!travelTo(s, pole)) {
      restore(before, -1);
      return false;
    }
    const Side chosen = side ? *side : chooseSide(s, pole);
    place(s, pole, chosen);
    previous_ = {s, pole, chosen, before, false};
    return true;
  }

  // Travels to the first of the best candidates that the corridor router
  // reaches, through areas later objects cover, and sews it.
  bool tryThroughCorridors(int c) {
    if (!o_.corridor || !hasRun()) return false;
    const std::vector<Candidate> list = candidates(c);
    for (int k = 0; k < kCorridorCandidates && k < static_cast<int>(list.size()) && corridorRoutes_ < kCorridorRoutes;
         ++k) {
      // Counts each router call, successful or not, against a budget for the whole fill.
      ++corridorRoutes_;
      const auto [s, pole, score] = list[static_cast<std::size_t>(k)];
      const auto route = o_.corridor(runs_.back().points.back(), midpoint(poleSeg(s, pole)));
      if (!route || route->size() < 2) continue;
      const Snapshot before = snapshot();
      // The route's first point stands for the current point and is not appended. The rest is
      // marked as travel, so later travel may cross it.
      for (std::size_t j = 1; j < route->size(); ++j) {
        const Point a = (*route)[j - 1], b = (*route)[j];
        const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / h_ - 1e-9)));
        for (int i = 1; i <= steps; ++i) append(geometry::lerp(a, b, static_cast<double>(i) / steps), true);
      }
      const Side side = chooseSide(s, pole);
      place(s, pole, side);
      previous_ = {s, pole, side, before, false};
      return true;
    }
    return false;
  }

  // Sews the previous section another way so that the candidates become
  // reachable; puts it back as it was when no way helps.
  bool retryPrevious(int c) {
    // A copy is needed, because attempt overwrites previous_ while the other ways are tried.
    const Placement was = previous_;
    if (was.section < 0 || retriesLeft_ <= 0) return false;
    --retriesLeft_;
    const int otherPole = sections_[was.section].segs.size() > 1 ? 1 - was.pole : was.pole;
    const std::pair<int, Side> ways[] = {
        {was.pole, static_cast<Side>(1 - was.side)}, {otherPole, kLeft}, {otherPole, kRight}};
    for (const auto& [pole, side] : ways) {
      // Matters for a one-row section, where the other pole is the same row and one of the last
      // two ways is the one already used.
      if (pole == was.pole && side == was.side) continue;
      restore(was.before, was.section);
      if (attempt(was.section, pole, side) && tryCandidates(c)) return true;
    }
    restore(was.before, was.section);
    if (was.newRun || !attempt(was.section, was.pole, was.side)) {
      startRun();
      place(was.section, was.pole, was.side);
    }
    // Cleared so that the same section is not retried again at once; the next section sewn sets it
    // anew.
    previous_ = {};
    return false;
  }

  // Each pass tries the cheapest remedy first and leaves at least one more section sewn, which is
  // what ends the loop. The candidates are worked out again before a new run starts, as a failed
  // retry may have moved the current point.
  void sewComponent(int c) {
    while (true) {
      const std::vector<Candidate> list = candidates(c);
      if (list.empty()) return;
      if (tryCandidates(c)) continue;
      if (retryPrevious(c)) continue;
      if (tryThroughCorridors(c)) continue;
      // No way inside: a new run from the end nearer the previous point.
      const Candidate best = candidates(c).front();
      const auto cur = currentPoint();
      const RowSegment& entry = poleSeg(best.section, best.pole);
      Side side = kLeft;
      if (cur && distance(*cur, endPoint(entry, kRight)) < distance(*cur, endPoint(entry, kLeft))) side = kRight;
      const Snapshot before = snapshot();
      startRun();
      place(best.section, best.pole, side);
      previous_ = {best.section, best.pole, side, before, true};
    }
  }

  // Takes the nearest unfinished component, holding back the one with the end target until it is
  // the only one left. The coarse order measures to the middle of one row per component instead of
  // to all section ends.
  int nextComponent(const std::vector<char>& done, int remaining) const {
    const auto ref = currentPoint();
    int best = -1;
    double bestD = INFINITY;
    for (int c = 0; c < comps_; ++c) {
      if (done[c] || (c == endComp_ && remaining > 1)) continue;
      if (!ref) return c;
      double d = INFINITY;
      for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (comp_[s] != c) continue;
        if (o_.coarseOrder) {
          d = distance(*ref, midpoint(sections_[s].segs.front()));
          break;
        }
        for (int pole = 0; pole < 2; ++pole) {
          for (Side side : {kLeft, kRight})
            d = std::min(d, distance(*ref, endPoint(poleSeg(static_cast<int>(s), pole), side)));
        }
      }
      if (d < bestD) {
        bestD = d;
        best = c;
      }
    }
    return best;
  }
};

}  // namespace

// Sewing takes place in the turned frame, so the start and end points go in through toFrame and
// the finished runs are turned back by -radians. An empty result also covers a shape for which no
// frame could be made.
std::vector<Line> serpentineFill(const Rings& rings, const FillRows& p, const SerpentineOptions& o) {
  auto frame = rowFrame(rings, p);
  if (!frame) return {};
  std::optional<Point> start, end;
  if (o.startNear) start = frame->toFrame(*o.startNear);
  if (o.endNear) end = frame->toFrame(*o.endNear);
  // Copied out before the frame is moved into Serpentine, since the corridor wrapper and the final
  // rotation still use them.
  const Point centre = frame->centre;
  const double radians = frame->radians;
  SerpentineOptions framed = o;
  if (o.corridor) {
    // The router works in design coordinates, the serpentine in its frame.
    framed.corridor = [&](Point a, Point b) -> std::optional<Line> {
      auto route = o.corridor(geometry::rotatePoint(a, -radians, centre), geometry::rotatePoint(b, -radians, centre));
      if (route) {
        for (Point& q : *route) q = geometry::rotatePoint(q, radians, centre);
      }
      return route;
    };
  }
  std::vector<Line> runs = Serpentine(std::move(*frame), p, framed, start, end).sew();
  for (Line& run : runs) {
    for (Point& q : run) q = geometry::rotatePoint(q, -radians, centre);
  }
  return runs;
}

}  // namespace engine::stitch::fill
