// Benchmark cases of the redwork and quilt routers (rows in
// engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::stitch::redwork::benchmarks {

// A grid of 100 horizontal and 100 vertical lines of 10 segments each: 2,000
// segments with 10,000 crossings, routed as redwork lines.
void redworkGrid2000Segments();
// Quilt "stars" of size 10 over a 200 x 200 mm square.
void quiltStars200mm();

}  // namespace engine::stitch::redwork::benchmarks
