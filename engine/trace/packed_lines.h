// Centre lines in the flat arrays the tracer worker transfers to the page:
// per anchor six coordinates (point, in-handle, out-handle; 0 for a missing
// handle) and a flag byte (1 in-handle, 2 out-handle, 4 smooth); sub-path
// start offsets into the anchors and a closed byte per sub-path; line start
// offsets into the sub-paths and a colour index per line. Offsets carry one
// entry more than their items, the total last.
//
//   PackedLines p = packLines(trace.lines);
#pragma once

#include <cstdint>
#include <vector>

#include "engine/trace/centerlines.h"

namespace engine::trace {

struct PackedLines {
  std::vector<double> coords;
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> subpathStarts;
  std::vector<std::uint8_t> closed;
  std::vector<std::uint32_t> lineStarts;
  std::vector<std::uint32_t> colors;
};

PackedLines packLines(const std::vector<TracedLine>& lines);

}  // namespace engine::trace
