// Analyses of values on a pixel grid: the exact Euclidean distance to the
// outside, iso-lines by marching squares, and 4-connected regions. Fills
// trace their contour rings and leftover centres with them.
//
//   std::vector<double> d = exactDistance(raster);                 // pixels
//   auto lines = isoLines(d, raster.w, raster.h, {4.5, 8.5}, Saddle::Mean);   // per level
//   auto regions = labels4(mask, w, h);                            // -1 outside
//   auto d = distanceToPoints(samples, w, h, &nearestSample);      // pixels
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/raster.h"

namespace engine::geometry {

// The distance of every inside pixel's centre to the nearest outside
// pixel's centre, in pixels (0 outside; beyond the raster counts as outside).
std::vector<double> exactDistance(const Raster& raster);
// The same into `d`, whose memory is reused.
void exactDistanceInto(const Raster& raster, std::vector<double>& d);

// The distance of every pixel centre to the nearest of the points (in pixel
// coordinates: (i, j) is the centre of pixel i, j), in pixels, by passing
// each pixel's nearest point on to its 8 neighbours forwards and backwards;
// `nearest` receives the point's index per pixel (-1 where none reached).
std::vector<double> distanceToPoints(const std::vector<Point>& points, int w, int h,
                                     std::vector<int>* nearest = nullptr);

// How a saddle cell (two diagonal corners above the level, two below) is cut.
enum class Saddle {
  Mean,      // by the mean of the four corners: above it the corners below are cut off, else those above
  Separate,  // the corners above are always cut off
};

struct IsoLine {
  std::vector<Point> points;  // in pixel coordinates: (i, j) is the centre of pixel i, j
  bool closed = false;        // a closed line does not repeat its first point
};

// Per level (ascending), the lines where the values cross it (a corner
// counts as above when its value exceeds the level), linearly interpolated
// along the cell edges between pixel centres and chained through their
// shared points (keys rounded to 1e-5 pixels). One pass over the grid
// serves every level.
std::vector<std::vector<IsoLine>> isoLines(const std::vector<double>& values, int w, int h,
                                           const std::vector<double>& levels, Saddle saddle);

// 4-connected regions of the set pixels: a label from 0 per region (in the
// order of their first pixel, row by row), -1 for pixels not set.
std::vector<int> labels4(const std::vector<std::uint8_t>& mask, int w, int h);

}  // namespace engine::geometry
