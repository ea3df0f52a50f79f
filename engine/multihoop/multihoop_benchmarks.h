// Benchmark cases of multi-hoop planning (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::multihoop::benchmarks {

// 300 objects (fills and running lines, a tenth of them across a seam)
// planned into a 3 x 2 grid of 200 mm frames, split and placed in each frame.
void split300ObjectsIntoSixFrames();

}  // namespace engine::multihoop::benchmarks
