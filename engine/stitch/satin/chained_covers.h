// Covers of stroke pieces put in the order and way that chains them, so
// that columns meeting at a junction follow on there instead of jumping.
//
//   chainCovers(pieces.pieces, firstOfThisShape, crossingBarFirst);
#pragma once

#include <cstddef>
#include <vector>

#include "engine/stitch/satin/generate_satin.h"

namespace engine::stitch::satin {

// The pieces from `from` on, chained greedily from the start (every piece
// either way, or only the first when keepFirst) whose chain has the fewest
// gaps beyond 4 mm, then the least gap in all; each cover is reversed to
// begin nearest where the one before ends. Where the other end of a
// column's first or last rung lies nearer its neighbour, the column is sewn
// from (or back to) there over that rung once more.
void chainCovers(std::vector<SatinPiece>& pieces, std::size_t from, bool keepFirst);

}  // namespace engine::stitch::satin
