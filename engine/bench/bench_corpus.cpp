/*
 * Holds the workloads of the benchmark corpus and the table that names them. A case builds its
 * fixed input, runs one engine operation and passes a number derived from the result to keep,
 * which stores it where the compiler can't discard it. Several inputs live in function-local
 * statics, so they are built on the first run and reused by later ones. Inputs are computed from
 * loop indices rather than random numbers, so runs of a case stay comparable. Other cases in the
 * table come from the benchmark headers of the engine's modules.
 */
#include "engine/bench/bench_corpus.h"

#include "engine/checks/checks_benchmarks.h"
#include "engine/compile/compile_corpus.h"
#include "engine/compile/job_dispatch.h"
#include "engine/compile/other_mode_benchmarks.h"

#include <cmath>

#include "engine/formats/format_benchmarks.h"
#include "engine/import/import_benchmarks.h"
#include "engine/ith/ith_benchmarks.h"
#include "engine/multihoop/multihoop_benchmarks.h"
#include "engine/geometry/buffer.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/needle.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/offset.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/parity/parity.h"
#include "engine/plan/block_benchmarks.h"
#include "engine/stitch/fill/fill_benchmarks.h"
#include "engine/stitch/redwork/redwork_benchmarks.h"
#include "engine/stitch/satin/satin_benchmarks.h"
#include "engine/trace/trace_benchmarks.h"

namespace engine::bench {

namespace {

// Being volatile, this must really be read and written each time keep runs, so the calculation
// that led to the value can't be removed as unused.
volatile double sink = 0;

// Measures the evaluation of a very small JSON request, so the figure is mostly the fixed cost of
// one call. The length of the answer is enough to keep it in use.
void parityEvaluation() { keep(static_cast<double>(parity::evaluateCase(R"({"fn":"version"})").size())); }

// 1e5 calls of an elementary function, its arguments spread over [from, to).
template <double (*F)(double)>
void elementaryCalls(double from, double to) {
  // The function is a template argument, so each instantiation calls it directly and no function
  // pointer adds to the time. Summing the results makes each call count.
  double sum = 0;
  // The factor i * 1e-5 runs from 0 to 0.99999, so the upper end isn't reached. From -10 to 10,
  // the call with i = 50000 gets about 0.
  for (int i = 0; i < 100000; ++i) sum += F(from + (to - from) * (i * 1e-5));
  keep(sum);
}

// Like the one-argument version, but the two arguments move at different speeds so that they don't
// rise together and the calls cover the whole rectangle of values.
template <double (*F)(double, double)>
void elementaryPairCalls(double xFrom, double xTo, double yFrom, double yTo) {
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const double t = i * 1e-5;
    // The second argument restarts every 317 calls, about 315 times in a run, while the first
    // crosses its range once. At i = 317 it is back at yFrom and t is only 0.00317.
    const double u = (i % 317) * (1.0 / 317);
    sum += F(xFrom + (xTo - xFrom) * t, yFrom + (yTo - yFrom) * u);
  }
  keep(sum);
}

// 1e4 texts of fractional numbers, as cache keys write them.
void numberTexts() {
  // Adding up the text lengths uses each result without storing the texts.
  std::size_t length = 0;
  for (int i = 0; i < 10000; ++i) length += num::numberToText(i * 0.37 + 1.0 / 3).size();
  keep(static_cast<double>(length));
}

// A wavy open sub-path of 10,000 cubic segments, flattened at 0.1 mm.
void flattenCubics() {
  // Built once, on the first run, so later runs time the flattening alone.
  static const model::Subpath sub = [] {
    model::Subpath s;
    // The bound is inclusive because 10,000 segments need 10,001 anchors.
    for (int i = 0; i <= 10000; ++i) {
      // Anchors alternate between y = -3 and y = 3, and their handles lie on the opposite side.
      // Anchor 0 is at (0, -3) with handles at y = 3, anchor 1 at (2, 3) with handles at y = -3,
      // so each segment bends strongly and needs subdividing.
      const double x = i * 2.0, y = (i % 2 ? 3.0 : -3.0);
      s.anchors.push_back({{x, y}, geometry::Point{x - 0.8, -y}, geometry::Point{x + 0.8, -y}, true});
    }
    return s;
  }();
  keep(static_cast<double>(geometry::flattenSubpath(sub, 0.1).size()));
}

// 2,000 circles of 0.5 mm radius on a jittered 40 x 50 grid of 0.8 mm.
void unionOfCircles() {
  static const std::vector<geometry::Region> circles = [] {
    std::vector<geometry::Region> list;
    for (int i = 0; i < 2000; ++i) {
      // The offsets, up to 0.2 mm each way, depend only on the index, so the layout looks
      // irregular yet is the same in each run. Without them, neighbours 0.8 mm apart would overlap
      // by 0.2 mm everywhere; with them, some overlaps grow and some circles part.
      const double jx = num::sin(i * 12.9898) * 0.2, jy = num::cos(i * 78.233) * 0.2;
      // The remainder gives the column and the whole-number division the row: circle 41 sits at
      // column 1, row 1, around (0.8, 0.8).
      const geometry::Point c{(i % 40) * 0.8 + jx, (i / 40) * 0.8 + jy};
      list.push_back({geometry::RegionPolygon{geometry::circleRing(c, 0.5), {}}});
    }
    return list;
  }();
  // Taking the area turns the whole union into one number. That step is part of the measured time.
  keep(geometry::regionArea(geometry::chunkedUnion(circles).value()));
}

// A 1 mm inset of a wavy ring of 2,000 vertices (about 40 mm across).
void insetRing() {
  static const geometry::Rings rings = [] {
    geometry::Ring r;
    // The last vertex lies one step before the first, so the closing point isn't repeated.
    for (int k = 0; k < 2000; ++k) {
      // The product starts with a double, so dividing by 2000 keeps the fraction; k / 2000 on its
      // own would be 0 for each k.
      const double a = 2 * 3.141592653589793 * k / 2000;
      // The radius swings between 18.5 and 21.5 mm in 23 waves, giving the inset both convex and
      // concave stretches to handle.
      const double radius = 20 + 1.5 * num::sin(a * 23);
      r.push_back({radius * num::cos(a), radius * num::sin(a)});
    }
    return geometry::Rings{r};
  }();
  keep(static_cast<double>(geometry::offsetRings(rings, {false}, -1).size()));
}

// 100 m of zig-zag line resampled at 2.5 mm.
void resampleLine() {
  static const std::vector<geometry::Point> line = [] {
    std::vector<geometry::Point> pts;
    // The points run (0, 0), (8, 6), (16, 0) and so on. Each step is the hypotenuse of 8 and 6,
    // and 10,000 steps of 10 mm make the 100 m.
    for (int i = 0; i <= 10000; ++i) pts.push_back({i * 8.0, (i % 2) * 6.0});  // 10 mm per segment
    return pts;
  }();
  keep(static_cast<double>(geometry::resample(line, 2.5).size()));
}

// Every project of the compile corpus from empty run caches, each compiled
// `times` times in a row: every compile after the first finds all its
// objects in the caches, so "twice" minus "cold" is the cached compile.
void compileCorpus(int times) {
  double stitches = 0;
  for (const compile::CorpusCase& c : compile::compileCorpus()) {
    // Cleared for each project but not between its repeats, so no project profits from objects
    // compiled for an earlier one. Moving this inside the inner loop would turn the cached
    // compiles into cold ones.
    compile::runCaches().clear();
    for (int k = 0; k < times; ++k) {
      const compile::JobReply r = compile::dispatchJob(c.payload);
      // A reply that isn't ok adds nothing to the total but its time still counts, and reading the
      // stitch count is limited to replies that carry a result.
      if (r.ok) stitches += r.result["value"]["meta"]["stats"]["stitchCount"].get<double>();
    }
  }
  keep(stitches);
}

}  // namespace

// Reads and writes the volatile in a plain assignment, since compound assignment to a volatile is
// deprecated in C++20. The running total has no meaning of its own.
void keep(double value) { sink = sink + value; }

// The table is a function-local static, built on the first call. Native registration asks for it
// during static initialisation, where a table at namespace scope might not exist yet. The returned
// reference stays valid for the rest of the program.
const std::vector<BenchCase>& benchCases() {
  // Each entry holds a plain function pointer, so a lambda here can't capture anything; arguments
  // such as an underlay name or a pixel size are written into its body.
  static const std::vector<BenchCase> cases = {
      {"parity/evaluate-version", parityEvaluation},
      {"compile/corpus-cold", [] { compileCorpus(1); }},
      {"compile/corpus-twice", [] { compileCorpus(2); }},
      {"numeric/sin-1e5", [] { elementaryCalls<num::sin>(-10, 10); }},
      {"numeric/cos-1e5", [] { elementaryCalls<num::cos>(-10, 10); }},
      {"numeric/exp-1e5", [] { elementaryCalls<num::exp>(-20, 20); }},
      {"numeric/log-1e5", [] { elementaryCalls<num::log>(1e-3, 1e3); }},
      {"numeric/atan2-1e5", [] { elementaryPairCalls<num::atan2>(-10, 10, -10, 10); }},
      {"numeric/pow-1e5", [] { elementaryPairCalls<num::pow>(1e-3, 10, -5, 5); }},
      {"numeric/number-to-text-1e4", numberTexts},
      {"geometry/flatten-10000-cubics", flattenCubics},
      {"geometry/union-2000-circles", unionOfCircles},
      {"geometry/inset-1mm-2000-vertex-ring", insetRing},
      {"geometry/resample-100m-line", resampleLine},
      {"fill/square-100mm-0.4", stitch::fill::benchmarks::fillSquare},
      {"fill/disc-200mm-12-holes-0.4", stitch::fill::benchmarks::fillDiscWithHoles},
      {"fill/traced-logo-5000-vertices-0.4", stitch::fill::benchmarks::fillTracedLogo},
      {"fill/spiked-star-5000-vertices-0.4", stitch::fill::benchmarks::fillSpikedStar},
      {"fill/contour-disc-200mm-12-holes-0.4", stitch::fill::benchmarks::contourDiscWithHoles},
      {"fill/fan-square-100mm-0.4", stitch::fill::benchmarks::fanSquare},
      {"fill/guide-along-square-100mm-0.4", stitch::fill::benchmarks::guideAlongSquare},
      {"fill/meander-square-100mm-0.4", stitch::fill::benchmarks::meanderSquare},
      {"fill/chevron-square-100mm-0.4", stitch::fill::benchmarks::chevronSquare},
      {"fill/gradient-pair-square-100mm-0.4", stitch::fill::benchmarks::gradientPairSquare},
      {"fill/disc-200mm-12-holes-zigzag-underlay", [] { stitch::fill::benchmarks::underlaidDisc("zigzag"); }},
      {"fill/disc-200mm-12-holes-center-walk-underlay", [] { stitch::fill::benchmarks::underlaidDisc("centerWalk"); }},
      {"fill/disc-200mm-12-holes-edge-run-underlay", [] { stitch::fill::benchmarks::underlaidDisc("edgeRun"); }},
      {"fill/disc-200mm-12-holes-center-zigzag-underlay",
       [] { stitch::fill::benchmarks::underlaidDisc("centerZigzag"); }},
      {"fill/disc-200mm-12-holes-grid-underlay", [] { stitch::fill::benchmarks::underlaidDisc("grid"); }},
      {"fill/disc-200mm-12-holes-alone", compile::benchmarks::discFillAlone},
      {"fill/disc-200mm-12-holes-under-30-satin-letters", compile::benchmarks::discFillUnderSatinLetters},
      {"compile/compensate-40-objects", compile::benchmarks::compensate40Objects},
      {"ith/package-3-frames", ith::benchmarks::threeFramePackage},
      {"multihoop/split-300-objects-6-frames", multihoop::benchmarks::split300ObjectsIntoSixFrames},
      {"checks/analyze-100-objects-warm", checks::benchmarks::analyze100Objects},
      {"checks/instances-100k-segments-warm", checks::benchmarks::instances100kSegments},
      {"redwork/grid-2000-segments-10000-crossings", stitch::redwork::benchmarks::redworkGrid2000Segments},
      {"quilt/stars-10-over-200mm", stitch::redwork::benchmarks::quiltStars200mm},
      {"geometry/skeleton-disc-200mm-12-holes-4px", [] { stitch::fill::benchmarks::skeletonOfDisc(4); }},
      {"geometry/skeleton-disc-200mm-12-holes-8px", [] { stitch::fill::benchmarks::skeletonOfDisc(8); }},
      {"satin/rails-200mm-5mm-0.4-center-zigzag", stitch::satin::benchmarks::railsColumn},
      {"satin/capitals-26-30mm-auto", stitch::satin::benchmarks::capitals},
      {"blocks/detect-fill-4000-points", plan::benchmarks::detectFill4000Points},
      {"blocks/respace-100k-stitches", plan::benchmarks::respace100kStitches},
      {"formats/write-dst-100k", formats::benchmarks::writeDst},
      {"formats/write-tap-100k", formats::benchmarks::writeTap},
      {"formats/write-exp-100k", formats::benchmarks::writeExp},
      {"formats/write-pes-100k", formats::benchmarks::writePes},
      {"formats/write-jef-100k", formats::benchmarks::writeJef},
      {"formats/write-vp3-100k", formats::benchmarks::writeVp3},
      {"formats/write-xxx-100k", formats::benchmarks::writeXxx},
      {"formats/read-dst-100k", formats::benchmarks::readDst},
      {"formats/read-tap-100k", formats::benchmarks::readTap},
      {"formats/read-exp-100k", formats::benchmarks::readExp},
      {"formats/read-pes-100k", formats::benchmarks::readPes},
      {"formats/read-jef-100k", formats::benchmarks::readJef},
      {"import/svg-largest-tango-icon", import::benchmarks::largestTangoIcon},
      {"import/dxf-10000-entities", import::benchmarks::dxf10000Entities},
      {"trace/regions-1000px-8-colours", trace::benchmarks::regions8Colors1000},
      {"trace/centerlines-1000px-drawing", trace::benchmarks::centerlinesDrawing1000},
  };
  return cases;
}

}  // namespace engine::bench
