/*
 * Times cutting a large design into frame projects with frameProjects.
 */
#include "engine/multihoop/multihoop_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/compile/test_projects.h"
#include "engine/multihoop/design_split.h"

namespace engine::multihoop::benchmarks {

// The project is static, so it is built on the first call and later calls measure the split alone.
// Its 300 objects form 20 columns and 15 rows, and every tenth one is a line.
void split300ObjectsIntoSixFrames() {
  static const model::Project project = [] {
    std::vector<json> objects;
    for (int i = 0; i < 300; ++i) {
      const double x = -270 + (i % 20) * 27;
      const double y = -180 + (i / 20) * 24;
      if (i % 10 == 0) {
        // Long lines that cross a seam and are cut.
        objects.push_back(compile::testing::line("l" + std::to_string(i), "red", {x, y}, {x + 120, y + 10}));
      } else {
        json o = compile::testing::square("f" + std::to_string(i), "blue", {x, y}, 18);
        o["params"] = {{"mode", "fill"}, {"angleDeg", 45}};
        objects.push_back(std::move(o));
      }
    }
    return *model::projectFromJson(compile::testing::project(objects));
  }();
  ExportSettings settings;
  // Off, so objects are cut at the keep boxes even where one frame would hold them.
  settings.keepWhole = false;
  const auto frames = frameProjects(project, settings);
  bench::keep(frames ? static_cast<double>((*frames)["frames"].size()) : -1);
}

}  // namespace engine::multihoop::benchmarks
