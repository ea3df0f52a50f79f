// Benchmark cases of the stitch-block edits (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::plan::benchmarks {

// A fill of about 4,000 needle points (serpentine rows 0.4 mm apart over
// 80 x 40 mm, 2 mm stitches) recognised with its direction and outline.
void detectFill4000Points();
// 100,000 stitches of lengths from 0.2 to 9 mm, thinned and split again
// as after scaling a block.
void respace100kStitches();

}  // namespace engine::plan::benchmarks
