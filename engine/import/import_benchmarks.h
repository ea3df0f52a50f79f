// Benchmark cases of the drawing imports: the largest icon of the Tango
// theme as SVG, and a DXF of 10,000 entities (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::import::benchmarks {

void largestTangoIcon();
void dxf10000Entities();

}  // namespace engine::import::benchmarks
