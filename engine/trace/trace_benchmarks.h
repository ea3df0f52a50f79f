// Benchmark cases of picture tracing: a 1,000 x 1,000 picture of eight
// colours traced to regions, and a 1,000 x 1,000 drawing to centre lines
// (rows in engine/bench/bench_corpus.cpp).
#pragma once

#include "engine/trace/trace_input.h"

namespace engine::trace::benchmarks {

// The image dialog's defaults with eight colours, at 10 px/mm.
TraceOptions benchRegionOptions();

void regions8Colors1000();
void centerlinesDrawing1000();

}  // namespace engine::trace::benchmarks
