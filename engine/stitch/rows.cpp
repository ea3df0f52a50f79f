/*
 * Turns a closed shape into stitch runs laid in parallel rows. rowFill drives the work: it rotates
 * the rings until rows lie horizontal, scanRows cuts them into segments, rowSections stacks these
 * into sections, orderSections puts the sections in travel order, and SectionStitcher strings them
 * into runs that are rotated back at the end. Everything between the two rotations shares the
 * turned frame, including the region index and both caller hooks. SectionStitcher carries the open
 * run and a grid of its stitches from one segment to the next, so sections must arrive in sewing
 * order and finish comes last. Needle positions within a row come from rowNeedles, shifted from
 * row to row by OffsetRule.
 */
#include "engine/stitch/rows.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <map>

#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/segment_crossing.h"

namespace engine::stitch {

namespace {

constexpr double kEndEps = 1e-9;
constexpr double kMinSegmentMm = 0.05;
constexpr double kInsideStepMm = 0.4;
constexpr double kMinInsideProbeMm = 0.05;
constexpr double kCrossGridMm = 8;
// Links shorter than this skip the crossing test in joins, so a short step to the next row is
// accepted once it is inside the shape.
constexpr double kCrossTestFromMm = 1.2;

// Strict comparisons: segments that merely touch at an end, such as 0 to 4 and 4 to 9, do not
// overlap.
bool overlaps(const RowSegment& a, const RowSegment& b) { return a.x0 < b.x1 && b.x0 < a.x1; }

Point midpoint(const RowSegment& s) { return {(s.x0 + s.x1) / 2, s.y}; }

// Segments of the run sewn so far, in an 8 mm grid, for the crossing test.
class SewnGrid {
 public:
  void clear() { cells_.clear(); }
  void add(Point a, Point b) {
    forCells(a, b, [&](std::int64_t key) { cells_[key].push_back({a, b}); });
  }
  // True when a proper crossing with a sewn segment exists.
  bool crosses(Point a, Point b) const {
    // forCells has no way to stop early, so once a crossing is found the flag turns the remaining
    // visits into no-ops.
    bool hit = false;
    forCells(a, b, [&](std::int64_t key) {
      if (hit) return;
      auto it = cells_.find(key);
      if (it == cells_.end()) return;
      for (const auto& [c, d] : it->second) {
        if (geometry::segmentsCross(a, b, c, d)) {
          hit = true;
          return;
        }
      }
    });
    return hit;
  }

 private:
  std::map<std::int64_t, std::vector<std::pair<Point, Point>>> cells_;

  // Visits each cell of the segment's bounding box, not just those the segment passes through. Two
  // segments that cross have the crossing point in both boxes, so they share at least one cell and
  // the lookup cannot miss them. A long segment is stored in several cells and may be tested more
  // than once, which costs time but does not change the answer.
  template <typename F>
  static void forCells(Point a, Point b, F&& visit) {
    const auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v / kCrossGridMm)); };
    const std::int64_t x0 = cell(std::min(a.x, b.x)), x1 = cell(std::max(a.x, b.x));
    const std::int64_t y0 = cell(std::min(a.y, b.y)), y1 = cell(std::max(a.y, b.y));
    for (std::int64_t y = y0; y <= y1; ++y) {
      // Packs both cell numbers into one key, y in the high 32 bits and x in the low 32. The mask
      // keeps the sign bits of a negative x from spilling into y's half.
      for (std::int64_t x = x0; x <= x1; ++x) visit((y << 32) ^ (x & 0xffffffff));
    }
  }
};

// Stitches sections into runs, joining where the link is short, inside and
// does not cross what was sewn.
class SectionStitcher {
 public:
  // The index and the parameters are held by reference and must outlive the stitcher. u is the
  // longest link step, rowL the needle spacing along rows, and tolerance how far outside the shape
  // a link may stray.
  SectionStitcher(const geometry::RegionIndex& index, const RowFillParams& p, double u, double rowL, double tolerance)
      : index_(index), p_(p), u_(u), rowL_(rowL), tolerance_(tolerance) {}

  void section(const Section& s) {
    for (const RowSegment& seg : s.segs) segment(seg);
  }
  // Closes the open run and moves all runs out, so it is meant to be called once, after the last
  // section. A run of fewer than two points holds no stitch and is dropped.
  std::vector<Line> finish() {
    if (current_.size() >= 2) runs_.push_back(std::move(current_));
    return std::move(runs_);
  }

 private:
  const geometry::RegionIndex& index_;
  const RowFillParams& p_;
  double u_, rowL_, tolerance_;
  std::vector<Line> runs_;
  Line current_;
  SewnGrid sewn_;

  // Points must enter the run through here, so that the grid holds every stitch of the current run
  // for later crossing tests.
  void append(Point q) {
    if (!current_.empty()) sewn_.add(current_.back(), q);
    current_.push_back(q);
  }

  // Decides whether the run may continue to the next row piece. The cheap length limit comes
  // first: with u = 3, a gap above 6 is refused before any inside or crossing test.
  bool joins(Point from, Point to) const {
    const double gap = geometry::distance(from, to);
    if (gap > 2 * u_) return false;
    if (!insideSegment(from, to, index_, tolerance_)) return false;
    return gap < kCrossTestFromMm || !sewn_.crosses(from, to);
  }

  void segment(const RowSegment& seg) {
    const double L = rowL_;
    std::optional<RowJitter> jitter;
    if (p_.offsetRule.jitterMm() > 0) jitter = RowJitter{seg.row, p_.offsetRule.jitterMm()};
    const std::vector<double> xs = rowNeedles(seg.x0, seg.x1, L, p_.offsetRule.offset(seg.row, L), jitter);
    std::vector<Point> pts;
    for (double x : xs) pts.push_back({x, seg.y});
    // Sews the row from whichever end is nearer the needle, which makes successive rows alternate
    // direction. On a tie the row keeps its left-to-right order.
    if (!current_.empty() && geometry::distanceSquared(current_.back(), pts.back()) <
                                 geometry::distanceSquared(current_.back(), pts.front())) {
      std::reverse(pts.begin(), pts.end());
    }
    if (!current_.empty() && joins(current_.back(), pts.front())) {
      const Point from = current_.back();
      const double gap = geometry::distance(from, pts.front());
      // Splits the link into equal steps no longer than u. A gap of 4 with u = 3 gives 2 steps, so
      // one point is added halfway; the 1e-9 keeps a gap of exactly 3 at one step despite
      // rounding. The row's own first point is added by the loop further down.
      const int steps = static_cast<int>(std::ceil(gap / u_ - 1e-9));
      for (int k = 1; k < steps; ++k) append(geometry::lerp(from, pts.front(), static_cast<double>(k) / steps));
    } else {
      // No link is possible, so a new run begins. The grid is emptied with it, because links are
      // tested only against stitches of their own run. The clear also puts the moved-from vector
      // back into a known empty state.
      if (current_.size() >= 2) runs_.push_back(std::move(current_));
      current_.clear();
      sewn_.clear();
    }
    for (const Point& q : pts) {
      // Skips a point that coincides with the last one, for example when a link has zero length,
      // so no zero-length stitch is made.
      if (!current_.empty() && geometry::distance(current_.back(), q) <= kEndEps) continue;
      append(q);
    }
  }
};

// Removes repeated points first and counts afterwards, since a ring may fall below three distinct
// points only once its duplicates are gone.
Rings cleanRings(const Rings& rings) {
  Rings out;
  for (const auto& r : rings) {
    geometry::Ring c = geometry::dedupeRing(r, kEndEps);
    if (c.size() >= 3) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

std::vector<Row> scanRows(const Rings& rings, const Bounds& bounds, double spacing) {
  std::vector<Row> rows;
  // Written as a negation so that a NaN spacing is rejected along with zero and negative ones.
  if (bounds.empty() || !(spacing > 0)) return rows;
  // Rows sit in the middle of their strips. With minY 0, maxY 10 and spacing 4 they lie at 2 and
  // 6; the next would fall on 10, which is not below maxY, so count is 2.
  const double y0 = bounds.minY + spacing / 2;
  int count = 0;
  while (count < kMaxRows && y0 + count * spacing < bounds.maxY - kEndEps) ++count;
  std::vector<std::vector<double>> crossings(count);
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a = ring[i], b = ring[(i + 1) % ring.size()];
      // A horizontal edge has no single crossing and would divide by zero below; its neighbours
      // supply the crossings at its ends.
      if (a.y == b.y) continue;
      const Point lo = a.y < b.y ? a : b, hi = a.y < b.y ? b : a;
      // Rows with lo.y <= y < hi.y.
      int k = std::max(0, static_cast<int>(std::ceil((lo.y - y0) / spacing)));
      for (; k < count; ++k) {
        const double y = y0 + k * spacing;
        // The starting k comes from a division and may land a row too low through rounding, so the
        // limits are checked again on y itself. The half-open range counts a vertex shared by a
        // rising pair of edges once, which keeps the number of crossings per closed ring even.
        if (y < lo.y) continue;
        if (y >= hi.y) break;
        crossings[k].push_back(lo.x + (y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y));
      }
    }
  }
  // Rows without segments stay in the result, so an index in rows equals the row number and
  // neighbouring entries are neighbouring rows.
  rows.resize(count);
  for (int k = 0; k < count; ++k) {
    auto& xs = crossings[k];
    std::sort(xs.begin(), xs.end());
    const double y = y0 + k * spacing;
    // Takes crossings two by two, which is the even-odd rule: crossings at 0, 3, 7 and 10 give
    // segments 0 to 3 and 7 to 10, leaving the hole between them empty.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      if (xs[i + 1] - xs[i] >= kMinSegmentMm) rows[k].push_back({k, y, xs[i], xs[i + 1]});
    }
  }
  return rows;
}

// Tracks sections by index, not by reference, because adding a section may reallocate the vector.
// An empty row ends all open sections, as the row after it finds nothing to overlap.
std::vector<Section> rowSections(const std::vector<Row>& rows) {
  std::vector<Section> sections;
  std::vector<int> previous;  // section index of each segment of the previous row
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<int> current;
    for (const RowSegment& seg : rows[r]) {
      int continues = -1;
      if (r > 0) {
        int hits = 0, hit = -1;
        for (std::size_t j = 0; j < rows[r - 1].size(); ++j) {
          if (overlaps(seg, rows[r - 1][j])) {
            ++hits;
            hit = static_cast<int>(j);
          }
        }
        if (hits == 1) {
          int back = 0;
          // Checks the match from the other side as well. If 0 to 10 is followed by 0 to 4 and 6
          // to 10, each of the two hits one segment, but that one is hit twice, so both start new
          // sections and the fork is not sewn as one stack.
          for (const RowSegment& other : rows[r]) back += overlaps(other, rows[r - 1][hit]) ? 1 : 0;
          if (back == 1) continues = previous[hit];
        }
      }
      if (continues < 0) {
        continues = static_cast<int>(sections.size());
        sections.emplace_back();
      }
      sections[continues].segs.push_back(seg);
      current.push_back(continues);
    }
    previous = std::move(current);
  }
  return sections;
}

namespace {

// The ends (first and last segment midpoints) of unsewn sections in a grid,
// for the nearest end to a point: lowest distance, then lowest section
// index, a first segment before a last one, as a scan in order would find.
class SectionEnds {
 public:
  // Copies the midpoints, so the sections may be moved from afterwards. Every section needs at
  // least one segment, which rowSections guarantees.
  explicit SectionEnds(const std::vector<Section>& sections) : used_(sections.size(), 0) {
    Bounds box;
    for (const Section& s : sections) {
      ends_.push_back({midpoint(s.segs.front()), midpoint(s.segs.back())});
      box.add(ends_.back()[0]);
      box.add(ends_.back()[1]);
    }
    x0_ = box.minX;
    y0_ = box.minY;
    // About one section per cell.
    const double side = std::max({box.width(), box.height(), 1e-9});
    // Divides the longer side of the box by the rounded-up square root of the section count: 10
    // sections give 4 divisions. The lower limit on side keeps the cell size above zero when all
    // midpoints coincide.
    cell_ = side / std::max(1.0, std::ceil(std::sqrt(static_cast<double>(sections.size()))));
    cols_ = static_cast<long>(std::floor(box.width() / cell_)) + 1;
    rows_ = static_cast<long>(std::floor(box.height() / cell_)) + 1;
    cells_.resize(static_cast<std::size_t>(cols_ * rows_));
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      // An end is stored as 2 * section + end, so id / 2 gives the section back and id % 2 tells
      // the last segment from the first. Comparing ids therefore also settles ties in the
      // documented order.
      for (int e = 0; e < 2; ++e)
        cells_[cellOf(ends_[i][static_cast<std::size_t>(e)])].push_back(2 * i + static_cast<std::size_t>(e));
    }
  }

  void use(std::size_t i) { used_[i] = 1; }

  // The nearest unused end: (section, whether it is the last segment's).
  std::pair<std::size_t, bool> nearest(Point p) const {
    // A point outside the grid starts from the closest border cell, and reach is large enough for
    // the rings to cover the whole grid from there.
    const long ci = std::clamp(static_cast<long>(std::floor((p.x - x0_) / cell_)), 0L, cols_ - 1);
    const long cj = std::clamp(static_cast<long>(std::floor((p.y - y0_) / cell_)), 0L, rows_ - 1);
    std::size_t best = SIZE_MAX;
    double bestD = INFINITY;
    const long reach = std::max({ci, cols_ - 1 - ci, cj, rows_ - 1 - cj});
    for (long r = 0; r <= reach; ++r) {
      // Ends in ring r lie at least (r - 1) cells away, and more outside the grid's span.
      if (best != SIZE_MAX && bestD < (static_cast<double>(r) - 1) * cell_) break;
      for (long j = cj - r; j <= cj + r; ++j) {
        if (j < 0 || j >= rows_) continue;
        const bool edgeRow = j == cj - r || j == cj + r;
        // The top and bottom rows of the ring are walked cell by cell; the rows between jump by 2r
        // and so touch just the left and right border cells.
        for (long i = ci - r; i <= ci + r; i += edgeRow ? 1 : 2 * r) {
          if (i >= 0 && i < cols_) {
            for (std::size_t id : cells_[static_cast<std::size_t>(j * cols_ + i)]) {
              if (used_[id / 2]) continue;
              const double d = geometry::distance(p, ends_[id / 2][id % 2]);
              if (d < bestD || (d == bestD && id < best)) {
                bestD = d;
                best = id;
              }
            }
          }
          if (r == 0) break;
        }
      }
    }
    // At least one section must still be unused, otherwise the result is not a valid index.
    // orderSections meets this by asking once for each section left.
    return {best / 2, best % 2 == 1};
  }

 private:
  std::vector<std::array<Point, 2>> ends_;
  std::vector<char> used_;
  std::vector<std::vector<std::size_t>> cells_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  long cols_ = 1, rows_ = 1;

  std::size_t cellOf(Point p) const {
    const long i = std::clamp(static_cast<long>(std::floor((p.x - x0_) / cell_)), 0L, cols_ - 1);
    const long j = std::clamp(static_cast<long>(std::floor((p.y - y0_) / cell_)), 0L, rows_ - 1);
    return static_cast<std::size_t>(j * cols_ + i);
  }
};

}  // namespace

std::vector<Section> orderSections(std::vector<Section> sections) {
  std::vector<Section> out;
  if (sections.empty()) return out;
  SectionEnds ends(sections);
  ends.use(0);
  out.push_back(std::move(sections[0]));
  for (std::size_t n = 1; n < sections.size(); ++n) {
    const auto [best, reversed] = ends.nearest(midpoint(out.back().segs.back()));
    ends.use(best);
    Section s = std::move(sections[best]);
    // Entering at the last segment means sewing the section backwards. Only the order of segments
    // is turned; the direction within each row is chosen later by the stitcher.
    if (reversed) std::reverse(s.segs.begin(), s.segs.end());
    out.push_back(std::move(s));
  }
  return out;
}

// Depends on nothing but its arguments, so the same design yields the same stitches each time. The
// arithmetic wraps on unsigned 32-bit values, and dividing by 2^32 keeps the result below 1.
double rowHash(int row, int k) {
  std::uint32_t h =
      (static_cast<std::uint32_t>(row) + 1u) * 2654435761u ^ (static_cast<std::uint32_t>(k) + 1u) * 2246822507u;
  h ^= h >> 15;
  h *= 739982445u;
  h ^= h >> 12;
  h *= 695872825u;
  h ^= h >> 15;
  return h / 4294967296.0;
}

std::vector<double> rowNeedles(double x0, double x1, double L, double offset, std::optional<RowJitter> jitter) {
  if (x1 - x0 <= L + kEndEps) return {x0, x1};
  const double c = jitter ? std::min(jitter->amountMm, L / 2) : 0;
  // The grid is tightened by the jitter so that shifted needles stay within L of each other. With
  // L = 4 and c = 1 the pitch is 3, and neighbours end up between 2 and 4 apart. L must be
  // positive, or the loop below would not advance.
  const double a = L - c;
  // Starts at the last grid line at or before x0. Because j counts from there, the jitter belongs
  // to the position within the segment, not to an absolute grid line.
  const double k0 = std::floor((x0 - offset) / a);
  std::vector<double> kept;
  for (int j = 0;; ++j) {
    const double base = offset + (k0 + j) * a;
    if (base >= x1 + c) break;
    const double pos = jitter ? base + rowHash(jitter->row, j) * c : base;
    if (pos > x0 + kEndEps && pos < x1 - kEndEps) kept.push_back(pos);
  }
  std::sort(kept.begin(), kept.end());
  const double near = std::min(1.0, L / 3);
  // Drops a needle too close to the start, then puts one midway if the gap left is longer than L.
  // The end is treated alike: from 0 to 8.5 with L = 4 and offset 0, the needle at 8 goes, 4 to
  // 8.5 is too long, and 6.25 is added, giving 0, 4, 6.25, 8.5.
  if (!kept.empty() && kept.front() - x0 < near) {
    kept.erase(kept.begin());
    const double next = kept.empty() ? x1 : kept.front();
    if (next - x0 > L) kept.insert(kept.begin(), (x0 + next) / 2);
  }
  if (!kept.empty() && x1 - kept.back() < near) {
    kept.pop_back();
    const double previous = kept.empty() ? x0 : kept.back();
    if (x1 - previous > L) kept.push_back((previous + x1) / 2);
  }
  std::vector<double> out{x0};
  out.insert(out.end(), kept.begin(), kept.end());
  out.push_back(x1);
  return out;
}

double OffsetRule::offset(int r, double L) const {
  switch (kind) {
    case Kind::Stagger:
      // Four rows make one cycle: with L = 4 the offsets are 0, 1, 2, 3 and then 0 again.
      return (r % 4) / 4.0 * L;
    case Kind::Half:
      return r % 2 == 0 ? 0 : L / 2;
    case Kind::None:
      return 0;
    case Kind::Random:
      return rowHash(r, 0) * L;
    case Kind::Diagonal: {
      double a = std::fmod(angleDeg, 180.0);
      if (a < 0) a += 180;
      // Near 0 and 180 degrees the sine approaches zero and the shift per row would grow without
      // limit, so the angle is held away from both.
      a = std::clamp(a, 8.0, 172.0);
      const double rad = geometry::degToRad(a);
      const double v = std::fmod(r * spacingMm * num::cos(rad) / num::sin(rad), L);
      // fmod keeps the sign of its input, so a negative shift is moved up by L: at 135 degrees,
      // spacing 1 and L = 3, row 1 gives -1 and becomes 2.
      return v < 0 ? v + L : v;
    }
    case Kind::Wave:
      return (0.5 + 0.5 * num::sin(r * 2 * geometry::kPi * spacingMm / std::max(0.1, periodMm))) * L;
    case Kind::Triangle: {
      // The period is converted from millimetres to rows: 4 mm at 0.4 mm spacing is 10 rows. Rows
      // 2 and 8 then both get 0.4 L, one on the rising side and one on the falling side.
      const double period = std::max(2.0, periodMm / std::max(0.01, spacingMm));
      const double f = std::fmod(static_cast<double>(r), period) / period;
      return (f < 0.5 ? 2 * f : 2 * (1 - f)) * L;
    }
  }
  return 0;
}

double OffsetRule::jitterMm() const { return kind == Kind::Random ? 0.25 * strength : 0; }

bool insideSegment(Point a, Point b, const geometry::RegionIndex& index, double tolerance) {
  const double probe = std::max(tolerance, kMinInsideProbeMm);
  const double d = probe / std::sqrt(2.0);
  const Point axis[] = {{probe, 0}, {-probe, 0}, {0, probe}, {0, -probe}};
  const Point diagonal[] = {{d, d}, {-d, d}, {d, -d}, {-d, -d}};
  const bool withDiagonals = tolerance > kMinInsideProbeMm;
  // A segment of at most 0.4 mm gives n = 1 or less, so nothing is sampled and it passes. One of 1
  // mm gives n = 3 and two samples.
  const int n = static_cast<int>(std::ceil(geometry::distance(a, b) / kInsideStepMm));
  for (int i = 1; i < n; ++i) {
    const Point q = geometry::lerp(a, b, static_cast<double>(i) / n);
    if (index.contains(q)) continue;
    bool near = false;
    for (const Point& o : axis) near = near || index.contains(q + o);
    if (withDiagonals) {
      for (const Point& o : diagonal) near = near || index.contains(q + o);
    }
    if (!near) return false;
  }
  return true;
}

std::vector<Line> rowFill(const Rings& input, const RowFillParams& p) {
  const Rings cleaned = cleanRings(input);
  if (cleaned.empty()) return {};
  Bounds box;
  for (const auto& r : cleaned) {
    for (const Point& q : r) box.add(q);
  }
  const Point centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  const double rad = geometry::degToRad(p.angleDeg);
  Rings rings;
  Bounds bounds;
  for (const auto& r : cleaned) {
    geometry::Ring turned;
    for (const Point& q : r) {
      turned.push_back(geometry::rotatePoint(q, rad, centre));
      bounds.add(turned.back());
    }
    rings.push_back(std::move(turned));
  }
  const double h = std::max(0.05, p.spacingMm);
  std::vector<Row> rows = scanRows(rings, bounds, h);

  double growth = 0;
  for (Row& row : rows) {
    Row grown;
    for (RowSegment seg : row) {
      // The percentage covers both ends together, hence 200: a segment 10 wide with extendPct 20
      // grows by 1 at each end. The largest growth is remembered for the link tolerance below.
      const double g = p.extendMm + (seg.x1 - seg.x0) * p.extendPct / 200;
      growth = std::max(growth, g);
      seg.x0 -= g;
      seg.x1 += g;
      if (!p.filter) {
        grown.push_back(seg);
        continue;
      }
      // The filter receives the segment already grown, and its pieces are not grown again.
      for (const RowSegment& piece : p.filter(seg, bounds, centre)) {
        if (piece.x1 - piece.x0 > kMinSegmentMm) grown.push_back(piece);
      }
    }
    row = std::move(grown);
  }
  const std::vector<Section> sections = orderSections(rowSections(rows));

  const geometry::RegionIndex index(rings);
  const double u = std::max(0.3, p.stitchMm);
  // The index holds the shape without growth, so row ends may lie outside it by up to growth. The
  // tolerance is widened by that amount; otherwise links between grown ends would be refused and
  // the runs would break at the rows' ends.
  SectionStitcher stitcher(index, p, u, p.rowStitchMm.value_or(p.stitchMm), growth + 0.05);
  for (const Section& s : sections) stitcher.section(s);
  std::vector<Line> runs = stitcher.finish();
  if (p.post) runs = p.post(std::move(runs));
  for (Line& run : runs) {
    // Uses the same centre as the first rotation with the opposite angle, which brings the runs
    // back to design coordinates. It follows post, whose result must therefore still be in the
    // turned frame.
    for (Point& q : run) q = geometry::rotatePoint(q, -rad, centre);
  }
  return runs;
}

}  // namespace engine::stitch
