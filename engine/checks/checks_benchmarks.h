// Benchmark cases of the design checks and the canvas's instance sets (rows
// in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::checks::benchmarks {

// The checks of a 100-object design (fills, satins, running lines) with
// warm run caches: the compile with tie stitches and every rule.
void analyze100Objects();
// The instance set of 100 running lines of 1,000 segments each, warm caches.
void instances100kSegments();

}  // namespace engine::checks::benchmarks
