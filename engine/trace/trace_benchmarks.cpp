/*
 * Times each tracer on a fixed drawn picture and hands the number of results to the benchmark
 * harness.
 */
#include "engine/trace/trace_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/trace/centerlines.h"
#include "engine/trace/regions.h"
#include "engine/trace/sample_pictures.h"

namespace engine::trace::benchmarks {

TraceOptions benchRegionOptions() {
  TraceOptions o;
  o.pxPerMm = 10;
  o.colorCount = 8;
  return o;
}

void regions8Colors1000() {
  // Static, so only the first run pays for drawing the picture.
  static const RgbaImage picture = eightColorPicture(1000);
  const auto t = traceRegions(picture, benchRegionOptions());
  // A failed trace gives -1, which no count can equal.
  bench::keep(t ? static_cast<double>(t->regions.size()) : -1);
}

void centerlinesDrawing1000() {
  static const RgbaImage picture = lineDrawing(1000);
  TraceOptions o;
  o.pxPerMm = 10;
  const auto t = traceCenterlines(picture, o);
  bench::keep(t ? static_cast<double>(t->lines.size()) : -1);
}

}  // namespace engine::trace::benchmarks
