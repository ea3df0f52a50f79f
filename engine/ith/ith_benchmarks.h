// Benchmark cases of in-the-hoop articles (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::ith::benchmarks {

// The package of an article with two tabs and a 40 mm fill motif: three
// frames compiled from cold caches, with their cutting pieces.
void threeFramePackage();

}  // namespace engine::ith::benchmarks
