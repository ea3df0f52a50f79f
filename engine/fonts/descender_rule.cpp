/*
 * Works out baselines of descending letters from where their stitches lie; y grows downwards, so
 * minY is a glyph's top. applyDescenderRule first measures h on the plain letters, then settles g,
 * p, q and y, and takes j last because it may borrow their depths. A depth must pass plausible()
 * before it is written, so a glyph without a believable answer keeps its baseline.
 */
#include "engine/fonts/descender_rule.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::fonts {

namespace {

// Takes a copy because it sorts. The list must not be empty, which both callers check; an even
// count gives the mean of the middle two, so 2, 3, 4, 9 give 3.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// For h = 2 a depth must be above 0.12 and at most 1.7; the fixed 0.05 takes over once h is below
// about 0.83.
bool plausible(double depth, double h) { return depth > std::max(0.05, 0.06 * h) && depth <= 0.85 * h; }

// The runs of consecutive "stitch" commands as their boxes.
std::vector<StitchBox> stitchRuns(const StitchGlyph& glyph) {
  std::vector<StitchBox> runs;
  bool open = false;
  for (const plan::Stitch& s : glyph.stitches) {
    if (s.cmd != plan::Command::Stitch) {
      open = false;
      continue;
    }
    if (!open) runs.push_back({s.x, s.y, s.x, s.y});
    open = true;
    // Fetched anew for each stitch, because push_back may move the boxes.
    StitchBox& r = runs.back();
    r.minX = std::min(r.minX, s.x), r.minY = std::min(r.minY, s.y);
    r.maxX = std::max(r.maxX, s.x), r.maxY = std::max(r.maxY, s.y);
  }
  return runs;
}

// The baseline from the bowl of g, p, q or y: the centre of the longest run
// of wide rows whose height fits a bowl, plus h / 2.
std::optional<double> bowlBaseline(const StitchGlyph& glyph, const StitchBox& box, double h) {
  const double height = box.maxY - box.minY;
  // Rows are about h / 40 high, so a glyph 1.5 h tall gets 60; the bounds keep very short or tall
  // glyphs at 32 to 256 rows.
  const int n = std::min(256, std::max(32, static_cast<int>(std::ceil(height / h * 40))));
  const double rowHeight = height / n;
  std::vector<double> lo(n, INFINITY), hi(n, -INFINITY);
  for (const plan::Stitch& s : glyph.stitches) {
    if (s.cmd != plan::Command::Stitch) continue;
    const int row = std::clamp(static_cast<int>(std::floor((s.y - box.minY) / rowHeight)), 0, n - 1);
    lo[row] = std::min(lo[row], s.x);
    hi[row] = std::max(hi[row], s.x);
  }
  std::vector<double> width(n, 0);
  int withWidth = 0;
  for (int r = 0; r < n; ++r) {
    // A row with no stitch or a single x counts as having no width.
    width[r] = hi[r] > lo[r] ? hi[r] - lo[r] : 0;
    withWidth += width[r] > 0;
  }
  if (withWidth < 0.35 * n) return std::nullopt;
  const double widest = *std::max_element(width.begin(), width.end());
  std::vector<bool> marked(n);
  for (int r = 0; r < n; ++r) marked[r] = width[r] >= widest / 2;
  // Closes gaps of one row, so a sparse row does not split a bowl in two. A gap of two rows stays
  // open.
  for (int r = 1; r + 1 < n; ++r) {
    if (!marked[r] && marked[r - 1] && marked[r + 1]) marked[r] = true;
  }
  int bestStart = -1, bestLength = 0;
  for (int r = 0; r < n;) {
    if (!marked[r]) {
      ++r;
      continue;
    }
    int end = r;
    while (end < n && marked[end]) ++end;
    const double runHeight = (end - r) * rowHeight;
    // The strict comparison keeps the upper of two runs of equal length.
    if (runHeight >= 0.35 * h && runHeight <= 1.3 * h && end - r > bestLength) {
      bestStart = r;
      bestLength = end - r;
    }
    r = end;
  }
  if (bestStart < 0) return std::nullopt;
  // With h = 2, rows of 0.05 and a run of 40 rows from the top, the centre is at 1 and the
  // baseline at 2 below minY.
  return box.minY + (bestStart + bestLength / 2.0) * rowHeight + h / 2;
}

}  // namespace

void applyDescenderRule(StitchFont& font, const DescenderScope& scope) {
  std::vector<double> heights;
  for (const char* c : {"a", "c", "e", "m", "n", "o", "r", "s", "u", "v", "w", "x", "z"}) {
    auto it = font.glyphs.find(c);
    if (it == font.glyphs.end()) continue;
    if (auto box = stitchBox(it->second); box && box->maxY - box->minY > 0.01) heights.push_back(box->maxY - box->minY);
  }
  // Without one measurable plain letter there is no h, and the font stays as it is.
  if (heights.empty()) return;
  const double h = median(heights);

  // The glyph of `c` with its stitch box, and whether the scope lets it change.
  struct Target {
    StitchGlyph* glyph;
    StitchBox box;
    bool inScope;
  };
  auto target = [&](const char* c) -> std::optional<Target> {
    auto it = font.glyphs.find(c);
    if (it == font.glyphs.end()) return std::nullopt;
    auto box = stitchBox(it->second);
    if (!box) return std::nullopt;
    // The comparison is exact: a baseline set here lies more than 0.05 above the bottom, so a
    // later call with untouchedOnly passes that glyph by.
    const bool inScope = (!scope.characters || scope.characters->count(c)) &&
                         (!scope.untouchedOnly || it->second.baselineMm == box->maxY);
    return Target{&it->second, *box, inScope};
  };

  // The depths of g, p, q and y are recorded for j even where the scope
  // leaves those glyphs as they are.
  std::vector<double> depths;
  for (const char* c : {"g", "p", "q", "y"}) {
    auto found = target(c);
    if (!found) continue;
    const StitchBox& box = found->box;
    std::optional<double> baseline = box.minY + h;
    // With h = 2 a glyph 3 tall gives a depth of 1 and is settled; one 4 tall gives 2, above the
    // limit of 1.7, so its bowl is tried.
    if (!plausible(box.maxY - *baseline, h)) baseline = bowlBaseline(*found->glyph, box, h);
    if (baseline && plausible(box.maxY - *baseline, h)) {
      depths.push_back(box.maxY - *baseline);
      if (found->inScope) found->glyph->baselineMm = *baseline;
    }
  }

  if (auto found = target("j"); found && found->inScope) {
    StitchGlyph* glyph = found->glyph;
    const StitchBox& box = found->box;
    const double height = box.maxY - box.minY;
    if (height > 1.06 * h) {
      const std::vector<StitchBox> runs = stitchRuns(*glyph);
      const auto tallest = std::max_element(runs.begin(), runs.end(), [](const StitchBox& a, const StitchBox& b) {
        return a.maxY - a.minY < b.maxY - b.minY;
      });
      // A dot is a run that ends wholly above the top of the tallest run.
      const bool dot =
          std::any_of(runs.begin(), runs.end(), [&](const StitchBox& r) { return r.maxY < tallest->minY; });
      // With a dot, the stem's height beyond h is the tail: 2.9 for h = 2 gives 0.9. Without a dot
      // or other depths, a j above 1.3 h gets a quarter of h; a shorter one gets 0, which
      // plausible() refuses.
      const double depth = dot                ? tallest->maxY - tallest->minY - h
                           : !depths.empty()  ? median(depths)
                           : height > 1.3 * h ? 0.25 * h
                                              : 0;
      if (plausible(depth, h)) glyph->baselineMm = box.maxY - depth;
    }
  }
}

}  // namespace engine::fonts
