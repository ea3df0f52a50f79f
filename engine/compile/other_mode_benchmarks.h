// Benchmark cases of fills among other objects and of position
// compensation (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::compile::benchmarks {

// The 200 mm disc with 12 holes as a fill object, alone and under 30 satin
// letter strokes that hide its travel (warm cover caches).
void discFillAlone();
void discFillUnderSatinLetters();
// Compensating the blocks of a design of 40 fills, satins and running lines.
void compensate40Objects();

}  // namespace engine::compile::benchmarks
