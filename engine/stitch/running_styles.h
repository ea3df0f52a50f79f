// The decorations of running stitch: a line of needle points sewn plain,
// tripled ("bean"), jittered by hand, as crosses, as a rope or as a chain.
//
//   RunningStyle s{RunningStyle::Kind::Rope, /*widthMm=*/2, /*pitchMm=*/0.35, /*handStrength=*/0.5};
//   Line sewn = applyStyle(line, s, /*closed=*/false);
#pragma once

#include <optional>
#include <string_view>

#include "engine/geometry/point.h"

namespace engine::stitch {

using geometry::Line;
using geometry::Point;

struct RunningStyle {
  enum class Kind { Plain, Bean, Hand, Cross, Rope, Chain };
  Kind kind = Kind::Plain;
  double widthMm = 2;
  double pitchMm = 2.5;
  double handStrength = 0.5;
};

// "plain", "bean", "hand", "cross", "rope" or "chain"; nothing otherwise.
std::optional<RunningStyle::Kind> styleKindFromName(std::string_view name);

// The decorated line. A closed line ends on its first point, as stitchLine
// gives it. A style whose width is 0 or less, or whose line is too short for
// it, gives the line unchanged.
Line applyStyle(const Line& line, const RunningStyle& style, bool closed);

}  // namespace engine::stitch
