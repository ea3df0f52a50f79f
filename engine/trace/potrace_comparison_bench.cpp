// The region tracer beside potrace (Debian's potrace, a test tool only) on
// the benchmark's 1,000 x 1,000 picture of eight colours: potrace traces
// each colour's mask of our labels as a PBM file, in its own process, and
// its curves come back through our SVG importer. Counters: our time, the
// eight potrace runs together, their ratio, and the largest difference
// between a colour's traced area and potrace's for the same mask, with the
// image dialog's simplification (0.1 mm, a pixel here), with half a pixel and
// without simplification. The label says whether the 1 % and the time
// targets are met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/geometry/flatten.h"
#include "engine/geometry/region.h"
#include "engine/import/svg_import.h"
#include "engine/trace/regions.h"
#include "engine/trace/sample_pictures.h"
#include "engine/trace/trace_benchmarks.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double pathArea(const engine::model::Path& path) {
  return engine::geometry::regionArea(engine::geometry::regionFromRings(engine::geometry::pathRings(path, 0.01)));
}

// The mask of one colour as a binary PBM (P4), 1 for the colour's pixels.
void writeMask(const fs::path& file, const std::vector<int>& labels, int w, int h, int colour) {
  std::ofstream out(file, std::ios::binary);
  out << "P4\n" << w << " " << h << "\n";
  std::vector<unsigned char> row(static_cast<std::size_t>((w + 7) / 8));
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      if (labels[static_cast<std::size_t>(y) * w + x] == colour)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

void TraceRegionsBesidePotrace(benchmark::State& state) {
  if (std::system("potrace --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("skipped: potrace is not installed (tools/deps.sh)");
    return;
  }
  using namespace engine::trace;
  const RgbaImage picture = eightColorPicture(1000);
  const TraceOptions options = benchmarks::benchRegionOptions();
  const auto first = traceRegions(picture, options);
  if (!first) {
    state.SkipWithError(first.error().detail.c_str());
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("tessaline-potrace-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int colours = static_cast<int>(first->paletteHex.size());
  for (int k = 0; k < colours; ++k)
    writeMask(dir / ("mask" + std::to_string(k) + ".pbm"), first->labels, picture.width, picture.height, k);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const auto traced = traceRegions(picture, options);
    const auto t1 = Clock::now();
    for (int k = 0; k < colours; ++k) {
      const std::string name = (dir / ("mask" + std::to_string(k))).string();
      const std::string cmd = "potrace -s -t 0 -o '" + name + ".svg' '" + name + ".pbm'";
      if (std::system(cmd.c_str()) != 0) state.SkipWithError("potrace failed");
    }
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    benchmark::DoNotOptimize(traced);
  }
  // Areas in square pixels: ours from the final paths at 10 px/mm, potrace's
  // from its curves (one point per pixel, 25.4 / 72 mm through the importer).
  const double mmPerPotracePixel = 25.4 / 72;
  std::vector<double> potraced(static_cast<std::size_t>(colours), 0);
  for (int k = 0; k < colours; ++k) {
    std::ifstream in(dir / ("mask" + std::to_string(k) + ".svg"));
    std::stringstream text;
    text << in.rdbuf();
    const auto curves = engine::import::importSvg(text.str());
    if (!curves) continue;
    engine::geometry::Region all;
    for (const auto& o : curves->objects) {
      all = engine::geometry::regionUnion(all,
                                          engine::geometry::regionFromRings(engine::geometry::pathRings(o.path, 0.01)));
    }
    potraced[static_cast<std::size_t>(k)] = engine::geometry::regionArea(all) / (mmPerPotracePixel * mmPerPotracePixel);
  }
  // The largest difference per colour, at the dialog's simplification and at half a pixel.
  const auto worstDifference = [&](const TraceOptions& o) {
    const auto t = traceRegions(picture, o);
    double worst = 0;
    for (int k = 0; t && k < colours; ++k) {
      double mine = 0;
      for (const auto& r : t->regions) {
        if (r.colorHex == t->paletteHex[static_cast<std::size_t>(k)]) mine += pathArea(r.path);
      }
      mine *= o.pxPerMm * o.pxPerMm;
      const double theirs = potraced[static_cast<std::size_t>(k)];
      worst = std::max(worst, theirs > 0 ? std::fabs(mine - theirs) / theirs * 100 : 100.0);
    }
    return worst;
  };
  TraceOptions halfPixel = options, unsimplified = options;
  halfPixel.simplifyTolMm = 0.5 / options.pxPerMm;
  unsimplified.simplifyTolMm = 0;
  // The target: each colour's area at the dialog's simplification within 1 % of potrace's.
  const double worst = worstDifference(options);
  state.counters["worst_area_diff_pct"] = worst;
  state.counters["worst_area_diff_pct_half_px"] = worstDifference(halfPixel);
  state.counters["worst_area_diff_pct_unsimplified"] = worstDifference(unsimplified);
  fs::remove_all(dir);
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs;
  state.counters["potrace_8_runs_ms"] = theirs / runs;
  state.counters["ours_over_potrace"] = theirs > 0 ? ours / theirs : 0;
  state.SetLabel(std::string("area within 1 % of potrace: ") + (worst <= 1 ? "target met" : "target missed") +
                 ", time at most potrace's: " + (ours <= theirs ? "target met" : "target missed"));
}

BENCHMARK(TraceRegionsBesidePotrace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
