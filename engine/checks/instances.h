// Instance sets: the design's stitches as GPU-ready segments for the
// canvas's thread renderer. Each run segment becomes one instance with its
// thread colour (slightly brighter or darker per fill row, so parallel rows
// read apart) and a depth that puts later objects and later stitches in
// front, all inside 0.07..0.93.
//
//   HexOf hexOf = paletteHexes(project.palette);
//   CalcResult<InstanceSet> set = buildInstances(project.objects, snap, hexOf);
//   // set->segs: x0, y0, x1, y1 per segment; cols: r, g, b; depth; ranges per object
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/geometry/point.h"
#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::stitch::satin {
class SatinFreeEnds;
}

namespace engine::checks {

using compile::CalcResult;
using geometry::Point;

// Palette id -> "#rrggbb".
using HexOf = std::map<std::string, std::string>;
HexOf paletteHexes(const std::vector<model::PaletteEntry>& palette);

// One run of consecutive stitches in one thread colour.
struct ColoredRun {
  std::string hex;
  std::vector<Point> points;
};
using ObjectRuns = std::vector<ColoredRun>;

// The object's stitches for display, computed with the objects sewn after
// it (a fill hides its travel under them) and the free-end test of the
// design (an "auto"-capped satin caps only its free ends; nullptr: every end
// is free). Stitch-font letters give one run per stretch of their glyph
// between jumps, trims and colour changes, each part in its own thread's
// colour. Other objects' runs are remembered per preview key (object key,
// covers, free ends); a placed copy's per prototype, copy and matrix. A
// generator failure gives no runs; only the in-the-hoop availability test
// fails the call.
CalcResult<ObjectRuns> previewRuns(const model::DesignObject& object,
                                   const std::vector<const model::DesignObject*>& laterObjects,
                                   const stitch::satin::SatinFreeEnds* freeEnds, const model::Snap& snap,
                                   const HexOf& hexOf);

struct InstanceRange {
  std::string objectId;
  std::size_t start = 0;
  std::size_t count = 0;
};

struct InstanceSet {
  std::vector<float> segs;   // 4 per segment
  std::vector<float> cols;   // 3 per segment
  std::vector<float> depth;  // 1 per segment
  std::size_t count = 0;
  std::vector<InstanceRange> ranges;  // per object, in stitching order

  InstanceSet() = default;
  InstanceSet(const InstanceSet&) = default;
  InstanceSet(InstanceSet&&) = default;
  InstanceSet& operator=(const InstanceSet&) = default;
  InstanceSet& operator=(InstanceSet&&) = default;
  // Leaves its buffers' memory to the next set built, which writes into it.
  ~InstanceSet();
};

// A "#rrggbb" colour in 0..1; any other string is grey 0.5.
std::array<double, 3> threadRgb(const std::string& hex);
// 1 + 0.05 sin(0.9 c + 1.7), c the segment's midpoint projected on its unit normal.
double rowBrightness(Point a, Point b);

// The visible stitching objects' preview runs, as one set with a range per object.
CalcResult<InstanceSet> buildInstances(const std::vector<model::DesignObject>& objects, const model::Snap& snap,
                                       const HexOf& hexOf);

// The visible objects whose mode sews something, in order.
std::vector<const model::DesignObject*> drawableObjects(const std::vector<model::DesignObject>& objects);

}  // namespace engine::checks
