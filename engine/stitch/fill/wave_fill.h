// The "meander" and "chevron" fill patterns: straight rows bent into a sine
// wave or a zig-zag across their direction, clipped back to the shape
// (following the outline where a wave pokes out and back through one ring)
// and joined along the outline.
//
//   std::vector<Line> runs = waveFill(rings, holes, params, index);
//   double a = waveAmplitude("chevron", 0.4, 4);   // 1.414 mm
#pragma once

#include <string>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"
#include "engine/stitch/fill/fill_params.h"

namespace engine::stitch::fill {

// Meander rows are laid at this stitch length before they are waved.
inline constexpr double kMeanderStitchMm = 4;

// Waves swinging further than this get rows laid over the outline grown by
// the amplitude, so that their crests reach the outline.
inline constexpr double kGrowRowsAboveMm = 0.5;

// How far the rows swing to each side: |spacing| x 0.42 for "meander",
// max(0.5, stitchLen) / (2 sqrt 2) for "chevron".
double waveAmplitude(const std::string& pattern, double spacing, double stitchLen);

// Every point moved across the rows by the pattern's wave ("meander": a sine
// of wavelength max(2.4 |spacing|, 4), with a hashed period and phase per row
// when 2.4 |spacing| is below 4; "chevron": a triangle wave with a needle
// point at every corner), then clipped to clipRings; runs of fewer than 2
// points are dropped.
std::vector<geometry::Line> waveRows(const std::vector<geometry::Line>& runs, const geometry::Rings& clipRings,
                                     double angleDeg, double spacing, const std::string& pattern, double stitchLen);

// The parts of the polyline inside the rings. An excursion that leaves and
// re-enters through one ring follows that ring the shorter way between the
// two crossings; through different rings it is crossed straight. Inside
// pieces shorter than 0.2 mm between two crossings count as outside.
// Stitches longer than 1.001 stitchLen are cut into equal stitches.
geometry::Line clipToShape(const geometry::Line& polyline, const geometry::Rings& clipRings, double stitchLen);

// The pattern as the fill generator sews it: rows (grown by the amplitude
// when it exceeds 0.5 mm), waved, clipped to the shape grown by the pull
// compensation, joined along its outline and cleaned.
std::vector<geometry::Line> waveFill(const geometry::Rings& rings, const std::vector<bool>& holes, const FillParams& p,
                                     const geometry::RegionIndex& index);

}  // namespace engine::stitch::fill
