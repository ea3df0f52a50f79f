/*
 * Flattens traced lines into parallel arrays in one pass; each start offset is the current size of
 * the array it points into, so the append order matters.
 */
#include "engine/trace/packed_lines.h"

namespace engine::trace {

PackedLines packLines(const std::vector<TracedLine>& lines) {
  PackedLines p;
  p.subpathStarts.push_back(0);
  p.lineStarts.push_back(0);
  for (const TracedLine& line : lines) {
    for (const model::Anchor& a : line.path.anchors) {
      const geometry::Point in = a.hIn.value_or(geometry::Point{0, 0}), out = a.hOut.value_or(geometry::Point{0, 0});
      p.coords.insert(p.coords.end(), {a.p.x, a.p.y, in.x, in.y, out.x, out.y});
      // A missing handle and a zero handle share the same coordinates, so this byte tells them
      // apart.
      p.flags.push_back(static_cast<std::uint8_t>((a.hIn ? 1 : 0) | (a.hOut ? 2 : 0) | (a.smooth ? 4 : 0)));
    }
    p.subpathStarts.push_back(static_cast<std::uint32_t>(p.flags.size()));
    p.closed.push_back(line.path.closed ? 1 : 0);
    p.lineStarts.push_back(static_cast<std::uint32_t>(p.closed.size()));
    p.colors.push_back(static_cast<std::uint32_t>(line.color));
  }
  return p;
}

}  // namespace engine::trace
