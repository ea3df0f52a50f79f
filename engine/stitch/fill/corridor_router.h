// The corridor router: travel through areas that later stitches will cover,
// so that a fill's jump between two of its runs can be sewn unseen.
//
// The corridors (lists of rings, each read even-odd) are rastered on first
// use; a chamfer distance to the outside keeps routes two cells off the
// corridor edges, an A* search over those cells finds the way, and the
// path is pulled tight along straight lines that keep the same clearance.
//
//   CorridorRouter router({satinBand, laterFill}, 90);
//   if (auto route = router.route(a, b)) travel = *route;   // a ... b
#pragma once

#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/geometry/region_index.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;
using geometry::Ring;
using geometry::Rings;

class CorridorRouter {
 public:
  // Routes longer than maxLengthMm fail. With an avoid ring of at least 3
  // points, a route running within 0.7 mm of it for 12 mm or more fails.
  CorridorRouter(std::vector<Rings> corridors, double maxLengthMm, Ring avoid = {});

  // a, the pulled-tight way through the corridors, b; nothing when there
  // are no corridors, a and b coincide or lie farther apart than the
  // maximum, an end finds no clear cell within 1 mm + 2 cells, no way
  // exists within the search window, or the result leaves the corridors.
  std::optional<Line> route(Point a, Point b);

  // Whether the straight line p -> q keeps the clearance routes keep from
  // the corridor edges.
  bool clearSegment(Point p, Point q);

 private:
  std::vector<Rings> corridors_;
  std::vector<geometry::RegionIndex> indexes_;
  double maxLength_;
  Ring avoid_;
  bool built_ = false;
  double cell_ = 0.25;
  Point origin_;
  int nx_ = 0, ny_ = 0;
  std::vector<float> distance_;  // cells to the outside; 0 outside

  void build();
  bool inside(Point p) const;
  int cellOf(Point p) const;
  Point centreOf(int cell) const;
  bool clear(int cell) const;
  std::optional<int> snap(Point p) const;
  std::optional<std::vector<int>> search(int from, int to) const;
  bool clearLine(Point p, Point q) const;
  Line pullTight(const Line& path) const;
  bool staysInside(const Line& route) const;
};

// True when consecutive samples of a route keep within 0.7 mm of the
// ring's edges for 12 mm or more in a row.
bool runsAlongRing(const std::vector<Point>& samples, const geometry::RegionIndex& ring);

// Points every stepMm along the line, its first and last point included.
std::vector<Point> samplesAlong(const Line& line, double stepMm);

}  // namespace engine::stitch::fill
