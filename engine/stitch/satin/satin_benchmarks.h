// Benchmark cases of the satin generator (rows in engine/bench/bench_corpus.cpp).
#pragma once

namespace engine::stitch::satin::benchmarks {

// Two straight 200 mm rails 5 mm apart, spacing 0.4 mm, underlay "centerZigzag".
void railsColumn();
// The 26 capitals of the stored letters at 30 mm, style "auto", underlay "zigzag",
// from empty caches.
void capitals();

}  // namespace engine::stitch::satin::benchmarks
