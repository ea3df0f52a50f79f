// The line colours of a drawing and which ink pixel belongs to which: hue
// bins grouped around their heaviest, faint fringes absorbed by the stroke
// they border, every ink pixel assigned to its nearest group, and specks
// cleaned up.
//
//   LineColors c = lineColors(image, analysis, options);
//   for (std::size_t g = 0; g < c.groups.size(); ++g) trace(c.pixelsOf(g), c.groups[g].rgb);
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/trace/line_analysis.h"
#include "engine/trace/trace_input.h"

namespace engine::trace {

// The clean-up parameters of strength s in (0, 1].
struct LineCleanup {
  double ratio = 0;     // 0.1 + 0.2 s
  int reach = 0;        // 2 + ceil(2 s) pixels
  int area = 0;         // floor(2 + 10 s) pixels
  int span = 0;         // floor(2 + 2 s) pixels
  double terminal = 0;  // 1.5 + 1.5 s pixels
};
// Nothing when s is not positive.
std::optional<LineCleanup> lineCleanupOf(double strength);

struct LineGroup {
  std::vector<int> bins;
  std::array<double, 3> rgb{};  // the group's colour
  std::array<double, 3> ray{};  // the colour of its strongest pixels
  double weight = 0;            // pixel count
  bool grey = false;
};

struct LineColors {
  std::vector<LineGroup> groups;
  std::vector<int> groupOf;  // per pixel: its group, or -1
};

LineColors lineColors(const RgbaImage& image, const LineAnalysis& analysis, const TraceOptions& options,
                      const std::optional<LineCleanup>& cleanup);

// The strongest contrast of this group's pixels within reach of (x, y)
// (Chebyshev distance), leaving out the pixels flagged in `except`.
int strongestNear(const LineColors& colors, const LineAnalysis& a, int group, int x, int y, int reach,
                  const std::vector<std::uint8_t>* except = nullptr);

}  // namespace engine::trace
