/*
 * Measures the building of one article's package from cold caches. The project is parsed once into
 * a static, so repeated calls time the package and not the JSON, while the caches are emptied on
 * each call.
 */
#include "engine/ith/ith_benchmarks.h"

#include "engine/bench/bench_corpus.h"
#include "engine/compile/run_caches.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/ith/ith_package.h"
#include "engine/ith/ith_test_objects.h"
#include "engine/model/defaults.h"

namespace engine::ith::benchmarks {

void threeFramePackage() {
  static const model::Project project = [] {
    json fill = testing::object("f", "blue", testing::rectPath({30, 10}, 40, 40),
                                {{"mode", "fill"},
                                 {"angleDeg", 45},
                                 {"spacingMm", 0.4},
                                 {"maxStitchLenMm", 4},
                                 {"pullCompMm", 0.2},
                                 {"underlay", "none"},
                                 {"pattern", "standard"}});
    return *model::projectFromJson(testing::tabbedArticle(20, std::move(fill)));
  }();
  // Both clears must come before ithPackage; otherwise a second call could reuse results of the
  // first and measure lookups.
  compile::runCaches().clear();
  geometry::clearSharedCaches();
  auto frames = ithPackage(project, model::defaultSnap());
  // A failed package is kept as -1, so the error is never dereferenced.
  bench::keep(frames ? static_cast<double>(frames->size()) : -1);
}

}  // namespace engine::ith::benchmarks
