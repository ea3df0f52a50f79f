/*
 * Sorts the ink pixels of a LineAnalysis into a small number of stroke colours. finalGroups
 * gathers strong core pixels by hue bin and merges groups that are fringes, tiny or close in
 * colour; assignPixels then gives ink pixels to the best matching group, and cleanSpecks can
 * remove small faint leftovers. The numbers in groupOf are positions in the final group list, so
 * that list must be settled before pixels are assigned. During merging a group is only marked dead
 * and is removed later in one step, which keeps indices and references valid within a pass.
 */
#include "engine/trace/line_colors.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/geometry/numeric.h"
#include "engine/trace/color.h"

namespace engine::trace {

std::optional<LineCleanup> lineCleanupOf(double s) {
  // Written as a negation so that NaN also means no cleanup.
  if (!(s > 0)) return std::nullopt;
  s = std::min(s, 1.0);
  // Strengths above 1 act as 1. A strength of 0.5 gives 0.2, 3, 7, 3 and 2.25, in field order.
  return LineCleanup{0.1 + 0.2 * s, 2 + static_cast<int>(std::ceil(2 * s)), static_cast<int>(std::floor(2 + 10 * s)),
                     static_cast<int>(std::floor(2 + 2 * s)), 1.5 + 1.5 * s};
}

// Searches a square of side 2 * reach + 1, cut off at the picture's border and including (x, y)
// itself. Pixels flagged in except are passed over when it is given. The result is 0 when no pixel
// of the group is found.
int strongestNear(const LineColors& c, const LineAnalysis& a, int group, int x, int y, int reach,
                  const std::vector<std::uint8_t>* except) {
  int best = 0;
  for (int yy = std::max(0, y - reach); yy <= std::min(a.height - 1, y + reach); ++yy) {
    for (int xx = std::max(0, x - reach); xx <= std::min(a.width - 1, x + reach); ++xx) {
      const std::size_t q = static_cast<std::size_t>(yy) * a.width + xx;
      if (c.groupOf[q] != group || (except && (*except)[q])) continue;
      best = std::max<int>(best, a.contrast[q]);
    }
  }
  return best;
}

namespace {

using Rgb = std::array<double, 3>;

// Working state of a colour while groups are being merged; only g reaches the caller. After
// sortCores, g.weight is the number of cores and strongest is the contrast of the first one.
struct Group {
  LineGroup g;
  std::vector<std::uint32_t> cores;  // by contrast, strongest first, then index
  int strongest = 0;
  bool alive = true;
};

Rgb pixelRgb(const RgbaImage& img, std::size_t i) {
  const std::uint8_t* p = rgbAt(img, i);
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

double chromaOfRgb(const Rgb& c) {
  return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end());
}

// Holds references to the picture, the analysis and the options, so these must outlive it.
// sortCores is public because mergeInto needs it to restore the core order, strongest and weight
// after joining two groups.
class GroupBuilder {
 public:
  GroupBuilder(const RgbaImage& img, const LineAnalysis& a, const TraceOptions& o) : img_(img), a_(a), o_(o) {}

  std::vector<Group> build() {
    const std::vector<std::uint8_t> core = corePixels();
    // Per bin its core pixels and weight.
    std::vector<std::vector<std::uint32_t>> binPixels(kHueBins + 2);
    std::vector<double> binWeight(kHueBins + 2, 0);
    for (std::size_t i = 0; i < core.size(); ++i) {
      if (!core[i]) continue;
      binPixels[a_.bin[i]].push_back(static_cast<std::uint32_t>(i));
      // Squaring lets a few strong pixels outweigh many faint ones: one pixel of contrast 200
      // counts as much as a hundred of contrast 20.
      binWeight[a_.bin[i]] += static_cast<double>(a_.contrast[i]) * a_.contrast[i];
    }
    std::vector<int> order;
    for (int b = 0; b < kHueBins + 2; ++b) {
      if (!binPixels[static_cast<std::size_t>(b)].empty()) order.push_back(b);
    }
    // Heaviest bin first, as it becomes the leader of a group below; equal weights keep the lower
    // bin first.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return binWeight[static_cast<std::size_t>(x)] > binWeight[static_cast<std::size_t>(y)];
    });
    const bool automatic = !o_.lineColorCount;
    // The more colours are asked for, the narrower a group gets: 8 allows a distance of 2, while
    // 16 gives 1.5, so only bins next to the leader join.
    const double reach = automatic ? 2 : std::min(2.0, std::floor(48.0 / std::max(2.0, *o_.lineColorCount)) / 2);
    std::vector<bool> used(kHueBins + 2, false);
    std::vector<Group> groups;
    for (int h : order) {
      if (used[static_cast<std::size_t>(h)]) continue;
      Group g;
      g.g.grey = h >= kHueBins;
      // Distance is measured from the leader h, not from bins already taken, so a group cannot
      // creep along the hue circle. The leader itself matches at distance 0, so a new group has at
      // least one core.
      for (int b : order) {
        if (used[static_cast<std::size_t>(b)] || binDistance(b, h) > reach) continue;
        used[static_cast<std::size_t>(b)] = true;
        g.g.bins.push_back(b);
        const auto& px = binPixels[static_cast<std::size_t>(b)];
        g.cores.insert(g.cores.end(), px.begin(), px.end());
      }
      sortCores(g);
      colourOf(g);
      groups.push_back(std::move(g));
    }
    return groups;
  }

  void sortCores(Group& g) const {
    std::sort(g.cores.begin(), g.cores.end(), [&](std::uint32_t x, std::uint32_t y) {
      // Equal contrasts fall back to the pixel index, which makes the order, and so the colours
      // derived from it, repeatable.
      return a_.contrast[x] != a_.contrast[y] ? a_.contrast[x] > a_.contrast[y] : x < y;
    });
    g.strongest = g.cores.empty() ? 0 : a_.contrast[g.cores.front()];
    g.g.weight = static_cast<double>(g.cores.size());
  }

  // The contrast²-weighted mean colour of the strongest quarter.
  Rgb strongQuarter(const Group& g) const {
    // The quarter is rounded up: 5 cores use 2, and a single core uses itself.
    const std::size_t count = std::max<std::size_t>(1, (g.cores.size() + 3) / 4);
    Rgb sum{0, 0, 0};
    double total = 0;
    for (std::size_t k = 0; k < count && k < g.cores.size(); ++k) {
      const double wgt = static_cast<double>(a_.contrast[g.cores[k]]) * a_.contrast[g.cores[k]];
      const Rgb c = pixelRgb(img_, g.cores[k]);
      for (int ch = 0; ch < 3; ++ch) sum[static_cast<std::size_t>(ch)] += c[static_cast<std::size_t>(ch)] * wgt;
      total += wgt;
    }
    if (total > 0) {
      for (double& v : sum) v /= total;
    }
    return sum;
  }

  void colourOf(Group& g) const {
    // ray stays the colour of the strongest pixels and is what assignPixels measures against in
    // pictures that are not transparent. rgb may be an average over more pixels and is used for
    // comparing and blending groups.
    g.g.ray = strongQuarter(g);
    if (g.g.grey) {
      g.g.rgb = g.g.ray;
      return;
    }
    // Hue groups: the mean of the colourful strong pixels, else of the colourful ones, else of all.
    const auto meanOf = [&](auto keep) -> std::optional<Rgb> {
      Rgb sum{0, 0, 0};
      double count = 0;
      for (std::uint32_t p : g.cores) {
        if (!keep(p)) continue;
        const Rgb c = pixelRgb(img_, p);
        for (int ch = 0; ch < 3; ++ch) sum[static_cast<std::size_t>(ch)] += c[static_cast<std::size_t>(ch)];
        count += 1;
      }
      if (count == 0) return std::nullopt;
      for (double& v : sum) v /= count;
      return sum;
    };
    // Chroma must be at least a fifth of the contrast: a pixel of contrast 100 needs a chroma of
    // 20.
    const auto colourful = [&](std::uint32_t p) { return chromaOf(rgbAt(img_, p)) >= 0.2 * a_.contrast[p]; };
    auto mean = meanOf([&](std::uint32_t p) { return colourful(p) && a_.contrast[p] >= a_.weak + 14; });
    if (!mean) mean = meanOf(colourful);
    if (!mean) mean = meanOf([](std::uint32_t) { return true; });
    // The last attempt accepts all cores, so a mean exists as long as the group has at least one,
    // which build ensures.
    g.g.rgb = *mean;
  }

 private:
  const RgbaImage& img_;
  const LineAnalysis& a_;
  const TraceOptions& o_;

  std::vector<std::uint8_t> corePixels() const {
    const int w = a_.width, h = a_.height;
    std::vector<std::uint8_t> core(a_.mask.size(), 0);
    bool any = false;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (!a_.mask[i]) continue;
        // Grey ink must stand out more than coloured ink, since blurred edges tend to look grey.
        // With weak at 14, grey needs 28 and a hue 18.
        const double need = a_.weak + (a_.bin[i] >= kHueBins ? 14 : 4);
        if (a_.contrast[i] < need) continue;
        // Keeps the ridge of a stroke and leaves out its softer flanks: beside a similar pixel of
        // contrast 100, one of 85 is still core and one of 84 is not.
        if (a_.contrast[i] >= 0.85 * strongestNeighbour(a_, x, y, false)) {
          core[i] = 1;
          any = true;
        }
      }
    }
    // A drawing too faint for these thresholds uses all its ink as cores, so it still gets groups.
    if (!any) core = a_.mask;
    return core;
  }
};

void mergeInto(Group& from, Group& into, const GroupBuilder& builder, bool blendColour) {
  if (blendColour) {
    // Blending has to come before sortCores, which overwrites into's weight with the joined count.
    // With weights 30 and 10 the heavier colour counts for three quarters. ray is left alone
    // either way.
    const double total = from.g.weight + into.g.weight;
    for (int ch = 0; ch < 3; ++ch) {
      const auto c = static_cast<std::size_t>(ch);
      into.g.rgb[c] = (into.g.rgb[c] * into.g.weight + from.g.rgb[c] * from.g.weight) / total;
    }
  }
  into.cores.insert(into.cores.end(), from.cores.begin(), from.cores.end());
  into.g.bins.insert(into.g.bins.end(), from.g.bins.begin(), from.g.bins.end());
  builder.sortCores(into);
  from.alive = false;
  from.cores.clear();
}

// A faint group whose pixels mostly sit beside a much heavier, stronger stroke joins it.
void absorbFringes(std::vector<Group>& groups, const LineAnalysis& a, const GroupBuilder& builder) {
  const int w = a.width, h = a.height;
  // Maps core pixels to their group's index, with -1 elsewhere, so the window search below can
  // look up owners directly.
  std::vector<int> coreGroup(a.mask.size(), -1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::uint32_t p : groups[g].cores) coreGroup[p] = static_cast<int>(g);
  }
  std::vector<std::size_t> lightFirst(groups.size());
  std::iota(lightFirst.begin(), lightFirst.end(), 0);
  // Lightest groups go first, by the weights before any merge; a group that grows during the pass
  // keeps its place.
  std::stable_sort(lightFirst.begin(), lightFirst.end(),
                   [&](std::size_t x, std::size_t y) { return groups[x].g.weight < groups[y].g.weight; });
  std::vector<std::size_t> votes(groups.size());
  for (std::size_t g : lightFirst) {
    Group& group = groups[g];
    if (!group.alive || group.cores.empty()) continue;
    std::fill(votes.begin(), votes.end(), 0);
    for (std::uint32_t p : group.cores) {
      const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
      int best = -1, bestContrast = -1;
      for (int yy = std::max(0, y - 4); yy <= std::min(h - 1, y + 4); ++yy) {
        for (int xx = std::max(0, x - 4); xx <= std::min(w - 1, x + 4); ++xx) {
          const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
          const int other = coreGroup[q];
          if (other < 0 || other == static_cast<int>(g) || !groups[static_cast<std::size_t>(other)].alive) continue;
          // Only a group with at least twice the cores can take this one, and the pixel found must
          // have 1.5 times the contrast and a bin within 4: a core of contrast 40 needs a
          // neighbour of 60.
          if (groups[static_cast<std::size_t>(other)].g.weight < 2 * group.g.weight) continue;
          if (a.contrast[q] < 1.5 * a.contrast[p] || binDistance(a.bin[q], a.bin[p]) > 4) continue;
          // The first step from the core towards the stronger pixel must be ink too, so a stroke
          // across a gap does not get the vote. The step cannot leave the picture, since it leads
          // towards a pixel inside it.
          const int sx = (xx > x) - (xx < x), sy = (yy > y) - (yy < y);
          if (!a.mask[static_cast<std::size_t>(y + sy) * w + (x + sx)]) continue;
          if (a.contrast[q] > bestContrast) {
            bestContrast = a.contrast[q];
            best = other;
          }
        }
      }
      if (best >= 0) ++votes[static_cast<std::size_t>(best)];
    }
    const std::size_t winner = static_cast<std::size_t>(std::max_element(votes.begin(), votes.end()) - votes.begin());
    // A group of 10 cores needs 7 votes for the same winner. The test for more than 0 covers the
    // case where no core voted.
    if (votes[winner] > 0 && votes[winner] >= 0.7 * static_cast<double>(group.cores.size())) {
      // Relabelling has to precede mergeInto, which empties the core list. Groups handled later
      // then see these pixels as the winner's.
      for (std::uint32_t p : group.cores) coreGroup[p] = static_cast<int>(winner);
      mergeInto(group, groups[winner], builder, false);
    }
  }
}

double rgbDistanceSquared(const Rgb& x, const Rgb& y) {
  double d = 0;
  for (int c = 0; c < 3; ++c)
    d += (x[static_cast<std::size_t>(c)] - y[static_cast<std::size_t>(c)]) *
         (x[static_cast<std::size_t>(c)] - y[static_cast<std::size_t>(c)]);
  return d;
}

Lab labOfRgb(const Rgb& c) {
  // Clamping comes before the cast, because converting an out-of-range double to a byte is
  // undefined.
  const auto ch = [](double v) { return static_cast<std::uint8_t>(std::clamp(num::jsRound(v), 0.0, 255.0)); };
  return labOf(ch(c[0]), ch(c[1]), ch(c[2]));
}

std::vector<Group> finalGroups(const RgbaImage& img, const LineAnalysis& a, const TraceOptions& o) {
  GroupBuilder builder(img, a, o);
  std::vector<Group> groups = builder.build();
  absorbFringes(groups, a, builder);
  // Moves the living groups together in their existing order. Group indices taken before this call
  // no longer hold after it.
  const auto alive = [&] {
    std::vector<Group> kept;
    for (Group& g : groups) {
      if (g.alive) kept.push_back(std::move(g));
    }
    groups = std::move(kept);
  };
  alive();
  const bool automatic = !o.lineColorCount;
  if (automatic) {
    // The limit is 0.2 % of the ink, at most 32 cores: 5000 ink pixels give 10.
    const double few = std::min(32.0, 0.002 * static_cast<double>(a.maskCount));
    for (std::size_t g = 0; g < groups.size(); ++g) {
      Group& group = groups[g];
      // Only a group that is faint, nearly colourless and tiny at once is folded away here. It
      // joins the first group at least 20 times as heavy, whatever its hue, and leaves that
      // group's colour unchanged.
      if (!group.alive || group.strongest >= a.weak + 14 || chromaOfRgb(group.g.rgb) >= 12 || group.g.weight >= few)
        continue;
      for (Group& other : groups) {
        if (&other != &group && other.alive && other.g.weight >= 20 * group.g.weight) {
          mergeInto(group, other, builder, false);
          break;
        }
      }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      Group& group = groups[g];
      if (!group.alive) continue;
      for (Group& other : groups) {
        if (&other == &group || !other.alive || other.g.weight < 20 * group.g.weight) continue;
        bool shares = false;
        for (int b : group.g.bins) {
          // Bins of earlier merges count too, so a group that has absorbed others can match over a
          // wider range of hues.
          for (int c : other.g.bins) shares = shares || binDistance(b, c) <= 1;
        }
        if (shares) {
          mergeInto(group, other, builder, false);
          // Stopping here is necessary: the group is dead and its cores are gone, so it must not
          // be merged a second time.
          break;
        }
      }
    }
    alive();
  }
  if (o.colorTolerance > 0) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
      for (std::size_t j = i + 1; j < groups.size(); ++j) {
        if (!groups[i].alive || !groups[j].alive) continue;
        // The earlier group survives and takes a blended colour, so later candidates are compared
        // with the blend rather than with its first colour.
        if (std::sqrt(labDistanceSquared(labOfRgb(groups[i].g.rgb), labOfRgb(groups[j].g.rgb))) <= o.colorTolerance) {
          mergeInto(groups[j], groups[i], builder, true);
        }
      }
    }
    alive();
  }
  // A requested count is rounded and held to 1 to 16: 0.2 gives 1 and 40 gives 16.
  const std::size_t limit =
      automatic ? 16 : static_cast<std::size_t>(std::clamp(num::jsRound(*o.lineColorCount), 1.0, 16.0));
  // With one colour wanted, the groups are joined rather than cut off, so the survivor knows all
  // their bins; its colour stays that of the first group.
  if (limit == 1 && groups.size() > 1) {
    for (std::size_t g = 1; g < groups.size(); ++g) mergeInto(groups[g], groups[0], builder, false);
    alive();
  }
  // Dropping the tail loses no ink by itself, because assignPixels matches all ink pixels against
  // the groups that remain.
  if (groups.size() > limit) groups.resize(limit);
  return groups;
}

// Every ink pixel to its nearest group, smoothed, and kept only when joined
// to a strong pixel of its group.
std::vector<int> assignPixels(const RgbaImage& img, const LineAnalysis& a, const std::vector<Group>& groups) {
  const int w = a.width, h = a.height;
  const std::size_t n = a.mask.size();
  std::vector<int> groupOf(n, -1);
  if (groups.empty()) return groupOf;
  const Rgb bg = {static_cast<double>(a.background[0]), static_cast<double>(a.background[1]),
                  static_cast<double>(a.background[2])};
  std::vector<std::array<bool, kHueBins + 2>> hasBin(groups.size());
  std::vector<double> strongNeed(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    hasBin[g].fill(false);
    for (int b : groups[g].g.bins) hasBin[g][static_cast<std::size_t>(b)] = true;
    // A colour within 40 of the background in all three channels can hardly reach a high contrast,
    // so its strong pixels need only 4 above weak instead of 14.
    bool nearBackground = true;
    for (int c = 0; c < 3; ++c)
      nearBackground = nearBackground &&
                       std::fabs(groups[g].g.ray[static_cast<std::size_t>(c)] - bg[static_cast<std::size_t>(c)]) < 40;
    strongNeed[g] = a.weak + (nearBackground ? 4 : 14);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!a.mask[i]) continue;
    const Rgb px = pixelRgb(img, i);
    double best = INFINITY;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      double k = 0;
      if (a.transparent) {
        // Without a known background there is no mixing line to measure against, so plain colour
        // distance is used.
        k = rgbDistanceSquared(px, groups[g].g.rgb);
      } else {
        Rgb wv, rv;
        double wr = 0, rr = 0;
        for (std::size_t c = 0; c < 3; ++c) {
          wv[c] = px[c] - bg[c];
          rv[c] = groups[g].g.ray[c] - bg[c];
          wr += wv[c] * rv[c];
          rr += rv[c] * rv[c];
        }
        // An edge pixel is a mix of background and stroke and lies on the line between them, so
        // the distance to that line is what counts. A mid grey on white fits a black stroke at
        // about 0.5 along, with no distance left. A ray equal to the background gives 0 instead of
        // a division by zero.
        const double along = rr > 0 ? std::clamp(wr / rr, 0.0, 2.0) : 0;
        for (std::size_t c = 0; c < 3; ++c) k += (wv[c] - along * rv[c]) * (wv[c] - along * rv[c]);
      }
      // A group that owns the pixel's hue bin counts as 20 times closer: 100 becomes 5, which
      // beats another group at 6.
      if (hasBin[g][a.bin[i]]) k *= 0.05;
      if (k < best) {
        best = k;
        groupOf[i] = static_cast<int>(g);
      }
    }
  }
  if (!a.transparent && groups.size() > 1) {
    std::vector<double> sums(groups.size());
    for (int pass = 0; pass < 2; ++pass) {
      // Votes are read from a snapshot, so within a pass the result does not depend on the scan
      // order.
      const std::vector<int> before = groupOf;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * w + x;
          if (before[i] < 0) continue;
          std::fill(sums.begin(), sums.end(), 0);
          for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
              const int xx = x + dx, yy = y + dy;
              if ((dx == 0 && dy == 0) || xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
              const int g = before[static_cast<std::size_t>(yy) * w + xx];
              // Nearer neighbours weigh more: 0.5 beside, a third diagonally and 0.2 two pixels
              // away in a straight line.
              if (g >= 0) sums[static_cast<std::size_t>(g)] += 1.0 / (1 + dx * dx + dy * dy);
            }
          }
          const std::size_t top = static_cast<std::size_t>(std::max_element(sums.begin(), sums.end()) - sums.begin());
          // Another group must have more than twice the votes of the pixel's own. A pixel with no
          // neighbours keeps its group, as 0 is not more than 0.
          if (sums[top] > 2 * sums[static_cast<std::size_t>(before[i])]) groupOf[i] = static_cast<int>(top);
        }
      }
    }
  }
  // Keep what is 8-connected to a strong pixel of its own group.
  std::vector<std::uint8_t> kept(n, 0);
  std::vector<std::uint32_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    // These strong pixels are the seeds of the fill below, which spreads only through pixels of
    // the same group.
    if (groupOf[i] >= 0 && a.contrast[i] >= strongNeed[static_cast<std::size_t>(groupOf[i])]) {
      kept[i] = 1;
      stack.push_back(static_cast<std::uint32_t>(i));
    }
  }
  while (!stack.empty()) {
    const std::uint32_t p = stack.back();
    stack.pop_back();
    const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
        const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
        if (kept[q] || groupOf[q] != groupOf[p]) continue;
        // Marked when pushed, not when popped, so a pixel enters the stack once.
        kept[q] = 1;
        stack.push_back(static_cast<std::uint32_t>(q));
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Ink that no seed reached returns to -1, the same value as background.
    if (!kept[i]) groupOf[i] = -1;
  }
  return groupOf;
}

// Small faint specks beside a much stronger stroke of their colour go.
void cleanSpecks(LineColors& colors, const LineAnalysis& a, const LineCleanup& cleanup) {
  const int w = a.width, h = a.height;
  const std::size_t n = a.mask.size();
  // seen lasts for the whole scan, while member describes only the current speck and is cleared
  // again before the next one.
  std::vector<std::uint8_t> seen(n, 0), member(n, 0);
  std::vector<std::uint32_t> comp, stack;
  std::vector<std::size_t> removed;
  for (std::size_t start = 0; start < n; ++start) {
    const int g = colors.groupOf[start];
    if (g < 0 || seen[start]) continue;
    comp.clear();
    stack.assign(1, static_cast<std::uint32_t>(start));
    seen[start] = 1;
    // The box starts inside out, so the first pixel sets all four sides.
    int x0 = w, y0 = h, x1 = -1, y1 = -1, top = 0;
    while (!stack.empty()) {
      const std::uint32_t p = stack.back();
      stack.pop_back();
      comp.push_back(p);
      const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      top = std::max<int>(top, a.contrast[p]);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
          if (seen[q] || colors.groupOf[q] != g) continue;
          seen[q] = 1;
          stack.push_back(static_cast<std::uint32_t>(q));
        }
      }
    }
    // Too large, too wide, too tall or with a pixel of contrast 80 or more: the component stays.
    // member is still untouched here, so nothing has to be reset.
    if (static_cast<int>(comp.size()) > cleanup.area || x1 - x0 + 1 > cleanup.span || y1 - y0 + 1 > cleanup.span ||
        top >= 80)
      continue;
    for (std::uint32_t p : comp) member[p] = 1;
    // Encloses background: a non-member inside the box that the outside cannot reach.
    const int bw = x1 - x0 + 3, bh = y1 - y0 + 3;
    std::vector<std::uint8_t> outside(static_cast<std::size_t>(bw) * bh, 0);
    std::vector<int> flood{0};
    outside[0] = 1;
    while (!flood.empty()) {
      const int c = flood.back();
      flood.pop_back();
      const int cx = c % bw, cy = c / bw;
      // The flood takes no diagonal steps because the speck itself may be joined diagonally;
      // otherwise it would slip through the corners of a small ring.
      const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& s : steps) {
        const int nx = cx + s[0], ny = cy + s[1];
        if (nx < 0 || ny < 0 || nx >= bw || ny >= bh || outside[static_cast<std::size_t>(ny) * bw + nx]) continue;
        const int ix = x0 - 1 + nx, iy = y0 - 1 + ny;
        // Cells beyond the picture are open, so the flood can pass around a speck that touches the
        // edge.
        if (ix >= 0 && iy >= 0 && ix < w && iy < h && member[static_cast<std::size_t>(iy) * w + ix]) continue;
        outside[static_cast<std::size_t>(ny) * bw + nx] = 1;
        flood.push_back(ny * bw + nx);
      }
    }
    bool encloses = false;
    for (int yy = y0; yy <= y1 && !encloses; ++yy) {
      for (int xx = x0; xx <= x1 && !encloses; ++xx) {
        encloses = !member[static_cast<std::size_t>(yy) * w + xx] &&
                   !outside[static_cast<std::size_t>(yy - y0 + 1) * bw + (xx - x0 + 1)];
      }
    }
    // A strong pixel of the colour within reach: contrast 80 or more, outside
    // the speck, with 3 or more neighbours of its group at half its contrast.
    bool strongNear = false;
    for (std::uint32_t p : comp) {
      const int x = static_cast<int>(p % w), y = static_cast<int>(p / w);
      for (int yy = std::max(0, y - cleanup.reach); yy <= std::min(h - 1, y + cleanup.reach) && !strongNear; ++yy) {
        for (int xx = std::max(0, x - cleanup.reach); xx <= std::min(w - 1, x + cleanup.reach) && !strongNear; ++xx) {
          const std::size_t q = static_cast<std::size_t>(yy) * w + xx;
          // The other pixel must beat the speck by the ratio: with top at 30 and a ratio of 0.25
          // it needs a contrast above 120.
          if (member[q] || colors.groupOf[q] != g || a.contrast[q] < 80 || a.contrast[q] * cleanup.ratio <= top)
            continue;
          int support = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int sx = xx + dx, sy = yy + dy;
              if ((dx == 0 && dy == 0) || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
              const std::size_t s = static_cast<std::size_t>(sy) * w + sx;
              support += colors.groupOf[s] == g && a.contrast[s] * 2 >= a.contrast[q];
            }
          }
          strongNear = support >= 3;
        }
      }
      if (strongNear) break;
    }
    for (std::uint32_t p : comp) member[p] = 0;
    // A speck that closes around background is kept, as it may be a small ring or letter shape;
    // only a plain speck near a strong stroke goes.
    if (!encloses && strongNear) {
      for (std::uint32_t p : comp) removed.push_back(p);
    }
  }
  // Removal waits until the scan is over, so dropping one speck cannot change the neighbours
  // counted for another.
  for (std::size_t p : removed) colors.groupOf[p] = -1;
}

}  // namespace

LineColors lineColors(const RgbaImage& img, const LineAnalysis& a, const TraceOptions& o,
                      const std::optional<LineCleanup>& cleanup) {
  LineColors out;
  std::vector<Group> groups = finalGroups(img, a, o);
  out.groupOf = assignPixels(img, a, groups);
  // The groups are moved out only now because assignPixels still reads their bins and colours.
  // Keeping the order is what makes the numbers in groupOf match out.groups.
  for (Group& g : groups) out.groups.push_back(std::move(g.g));
  // Only groupOf changes here; a group stays in the list even if it loses all its pixels.
  if (cleanup) cleanSpecks(out, a, *cleanup);
  return out;
}

}  // namespace engine::trace
