/*
 * Runs fill detection and stitch respacing on generated input. The input sits in a static filled
 * by the first call, so later calls spend their time on the edit alone, and a figure from the
 * result goes to bench::keep.
 */
#include "engine/plan/block_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/plan/fill_detection.h"
#include "engine/plan/stitch_blocks.h"

namespace engine::plan::benchmarks {

// 101 rows of 41 points make 4141, just past the outline's limit of 4000, so every second point is
// outlined.
void detectFill4000Points() {
  static const std::vector<Stitch> rows = [] {
    std::vector<Stitch> out;
    for (int row = 0; row <= 100; row++)
      for (int k = 0; k <= 40; k++) out.push_back({row % 2 ? 80.0 - 2 * k : 2.0 * k, row * 0.4, Command::Stitch});
    return out;
  }();
  const auto fill = detectFill(rows);
  bench::keep(fill ? fill->spacingMm : 0);
}

void respace100kStitches() {
  static const std::vector<Stitch> stitches = [] {
    std::vector<Stitch> out;
    double x = 0;
    for (int i = 0; i < 100000; i++) {
      // Lengths cycle through 0.2 ... 9 mm, sideways offsets through 0 ... 0.3 mm.
      x += 0.2 + (i * 7 % 45) * 0.2;
      out.push_back({x, (i % 4) * 0.1, Command::Stitch});
    }
    return out;
  }();
  bench::keep(static_cast<double>(respaceStitches(stitches, {5, 0.6, 0.2}).size()));
}

}  // namespace engine::plan::benchmarks
