#include "engine/geometry/raster_fields.h"

#include <array>
#include <optional>
#include <cmath>
#include <algorithm>

namespace engine::geometry {

namespace {

constexpr double kKeyScale = 1e5;

// The squared distance transform of sampled values along one line: the
// lower envelope of the parabolas (q - p)^2 + f(p).
void envelope(const std::vector<double>& f, std::vector<double>& out, std::vector<int>& v, std::vector<double>& z) {
  const int n = static_cast<int>(f.size());
  const auto at = [&](int p) { return f[static_cast<std::size_t>(p)] + double(p) * p; };
  int k = 0;
  v[0] = 0;
  z[0] = -INFINITY;
  z[1] = INFINITY;
  for (int q = 1; q < n; ++q) {
    double s = (at(q) - at(v[static_cast<std::size_t>(k)])) / (2.0 * (q - v[static_cast<std::size_t>(k)]));
    while (s <= z[static_cast<std::size_t>(k)]) {
      --k;
      s = (at(q) - at(v[static_cast<std::size_t>(k)])) / (2.0 * (q - v[static_cast<std::size_t>(k)]));
    }
    ++k;
    v[static_cast<std::size_t>(k)] = q;
    z[static_cast<std::size_t>(k)] = s;
    z[static_cast<std::size_t>(k) + 1] = INFINITY;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[static_cast<std::size_t>(k) + 1] < q) ++k;
    const int p = v[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(q)] = double(q - p) * (q - p) + f[static_cast<std::size_t>(p)];
  }
}

// floor(v + 0.5) for the keys' range, without a call into the maths library.
std::int64_t roundedHalfUp(double v) {
  const double t = v + 0.5;
  const auto k = static_cast<std::int64_t>(t);
  return static_cast<double>(k) > t ? k - 1 : k;
}

// A point's key: its coordinates rounded to 1e-5 pixels, packed.
std::uint64_t keyOf(Point p) {
  const auto x = static_cast<std::uint64_t>(roundedHalfUp(p.x * kKeyScale)) & 0xffffffffu;
  const auto y = static_cast<std::uint64_t>(roundedHalfUp(p.y * kKeyScale)) & 0xffffffffu;
  return x << 32 | y;
}

// Corners: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left;
// edges: 0 top, 1 right, 2 bottom, 3 left.
constexpr std::array<std::array<int, 2>, 4> kEdgeCorners = {{{0, 1}, {1, 2}, {3, 2}, {0, 3}}};
constexpr std::array<std::array<int, 2>, 4> kCornerEdges = {{{3, 0}, {0, 1}, {1, 2}, {2, 3}}};
constexpr std::array<std::array<int, 2>, 4> kCornerOffsets = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// A segment as the cell it crosses (its top-left pixel) and the two edges
// it joins, in order; its points are worked out where a line takes them,
// which keeps the lists of all levels small.
struct Segment {
  std::int32_t i, j;
  std::uint8_t from, to;
};

// A cell edge's number on a grid w pixels wide: the top edge of cell (i, j)
// is 2 (j w + i), its left edge 2 (j w + i) + 1. Neighbouring cells number
// their shared edge alike.
std::uint32_t edgeId(int i, int j, int edge, int w) {
  const auto id = [w](int x, int y, unsigned vertical) {
    return 2 * (static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(x)) +
           vertical;
  };
  switch (edge) {
    case 0:
      return id(i, j, 0);
    case 1:
      return id(i + 1, j, 1);
    case 2:
      return id(i, j + 1, 0);
    default:
      return id(i, j, 1);
  }
}

// Where one level crosses the cells' edges.
class LevelCrossings {
 public:
  LevelCrossings(const std::vector<double>& values, int w, double level) : values_(values), w_(w), level_(level) {}

  struct Crossing {
    Point p;
    double t;  // its fraction of the way from the edge's first corner to its second
  };
  // The point on the edge of cell (i, j), linearly between its two corners' centres.
  Point at(int i, int j, int edge) const { return crossing(i, j, edge).p; }
  Crossing crossing(int i, int j, int edge) const {
    const auto corner = [&](int k) {
      const auto& o = kCornerOffsets[static_cast<std::size_t>(k)];
      return std::pair{Point{double(i + o[0]), double(j + o[1])},
                       values_[static_cast<std::size_t>(j + o[1]) * static_cast<std::size_t>(w_) +
                               static_cast<std::size_t>(i + o[0])]};
    };
    const auto [pa, ca] = corner(kEdgeCorners[static_cast<std::size_t>(edge)][0]);
    const auto [pb, cb] = corner(kEdgeCorners[static_cast<std::size_t>(edge)][1]);
    const double t = (level_ - ca) / (cb - ca);
    return {lerp(pa, pb, t), t};
  }
  Point first(const Segment& s) const { return at(s.i, s.j, s.from); }
  Point second(const Segment& s) const { return at(s.i, s.j, s.to); }
  double level() const { return level_; }

 private:
  const std::vector<double>& values_;
  int w_;
  double level_;
};

// The segments of cell (i, j) at one level.
void cellSegments(int i, int j, const std::array<double, 4>& c, const LevelCrossings& crossings, Saddle saddle,
                  std::vector<Segment>& out) {
  const double level = crossings.level();
  int index = 0;
  for (int k = 0; k < 4; ++k) index |= (c[static_cast<std::size_t>(k)] > level) << k;
  if (index == 0 || index == 15) return;
  const auto add = [&](int from, int to) {
    out.push_back({i, j, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)});
  };
  const auto cutCorner = [&](int corner) {
    add(kCornerEdges[static_cast<std::size_t>(corner)][0], kCornerEdges[static_cast<std::size_t>(corner)][1]);
  };
  if (index == 5 || index == 10) {
    // 5: corners 0 and 2 above; 10: corners 1 and 3 above.
    const bool cutBelow = saddle == Saddle::Mean && (c[0] + c[1] + c[2] + c[3]) / 4 > level;
    const int first = ((index == 5) != cutBelow) ? 0 : 1;
    cutCorner(first);
    cutCorner(first + 2);
    return;
  }
  constexpr std::array<int, 16> kAboveCount = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
  const int above = kAboveCount[static_cast<std::size_t>(index)];
  if (above != 2) {
    // One corner differs from the other three: cut it off.
    for (int k = 0; k < 4; ++k) {
      if (static_cast<bool>(index >> k & 1) == (above == 1)) cutCorner(k);
    }
    return;
  }
  std::array<int, 2> edges{};
  int found = 0;
  for (int e = 0; e < 4; ++e) {
    const int a = kEdgeCorners[static_cast<std::size_t>(e)][0], b = kEdgeCorners[static_cast<std::size_t>(e)][1];
    if ((index >> a & 1) != (index >> b & 1)) edges[static_cast<std::size_t>(found++)] = e;
  }
  add(edges[0], edges[1]);
}

// Segment ends by point key, in open addressing over a table that is kept
// between calls: tracing allocates nothing once it has run.
class EndTable {
 public:
  void reset(std::size_t ends) {
    std::size_t size = 16;
    int bits = 4;
    while (size < 2 * ends) size <<= 1, ++bits;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    shift_ = 64 - bits;
  }
  void attach(std::uint64_t key, int s) {
    Slot& slot = find(key);
    slot.key = key;
    slot.taken = true;
    (slot.segs[0] < 0 ? slot.segs[0] : slot.segs[1]) = s;
  }
  const std::array<int, 2>* at(std::uint64_t key) {
    const Slot& slot = find(key);
    return slot.taken ? &slot.segs : nullptr;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    bool taken = false;
    std::array<int, 2> segs{-1, -1};
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 60;
  // Fibonacci hashing: the product's top bits mix every bit of the key
  // (its low bits repeat, as points on cell edges share coordinates).
  Slot& find(std::uint64_t key) {
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    while (slots_[i].taken && slots_[i].key != key) i = (i + 1) & mask_;
    return slots_[i];
  }
};

// The lines of one level, chained by the keys of their points: segments
// whose ends round to the same key join, wherever they lie.
std::vector<IsoLine> chainedByKeys(const std::vector<Segment>& segments, const LevelCrossings& crossings) {
  struct Keys {
    std::uint64_t first, second;
  };
  std::vector<Keys> keys;
  keys.reserve(segments.size());
  for (const Segment& seg : segments) keys.push_back({keyOf(crossings.first(seg)), keyOf(crossings.second(seg))});
  static thread_local EndTable ends;
  ends.reset(segments.size() * 2);
  for (int s = 0; s < static_cast<int>(segments.size()); ++s) {
    ends.attach(keys[static_cast<std::size_t>(s)].first, s);
    ends.attach(keys[static_cast<std::size_t>(s)].second, s);
  }
  std::vector<char> used(segments.size(), 0);
  // The unused segment at the key and its far end.
  struct End {
    int segment;
    Point p;
    std::uint64_t key;
  };
  const auto nextFrom = [&](std::uint64_t key) -> std::optional<End> {
    const std::array<int, 2>* at = ends.at(key);
    if (!at) return std::nullopt;
    for (const int s : *at) {
      if (s < 0 || used[static_cast<std::size_t>(s)]) continue;
      const Segment& seg = segments[static_cast<std::size_t>(s)];
      const Keys& k = keys[static_cast<std::size_t>(s)];
      return k.first == key ? End{s, crossings.second(seg), k.second} : End{s, crossings.first(seg), k.first};
    }
    return std::nullopt;
  };
  std::vector<IsoLine> out;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (used[s]) continue;
    used[s] = 1;
    const Point first = crossings.first(segments[s]), second = crossings.second(segments[s]);
    std::vector<Point> points{first, second};
    std::uint64_t lastKey = keys[s].second;
    while (const auto n = nextFrom(lastKey)) {
      used[static_cast<std::size_t>(n->segment)] = 1;
      points.push_back(n->p);
      lastKey = n->key;
    }
    IsoLine line;
    std::uint64_t firstKey = keys[s].first;
    if (points.size() > 3 && firstKey == lastKey) {
      points.pop_back();
      line.closed = true;
    } else {
      std::vector<Point> before;  // an open line also extends back from its first point
      while (const auto n = nextFrom(firstKey)) {
        used[static_cast<std::size_t>(n->segment)] = 1;
        before.push_back(n->p);
        firstKey = n->key;
      }
      points.insert(points.begin(), before.rbegin(), before.rend());
    }
    line.points = std::move(points);
    out.push_back(std::move(line));
  }
  return out;
}

// Crossings this near a pixel centre (edges are 1 pixel long) may share a
// key with a crossing on another edge through that centre.
constexpr double kNearCorner = 2e-5;

// The same lines chained through the cell edges their segments share, which
// gives the keyed chaining's lines whenever no two crossings of the level
// can round to one key; nothing when some crossing lies that near a pixel
// centre. Each edge holds at most two segment ends, one from either cell.
std::optional<std::vector<IsoLine>> chainedByEdges(const std::vector<Segment>& segments,
                                                   const LevelCrossings& crossings, int w) {
  const std::size_t n = segments.size();
  // Per segment end (2 s its first, 2 s + 1 its second), the other segment
  // end on its edge. The segments come row by row, so an edge's first end
  // waits in small tables, one per parity of the row (bottom edges, for the
  // next row) or column (right edges, for the next cell), so that a cell
  // never overwrites what its own other edges still look up.
  std::vector<std::int32_t> link(2 * n, -1);
  struct Waiting {
    std::int32_t i = -1, j = -1, end = -1;  // the cell and its segment end
  };
  static thread_local std::array<std::vector<Waiting>, 2> bottoms;
  for (auto& b : bottoms) b.assign(static_cast<std::size_t>(w), Waiting{});
  std::array<Waiting, 2> rights;
  const auto join = [&](std::size_t e, std::int32_t other) {
    link[e] = other;
    link[static_cast<std::size_t>(other)] = static_cast<std::int32_t>(e);
  };
  for (std::size_t s = 0; s < n; ++s) {
    const Segment& seg = segments[s];
    const auto i = static_cast<std::size_t>(seg.i);
    for (std::size_t e = 2 * s; e <= 2 * s + 1; ++e) {
      const auto end = static_cast<std::int32_t>(e);
      switch (e % 2 ? seg.to : seg.from) {
        case 0: {
          const Waiting& above = bottoms[static_cast<std::size_t>(seg.j + 1) % 2][i];
          if (above.end >= 0 && above.j == seg.j - 1) join(e, above.end);
          break;
        }
        case 1:
          rights[i % 2] = {seg.i, seg.j, end};
          break;
        case 2:
          bottoms[static_cast<std::size_t>(seg.j) % 2][i] = {seg.i, seg.j, end};
          break;
        default: {
          const Waiting& left = rights[(i + 1) % 2];
          if (left.end >= 0 && left.j == seg.j && left.i == seg.i - 1) join(e, left.end);
        }
      }
    }
  }
  bool nearCorner = false;
  const auto point = [&](std::size_t end) {
    const Segment& seg = segments[end / 2];
    const LevelCrossings::Crossing c = crossings.crossing(seg.i, seg.j, end % 2 ? seg.to : seg.from);
    nearCorner = nearCorner || c.t < kNearCorner || c.t > 1 - kNearCorner;
    return c.p;
  };
  std::vector<char> used(n, 0);
  // From a segment end across its edge: the far end of the unused segment there, or -1.
  const auto next = [&](std::size_t end) -> std::ptrdiff_t {
    const std::int32_t across = link[end];
    if (across < 0 || used[static_cast<std::size_t>(across) / 2]) return -1;
    used[static_cast<std::size_t>(across) / 2] = 1;
    return across ^ 1;
  };
  std::vector<IsoLine> out;
  for (std::size_t s = 0; s < n; ++s) {
    if (used[s]) continue;
    used[s] = 1;
    std::vector<Point> points{point(2 * s), point(2 * s + 1)};
    std::size_t last = 2 * s + 1;
    for (std::ptrdiff_t e; (e = next(last)) >= 0;) {
      last = static_cast<std::size_t>(e);
      points.push_back(point(last));
    }
    IsoLine line;
    const auto edgeOf = [&](std::size_t end) {
      const Segment& seg = segments[end / 2];
      return edgeId(seg.i, seg.j, end % 2 ? seg.to : seg.from, w);
    };
    if (points.size() > 3 && edgeOf(last) == edgeOf(2 * s)) {
      points.pop_back();
      line.closed = true;
    } else {
      std::vector<Point> before;  // an open line also extends back from its first point
      std::size_t first = 2 * s;
      for (std::ptrdiff_t e; (e = next(first)) >= 0;) {
        first = static_cast<std::size_t>(e);
        before.push_back(point(first));
      }
      points.insert(points.begin(), before.rbegin(), before.rend());
    }
    if (nearCorner) return std::nullopt;
    line.points = std::move(points);
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace

std::vector<double> exactDistance(const Raster& raster) {
  std::vector<double> d;
  exactDistanceInto(raster, d);
  return d;
}

void exactDistanceInto(const Raster& raster, std::vector<double>& d) {
  const int w = raster.w, h = raster.h;
  d.assign(raster.mask.size(), 0);
  if (w == 0 || h == 0) return;
  // Along the columns the nearest outside pixel (beyond the raster counts
  // as outside) is found by two scans, row by row: downwards and upwards.
  // The counts are kept in the result until the rows replace them.
  std::vector<int> down(static_cast<std::size_t>(w), 0), up(static_cast<std::size_t>(w), 0);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::size_t c = static_cast<std::size_t>(j * w + i);
      int& g = down[static_cast<std::size_t>(i)];
      g = raster.mask[c] ? g + 1 : 0;
      d[c] = g;
    }
  }
  for (int j = h - 1; j >= 0; --j) {
    for (int i = 0; i < w; ++i) {
      const std::size_t c = static_cast<std::size_t>(j * w + i);
      int& g = up[static_cast<std::size_t>(i)];
      g = raster.mask[c] ? g + 1 : 0;
      d[c] = std::min(d[c], double(g));
    }
  }
  // Along the rows, the lower envelope of the columns' parabolas over the
  // stretch from the first to the last inside pixel, with an outside pixel
  // at both ends: nothing beyond them can be nearer.
  std::vector<double> f(static_cast<std::size_t>(w) + 2), out(static_cast<std::size_t>(w) + 2),
      z(static_cast<std::size_t>(w) + 3);
  std::vector<int> v(static_cast<std::size_t>(w) + 2);
  for (int j = 0; j < h; ++j) {
    const double* row = d.data() + static_cast<std::ptrdiff_t>(j) * w;
    int first = 0, last = w - 1;
    while (first < w && row[first] == 0) ++first;
    while (last >= first && row[last] == 0) --last;
    if (first > last) continue;
    const int n = last - first + 3;
    f.resize(static_cast<std::size_t>(n));
    out.resize(static_cast<std::size_t>(n));
    f.front() = f.back() = 0;
    for (int i = first; i <= last; ++i) f[static_cast<std::size_t>(i - first + 1)] = row[i] * row[i];
    envelope(f, out, v, z);
    for (int i = first; i <= last; ++i) {
      d[static_cast<std::size_t>(j * w + i)] = std::sqrt(out[static_cast<std::size_t>(i - first + 1)]);
    }
  }
}

std::vector<std::vector<IsoLine>> isoLines(const std::vector<double>& values, int w, int h,
                                           const std::vector<double>& levels, Saddle saddle) {
  // Per-level segment lists kept between calls (their capacity is reused).
  static thread_local std::vector<std::vector<Segment>> segments;
  if (segments.size() < levels.size()) segments.resize(levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) segments[k].clear();
  // Per pixel, how many levels lie below its value. The levels a cell
  // crosses are those at or above its lowest corner and below its highest,
  // [below(lo), below(hi)), so a cell whose corners all have the same count
  // crosses none; one pass over the grid traces every level.
  static thread_local std::vector<std::uint32_t> below;
  below.resize(values.size());
  std::size_t hint = 0;
  for (std::size_t c = 0; c < values.size(); ++c) {
    const double v = values[c];
    // Neighbouring values are close: step from the last count, else bisect.
    const bool near = (hint == 0 || levels[hint - 1] < v) && (hint == levels.size() || !(levels[hint] < v));
    if (!near) hint = static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), v) - levels.begin());
    below[c] = static_cast<std::uint32_t>(hint);
  }
  std::vector<LevelCrossings> crossings;
  crossings.reserve(levels.size());
  for (const double level : levels) crossings.emplace_back(values, w, level);
  for (int j = 0; j + 1 < h; ++j) {
    const std::uint32_t* top = below.data() + static_cast<std::ptrdiff_t>(j) * w;
    const std::uint32_t* bottom = top + w;
    for (int i = 0; i + 1 < w; ++i) {
      const std::uint32_t a = top[i];
      if (a == top[i + 1] && a == bottom[i] && a == bottom[i + 1]) continue;
      const std::array<double, 4> c = {
          values[static_cast<std::size_t>(j * w + i)], values[static_cast<std::size_t>(j * w + i + 1)],
          values[static_cast<std::size_t>((j + 1) * w + i + 1)], values[static_cast<std::size_t>((j + 1) * w + i)]};
      const std::uint32_t first = std::min({a, top[i + 1], bottom[i], bottom[i + 1]});
      const std::uint32_t end = std::max({a, top[i + 1], bottom[i], bottom[i + 1]});
      for (std::uint32_t k = first; k < end; ++k) cellSegments(i, j, c, crossings[k], saddle, segments[k]);
    }
  }
  std::vector<std::vector<IsoLine>> out;
  out.reserve(levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) {
    auto lines = chainedByEdges(segments[k], crossings[k], w);
    out.push_back(lines ? std::move(*lines) : chainedByKeys(segments[k], crossings[k]));
  }
  return out;
}

std::vector<int> labels4(const std::vector<std::uint8_t>& mask, int w, int h) {
  std::vector<int> label(mask.size(), -1);
  int next = 0;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!mask[static_cast<std::size_t>(start)] || label[static_cast<std::size_t>(start)] >= 0) continue;
    label[static_cast<std::size_t>(start)] = next;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int i = p % w, j = p / w;
      const auto visit = [&](bool within, int q) {
        if (!within || !mask[static_cast<std::size_t>(q)] || label[static_cast<std::size_t>(q)] >= 0) return;
        label[static_cast<std::size_t>(q)] = next;
        stack.push_back(q);
      };
      visit(i + 1 < w, p + 1);
      visit(i > 0, p - 1);
      visit(j + 1 < h, p + w);
      visit(j > 0, p - w);
    }
    ++next;
  }
  return label;
}

std::vector<double> distanceToPoints(const std::vector<Point>& points, int w, int h, std::vector<int>* nearest) {
  const std::size_t n = static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h));
  std::vector<int> near(n, -1);
  std::vector<double> d(n, INFINITY);
  const auto offer = [&](int i, int j, int k) {
    if (k < 0 || i < 0 || j < 0 || i >= w || j >= h) return;
    const std::size_t c = static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i);
    const Point q = points[static_cast<std::size_t>(k)];
    const double dist = geometry::length(Point{q.x - i, q.y - j});
    if (dist < d[c]) {
      d[c] = dist;
      near[c] = k;
    }
  };
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int i = static_cast<int>(std::lround(points[k].x)), j = static_cast<int>(std::lround(points[k].y));
    offer(i, j, static_cast<int>(k));
  }
  // Passing on a neighbour's nearest point; the pixel's own nearest point
  // again changes nothing, so its distance is not recomputed.
  const auto pass = [&](std::size_t c, int i, int j, std::size_t from) {
    const int k = near[from];
    if (k < 0 || k == near[c]) return;
    const Point q = points[static_cast<std::size_t>(k)];
    const double dist = geometry::length(Point{q.x - i, q.y - j});
    if (dist < d[c]) {
      d[c] = dist;
      near[c] = k;
    }
  };
  const std::size_t W = static_cast<std::size_t>(std::max(0, w));
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::size_t c = static_cast<std::size_t>(j) * W + static_cast<std::size_t>(i);
      if (i > 0) pass(c, i, j, c - 1);
      if (i > 0 && j > 0) pass(c, i, j, c - W - 1);
      if (j > 0) pass(c, i, j, c - W);
      if (i + 1 < w && j > 0) pass(c, i, j, c - W + 1);
    }
    for (int i = w - 1; i >= 0; --i) {
      const std::size_t c = static_cast<std::size_t>(j) * W + static_cast<std::size_t>(i);
      if (i + 1 < w) pass(c, i, j, c + 1);
    }
  }
  for (int j = h - 1; j >= 0; --j) {
    for (int i = w - 1; i >= 0; --i) {
      const std::size_t c = static_cast<std::size_t>(j) * W + static_cast<std::size_t>(i);
      if (i + 1 < w) pass(c, i, j, c + 1);
      if (i + 1 < w && j + 1 < h) pass(c, i, j, c + W + 1);
      if (j + 1 < h) pass(c, i, j, c + W);
      if (i > 0 && j + 1 < h) pass(c, i, j, c + W - 1);
    }
    for (int i = 0; i < w; ++i) {
      const std::size_t c = static_cast<std::size_t>(j) * W + static_cast<std::size_t>(i);
      if (i > 0) pass(c, i, j, c - 1);
    }
  }
  if (nearest) *nearest = std::move(near);
  return d;
}

}  // namespace engine::geometry
