/*
 * Turns a picture into filled regions in millimetres. Pixels first get a colour label, by
 * clustering or by a lightness threshold; equal labels then form connected components, whose
 * borders are walked as rings on an integer grid and converted to smooth anchors. Two per-pixel
 * arrays carry the state between the steps, the labels and the component ids, with -1 for pixels
 * that take no part. The ids describe the labels they were computed from, so a change of labels
 * calls for new components before any outline is drawn. Rings stay in integer coordinates until
 * the end, which lets neighbouring regions find their common border by exact comparison.
 */
#include "engine/trace/regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/geometry/numeric.h"
#include "engine/geometry/polyline.h"
#include "engine/model/thread_color.h"
#include "engine/trace/area_keeping.h"
#include "engine/trace/color.h"
#include "engine/trace/smooth_polyline.h"

namespace engine::trace {

namespace {

using geometry::Point;

// Pixels with a lower alpha keep label -1 and belong to no component.
constexpr int kOpaque = 128;
constexpr int kMaxRounds = 20;

double pixelLuminance(const std::uint8_t* p) { return luminance(p[0], p[1], p[2]); }

// Stroke closing: a minimum then a maximum filter by luminance over a
// (2r + 1)² window (each output pixel takes the RGB of the darkest, then the
// lightest window pixel, the first in reading order among equals, and keeps
// its alpha); at r = 3 a 3 x 3 median per channel follows.
RgbaImage closeStrokes(const RgbaImage& in, int r) {
  const int w = in.width, h = in.height;
  std::vector<double> lum(in.pixels());
  const auto filter = [&](const RgbaImage& src, bool darkest) {
    // The luminances are taken anew from the source of each pass, so the second pass ranks the
    // result of the first and not the input.
    for (std::size_t i = 0; i < lum.size(); ++i) lum[i] = pixelLuminance(&src.data[i * 4]);
    RgbaImage out = src;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::size_t best = static_cast<std::size_t>(y) * w + x;
        double bestLum = INFINITY * (darkest ? 1 : -1);
        for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy) {
          for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
            const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
            // The strict comparison keeps the first of equal pixels, and the infinite start value
            // lets the first window pixel in.
            if (darkest ? lum[q] < bestLum : lum[q] > bestLum) {
              bestLum = lum[q];
              best = q;
            }
          }
        }
        const std::size_t o = (static_cast<std::size_t>(y) * w + x) * 4;
        std::copy_n(&src.data[best * 4], 3, &out.data[o]);
      }
    }
    return out;
  };
  // The dark pass widens strokes by r and the light pass takes that width back, except where
  // strokes have met: a light gap of up to 2r pixels between two broad strokes stays closed, 2
  // pixels at r = 1.
  RgbaImage out = filter(filter(in, true), false);
  if (r == 3) {
    // The median reads from a copy, so pixels already replaced do not feed into their neighbours.
    const RgbaImage src = out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          std::array<std::uint8_t, 9> v{};
          int n = 0;
          for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
              v[static_cast<std::size_t>(n++)] = src.data[(static_cast<std::size_t>(yy) * w + xx) * 4 + c];
            }
          }
          std::sort(v.begin(), v.begin() + n);
          // The window is cut at the picture's edge: 9 values give index 4, while the 4 of a
          // corner give index 2, the upper of the two middle ones.
          out.data[(static_cast<std::size_t>(y) * w + x) * 4 + c] = v[static_cast<std::size_t>(n / 2)];
        }
      }
    }
  }
  return out;
}

// Otsu's threshold on the luminance histogram of the opaque pixels (128 without any).
int otsuThreshold(const RgbaImage& img) {
  std::array<double, 256> hist{};
  double total = 0;
  for (std::size_t i = 0; i < img.pixels(); ++i) {
    const std::uint8_t* p = &img.data[i * 4];
    if (p[3] < kOpaque) continue;
    hist[static_cast<std::size_t>(std::clamp(num::jsRound(pixelLuminance(p)), 0.0, 255.0))] += 1;
    total += 1;
  }
  if (total == 0) return 128;
  double sumAll = 0;
  for (int t = 0; t < 256; ++t) sumAll += t * hist[static_cast<std::size_t>(t)];
  double weightBelow = 0, sumBelow = 0, best = -1;
  int threshold = 128;
  for (int t = 0; t < 256; ++t) {
    weightBelow += hist[static_cast<std::size_t>(t)];
    if (weightBelow == 0) continue;
    const double weightAbove = total - weightBelow;
    // Both classes need pixels, or a mean would divide by zero. A picture of one luminance stops
    // here at once and keeps the threshold of 128.
    if (weightAbove == 0) break;
    sumBelow += t * hist[static_cast<std::size_t>(t)];
    const double meanBelow = sumBelow / weightBelow, meanAbove = (sumAll - sumBelow) / weightAbove;
    const double between = weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    // Only a strictly better split moves the threshold, so the lowest of equal ones stays: with
    // pixels at 0 and 255 alone, each t from 0 to 254 scores the same and the result is 0.
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

// Line-art labels: ink (label 0) is every opaque pixel at most as light as
// the threshold; on a transparent picture with almost no such ink, every
// opaque pixel is ink. Several colours cluster the ink pixels.
ColorLabels lineArtLabels(const RgbaImage& img, const TraceOptions& o) {
  // The clamp leaves both ends usable: a threshold of 0 without bias becomes 1, so black still
  // counts as ink, and pure white never does.
  const int t = static_cast<int>(std::clamp(otsuThreshold(img) + num::jsRound(o.lineArtBias), 1.0, 254.0));
  const std::size_t n = img.pixels();
  ColorLabels out;
  out.labels.assign(n, -1);
  std::size_t opaque = 0, ink = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &img.data[i * 4];
    if (p[3] < kOpaque) continue;
    ++opaque;
    if (pixelLuminance(p) <= t) {
      out.labels[i] = 0;
      ++ink;
    }
  }
  // Here the transparency already marks the background. Of 1,000 pixels with 200 opaque, 800 are
  // transparent, well over the 100 needed, and fewer than 4 ink pixels switch to this rule.
  if (ink < 0.02 * opaque && n - opaque >= 0.1 * n) {
    for (std::size_t i = 0; i < n; ++i) out.labels[i] = img.data[i * 4 + 3] >= kOpaque ? 0 : -1;
  }
  if (num::jsRound(o.colorCount) > 1) {
    RgbaImage inkOnly = img;
    for (std::size_t i = 0; i < n; ++i) {
      // Clearing the alpha in a copy keeps the paper out of the clustering, which skips pixels
      // below the opaque limit; its labels then replace the ones made here.
      if (out.labels[i] < 0) inkOnly.data[i * 4 + 3] = 0;
    }
    return clusterColors(inkOnly, o.colorCount, o.colorTolerance);
  }
  // With one colour, the palette entry is the mean of the ink pixels, or black when there are
  // none, so label 0 has its entry either way.
  double sum[3] = {0, 0, 0};
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (out.labels[i] < 0) continue;
    for (int c = 0; c < 3; ++c) sum[c] += img.data[i * 4 + c];
    ++count;
  }
  std::uint32_t rgb = 0;
  if (count > 0) {
    for (int c = 0; c < 3; ++c) rgb = rgb << 8 | static_cast<std::uint32_t>(num::jsRound(sum[c] / count));
  }
  out.paletteRgb = {rgb};
  return out;
}

// A connected area of one label; the box from (x0, y0) to (x1, y1) includes both corners.
struct Component {
  int cluster = 0;
  std::size_t pixelCount = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Each component's pixels in reading order, all in one list: component c
// holds pixels[start[c]] to pixels[start[c + 1] - 1].
struct ComponentPixels {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> start;
};

// A counting sort that keeps reading order within each component. Counts go one slot ahead so that
// the running sum turns them into starts: ids {1, 0, 1, -1} give start {0, 1, 3} and pixels {1, 0,
// 2}.
ComponentPixels pixelsByComponent(const std::vector<int>& compOf, std::size_t count) {
  ComponentPixels out;
  out.start.assign(count + 1, 0);
  for (int c : compOf) {
    if (c >= 0) ++out.start[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 0; c < count; ++c) out.start[c + 1] += out.start[c];
  out.pixels.resize(out.start[count]);
  // Write positions move in a copy, because start must still mark the beginnings afterwards.
  std::vector<std::uint32_t> next(out.start.begin(), out.start.end() - 1);
  for (std::size_t p = 0; p < compOf.size(); ++p) {
    if (compOf[p] >= 0) out.pixels[next[static_cast<std::size_t>(compOf[p])]++] = static_cast<std::uint32_t>(p);
  }
  return out;
}

// 4-connected areas of equal label, by flood fill in pixel order.
Result<std::vector<Component>> componentsOf(const std::vector<int>& labels, int w, int h, std::vector<int>& compOf) {
  const std::size_t n = labels.size();
  compOf.assign(n, -1);
  std::vector<Component> comps;
  std::vector<std::uint32_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (labels[start] < 0 || compOf[start] >= 0) continue;
    // The limit is tested before a component is added, so a noisy picture ends in an error instead
    // of growing the list further.
    if (comps.size() >= kMaxComponents) return complexityLimit("components");
    Component c;
    c.cluster = labels[start];
    c.x0 = c.x1 = static_cast<int>(start % w);
    c.y0 = c.y1 = static_cast<int>(start / w);
    const int id = static_cast<int>(comps.size());
    compOf[start] = id;
    stack.assign(1, static_cast<std::uint32_t>(start));
    while (!stack.empty()) {
      const std::uint32_t p = stack.back();
      stack.pop_back();
      ++c.pixelCount;
      const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
      c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x), c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
      const auto visit = [&](int xx, int yy) {
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) return;
        const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
        if (compOf[q] >= 0 || labels[q] != c.cluster) return;
        // A pixel is marked when it is pushed, not when it is popped; otherwise two neighbours
        // could push it twice and pixelCount would be too high.
        compOf[q] = id;
        stack.push_back(static_cast<std::uint32_t>(q));
      };
      visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    comps.push_back(std::move(c));
  }
  return comps;
}

std::array<double, 3> rgbOf(std::uint32_t v) {
  return {static_cast<double>(v >> 16 & 255), static_cast<double>(v >> 8 & 255), static_cast<double>(v & 255)};
}

// Antialiased fringes between solid areas take the cluster of the nearer
// side instead of forming slivers of colours of their own. True when any
// pixel changed.
bool repairFringes(const RgbaImage& img, std::vector<int>& labels, const std::vector<int>& compOf,
                   const std::vector<Component>& comps, const std::vector<std::uint32_t>& paletteRgb) {
  const int w = img.width, h = img.height;
  const std::size_t n = labels.size();
  // Centres of 5 x 5 blocks inside one component, per component.
  std::vector<std::uint8_t> rowRun(n, 0);
  // The 5 x 5 test is split in two: first runs of five along the row, then five such runs above
  // one another. Pixels too near the edge stay 0.
  for (int y = 0; y < h; ++y) {
    for (int x = 2; x + 2 < w; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * w + x;
      bool same = compOf[p] >= 0;
      for (int d = -2; d <= 2 && same; ++d) same = compOf[p + d] == compOf[p];
      rowRun[p] = same;
    }
  }
  std::vector<std::size_t> interior(comps.size(), 0);
  for (int y = 2; y + 2 < h; ++y) {
    for (int x = 2; x + 2 < w; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * w + x;
      bool inside = rowRun[p];
      for (int d = -2; d <= 2 && inside; ++d) inside = rowRun[p + d * w] && compOf[p + d * w] == compOf[p];
      if (inside) ++interior[static_cast<std::size_t>(compOf[p])];
    }
  }
  std::vector<bool> solid(comps.size());
  std::vector<bool> solidColor(paletteRgb.size(), false);
  bool allSolid = true;
  for (std::size_t c = 0; c < comps.size(); ++c) {
    // A 6 x 6 square has 4 such centres and is solid, a 5 x 5 square has one and is not. From 200
    // pixels on the 2 % share takes over: 1,000 pixels need 20 centres, so long thin shapes fail
    // however large they are.
    solid[c] = interior[c] >= std::max(4.0, 0.02 * comps[c].pixelCount);
    if (solid[c]) solidColor[static_cast<std::size_t>(comps[c].cluster)] = true;
    allSolid = allSolid && solid[c];
  }
  // Only pixels of components that are not solid can change, and a blend needs two solid colours
  // to lie between.
  if (allSolid || std::count(solidColor.begin(), solidColor.end(), true) < 2) return false;
  std::vector<std::array<double, 3>> colours;
  for (std::uint32_t v : paletteRgb) colours.push_back(rgbOf(v));
  std::vector<int> repaired = labels;
  bool changed = false;
  std::vector<int> near;
  for (std::size_t p = 0; p < n; ++p) {
    if (compOf[p] < 0 || solid[static_cast<std::size_t>(compOf[p])]) continue;
    const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
    near.clear();
    for (int yy = std::max(0, y - 3); yy <= std::min(h - 1, y + 3); ++yy) {
      for (int xx = std::max(0, x - 3); xx <= std::min(w - 1, x + 3); ++xx) {
        const int c = compOf[static_cast<std::size_t>(yy) * w + xx];
        if (c >= 0 && solid[static_cast<std::size_t>(c)]) near.push_back(comps[static_cast<std::size_t>(c)].cluster);
      }
    }
    // Sorted cluster numbers without repeats make each pair come up once and in a fixed order, so
    // ties do not depend on where the neighbours lie.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    const std::uint8_t* px = &img.data[p * 4];
    const std::array<double, 3> v = {static_cast<double>(px[0]), static_cast<double>(px[1]),
                                     static_cast<double>(px[2])};
    // A pixel may lie off the line between two colours by less than this squared distance, which
    // equals 20 in each of the three channels.
    double bestDistance = 3 * 20 * 20;
    int bestLabel = -1;
    for (std::size_t i = 0; i < near.size(); ++i) {
      for (std::size_t j = i + 1; j < near.size(); ++j) {
        const auto& a = colours[static_cast<std::size_t>(near[i])];
        const auto& b = colours[static_cast<std::size_t>(near[j])];
        // The pixel's colour is projected onto the line from a to b, t being the share of b. Grey
        // 100 between black and white gives t = 100 / 255, about 0.39, with no distance left over,
        // so the pixel joins black.
        double ab2 = 0, t = 0;
        for (int c = 0; c < 3; ++c) {
          ab2 += (b[c] - a[c]) * (b[c] - a[c]);
          t += (v[c] - a[c]) * (b[c] - a[c]);
        }
        // Colours less than 30 apart are too alike to tell a blend from either one.
        if (ab2 < 900) continue;
        t /= ab2;
        // So close to an end the pixel is that colour itself rather than a mixture.
        if (t < 0.03 || t > 0.97) continue;
        double d2 = 0;
        for (int c = 0; c < 3; ++c) {
          const double off = v[c] - (a[c] + (b[c] - a[c]) * t);
          d2 += off * off;
        }
        if (d2 < bestDistance) {
          bestDistance = d2;
          bestLabel = t <= 0.5 ? near[i] : near[j];
        }
      }
    }
    if (bestLabel >= 0 && bestLabel != labels[p]) {
      repaired[p] = bestLabel;
      changed = true;
    }
  }
  // From here on compOf no longer matches the labels, so the caller has to compute the components
  // again after a true result.
  labels = std::move(repaired);
  return changed;
}

// A point on the doubled grid: pixel (x, y) has its centre at (2x + 1, 2y + 1).
struct GridPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
  // Orders by x, then y. The search for segments by start point and the canonical form of shared
  // pieces both rely on this order.
  friend auto operator<=>(const GridPoint&, const GridPoint&) = default;
};

// Packs x into the upper and y into the lower half. The detour through 32 unsigned bits stops a
// negative y from spreading its sign over x.
std::uint64_t keyOf(GridPoint p) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32 | static_cast<std::uint32_t>(p.y);
}

using GridRing = std::vector<GridPoint>;

// The directed segments of each marching-squares case between the edge
// midpoints 0 top, 1 right, 2 bottom, 3 left.
constexpr std::array<std::array<std::int8_t, 4>, 16> kCaseSegments = {{
    {-1, -1, -1, -1},
    {3, 0, -1, -1},
    {0, 1, -1, -1},
    {3, 1, -1, -1},
    {1, 2, -1, -1},
    {3, 0, 1, 2},
    {0, 2, -1, -1},
    {3, 2, -1, -1},
    {2, 3, -1, -1},
    {2, 0, -1, -1},
    {0, 1, 2, 3},
    {2, 1, -1, -1},
    {1, 3, -1, -1},
    {1, 0, -1, -1},
    {0, 3, -1, -1},
    {-1, -1, -1, -1},
}};

// One directed crossing of a cell; the centre is filled in regardless but joins the ring only when
// viaCentre is set.
struct Segment {
  GridPoint from, to;
  bool viaCentre = false;
  GridPoint centre;
};

// The component's rings by marching squares over the cells its pixels
// touch. With shared borders, a cell where three components meet (or a
// diagonal case among components) routes its segments through the cell
// centre, so that every outline meeting there holds that point.
Result<std::vector<GridRing>> outlineRings(const ComponentPixels& all, int id, const std::vector<int>& compOf, int w,
                                           int h, bool sharedBorders, std::size_t& ringPointsLeft) {
  // Positions outside the picture read as -1, so a component touching the edge still gets a closed
  // ring there.
  const auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h ? compOf[static_cast<std::size_t>(y) * w + x] : -1;
  };
  std::vector<Segment> segments;
  for (std::uint32_t k = all.start[static_cast<std::size_t>(id)]; k < all.start[static_cast<std::size_t>(id) + 1];
       ++k) {
    const std::uint32_t p = all.pixels[k];
    const int px = static_cast<int>(p % w), py = static_cast<int>(p / w);
    // The four cells with this pixel as a corner; each is visited once, from its first inside corner.
    for (int corner = 0; corner < 4; ++corner) {
      // Corners run clockwise from the top left. Pixel (5, 4) as corner 2, the bottom right,
      // belongs to the cell at (4, 3); cells may start at -1.
      const int cx = px - (corner == 1 || corner == 2), cy = py - (corner >= 2);
      const std::array<int, 4> ids = {at(cx, cy), at(cx + 1, cy), at(cx + 1, cy + 1), at(cx, cy + 1)};
      bool earlier = false;
      for (int k = 0; k < corner; ++k) earlier = earlier || ids[static_cast<std::size_t>(k)] == id;
      // An earlier corner of the same component handles this cell from its own pixel; going on
      // would store the same segments twice and break the chaining.
      if (earlier) continue;
      int index = 0;
      // Bit k stands for corner k. The top left alone gives 1, a segment from the left to the top
      // midpoint; all four give 15, which holds no border.
      for (int k = 0; k < 4; ++k) index |= (ids[static_cast<std::size_t>(k)] == id) << k;
      if (index == 15) continue;
      // Doubling the grid makes the midpoints between pixel centres whole numbers, so segment ends
      // can be compared without a tolerance.
      const std::array<GridPoint, 4> mid = {GridPoint{2 * cx + 2, 2 * cy + 1}, GridPoint{2 * cx + 3, 2 * cy + 2},
                                            GridPoint{2 * cx + 2, 2 * cy + 3}, GridPoint{2 * cx + 1, 2 * cy + 2}};
      bool viaCentre = false;
      if (sharedBorders && std::all_of(ids.begin(), ids.end(), [](int v) { return v >= 0; })) {
        std::array<int, 4> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        const auto distinct = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
        // In cases 5 and 10 the component holds two opposite corners only, and both of its
        // segments run through the centre. The components around the cell use the same rule, so
        // they agree on the point.
        viaCentre = distinct >= 3 || index == 5 || index == 10;
      }
      // The table keeps the inside on the same side of travel in each case, which makes the end of
      // one segment the start of the next.
      const auto& table = kCaseSegments[static_cast<std::size_t>(index)];
      for (int s = 0; s < 4 && table[static_cast<std::size_t>(s)] >= 0; s += 2) {
        segments.push_back({mid[static_cast<std::size_t>(table[static_cast<std::size_t>(s)])],
                            mid[static_cast<std::size_t>(table[static_cast<std::size_t>(s + 1)])], viaCentre,
                            GridPoint{2 * cx + 2, 2 * cy + 2}});
      }
      if (segments.size() > kMaxComponentSegments) return complexityLimit("outline segments");
    }
  }
  // Chain the segments by their start points (each start is unique).
  std::vector<std::uint32_t> byStart(segments.size());
  // Indices are sorted rather than the segments themselves, so rings still begin in the order in
  // which the pixels were visited.
  for (std::uint32_t i = 0; i < byStart.size(); ++i) byStart[i] = i;
  std::sort(byStart.begin(), byStart.end(),
            [&](std::uint32_t a, std::uint32_t b) { return segments[a].from < segments[b].from; });
  const auto find = [&](GridPoint p) -> std::int64_t {
    auto it = std::lower_bound(byStart.begin(), byStart.end(), p,
                               [&](std::uint32_t s, GridPoint q) { return segments[s].from < q; });
    return it != byStart.end() && segments[*it].from == p ? static_cast<std::int64_t>(*it) : -1;
  };
  std::vector<bool> used(segments.size(), false);
  std::vector<GridRing> rings;
  for (std::size_t first = 0; first < segments.size(); ++first) {
    if (used[first]) continue;
    GridRing ring;
    std::int64_t s = static_cast<std::int64_t>(first);
    // The walk ends when it comes back to a segment already used, which closes the ring without
    // repeating its first point.
    while (s >= 0 && !used[static_cast<std::size_t>(s)]) {
      const Segment& seg = segments[static_cast<std::size_t>(s)];
      used[static_cast<std::size_t>(s)] = true;
      ring.push_back(seg.from);
      if (seg.viaCentre) ring.push_back(seg.centre);
      s = find(seg.to);
    }
    if (ring.size() < 3) continue;
    // The budget is shared by all components of a trace, since the caller passes the same counter
    // each time.
    if (ring.size() > ringPointsLeft) return complexityLimit("outline points");
    ringPointsLeft -= ring.size();
    rings.push_back(std::move(ring));
  }
  return rings;
}

// The shoelace sum gives twice the area in quarter pixels, hence the 8. A lone pixel's diamond (0,
// 1), (1, 0), (2, 1), (1, 2) sums to 4 and so counts as half a pixel.
double gridRingArea(const GridRing& r) {
  double twice = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const GridPoint a = r[i], b = r[(i + 1) % r.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(twice) / 8;  // the doubled grid's unit is half a pixel
}

// A component that passed the size limit, waiting for conversion; areaPx is the outline's area
// less that of the holes kept.
struct PendingRegion {
  int cluster = 0;
  double areaPx = 0;
  std::vector<GridRing> rings;  // outline first
};

std::vector<Point> toMm(const std::vector<GridPoint>& pts, double pxPerMm) {
  std::vector<Point> out;
  out.reserve(pts.size());
  // One grid unit is half a pixel: at 10 pixels per mm, the centre of the first pixel, at 1, lands
  // at 0.05 mm.
  const double k = 0.5 / pxPerMm;
  for (const GridPoint& p : pts) out.push_back({p.x * k, p.y * k});
  return out;
}

// A ring or piece in millimetres, simplified, smoothed and kept on its
// area; empty when too few points remain.
std::vector<model::Anchor> convert(const std::vector<GridPoint>& pts, bool closed, const TraceOptions& o) {
  const std::vector<Point> mm = toMm(pts, o.pxPerMm);
  // Written as a negation so that a tolerance that is not a number also takes this path, where all
  // points are kept and no area correction follows.
  if (!(o.simplifyTolMm > 0)) {
    if (mm.size() < (closed ? 3u : 2u)) return {};
    return smoothPolyline(mm, closed, o.smoothing).anchors;
  }
  const std::vector<Point> kept =
      closed ? geometry::simplifyRing(mm, o.simplifyTolMm) : geometry::simplify(mm, o.simplifyTolMm);
  if (kept.size() < (closed ? 3u : 2u)) return {};
  model::Subpath traced = smoothPolyline(kept, closed, o.smoothing);
  // The area is compared with the points before simplification, so mm must stay unchanged up to
  // here.
  keepArea(traced, mm, closed, o.simplifyTolMm);
  return traced.anchors;
}

std::vector<model::Anchor> reversedAnchors(std::vector<model::Anchor> anchors) {
  std::reverse(anchors.begin(), anchors.end());
  // Run backwards, the handle that led into an anchor leads out of it.
  for (model::Anchor& a : anchors) std::swap(a.hIn, a.hOut);
  return anchors;
}

// Converts the regions' rings so that a border two regions share becomes
// the same anchors in both (one conversion per shared piece, reversed for
// the region that runs the other way).
class SharedBorders {
 public:
  SharedBorders(const std::vector<PendingRegion>& regions, const TraceOptions& o) : o_(o) {
    for (std::size_t r = 0; r < regions.size(); ++r) {
      for (const GridRing& ring : regions[r].rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          // An edge has at most two owners here, -1 marking a free place. The first region to
          // bring it takes the first slot, and a different one the second.
          auto& owners = edges_.try_emplace(edgeKey(ring[i], ring[(i + 1) % ring.size()]), std::array<int, 2>{-1, -1})
                             .first->second;
          if (owners[0] < 0) owners[0] = static_cast<int>(r);
          else if (owners[0] != static_cast<int>(r)) owners[1] = static_cast<int>(r);
        }
      }
    }
    for (const auto& [key, owners] : edges_) {
      // Counts the distinct edges at a point: 2 along a plain border, 3 or more where borders
      // meet.
      ++degree_[key.first];
      ++degree_[key.second];
    }
  }

  // The ring's anchors; empty when fewer than 3 remain.
  std::vector<model::Anchor> ring(const GridRing& ring, int region) {
    const std::size_t n = ring.size();
    std::vector<int> neighbour(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The lookup throws for an unknown edge, so the ring must come from the regions given to the
      // constructor, and region must be its index there.
      const auto& owners = edges_.at(edgeKey(ring[i], ring[(i + 1) % n]));
      // Stays -1 along the picture's edge, along transparent pixels and beside areas left out as
      // too small.
      neighbour[i] = owners[0] == region ? owners[1] : owners[0];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < n; ++i) {
      // A piece ends where the neighbour changes or borders meet. Both regions cut at the same
      // points, so their pieces match in full.
      if (neighbour[(i + n - 1) % n] != neighbour[i] || degree_.at(keyOf(ring[i])) > 2) cuts.push_back(i);
    }
    // Without a cut the whole ring borders a single neighbour, or none; an island and the hole
    // around it meet in the second case below.
    if (cuts.empty()) {
      if (neighbour[0] < 0) return convert(ring, true, o_);
      return sharedPiece(ring, true);
    }
    std::vector<model::Anchor> out;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
      const std::size_t from = cuts[c], to = cuts[(c + 1) % cuts.size()];
      std::vector<GridPoint> piece;
      for (std::size_t i = from;; i = (i + 1) % n) {
        piece.push_back(ring[i]);
        // With a single cut, from and to are the same point; the size test lets the piece run once
        // round the ring instead of stopping at its first point.
        if (i == to && piece.size() > 1) break;
      }
      auto anchors = neighbour[from] < 0 ? convert(piece, false, o_) : sharedPiece(piece, false);
      if (anchors.empty()) continue;
      // The last anchor is left out because the next piece starts at the same point.
      out.insert(out.end(), anchors.begin(), anchors.end() - 1);
    }
    if (out.size() < 3) return {};
    return out;
  }

 private:
  struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
      // Neighbouring points differ in few bits, so a plain XOR of their keys would repeat for a
      // great many edges; the multiplication spreads them.
      return std::hash<std::uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };
  // Held by reference, so the options must outlive this object.
  const TraceOptions& o_;
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::array<int, 2>, PairHash> edges_;
  std::unordered_map<std::uint64_t, int> degree_;
  // Finished conversions, found by the complete list of canonical points, so two different pieces
  // cannot be mistaken for each other.
  std::map<std::vector<GridPoint>, std::vector<model::Anchor>> cache_;

  static std::pair<std::uint64_t, std::uint64_t> edgeKey(GridPoint a, GridPoint b) {
    const std::uint64_t ka = keyOf(a), kb = keyOf(b);
    // The smaller key comes first, because the two regions along a border may run through the edge
    // in opposite directions.
    return ka < kb ? std::pair{ka, kb} : std::pair{kb, ka};
  }

  // The piece in its canonical form (closed: from its smallest point, towards
  // the smaller neighbour; open: from its smaller end), converted once.
  std::vector<model::Anchor> sharedPiece(const std::vector<GridPoint>& pts, bool closed) {
    std::vector<GridPoint> canonical = pts;
    bool reversed = false;
    if (closed) {
      const std::size_t n = pts.size();
      const std::size_t start = static_cast<std::size_t>(std::min_element(pts.begin(), pts.end()) - pts.begin());
      // With A the smallest point of the ring A B C D, the canonical form is A D C B when D orders
      // before B, and A B C D otherwise.
      reversed = pts[(start + n - 1) % n] < pts[(start + 1) % n];
      for (std::size_t k = 0; k < n; ++k) canonical[k] = pts[reversed ? (start + n - k) % n : (start + k) % n];
    } else {
      const std::size_t n = pts.size();
      // A piece that returns to its own start has equal ends, so the points next to them decide
      // the direction.
      reversed = pts[n - 1] < pts[0] || (pts[n - 1] == pts[0] && n > 2 && pts[n - 2] < pts[1]);
      if (reversed) std::reverse(canonical.begin(), canonical.end());
    }
    auto it = cache_.find(canonical);
    // Both regions convert the points in the same order; simplifying from opposite ends could keep
    // different points and open a gap between them.
    if (it == cache_.end()) it = cache_.emplace(canonical, convert(canonical, closed, o_)).first;
    if (!reversed) return it->second;
    if (!closed) return reversedAnchors(it->second);
    // A closed ring run backwards from the same first anchor.
    std::vector<model::Anchor> back = reversedAnchors(it->second);
    // Reversing A D C B gives B C D A; moving the last anchor to the front restores A B C D, the
    // order the caller asked for.
    if (!back.empty()) std::rotate(back.begin(), back.end() - 1, back.end());
    return back;
  }
};

}  // namespace

ColorLabels clusterColors(const RgbaImage& img, double colorCount, double tolerance) {
  const std::size_t n = img.pixels();
  ColorLabels out;
  out.labels.assign(n, -1);
  // The distinct colours of the opaque pixels, in order of first appearance;
  // k-means over them weighted by their pixel counts assigns every pixel as
  // a run over the pixels would.
  std::vector<std::uint32_t> distinctOf(n, 0);
  std::vector<std::uint32_t> opaque;
  std::vector<Lab> labs;
  std::vector<double> weight;
  std::unordered_map<std::uint32_t, std::uint32_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &img.data[i * 4];
    if (p[3] < kOpaque) continue;
    const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    const auto [it, added] = index.emplace(rgb, static_cast<std::uint32_t>(labs.size()));
    if (added) {
      labs.push_back(labOf(p[0], p[1], p[2]));
      weight.push_back(0);
    }
    weight[it->second] += 1;
    distinctOf[i] = it->second;
    opaque.push_back(static_cast<std::uint32_t>(i));
  }
  if (opaque.empty()) return out;
  // Between 1 and 16 clusters, and no more than there are opaque pixels; a colour count of 0 still
  // gives one.
  const std::size_t k = static_cast<std::size_t>(
      std::max(1.0, std::min({16.0, num::jsRound(colorCount), static_cast<double>(opaque.size())})));
  // k-means++ seeding over the pixels.
  Mulberry32 random;
  std::vector<Lab> centres;
  centres.push_back(labs[distinctOf[opaque[static_cast<std::size_t>(std::floor(random.next() * opaque.size()))]]]);
  // The squared distance of each colour to its nearest centre so far; a new round need compare
  // with the latest centre alone.
  std::vector<double> nearest(labs.size(), INFINITY);
  while (centres.size() < k) {
    for (std::size_t d = 0; d < labs.size(); ++d)
      nearest[d] = std::min(nearest[d], labDistanceSquared(labs[d], centres.back()));
    double total = 0;
    for (std::uint32_t p : opaque) total += nearest[distinctOf[p]];
    // Once each distinct colour is a centre nothing is left to cover, so seeding stops short of k.
    if (total <= 1e-12) break;
    // A pixel is drawn in proportion to its squared distance: distances 1 and 3 with a draw of 0.5
    // give a target of 2, which the second pixel reaches.
    const double target = random.next() * total;
    double cumulative = 0;
    // The last pixel stands in if rounding keeps the running sum below the target.
    std::uint32_t chosen = opaque.back();
    for (std::uint32_t p : opaque) {
      cumulative += nearest[distinctOf[p]];
      if (cumulative >= target) {
        chosen = p;
        break;
      }
    }
    centres.push_back(labs[distinctOf[chosen]]);
  }
  // Lloyd rounds.
  std::vector<int> assigned(labs.size(), -1);
  std::vector<double> members(centres.size(), 0);
  for (int round = 0; round < kMaxRounds; ++round) {
    bool changed = false;
    for (std::size_t d = 0; d < labs.size(); ++d) {
      int best = 0;
      double bestDistance = INFINITY;
      for (std::size_t c = 0; c < centres.size(); ++c) {
        const double dist = labDistanceSquared(labs[d], centres[c]);
        if (dist < bestDistance) {
          bestDistance = dist;
          best = static_cast<int>(c);
        }
      }
      changed = changed || assigned[d] != best;
      assigned[d] = best;
    }
    std::vector<Lab> sums(centres.size());
    std::fill(members.begin(), members.end(), 0);
    for (std::size_t d = 0; d < labs.size(); ++d) {
      Lab& s = sums[static_cast<std::size_t>(assigned[d])];
      s.l += labs[d].l * weight[d], s.a += labs[d].a * weight[d], s.b += labs[d].b * weight[d];
      members[static_cast<std::size_t>(assigned[d])] += weight[d];
    }
    for (std::size_t c = 0; c < centres.size(); ++c) {
      // A cluster without pixels keeps its old centre, which avoids a division by zero.
      if (members[c] > 0) centres[c] = {sums[c].l / members[c], sums[c].a / members[c], sums[c].b / members[c]};
    }
    // Tested after the update, so members holds the counts of the final assignment, on which the
    // merging below builds.
    if (!changed) break;
  }
  // Merging clusters closer than the tolerance: pairs by distance, the
  // cluster with more pixels as the root (the first of the pair on ties).
  std::vector<std::size_t> root(centres.size());
  for (std::size_t c = 0; c < root.size(); ++c) root[c] = c;
  const auto findRoot = [&](std::size_t c) {
    while (root[c] != c) c = root[c] = root[root[c]];
    return c;
  };
  std::vector<double> mass = members;
  std::vector<Lab> merged = centres;
  if (tolerance > 0 && centres.size() >= 2) {
    struct Pair {
      double distance;
      std::size_t a, b;
    };
    std::vector<Pair> pairs;
    for (std::size_t a = 0; a < centres.size(); ++a) {
      for (std::size_t b = a + 1; b < centres.size(); ++b) {
        // Distances come from the centres before any merging. With a tolerance of 4, centres at 0,
        // 3 and 6 on a line all join, although the outer two are 6 apart.
        const double d = std::sqrt(labDistanceSquared(centres[a], centres[b]));
        if (d < tolerance) pairs.push_back({d, a, b});
      }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.distance < y.distance; });
    for (const Pair& p : pairs) {
      std::size_t ra = findRoot(p.a), rb = findRoot(p.b);
      if (ra == rb) continue;
      if (mass[rb] > mass[ra]) std::swap(ra, rb);
      const double total = mass[ra] + mass[rb];
      if (total > 0) {
        // The root moves to the mean weighted by pixels: masses of 30 and 10 count three quarters
        // and one quarter.
        merged[ra] = {(merged[ra].l * mass[ra] + merged[rb].l * mass[rb]) / total,
                      (merged[ra].a * mass[ra] + merged[rb].a * mass[rb]) / total,
                      (merged[ra].b * mass[ra] + merged[rb].b * mass[rb]) / total};
      }
      mass[ra] = total;
      root[rb] = ra;
    }
  }
  // Surviving roots with pixels, renumbered in order.
  std::vector<int> number(centres.size(), -1);
  for (std::size_t c = 0; c < centres.size(); ++c) {
    // Skipping empty clusters keeps the labels consecutive, and each label is the index of its
    // palette entry. A root that holds pixels has mass, so opaque pixels do not end up with -1.
    if (findRoot(c) == c && mass[c] > 0) {
      number[c] = static_cast<int>(out.paletteRgb.size());
      out.paletteRgb.push_back(rgbOfLab(merged[c]));
    }
  }
  for (std::uint32_t p : opaque) out.labels[p] = number[findRoot(static_cast<std::size_t>(assigned[distinctOf[p]]))];
  return out;
}

Result<RegionTrace> traceRegions(const RgbaImage& input, const TraceOptions& o) {
  RegionTrace out;
  // An empty picture or a scale that is not positive gives an empty trace, not an error.
  if (input.width == 0 || input.height == 0 || !(o.pxPerMm > 0)) return out;
  if (!input.fits()) return makeError("image.invalid", "pixel data does not fit width x height");
  const int r = static_cast<int>(std::clamp(num::jsRound(o.closeStrokes), 0.0, 3.0));
  // Holds the closed picture for the rest of the function, since img refers to it; without
  // closing, the input is used uncopied.
  std::optional<RgbaImage> closed;
  if (r > 0) closed = closeStrokes(input, r);
  const RgbaImage& img = closed ? *closed : input;
  const int w = img.width, h = img.height;
  ColorLabels labels = o.lineArt ? lineArtLabels(img, o) : clusterColors(img, o.colorCount, o.colorTolerance);
  std::vector<int> compOf;
  auto comps = componentsOf(labels.labels, w, h, compOf);
  if (!comps) return comps.error();
  // A blend needs a third colour between two others, and the solid test needs room for a 5 x 5
  // block.
  if (!o.lineArt && labels.paletteRgb.size() >= 3 && w >= 5 && h >= 5 &&
      repairFringes(img, labels.labels, compOf, *comps, labels.paletteRgb)) {
    comps = componentsOf(labels.labels, w, h, compOf);
    if (!comps) return comps.error();
  }
  for (std::uint32_t rgb : labels.paletteRgb) out.paletteHex.push_back(model::hexColor(rgb));
  const ComponentPixels pixels = pixelsByComponent(compOf, comps->size());
  // An area of 0.5 mm² at 10 pixels per mm is 50 pixels; a negative setting counts as 0.
  const double minPixels = std::max(0.0, o.minRegionAreaMm2) * o.pxPerMm * o.pxPerMm;
  std::size_t ringPointsLeft = kMaxRingPoints;
  std::vector<PendingRegion> pending;
  for (std::size_t c = 0; c < comps->size(); ++c) {
    const Component& comp = (*comps)[c];
    if (static_cast<double>(comp.pixelCount) < minPixels) continue;
    auto rings = outlineRings(pixels, static_cast<int>(c), compOf, w, h, !o.lineArt, ringPointsLeft);
    if (!rings) return rings.error();
    if (rings->empty()) continue;
    std::vector<double> areas;
    for (const GridRing& ring : *rings) areas.push_back(gridRingArea(ring));
    // The ring with the largest area encloses the others, so it is the outline and the rest are
    // holes.
    const std::size_t outline = static_cast<std::size_t>(std::max_element(areas.begin(), areas.end()) - areas.begin());
    PendingRegion region;
    region.cluster = comp.cluster;
    region.areaPx = areas[outline];
    region.rings.push_back(std::move((*rings)[outline]));
    for (std::size_t k = 0; k < rings->size(); ++k) {
      // Holes below the limit are dropped without being subtracted, so they count as filled.
      if (k == outline || areas[k] < minPixels) continue;
      region.areaPx -= areas[k];
      region.rings.push_back(std::move((*rings)[k]));
    }
    pending.push_back(std::move(region));
  }
  std::optional<SharedBorders> shared;
  // Built once all regions are collected, because a border counts as shared only when both of its
  // sides are known. Line art converts each ring alone.
  if (!o.lineArt) shared.emplace(pending, o);
  for (std::size_t k = 0; k < pending.size(); ++k) {
    TracedRegion region;
    region.colorHex = out.paletteHex[static_cast<std::size_t>(pending[k].cluster)];
    region.areaMm2 = pending[k].areaPx / (o.pxPerMm * o.pxPerMm);
    for (std::size_t i = 0; i < pending[k].rings.size(); ++i) {
      auto anchors =
          shared ? shared->ring(pending[k].rings[i], static_cast<int>(k)) : convert(pending[k].rings[i], true, o);
      if (anchors.empty()) {
        if (i == 0) break;  // without its outline the region goes
        continue;
      }
      region.path.subpaths.push_back({std::move(anchors), true});
    }
    if (region.path.subpaths.empty()) continue;
    out.regions.push_back(std::move(region));
  }
  // Larger regions come first, and equal areas keep the order in which their components were
  // found.
  std::stable_sort(out.regions.begin(), out.regions.end(),
                   [](const TracedRegion& a, const TracedRegion& b) { return a.areaMm2 > b.areaMm2; });
  // These are the labels after fringe repair, and they still include pixels of areas that gave no
  // region.
  out.labels = std::move(labels.labels);
  return out;
}

}  // namespace engine::trace
