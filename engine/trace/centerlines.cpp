/*
 * Traces the ink of an image as paths along the middle of its strokes, one colour group after
 * another. A group's pixels are thinned to a skeleton, which is read as a graph of branches
 * between ends and junctions; faint spurs are pruned, points are moved onto the ink's centre, and
 * the branches become curves or straight polylines in millimetres. The graph describes the mask it
 * was built from, so it has to be rebuilt after pruning. Work budgets in the shared context run
 * down across the groups: too many branch pixels fail the whole trace, while the other limits
 * merely leave lines less refined.
 */
#include "engine/trace/centerlines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#include "engine/geometry/affine.h"
#include "engine/geometry/box_tree.h"
#include "engine/geometry/fit_curve.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/skeleton.h"
#include "engine/model/thread_color.h"
#include "engine/trace/line_analysis.h"
#include "engine/trace/line_colors.h"
#include "engine/model/corner_anchor.h"

namespace engine::trace {

namespace {

using geometry::Point;

// The 8 neighbours N, NE, E, SE, S, SW, W, NW (y down); diagonals are odd.
constexpr std::array<std::array<int, 2>, 8> kRing = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// One colour's thinned ink in its box (2 pixels of border).
struct Skeleton {
  // The origin is in image pixels and may be negative, as the border of a box at the image's edge
  // reaches outside the image.
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::uint8_t> on;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[static_cast<std::size_t>(y) * w + x]; }
  // Meaningful for pixels inside the image; a border cell with a negative coordinate would wrap to
  // a huge index.
  std::size_t global(int local, int imageWidth) const {
    return static_cast<std::size_t>(y0 + local / w) * imageWidth + static_cast<std::size_t>(x0 + local % w);
  }
};

// A run of linked pixels including the end or junction pixel at either end. The link counts tell
// what those ends are: 1 is a free end, 3 or more a junction, 0 a lone pixel. A closed branch does
// not repeat its first pixel.
struct Branch {
  std::vector<int> pixels;  // local ids
  bool closed = false;
  int startLinks = 0;
  int endLinks = 0;
};

// The skeleton as pixels and links; its pixel indices are those of the skeleton's box, so it is
// stale as soon as the mask changes.
struct Graph {
  std::vector<std::uint8_t> links;  // per pixel: bit k = linked to neighbour k
  std::vector<int> junctionOf;      // per pixel: its junction or -1
  std::vector<Point> junctionCentre;
  std::vector<Branch> branches;
  int linkCount(int p) const { return std::popcount(static_cast<unsigned>(links[static_cast<std::size_t>(p)])); }
};

// Links to set neighbours, but not diagonally where an orthogonal pixel between joins them.
Graph graphOf(const Skeleton& s) {
  Graph g;
  const std::size_t n = s.on.size();
  g.links.assign(n, 0);
  g.junctionOf.assign(n, -1);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      if (!s.at(x, y)) continue;
      std::uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        if (!s.at(x + kRing[static_cast<std::size_t>(k)][0], y + kRing[static_cast<std::size_t>(k)][1])) continue;
        // At a stair corner such as (0,0), (1,0), (1,1) the diagonal from the first to the last is
        // left out because (1,0) joins them. With it, the three pixels would form a triangle and
        // gain links that make them look like a junction.
        if (k % 2 == 1) {
          const auto& a = kRing[static_cast<std::size_t>(k - 1)];
          const auto& b = kRing[static_cast<std::size_t>((k + 1) % 8)];
          if (s.at(x + a[0], y + a[1]) || s.at(x + b[0], y + b[1])) continue;
        }
        bits |= static_cast<std::uint8_t>(1u << k);
      }
      g.links[static_cast<std::size_t>(y) * s.w + x] = bits;
    }
  }
  const auto neighbour = [&](int p, int k) {
    // Needs no bounds check as long as k is a set link, since links lead to set pixels inside the
    // box.
    return p + kRing[static_cast<std::size_t>(k)][1] * s.w + kRing[static_cast<std::size_t>(k)][0];
  };
  // Junctions: linked junction pixels together, centred on their mean.
  for (int p = 0; p < static_cast<int>(n); ++p) {
    // Thinned strokes often meet in a small cluster of pixels with three or more links. A flood
    // fill over the links gives the cluster one id and one centre, so that its branches meet in a
    // single point.
    if (!s.on[static_cast<std::size_t>(p)] || g.linkCount(p) < 3 || g.junctionOf[static_cast<std::size_t>(p)] >= 0)
      continue;
    const int id = static_cast<int>(g.junctionCentre.size());
    std::vector<int> stack{p};
    g.junctionOf[static_cast<std::size_t>(p)] = id;
    Point sum{0, 0};
    int count = 0;
    while (!stack.empty()) {
      const int q = stack.back();
      stack.pop_back();
      sum = sum + Point{q % s.w + 0.5, q / s.w + 0.5};
      ++count;
      for (int k = 0; k < 8; ++k) {
        if (!(g.links[static_cast<std::size_t>(q)] >> k & 1)) continue;
        const int r = neighbour(q, k);
        if (g.linkCount(r) >= 3 && g.junctionOf[static_cast<std::size_t>(r)] < 0) {
          g.junctionOf[static_cast<std::size_t>(r)] = id;
          stack.push_back(r);
        }
      }
    }
    g.junctionCentre.push_back(sum * (1.0 / count));
  }
  std::vector<std::uint8_t> used(n, 0);
  const auto useLink = [&](int p, int k) {
    // A link is stored at both its pixels, so both bits are marked: east (2) at one is west (6) at
    // the other. Marking one side would let the branch be walked again from its far end.
    used[static_cast<std::size_t>(p)] |= static_cast<std::uint8_t>(1u << k);
    used[static_cast<std::size_t>(neighbour(p, k))] |= static_cast<std::uint8_t>(1u << ((k + 4) % 8));
  };
  const auto sameJunction = [&](int p, int q) {
    return g.junctionOf[static_cast<std::size_t>(p)] >= 0 &&
           g.junctionOf[static_cast<std::size_t>(p)] == g.junctionOf[static_cast<std::size_t>(q)];
  };
  // Follows link k from p through pixels of two links.
  const auto follow = [&](int p, int k) {
    // Stops on returning to p, at an end or junction, or when no unused link is left. At a pixel
    // of two links the one just walked is already marked, so the other is the way on.
    Branch b;
    b.pixels = {p};
    b.startLinks = g.linkCount(p);
    int cur = p, dir = k;
    for (;;) {
      useLink(cur, dir);
      cur = neighbour(cur, dir);
      b.pixels.push_back(cur);
      if (cur == p) {
        b.closed = true;
        // The start was appended a second time on arrival; a closed branch implies that step.
        b.pixels.pop_back();
        break;
      }
      if (g.linkCount(cur) != 2) break;
      int next = -1;
      for (int j = 0; j < 8; ++j) {
        if ((g.links[static_cast<std::size_t>(cur)] >> j & 1) && !(used[static_cast<std::size_t>(cur)] >> j & 1))
          next = j;
      }
      if (next < 0) break;
      dir = next;
    }
    b.endLinks = b.closed ? b.startLinks : g.linkCount(cur);
    return b;
  };
  for (int p = 0; p < static_cast<int>(n); ++p) {
    if (!s.on[static_cast<std::size_t>(p)]) continue;
    const int links = g.linkCount(p);
    if (links == 0) {
      // A dot has no links to follow and would otherwise be lost, so it becomes a branch of one
      // pixel.
      g.branches.push_back({{p}, false, 0, 0});
      continue;
    }
    // Pixels of two links lie inside a branch and are reached from its end; starting here would
    // split it.
    if (links == 2) continue;
    for (int k = 0; k < 8; ++k) {
      if (!(g.links[static_cast<std::size_t>(p)] >> k & 1) || (used[static_cast<std::size_t>(p)] >> k & 1)) continue;
      // Links inside a cluster would give branches of no length, as both pixels map to the same
      // centre. They are marked used so that they are not tried from the other side.
      if (sameJunction(p, neighbour(p, k))) {
        useLink(p, k);
        continue;
      }
      g.branches.push_back(follow(p, k));
    }
  }
  // What is left are loops of two-link pixels.
  for (int p = 0; p < static_cast<int>(n); ++p) {
    // A pixel with any used link was already passed by a walk from an end or junction, so just
    // untouched loops start here, at any of their pixels.
    if (!s.on[static_cast<std::size_t>(p)] || g.linkCount(p) != 2 || used[static_cast<std::size_t>(p)]) continue;
    int k = std::countr_zero(static_cast<unsigned>(g.links[static_cast<std::size_t>(p)]));
    Branch b = follow(p, k);
    b.closed = true;
    g.branches.push_back(std::move(b));
  }
  return g;
}

// Gives image coordinates with pixel centres at +0.5. Junction pixels become their junction's
// centre, which makes meeting branches share exactly equal end points, and the repeats this causes
// are dropped; the result can therefore have fewer points than pixels. A branch that leaves and
// re-enters a junction at different pixels stays open, with equal first and last points.
std::vector<Point> branchPoints(const Branch& b, const Graph& g, const Skeleton& s) {
  std::vector<Point> pts;
  for (int p : b.pixels) {
    const int j = g.junctionOf[static_cast<std::size_t>(p)];
    const Point q = j >= 0 ? g.junctionCentre[static_cast<std::size_t>(j)] : Point{p % s.w + 0.5, p / s.w + 0.5};
    const Point image = q + Point{static_cast<double>(s.x0), static_cast<double>(s.y0)};
    if (pts.empty() || !(pts.back() == image)) pts.push_back(image);
  }
  if (b.closed && pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
  return pts;
}

// Holds references, so the image, analysis, colours and options must outlive it. The three
// counters are not refilled between colour groups: an early group with many lines leaves less for
// later ones.
struct Context {
  const RgbaImage& img;
  const LineAnalysis& a;
  const LineColors& colors;
  const TraceOptions& o;
  std::optional<LineCleanup> cleanup;
  std::size_t branchPixelsLeft = kMaxBranchPixels;
  std::size_t centringPixelsLeft = kMaxCentringPixels;
  std::size_t distanceChecksLeft = kMaxDistanceChecks;
};

// Faint short spurs from an end into a junction lose their pixels; true when any went.
bool pruneSpurs(Skeleton& s, const Graph& g, int group, Context& c) {
  // Requires the cleanup settings to be present; the caller checks that before each pass.
  const LineCleanup& k = *c.cleanup;
  // A cheap limit before the length is measured: a terminal length of 3 px admits 10 pixels.
  const std::size_t maxPixels = static_cast<std::size_t>(std::ceil(2 * k.terminal + 4));
  std::vector<std::uint8_t> branchPixel(c.a.mask.size(), 0);
  bool removed = false;
  for (const Branch& b : g.branches) {
    if (b.closed || b.pixels.size() < 2 || b.pixels.size() > maxPixels) continue;
    if (!((b.startLinks == 1 && b.endLinks >= 3) || (b.startLinks >= 3 && b.endLinks == 1))) continue;
    // The pixels it would lose: the junction it joins stays, so its ink does not count.
    int top = 0;
    for (int p : b.pixels) {
      if (g.linkCount(p) < 3) top = std::max<int>(top, c.a.contrast[s.global(p, c.a.width)]);
    }
    // A spur with a peak contrast of 80 or more counts as drawn ink, whatever its length.
    if (top >= 80) continue;
    if (geometry::polylineLength(branchPoints(b, g, s), false) > k.terminal) continue;
    // The spur's own pixels are marked for the search of the surrounding ink and unmarked
    // afterwards, so that one buffer serves all branches.
    for (int p : b.pixels) branchPixel[s.global(p, c.a.width)] = 1;
    int strongest = 0;
    for (int p : b.pixels) {
      const std::size_t q = s.global(p, c.a.width);
      strongest = std::max(strongest, strongestNear(c.colors, c.a, group, static_cast<int>(q % c.a.width),
                                                    static_cast<int>(q / c.a.width), k.reach, &branchPixel));
    }
    for (int p : b.pixels) branchPixel[s.global(p, c.a.width)] = 0;
    // With a ratio of 0.5 and a strongest neighbour of 120, a spur peaking at 60 stays and one at
    // 59 goes. When nothing is found nearby, strongest is 0 and the spur stays.
    if (top >= k.ratio * strongest) continue;
    for (int p : b.pixels) {
      // Junction pixels belong to the other branches too; clearing them would break the line the
      // spur hangs on. The graph is not updated here, so later branches in this loop are still
      // judged by the old links.
      if (g.linkCount(p) < 3) {
        s.on[static_cast<std::size_t>(p)] = 0;
        removed = true;
      }
    }
  }
  return removed;
}

double boxSide(const std::vector<Point>& pts) {
  const geometry::Bounds b = geometry::pointsBounds(pts);
  return std::min(b.width(), b.height());
}

// Tiny closed loops and tight open hooks keep their pixel points.
bool keepsStraight(const std::vector<Point>& pts, bool closed) {
  // Lengths are in pixels. A hairpin of 8 px down, 2 across and 8 up has length 18, ends 2 apart
  // (below 7.2) and a box 2 wide, so it keeps its points; a fitted curve could easily close or
  // flatten so narrow a shape.
  const double length = geometry::polylineLength(pts, closed);
  if (closed) return length < 20 || boxSide(pts) <= 4;
  return length > 10 && distance(pts.front(), pts.back()) < 0.4 * length && boxSide(pts) <= 2;
}

// The ink of this colour as a field for centring: its own pixels' contrast,
// and that of background pixels whose nearest colour it is.
class InkField {
 public:
  InkField(const Context& c, int group) : c_(c), group_(group) {}
  double at(int x, int y) const {
    if (x < 0 || y < 0 || x >= c_.a.width || y >= c_.a.height) return 0;
    const std::size_t i = static_cast<std::size_t>(y) * c_.a.width + x;
    if (c_.colors.groupOf[i] == group_) return c_.a.contrast[i];
    // Ink of another colour counts as empty, so that a neighbouring line does not pull the centre
    // towards itself. Background below a contrast of 8 is treated as noise.
    if (c_.colors.groupOf[i] >= 0 || c_.a.contrast[i] < 8) return 0;
    // The faint flanks of a stroke belong to no group, yet their strength tells where between two
    // pixels the stroke's middle lies.
    return nearestGroup(i) == group_ ? c_.a.contrast[i] : 0;
  }
  // Bilinear between pixel centres (pixel i has its centre at i + 0.5).
  double sample(Point p) const {
    // For x = 3.75 this gives fx = 3.25: three quarters of pixel 3 and one quarter of pixel 4.
    const double fx = p.x - 0.5, fy = p.y - 0.5;
    const int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
    const double tx = fx - x, ty = fy - y;
    return (at(x, y) * (1 - tx) + at(x + 1, y) * tx) * (1 - ty) +
           (at(x, y + 1) * (1 - tx) + at(x + 1, y + 1) * tx) * ty;
  }

 private:
  const Context& c_;
  int group_;
  int nearestGroup(std::size_t i) const {
    const std::uint8_t* p = rgbAt(c_.img, i);
    int best = -1;
    // Squared RGB distance; on a tie the group with the lower index wins, as the comparison is
    // strict.
    double bestDistance = INFINITY;
    for (std::size_t g = 0; g < c_.colors.groups.size(); ++g) {
      double d = 0;
      for (std::size_t ch = 0; ch < 3; ++ch)
        d += (p[ch] - c_.colors.groups[g].rgb[ch]) * (p[ch] - c_.colors.groups[g].rgb[ch]);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(g);
      }
    }
    return best;
  }
};

// Whether the 5 x 5 block around a pixel is clean: only this colour or
// background, a strong peak with a gradient beside it, one connected patch.
bool cleanNeighbourhood(const Context& c, int group, int cx, int cy) {
  const int w = c.a.width, h = c.a.height;
  int strongest = 0;
  std::array<std::uint8_t, 25> mine{};
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = cx + dx, y = cy + dy;
      // Within 2 px of the image's edge part of the block is missing, so such pixels are not
      // centred.
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const int g = c.colors.groupOf[i];
      if (g >= 0 && g != group) return false;
      if (g == group) {
        mine[static_cast<std::size_t>((dy + 2) * 5 + dx + 2)] = 1;
        strongest = std::max<int>(strongest, c.a.contrast[i]);
      }
    }
  }
  // Also guarantees at least one pixel of this colour, as nothing else raises strongest; the flood
  // fill below relies on that for a valid start.
  if (strongest < 40) return false;
  bool gradient = false;
  // For a strongest contrast of 60 the range is 8 to 54. Without a value in between the edges are
  // hard steps, which say nothing about a position finer than a pixel.
  const double low = std::max(8.0, 0.1 * strongest), high = 0.9 * strongest;
  for (int dy = -2; dy <= 2 && !gradient; ++dy) {
    for (int dx = -2; dx <= 2 && !gradient; ++dx) {
      const int v = c.a.contrast[static_cast<std::size_t>(cy + dy) * w + cx + dx];
      gradient = v >= low && v <= high;
    }
  }
  if (!gradient) return false;
  // One 8-connected patch of this colour.
  std::array<std::uint8_t, 25> seen{};
  int first = -1, total = 0;
  for (int k = 0; k < 25; ++k) {
    if (mine[static_cast<std::size_t>(k)]) {
      ++total;
      if (first < 0) first = k;
    }
  }
  // If the fill misses some of the colour's pixels, a second line passes through the block and
  // could draw the point away from its own.
  std::vector<int> stack{first};
  seen[static_cast<std::size_t>(first)] = 1;
  int reached = 0;
  while (!stack.empty()) {
    const int k = stack.back();
    stack.pop_back();
    ++reached;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = k % 5 + dx, y = k / 5 + dy;
        if (x < 0 || y < 0 || x >= 5 || y >= 5) continue;
        const int q = y * 5 + x;
        if (mine[static_cast<std::size_t>(q)] && !seen[static_cast<std::size_t>(q)]) {
          seen[static_cast<std::size_t>(q)] = 1;
          stack.push_back(q);
        }
      }
    }
  }
  return reached == total;
}

// Moves each inner point across the stroke onto the ink's centre (within
// +-maxShift px), where the ink around it is clean and no other line is near.
std::vector<Point> centred(const std::vector<Point>& pts, bool closed, int group, Context& c) {
  std::vector<Point> out = pts;
  // At 2 px per mm the limit is 0.44 px, at 2.84 and above 0.65, and at 0.24 or below nothing
  // moves.
  const double maxShift = std::clamp(0.25 * c.o.pxPerMm - 0.06, 0.0, 0.65);
  const std::size_t n = pts.size();
  if (n < 3 || n > 8192 || keepsStraight(pts, closed)) return out;
  // The budget is left untouched when a branch does not fit in it, so a shorter branch later can
  // still be centred.
  if (n > c.centringPixelsLeft) return out;
  c.centringPixelsLeft -= n;
  const InkField field(c, group);
  for (std::size_t i = 0; i < n; ++i) {
    // The two points at either end of an open branch stay, which keeps its ends on the junction
    // centres shared with other branches.
    if (!closed && (i < 2 || i + 2 >= n)) continue;
    const Point p = pts[i];
    // The direction is taken over four steps, because a single step between pixels points in one
    // of eight directions. It reads pts, not out, so earlier shifts do not affect later ones.
    const Point chord = pts[(i + 2) % n] - pts[(i + n - 2) % n];
    if (geometry::length(chord) < 0.5) continue;
    if (!cleanNeighbourhood(c, group, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)))) continue;
    const Point normal = geometry::leftNormal(geometry::normalized(chord));
    const auto along = [&](double d) { return field.sample(p + normal * d); };
    double peak = -1, peakAt = 0;
    // Searches 0.75 px to either side, so a peak further off is not taken for this stroke's.
    for (int k = -6; k <= 6; ++k) {
      const double v = along(k * 0.125);
      if (v > peak) {
        peak = v;
        peakAt = k * 0.125;
      }
    }
    if (peak < 40) continue;
    bool crowded = false;
    for (double side : {-1.0, 1.0}) {
      const double far = along(side * 1.75), near = along(side * 0.75);
      // With a peak of 100, a far value of 95 means the ink goes on at full strength. A far value
      // of 30 beside a near one of 15 rises again, which is another line; 30 beside 40 is merely
      // the flank falling off.
      crowded = crowded || far >= 0.95 * peak || (far >= 0.25 * peak && far > near + 0.1 * peak);
    }
    if (crowded) continue;
    double sum = 0, weight = 0;
    for (int k = -9; k <= 9; ++k) {
      const double d = peakAt + k * 0.1;
      const double v = along(d);
      // The centre of mass over +-0.9 px around the peak. Squaring the contrast favours the core
      // of the stroke, and the bell weight fades out samples far from the peak.
      const double wgt = v * v * num::exp(-(k * 0.1 / 0.6) * (k * 0.1 / 0.6));
      sum += wgt * d;
      weight += wgt;
    }
    if (weight <= 0) continue;
    const double shift = std::clamp(sum / weight, -maxShift, maxShift);
    if (std::fabs(shift) >= 0.01) out[i] = p + normal * shift;
  }
  return out;
}

model::Subpath straight(const std::vector<Point>& pts, bool closed, double scale) {
  model::Subpath s;
  s.closed = closed;
  for (const Point& p : pts) s.anchors.push_back(model::cornerAnchor(p * scale));
  return s;
}

// The turn in degrees at arc length s over +-reach, along the polyline.
struct ArcLine {
  // Keeps a reference to the points, which must be non-empty and outlive the object. The sums hold
  // each point's distance from the first one, without a closing segment.
  explicit ArcLine(const std::vector<Point>& pts) : pts_(pts), cum_(pts.size(), 0) {
    for (std::size_t i = 1; i < pts.size(); ++i) cum_[i] = cum_[i - 1] + distance(pts[i - 1], pts[i]);
  }
  double length() const { return cum_.back(); }
  double at(std::size_t i) const { return cum_[i]; }
  Point pointAt(double s) const {
    s = std::clamp(s, 0.0, length());
    // Finds the first point beyond s: with sums 0, 1, 3 and s = 2 it is point 2, halfway along a
    // segment of length 2. At the full length there is none, hence the check against the size.
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(cum_.begin(), cum_.end(), s) - cum_.begin());
    if (k == 0) return pts_.front();
    if (k >= pts_.size()) return pts_.back();
    const double seg = cum_[k] - cum_[k - 1];
    return seg > 0 ? lerp(pts_[k - 1], pts_[k], (s - cum_[k - 1]) / seg) : pts_[k];
  }
  // Signed turn (degrees) from the chord arriving over `reach` to the one leaving.
  double turn(std::size_t i, double reach) const {
    const Point p = pts_[i];
    const Point in = p - pointAt(cum_[i] - reach), out = pointAt(cum_[i] + reach) - p;
    // At the first and last point one of the chords has no length, so no turn is reported there.
    if (geometry::length(in) <= 1e-9 || geometry::length(out) <= 1e-9) return 0;
    return geometry::radToDeg(num::atan2(cross(in, out), dot(in, out)));
  }

 private:
  const std::vector<Point>& pts_;
  std::vector<double> cum_;
};

// Corners of an open or (unrolled) closed branch: turns of 40 degrees and
// more over both +-2 and +-4 px, the strongest first, none within 3 px of a
// kept corner turning the same way.
std::vector<std::size_t> cornersOf(const std::vector<Point>& pts, bool closed) {
  const ArcLine line(pts);
  struct Candidate {
    std::size_t index;
    double score;
    int sign;
  };
  std::vector<Candidate> cands;
  // Leaving out both outer points keeps i - 1 and i + 1 valid, so the start of a closed branch is
  // not tested as a corner.
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    if (!closed && (line.at(i) < 1.8 || line.length() - line.at(i) < 1.8)) continue;
    const double t2 = line.turn(i, 2), t4 = line.turn(i, 4);
    // Stair steps of the pixel grid turn sharply over a short reach but not over a longer one; a
    // true corner shows in both, with the same sign.
    if (std::fabs(t2) < 40 || std::fabs(t4) < 40 || (t2 > 0) != (t4 > 0)) continue;
    const double local = geometry::turnDegrees(pts[i] - pts[i - 1], pts[i + 1] - pts[i]);
    // The weaker turn decides, and the local one mainly breaks ties: turns of 60 and 50 with a
    // local 90 score 54.5.
    cands.push_back({i, std::min(std::fabs(t2), std::fabs(t4)) + 0.05 * local, t2 > 0 ? 1 : -1});
  }
  std::stable_sort(cands.begin(), cands.end(),
                   [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
  std::vector<Candidate> kept;
  for (const Candidate& c : cands) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
      // Corners turning opposite ways may stand closer than 3 px, as the two corners of a small
      // step do.
      return k.sign == c.sign && std::fabs(line.at(k.index) - line.at(c.index)) < 3;
    });
    if (!near) kept.push_back(c);
  }
  std::vector<std::size_t> out;
  for (const Candidate& c : kept) out.push_back(c.index);
  // Back into order along the line, as fitBranch cuts between consecutive entries.
  std::sort(out.begin(), out.end());
  return out;
}

// The largest distance from the samples of `a` to the polyline `b`, or
// infinity once the checks run out.
double deviation(const std::vector<Point>& a, const geometry::BoxTree& b, Context& c) {
  double worst = 0;
  for (const Point& p : a) {
    // Infinity exceeds every allowance, so a fit that cannot be checked is rejected rather than
    // accepted.
    if (c.distanceChecksLeft == 0) return INFINITY;
    --c.distanceChecksLeft;
    worst = std::max(worst, b.nearest(p).distance);
  }
  return worst;
}

geometry::BoxTree treeOf(const std::vector<Point>& pts) {
  std::vector<geometry::Segment> segs;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) segs.push_back({pts[i], pts[i + 1]});
  // A dot becomes a segment of no length, so that distances to it can still be measured.
  if (pts.size() == 1) segs.push_back({pts[0], pts[0]});
  return geometry::BoxTree(std::move(segs));
}

// Samples every 0.1 px along cubics.
std::vector<Point> sampleCubics(const std::vector<geometry::Cubic>& cubics) {
  std::vector<Point> out;
  for (const geometry::Cubic& c : cubics) {
    // The control polygon is never shorter than its curve, so steps average 0.1 px or less until
    // the cap: a polygon of 1.05 px gives 11 steps.
    const double approx = distance(c.p0, c.p1) + distance(c.p1, c.p2) + distance(c.p2, c.p3);
    const int steps = std::clamp(static_cast<int>(std::ceil(approx / 0.1)), 1, 4096);
    // From the second cubic on, the first sample is skipped, as it repeats the end of the cubic
    // before.
    for (int k = out.empty() ? 0 : 1; k <= steps; ++k) out.push_back(c.at(static_cast<double>(k) / steps));
  }
  return out;
}

// A smooth fit of one branch in pixels, or nothing when it fails its checks.
std::optional<model::Subpath> fitBranch(const std::vector<Point>& raw, const std::vector<Point>& centre, bool closed,
                                        double f, Context& c) {
  const double p = 0.25 * c.o.pxPerMm - 0.06;
  // At 4 px per mm and f = 0.8 the curve may stray 0.84 px from the centred points and 0.94 px
  // from the pixel points. The second limit is a quarter of a millimetre less 0.06 px.
  const double allowCentre = std::min(f + 0.04, p), allowRaw = p;
  // Unroll a closed branch at its first cut, so that every piece is open.
  std::vector<Point> pts = centre;
  std::vector<std::size_t> cuts = cornersOf(pts, closed);
  std::vector<bool> isCorner(pts.size(), false);
  for (std::size_t i : cuts) isCorner[i] = true;
  if (closed) {
    if (cuts.size() < 3) {
      // Adds cuts at the quarters so that a smooth loop, too, is fitted in short open pieces.
      // These cuts are not marked as corners, so the curve runs smoothly through them.
      for (std::size_t q : {std::size_t{0}, pts.size() / 4, pts.size() / 2, 3 * pts.size() / 4}) cuts.push_back(q);
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    }
    std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(cuts[0]), pts.end());
    std::rotate(isCorner.begin(), isCorner.begin() + static_cast<std::ptrdiff_t>(cuts[0]), isCorner.end());
    const std::size_t shift = cuts[0];
    // The indices follow the rotation: with 100 points, cuts at 10, 40 and 90 become 0, 30 and 80,
    // and the repeated first point adds the last cut at 100.
    for (std::size_t& q : cuts) q = (q + pts.size() - shift) % pts.size();
    pts.push_back(pts.front());
    isCorner.push_back(isCorner.front());
    cuts.push_back(pts.size() - 1);
  } else {
    cuts.insert(cuts.begin(), 0);
    cuts.push_back(pts.size() - 1);
  }
  const auto tangentAt = [&](std::size_t i, bool outgoing) {
    // Corners and open ends look at one side, so the two pieces at a corner may leave in different
    // directions. The incoming tangent points back into its piece.
    if (isCorner[i] || (!closed && (i == 0 || i + 1 == pts.size()))) {
      return outgoing ? geometry::normalized(pts[i + 1] - pts[i]) : geometry::normalized(pts[i - 1] - pts[i]);
    }
    // At a smooth cut both pieces use the same line with opposite signs, which avoids a kink. The
    // first and last points of an unrolled loop coincide, so the neighbours there are the second
    // point and the last but one.
    const Point prev = i > 0 ? pts[i - 1] : pts[pts.size() - 2];
    const Point next = i + 1 < pts.size() ? pts[i + 1] : pts[1];
    const Point t = geometry::normalized(next - prev);
    return outgoing ? t : t * -1;
  };
  const geometry::BoxTree rawTree = treeOf(raw), centreTree = treeOf(centre);
  const double first = std::max(0.1, f - 0.3);
  std::vector<geometry::Cubic> all;
  std::vector<bool> joinCorner;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::vector<Point> piece(pts.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                             pts.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]) + 1);
    std::vector<Point> smoothed = piece;
    // Evens out pixel steps before the fit: heights 0, 1, 0 give 0.5 in the middle. The piece's
    // ends stay, as neighbouring pieces meet there.
    for (std::size_t i = 1; i + 1 < piece.size(); ++i)
      smoothed[i] = (piece[i - 1] + piece[i] * 2 + piece[i + 1]) * 0.25;
    const Point t1 = tangentAt(cuts[k], true), t2 = tangentAt(cuts[k + 1], false);
    bool passed = false;
    std::vector<geometry::Cubic> cubics;
    // The second try is tighter: for f = 0.8 the tolerances are 0.5 and 0.3. A loose fit needs
    // fewer cubics but is more likely to miss the checks below.
    for (double tolerance : {first, std::max(0.1, std::min(0.5, 0.6 * first))}) {
      cubics = geometry::fitCubics(smoothed, t1, t2, tolerance);
      // A fit that stops short of the piece's end would leave a gap before the next piece.
      if (cubics.empty() || distance(cubics.back().p3, piece.back()) > 1e-9) continue;
      const std::vector<Point> samples = sampleCubics(cubics);
      const geometry::BoxTree curve = treeOf(samples);
      const std::vector<Point> rawPiece = piece;
      // Checked both ways: the curve must stay near the centred and pixel points, and the piece's
      // points near the curve. The last test catches a curve that cuts off part of the line while
      // staying close to the rest.
      if (deviation(samples, centreTree, c) <= allowCentre && deviation(samples, rawTree, c) <= allowRaw &&
          deviation(rawPiece, curve, c) <= allowRaw) {
        passed = true;
        break;
      }
    }
    // One failed piece gives up the whole branch, so no path mixes fitted and straight parts.
    if (!passed) return std::nullopt;
    // One entry per cubic, for the anchor at its start; joints within a piece come from the fit
    // and are not corners.
    for (std::size_t q = 0; q < cubics.size(); ++q) joinCorner.push_back(q == 0 && isCorner[cuts[k]]);
    all.insert(all.end(), cubics.begin(), cubics.end());
  }
  model::Subpath s;
  s.closed = closed;
  for (std::size_t i = 0; i < all.size(); ++i) {
    model::Anchor a = model::cornerAnchor(all[i].p0);
    a.hOut = all[i].p1;
    // An anchor joins two cubics: its incoming handle is the previous cubic's and its outgoing
    // handle its own. The first anchor has no previous one and is completed below if the path is
    // closed.
    if (i > 0) a.hIn = all[i - 1].p2;
    a.smooth = !joinCorner[i] && (closed || i > 0);
    s.anchors.push_back(a);
  }
  if (closed) {
    s.anchors.front().hIn = all.back().p2;
    s.anchors.front().smooth = !isCorner.front();
  } else {
    model::Anchor last = model::cornerAnchor(all.back().p3);
    last.hIn = all.back().p2;
    s.anchors.push_back(last);
  }
  return s;
}

// Whether two point lists come within `gap` anywhere except at an end they share.
bool comeClose(const std::vector<Point>& a, const std::vector<Point>& b, const geometry::BoxTree& bTree, double gap,
               Context& c) {
  const auto sharedEnd = [&](Point p) {
    // Contact is excused where it lies within gap of an end of both lines, as at a junction; an
    // end touching the middle of the other line still counts.
    return (distance(p, b.front()) <= gap || distance(p, b.back()) <= gap) &&
           (distance(p, a.front()) <= gap || distance(p, a.back()) <= gap);
  };
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    const geometry::Segment s{a[i], a[i + 1]};
    geometry::Bounds box;
    box.add(s.a);
    box.add(s.b);
    box.minX -= gap, box.minY -= gap, box.maxX += gap, box.maxY += gap;
    bool close = false;
    bTree.overlapping(box, [&](std::size_t k) {
      // Running out of checks counts as close, so an untested pair is not curved.
      if (close || c.distanceChecksLeft == 0) {
        close = true;
        return;
      }
      --c.distanceChecksLeft;
      Point onA, onB;
      if (geometry::segmentSegmentDistance(s, bTree.segments()[k], &onA, &onB) < gap && !sharedEnd(onA)) close = true;
    });
    if (close) return true;
  }
  return false;
}

// The same points in the same order twice, in image pixels: as read from the skeleton, and after
// centring. The first serves as a reference for how far a fit may stray.
struct BranchLine {
  std::vector<Point> raw;
  std::vector<Point> centre;
  bool closed = false;
};

// The branches of one colour as paths in millimetres.
std::vector<model::Subpath> pathsOf(const std::vector<BranchLine>& branches, Context& c) {
  const double px = c.o.pxPerMm;
  const double scale = 1 / px;
  std::vector<model::Subpath> out;
  if (c.o.smoothing <= 0) {
    // Takes the tightest limit: an option of 0.2 mm at 10 px per mm gives 0.045 mm, less than half
    // a pixel.
    const double tol = std::min({std::max(0.0, c.o.simplifyTolMm), 0.1, 0.45 / px});
    for (const BranchLine& b : branches) {
      std::vector<Point> mm;
      for (const Point& p : b.centre) mm.push_back(p * scale);
      if (tol <= 0 || mm.size() < 3) out.push_back(straight(b.centre, b.closed, scale));
      else out.push_back(geometry::fitCurve(mm, b.closed, tol, 85));
    }
    return out;
  }
  std::size_t total = 0;
  for (const BranchLine& b : branches) total += b.centre.size();
  const double t = std::clamp(c.o.smoothing / 0.3, 0.0, 1.0);
  // The two slopes meet at 0.8 px: a smoothing of 0.15 gives t = 0.5 and f = 0.8, and 0.3 gives
  // 1.8. The cap of a quarter millimetre lowers the latter to 1 at 4 px per mm.
  const double f = std::min(t <= 0.5 ? 0.3 + t : 0.8 + (t - 0.5) * 2, 0.25 * px);
  std::vector<geometry::BoxTree> trees;
  for (const BranchLine& b : branches) trees.push_back(treeOf(b.centre));
  std::vector<std::optional<model::Subpath>> fitted(branches.size());
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const BranchLine& b = branches[i];
    // Branches skipped here stay without a fit and come out as straight polylines. The total
    // covers the whole colour group, so a group over the limit is not curved at all.
    if (total > kMaxSmoothedPoints || f < 0.1 || b.centre.size() < 3 || b.centre.size() > 8192 ||
        keepsStraight(b.centre, b.closed))
      continue;
    bool touches = false;
    for (std::size_t j = 0; j < branches.size() && !touches; ++j) {
      // Lines that already touch away from a shared end could separate or cross differently once
      // one of them bends, so such a branch keeps its points.
      if (j != i) touches = comeClose(b.centre, branches[j].centre, trees[j], 1e-7, c);
    }
    if (touches || c.distanceChecksLeft == 0) continue;
    fitted[i] = fitBranch(b.raw, b.centre, b.closed, f, c);
  }
  // A curve that runs into another line after all goes back to straight.
  std::vector<std::vector<Point>> curves(branches.size());
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (fitted[i]) curves[i] = geometry::flattenSubpath(*fitted[i], 0.02);
  }
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (!fitted[i]) continue;
    for (std::size_t j = 0; j < branches.size() && fitted[i]; ++j) {
      if (j == i) continue;
      // Tested against the other line's centred points as well as its curve, so a fit that stays
      // is clear of either form, even if the other is taken back later in this loop.
      const bool near = comeClose(curves[i], branches[j].centre, trees[j], 0.02, c) ||
                        (fitted[j] && comeClose(curves[i], curves[j], treeOf(curves[j]), 0.02, c));
      if (near || c.distanceChecksLeft == 0) fitted[i].reset();
    }
  }
  // Once the checks run out some fits are untested, so the whole group falls back to straight
  // lines. The budget is not refilled, so the groups after it do the same.
  if (c.distanceChecksLeft == 0) fitted.assign(branches.size(), std::nullopt);
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (!fitted[i]) {
      out.push_back(straight(branches[i].centre, branches[i].closed, scale));
      continue;
    }
    model::Subpath s = *fitted[i];
    // Fitting and distance tests work in pixels; anchors and handles turn into millimetres
    // together here, as the limits above would mean something else on scaled points.
    for (model::Anchor& a : s.anchors) {
      a.p = a.p * scale;
      if (a.hIn) a.hIn = *a.hIn * scale;
      if (a.hOut) a.hOut = *a.hOut * scale;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::string hexOfRgb(const std::array<double, 3>& rgb) {
  std::uint32_t v = 0;
  // Packs the first channel highest: 254.6, 128.2 and 0 become 255, 128 and 0, or FF8000. Clamping
  // keeps a channel from spilling into its neighbour.
  for (double ch : rgb) v = v << 8 | static_cast<std::uint32_t>(std::clamp(num::jsRound(ch), 0.0, 255.0));
  return model::hexColor(v);
}

}  // namespace

// An empty image or a scale that is not positive gives an empty trace without an error, whereas
// pixel data of the wrong size is an error. Exceeding the pixel budget discards colours already
// traced.
Result<CenterlineTrace> traceCenterlines(const RgbaImage& img, const TraceOptions& o) {
  CenterlineTrace out;
  if (img.width == 0 || img.height == 0 || !(o.pxPerMm > 0)) return out;
  if (!img.fits()) return makeError("image.invalid", "pixel data does not fit width x height");
  const LineAnalysis analysis = analyseLines(img, o.lineArtBias);
  out.detectedLineArt = isLineArt(analysis);
  const std::optional<LineCleanup> cleanup = lineCleanupOf(o.lineCleanup);
  const LineColors colors = lineColors(img, analysis, o, cleanup);
  Context c{img, analysis, colors, o, cleanup};
  const int w = img.width, h = img.height;
  for (std::size_t group = 0; group < colors.groups.size(); ++group) {
    // The box starts inside out, so x1 stays negative if the group has no pixel.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (std::size_t i = 0; i < colors.groupOf.size(); ++i) {
      if (colors.groupOf[i] != static_cast<int>(group)) continue;
      const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (x1 < 0) continue;
    Skeleton s;
    // Ink from x = 10 to 14 gives x0 = 8 and w = 9, so columns 8 to 16: two empty ones on either
    // side.
    s.x0 = x0 - 2, s.y0 = y0 - 2, s.w = x1 - x0 + 5, s.h = y1 - y0 + 5;
    s.on.assign(static_cast<std::size_t>(s.w) * s.h, 0);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        s.on[static_cast<std::size_t>(y - s.y0) * s.w + (x - s.x0)] =
            colors.groupOf[static_cast<std::size_t>(y) * w + x] == static_cast<int>(group);
      }
    }
    geometry::thinMask(s.on, s.w, s.h);
    Graph graph = graphOf(s);
    // Removing a spur can turn its junction into a plain stretch of line and join two branches
    // into one, which a second pass then sees. It stops early when nothing was removed.
    for (int pass = 0; cleanup && pass < 2; ++pass) {
      if (!pruneSpurs(s, graph, static_cast<int>(group), c)) break;
      graph = graphOf(s);
    }
    std::vector<BranchLine> lines;
    for (const Branch& b : graph.branches) {
      if (b.pixels.size() > c.branchPixelsLeft) return complexityLimit("centre-line pixels");
      c.branchPixelsLeft -= b.pixels.size();
      BranchLine line;
      line.raw = branchPoints(b, graph, s);
      // Dropping repeated points can leave a tiny loop with one or two points, which enclose
      // nothing and are treated as open.
      line.closed = b.closed && line.raw.size() >= 3;
      line.centre = o.smoothing > 0 ? centred(line.raw, line.closed, static_cast<int>(group), c) : line.raw;
      lines.push_back(std::move(line));
    }
    if (lines.empty()) continue;
    // The index is taken before the colour is added and can differ from the group's number, since
    // groups without lines get no palette entry.
    const std::size_t color = out.paletteHex.size();
    out.paletteHex.push_back(hexOfRgb(colors.groups[group].rgb));
    for (model::Subpath& path : pathsOf(lines, c)) out.lines.push_back({out.paletteHex.back(), color, std::move(path)});
  }
  return out;
}

}  // namespace engine::trace
