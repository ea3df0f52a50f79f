// Benchmark cases of the fill generator at 0.4 mm row spacing (rows in
// engine/bench/bench_corpus.cpp), and the shapes they fill.
#pragma once

#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::fill::benchmarks {

// A 100 x 100 mm square.
model::Path squarePath();
// A 200 x 200 mm disc with 12 round holes.
model::Path discWithHolesPath();
// A wavy outline of 5,000 vertices, about 120 mm across, like a traced logo.
model::Path tracedLogoPath();

// A star of 5,000 vertices, radius alternating 90 and 60 mm: 2,500 spikes
// narrower than the rows.
model::Path spikedStarPath();

// The stitches (needle points) of the fill of a path at 45 degrees.
std::size_t fillStitches(const model::Path& path);

void fillSquare();
void fillDiscWithHoles();
void fillTracedLogo();
// The spiked star at 0 degrees, stitches of at most 3 mm.
void fillSpikedStar();
// The disc with holes in the contour pattern at 0.4 mm.
void contourDiscWithHoles();
// The 100 mm square fanned between two crossing angle lines, along a
// curved guide, as meander and chevron, and as both parts of a gradient.
void fanSquare();
void guideAlongSquare();
void meanderSquare();
void chevronSquare();
void gradientPairSquare();
// The disc with holes at 45 degrees under one underlay kind ("zigzag" is
// the default object's), from empty caches.
void underlaidDisc(const std::string& underlay);
// The skeleton of the disc with holes from empty caches, at the given raster scale.
void skeletonOfDisc(double pxPerMm);

}  // namespace engine::stitch::fill::benchmarks
