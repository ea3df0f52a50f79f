/*
 * Looks for sewing problems in a design and lists them as issues with a place, a severity and a
 * message key. analyzeDesign takes the given plan or compiles one, then collects the stitches of
 * the objects into a list of Sewn that runs parallel to project.objects: index i means the same
 * object in both. The rules then run in a fixed order and append to one list, so their order
 * decides the order of the answer. Some rules read the project's shapes, others the whole plan,
 * others the stitches per object. A failure to compile ends the analysis without any issues.
 */
#include "engine/checks/design_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>

#include "engine/checks/thread_heat.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/object_compile.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/number_text.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"

namespace engine::checks {

namespace {

using geometry::Bounds;
using model::DesignObject;
using plan::Command;
using Polylines = std::vector<std::vector<Point>>;

constexpr double kDenseBelowMm = 0.15;
// Added to both half sizes: a 100 mm wide hoop accepts stitches up to 50.05 mm from its centre.
constexpr double kHoopToleranceMm = 0.05;
constexpr double kOverlapGridMm = 0.15;
constexpr std::size_t kOverlapMinStitches = 40;
constexpr double kPileDensity = 12;
constexpr std::size_t kPileCellsAtMost = 15;
constexpr double kPileSpacingMm = 5;
constexpr std::size_t kPileObjectsAtMost = 3;
constexpr double kPileMultipleOf = 4.2;
constexpr double kMicroStitchMm = 0.3;
// Counted in moves between stitches, so the shortest reported series has nine stitches.
constexpr std::size_t kMicroRunAtLeast = 8;
constexpr std::size_t kMicroRunsReported = 3;
constexpr double kAngleMoveAtLeastMm = 1;
// A share of the thread length, not of the number of stitches.
constexpr double kAngleShareReported = 0.25;
constexpr double kLongManualMm = 12;
constexpr int kGradientRowsAtMost = 14;

// Symmetry copies: budgets and tolerances of the overlap test.
constexpr double kBoundsSlackMm = 0.005;
constexpr double kAreaOverlapMm2 = 0.02;
constexpr double kLineFlattenMm = 0.05;
constexpr double kSegmentAtLeastMm = 0.05;
constexpr double kParallelWithin = 1e-4;
constexpr double kCollinearWithinMm = 0.005;
constexpr double kLineOverlapMm = 0.15;
constexpr std::size_t kPairTestsAtMost = 100000;
constexpr std::size_t kSegmentTestsAtMost = 50000;
constexpr std::size_t kSymmetryIssuesAtMost = 30;

// What the checks know of one object: the stitches it sews and where to
// point at it.
struct Sewn {
  Polylines lines;
  // Total over the lines. Zero marks an object without stitches, and the rules use it to avoid
  // dividing by it.
  std::size_t points = 0;
  // Mean of the stitch points, or the centre of the path's bounds when there are none.
  Point anchor;
};

// A value of the wrong type counts as missing, and params that are no object give the fallback
// too.
double numberOr(const json& params, const char* key, double fallback) {
  if (!params.is_object() || !params.contains(key) || !params[key].is_number()) return fallback;
  return params[key].get<double>();
}

bool boolOr(const json& params, const char* key, bool fallback) {
  if (!params.is_object() || !params.contains(key) || !params[key].is_boolean()) return fallback;
  return params[key].get<bool>();
}

std::string intText(double v) { return fixedText(v, 0); }

// Adds the object's name to the message params, replacing a "name" the caller may have set.
Issue issue(const DesignObject& o, const char* severity, const char* key, Point at, json params = json::object()) {
  params["name"] = o.name;
  return {o.id, severity, key, std::move(params), at};
}

Point boundsCentre(const Bounds& b) {
  return b.empty() ? Point{0, 0} : Point{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
}

// The object's stitches: its owner ranges of the plan when the design's
// positions are compensated (only the whole plan knows where they went),
// else the object compiled alone.
CalcResult<std::vector<Sewn>> sewnObjects(const model::Project& project, const plan::StitchPlan& plan, bool fromPlan,
                                          const model::Snap& snap) {
  // Sized up front, so an object that sews nothing still has its empty entry.
  std::vector<Sewn> sewn(project.objects.size());
  if (fromPlan) {
    std::map<std::string, std::size_t> indexOf;
    // emplace keeps the first index when two objects share an id.
    for (std::size_t i = 0; i < project.objects.size(); ++i) indexOf.emplace(project.objects[i].id, i);
    for (const plan::OwnerRange& r : plan.owners) {
      auto it = indexOf.find(r.objectId);
      // Skips ranges of unknown owners, ranges past the plan's end and empty ones, so a plan that
      // does not match the project is not read out of bounds.
      if (it == indexOf.end() || r.end > plan.stitches.size() || r.start >= r.end) continue;
      std::vector<Point> line;
      for (std::size_t k = r.start; k < r.end; ++k) line.push_back({plan.stitches[k].x, plan.stitches[k].y});
      sewn[it->second].lines.push_back(std::move(line));
    }
  } else {
    for (std::size_t i = 0; i < project.objects.size(); ++i) {
      const DesignObject& o = project.objects[i];
      if (!compile::isStitching(o)) continue;
      auto alone = compile::compileAlone(o, snap);
      // One object that fails to compile ends the whole analysis, and the error names that object.
      if (!alone) return compile::toCalculationError(alone.error(), "check", &o);
      sewn[i].lines = std::move(*alone);
    }
  }
  for (std::size_t i = 0; i < sewn.size(); ++i) {
    Sewn& s = sewn[i];
    double sx = 0, sy = 0;
    for (const auto& line : s.lines) {
      for (const Point& p : line) {
        sx += p.x;
        sy += p.y;
      }
      s.points += line.size();
    }
    // Weighted by stitches: a densely sewn part pulls the anchor towards itself.
    s.anchor = s.points > 0 ? Point{sx / double(s.points), sy / double(s.points)}
                            : boundsCentre(geometry::pathBounds(project.objects[i].path));
  }
  return sewn;
}

// The object whose stitches come nearest to p (the earlier on ties), or -1.
int nearestObject(const std::vector<Sewn>& sewn, Point p) {
  // Stays -1 when no object has a stitch, so callers must test the answer before using it as an
  // index. The strict comparison below keeps the earlier object on ties.
  int best = -1;
  double bestD = INFINITY;
  for (std::size_t i = 0; i < sewn.size(); ++i) {
    for (const auto& line : sewn[i].lines) {
      for (const Point& q : line) {
        const double d = geometry::distanceSquared(p, q);
        if (d < bestD) {
          bestD = d;
          best = static_cast<int>(i);
        }
      }
    }
  }
  return best;
}

// --- Symmetry copies ---------------------------------------------------------

struct SymmetryCopy {
  // Points into project.objects, so it holds only while the project stays unchanged.
  const DesignObject* object;
  std::string linkId;
  double variant;
  Bounds bounds;
  // True for an area mode with a closed subpath. Two such copies are compared by area, other pairs
  // by their lines.
  bool area;
};

bool hasClosedSubpath(const model::Path& path) {
  return std::any_of(path.subpaths.begin(), path.subpaths.end(), [](const model::Subpath& s) { return s.closed; });
}

struct Segment {
  Point a, b;
};

std::vector<Segment> lineSegments(const model::Path& path) {
  std::vector<Segment> out;
  for (const geometry::Polyline& line : geometry::pathPolylines(path, kLineFlattenMm)) {
    const std::size_t n = line.points.size();
    // A closed line of more than two points gets one extra round for the closing segment: with
    // four points, i = 4 joins point 3 to point 0 through the modulo. With two points that segment
    // would repeat the first one backwards.
    for (std::size_t i = 1; i < n + (line.closed && n > 2 ? 1 : 0); ++i) {
      const Segment s{line.points[i - 1], line.points[i % n]};
      // Dropping the shortest segments also keeps out those of length zero, by which
      // collinearOverlap would divide.
      if (geometry::distance(s.a, s.b) >= kSegmentAtLeastMm) out.push_back(s);
    }
  }
  return out;
}

// Two nearly parallel segments within 5 µm of one line that share more than 0.15 mm.
bool collinearOverlap(const Segment& s, const Segment& t) {
  const double ls = geometry::distance(s.a, s.b);
  const Point d = (s.b - s.a) * (1 / ls);
  const Point e = geometry::normalized(t.b - t.a);
  // For unit vectors the cross product is the sine of the angle between them. Taking its absolute
  // value lets segments of opposite direction match.
  if (std::abs(geometry::cross(d, e)) > kParallelWithin) return false;
  if (std::abs(geometry::cross(d, t.a - s.a)) > kCollinearWithinMm ||
      std::abs(geometry::cross(d, t.b - s.a)) > kCollinearWithinMm)
    return false;
  // Both ends of t are measured along s, then clipped to 0..ls. With s 10 mm long, t from 9.8 to
  // 12 shares 0.2 mm and counts as overlap; t from 9.9 to 12 shares 0.1 mm and does not.
  const double t0 = geometry::dot(t.a - s.a, d), t1 = geometry::dot(t.b - s.a, d);
  return std::min(ls, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1)) > kLineOverlapMm;
}

bool linesOverlap(const DesignObject& a, const DesignObject& b) {
  const std::vector<Segment> sa = lineSegments(a.path), sb = lineSegments(b.path);
  std::size_t tests = 0;
  for (const Segment& s : sa) {
    for (const Segment& t : sb) {
      // Past the budget the answer is "no overlap": 300 by 200 segments would need 60,000 tests,
      // and a match after the first 50,000 goes unreported.
      if (++tests > kSegmentTestsAtMost) return false;
      if (collinearOverlap(s, t)) return true;
    }
  }
  return false;
}

bool areasOverlap(const DesignObject& a, const DesignObject& b) {
  // Rings of one object are merged first, so parts of a shape that lie on each other are not
  // counted twice in the shared area.
  const geometry::Region ra = geometry::unionOfRings(geometry::pathRings(a.path));
  const geometry::Region rb = geometry::unionOfRings(geometry::pathRings(b.path));
  return geometry::regionArea(geometry::regionIntersection(ra, rb)) > kAreaOverlapMm2;
}

// Compares the copies of one symmetry link with each other and blames the later copy of an
// overlapping pair. Cheap tests on link, variant and bounds come first, since the geometry tests
// are costly and limited in number.
void symmetryOverlaps(const model::Project& project, std::vector<Issue>& out) {
  static const char* kAreaModes[] = {"fill", "quilt", "applique"};
  std::vector<SymmetryCopy> copies;
  for (const DesignObject& o : project.objects) {
    if (!o.visible || !compile::isStitching(o) || !o.raw.contains("symmetry")) continue;
    const json& s = o.raw["symmetry"];
    // Symmetry data without a text linkId and a numeric variant leaves the object out; it is not
    // an error.
    if (!s.is_object() || !s.contains("linkId") || !s["linkId"].is_string() || !s.contains("variant") ||
        !s["variant"].is_number())
      continue;
    const bool areaMode = std::find(std::begin(kAreaModes), std::end(kAreaModes), o.mode) != std::end(kAreaModes);
    copies.push_back({&o, s["linkId"].get<std::string>(), s["variant"].get<double>(), geometry::pathBounds(o.path),
                      areaMode && hasClosedSubpath(o.path)});
  }
  std::size_t pairs = 0, found = 0;
  for (std::size_t j = 1; j < copies.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const SymmetryCopy &a = copies[i], &b = copies[j];
      // Copies of the same variant are not compared, nor are copies of different links.
      if (a.linkId != b.linkId || a.variant == b.variant || a.bounds.empty() || b.bounds.empty()) continue;
      if (a.bounds.maxX < b.bounds.minX - kBoundsSlackMm || b.bounds.maxX < a.bounds.minX - kBoundsSlackMm ||
          a.bounds.maxY < b.bounds.minY - kBoundsSlackMm || b.bounds.maxY < a.bounds.minY - kBoundsSlackMm)
        continue;
      // Counts pairs that passed the bounds test, so copies far apart do not use up the budget.
      // Issues found before the limit are kept.
      if (++pairs > kPairTestsAtMost) return;
      const bool overlap = a.area && b.area ? areasOverlap(*a.object, *b.object) : linesOverlap(*a.object, *b.object);
      if (!overlap) continue;
      // Centre of the area both bounds share: with x from 0 to 10 and from 8 to 20 it lies at x =
      // 9.
      const Point at{(std::max(a.bounds.minX, b.bounds.minX) + std::min(a.bounds.maxX, b.bounds.maxX)) / 2,
                     (std::max(a.bounds.minY, b.bounds.minY) + std::min(a.bounds.maxY, b.bounds.maxY)) / 2};
      out.push_back(issue(*b.object, "warn", "symmetry.overlap", at));
      if (++found >= kSymmetryIssuesAtMost) return;
      break;  // one issue per later copy
    }
  }
}

// --- Per object ----------------------------------------------------------------

std::optional<double> denseSpacing(const DesignObject& o) {
  // Infinity stands for "no spacing known", so a missing value or another mode is not reported as
  // dense. Satin over foam is left out in the same way.
  double spacing = INFINITY;
  if (o.mode == "fill" || (o.mode == "satin" && !boolOr(o.params, "foam", false)))
    spacing = numberOr(o.params, "spacingMm", INFINITY);
  else if (o.mode == "applique") spacing = numberOr(o.params, "coverSpacingMm", INFINITY);
  if (spacing < kDenseBelowMm) return spacing;
  return std::nullopt;
}

// How far p lies outside the hoop (centred on the origin); <= 0 inside.
double outside(Point p, double halfW, double halfH) { return std::max(std::abs(p.x) - halfW, std::abs(p.y) - halfH); }

std::optional<Point> farthestOutside(const DesignObject& o, const Sewn& s, const model::Hoop& hoop) {
  // With a 100 x 100 mm hoop the limit is 50.05 mm; a point at (52, 10) has an excess of 1.95 mm,
  // the larger of its two axes.
  const double halfW = hoop.widthMm / 2 + kHoopToleranceMm, halfH = hoop.heightMm / 2 + kHoopToleranceMm;
  std::optional<Point> best;
  double bestExcess = 0;
  const auto consider = [&](Point p) {
    const double excess = outside(p, halfW, halfH);
    // Of equally distant points the last one wins, because of the >=.
    if (excess > 0 && (!best || excess >= bestExcess)) {
      best = p;
      bestExcess = excess;
    }
  };
  // Without stitches the corners of the path's bounds stand in, so an object that sews nothing can
  // still be reported outside the hoop.
  if (s.points > 0) {
    for (const auto& line : s.lines)
      for (const Point& p : line) consider(p);
  } else if (const Bounds b = geometry::pathBounds(o.path); !b.empty()) {
    for (Point p : {Point{b.minX, b.minY}, Point{b.maxX, b.minY}, Point{b.maxX, b.maxY}, Point{b.minX, b.maxY}})
      consider(p);
  }
  return best;
}

// Packs two signed cell indices into one key. Going through 32 bits unsigned keeps a negative y
// from spilling into the half of x: (0.30, -0.15) has the indices 2 and -1 and becomes
// 0x00000002FFFFFFFF.
std::uint64_t overlapCell(Point p) {
  const auto index = [](double v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(num::jsRound(v / kOverlapGridMm)));
  };
  return (std::uint64_t(index(p.x)) << 32) | index(p.y);
}

void perObjectChecks(const model::Project& project, const std::vector<Sewn>& sewn, std::vector<Issue>& out) {
  // Cells stitched by the objects before the current one, so the overlap rule depends on the order
  // of the project.
  std::unordered_set<std::uint64_t> occupied;  // membership only: never iterated
  for (std::size_t i = 0; i < project.objects.size(); ++i) {
    const DesignObject& o = project.objects[i];
    const Sewn& s = sewn[i];
    if (!compile::isStitching(o)) continue;
    if (auto spacing = denseSpacing(o))
      out.push_back(issue(o, "warn", "check.dense", s.anchor, {{"mm", fixedText(*spacing, 2)}}));
    if (auto at = farthestOutside(o, s, project.hoop)) out.push_back(issue(o, "error", "check.outsideHoop", *at));
    // Comes after the spacing and hoop rules, which also apply to an object without stitches.
    // Leaving here keeps the percentage below from dividing by zero.
    if (s.points == 0) {
      out.push_back(issue(o, "warn", "check.empty", s.anchor));
      continue;
    }
    // Small objects are not judged themselves, but their cells still count against later ones.
    if (s.points >= kOverlapMinStitches) {
      std::size_t covered = 0;
      for (const auto& line : s.lines)
        for (const Point& p : line) covered += occupied.count(overlapCell(p));
      // Reported from half the stitches on: 30 of 60 covered gives 50 percent, 29 of 60 gives no
      // issue.
      if (2 * covered >= s.points)
        out.push_back(issue(o, "warn", "check.overlap", s.anchor,
                            {{"pct", intText(100.0 * double(covered) / double(s.points))}}));
    }
    // Entered after the count above; earlier, the object would find its own stitches and appear
    // fully covered.
    for (const auto& line : s.lines)
      for (const Point& p : line) occupied.insert(overlapCell(p));
  }
}

// --- Notices -------------------------------------------------------------------

void planNotices(const model::Project& project, const plan::StitchPlan& plan, std::vector<Issue>& out) {
  for (const plan::Notice& n : plan.notices) {
    const DesignObject* o = nullptr;
    for (const DesignObject& c : project.objects)
      if (c.id == n.objectId) o = &c;
    // A notice carries no place here, so the first anchor of its object's path is used, or the
    // origin.
    Point at{0, 0};
    if (o && !o->path.subpaths.empty() && !o->path.subpaths[0].anchors.empty()) at = o->path.subpaths[0].anchors[0].p;
    // A notice whose object is not in the project is kept, with an empty id and without a name.
    out.push_back(o ? issue(*o, "warn", n.messageKey.c_str(), at)
                    : Issue{"", "warn", n.messageKey, json::object(), at});
  }
}

// --- Thread piles --------------------------------------------------------------

// The object index owning each stitch of the plan, -1 for none.
std::vector<int> stitchOwners(const model::Project& project, const plan::StitchPlan& plan) {
  std::map<std::string, int> indexOf;
  for (std::size_t i = 0; i < project.objects.size(); ++i) indexOf.emplace(project.objects[i].id, static_cast<int>(i));
  std::vector<int> owner(plan.stitches.size(), -1);
  for (const plan::OwnerRange& r : plan.owners) {
    auto it = indexOf.find(r.objectId);
    if (it == indexOf.end()) continue;
    // The end is clipped to the plan, and where ranges overlap the later one wins.
    for (std::size_t k = r.start; k < std::min(r.end, owner.size()); ++k) owner[k] = it->second;
  }
  return owner;
}

struct Pile {
  // The first number is the row (y), the second the column (x); swapping them would mirror the
  // reported places.
  HeatKey cell;
  double density;
  double own;  // the thread laid in the cell itself: of equally dense cells, the one on the pile comes first
};

// Finds the densest spots in two passes over the plan. The first sums the thread per cell and
// picks peaks that lie apart, the second finds out whose thread lies around those peaks. Issues
// are then grouped by object, densest first.
void threadPiles(const model::Project& project, const plan::StitchPlan& plan, const std::vector<Sewn>& sewn,
                 std::vector<Issue>& out) {
  std::map<HeatKey, double> laid;
  walkLaidThread(plan.stitches, [&](HeatKey cell, double mm, std::size_t) { laid[cell] += mm; });
  std::vector<Pile> candidates;
  for (const auto& [cell, mm] : neighbourhoodThread(laid)) {
    // The density is taken over the 3 x 3 neighbourhood of 9 square millimetres, so a cell
    // qualifies above 108 mm of thread.
    if (mm / kHeatNeighbourhoodMm2 <= kPileDensity) continue;
    // A cell can be dense through its neighbours alone; it then has no entry of its own and counts
    // as 0.
    auto own = laid.find(cell);
    candidates.push_back({cell, mm / kHeatNeighbourhoodMm2, own == laid.end() ? 0 : own->second});
  }
  if (candidates.empty()) return;
  std::stable_sort(candidates.begin(), candidates.end(), [](const Pile& a, const Pile& b) {
    return a.density != b.density ? a.density > b.density : a.own > b.own;
  });
  std::vector<Pile> taken;
  // Takes peaks greedily from the sorted list, so one broad pile yields its densest cell and not a
  // crowd of cells around it.
  for (const Pile& c : candidates) {
    if (taken.size() >= kPileCellsAtMost) break;
    const bool apart = std::all_of(taken.begin(), taken.end(), [&](const Pile& t) {
      const double dx = t.cell.second - c.cell.second, dy = t.cell.first - c.cell.first;
      // Exactly 5 mm is far enough: cells 3 and 4 apart are both taken, cells 3 and 3 apart (4.24
      // mm) are not.
      return std::sqrt(dx * dx + dy * dy) >= kPileSpacingMm;
    });
    if (apart) taken.push_back(c);
  }

  // Each taken cell goes to the object that laid most thread around it.
  std::map<HeatKey, std::vector<std::size_t>> aroundTaken;
  // Taken cells are at least 5 mm apart, so their neighbourhoods share no cell and each list here
  // holds one entry.
  for (std::size_t t = 0; t < taken.size(); ++t)
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) aroundTaken[{taken[t].cell.first + oy, taken[t].cell.second + ox}].push_back(t);
  const std::vector<int> owner = stitchOwners(project, plan);
  std::vector<std::map<int, double>> share(taken.size());
  walkLaidThread(plan.stitches, [&](HeatKey cell, double mm, std::size_t move) {
    auto it = aroundTaken.find(cell);
    // Thread without a known owner is not credited to an object.
    if (it == aroundTaken.end() || owner[move] < 0) return;
    for (std::size_t t : it->second) share[t][owner[move]] += mm;
  });
  std::vector<int> objectOrder;
  std::map<int, std::vector<std::size_t>> cellsOf;
  for (std::size_t t = 0; t < taken.size(); ++t) {
    int best = -1;
    double bestMm = 0;
    for (const auto& [object, mm] : share[t]) {
      // The map runs by object index, so on equal length the object earlier in the project wins.
      if (mm > bestMm) {
        best = object;
        bestMm = mm;
      }
    }
    // No owned thread around the cell: the object with the nearest stitch takes it, and without
    // stitches the cell is dropped.
    if (best < 0) best = nearestObject(sewn, {double(taken[t].cell.second), double(taken[t].cell.first)});
    if (best < 0) continue;
    if (!cellsOf.count(best)) objectOrder.push_back(best);  // taken runs densest first
    cellsOf[best].push_back(t);
  }
  // Limits the number of objects, not of piles; a reported object still lists its cells in full.
  for (std::size_t k = 0; k < std::min(objectOrder.size(), kPileObjectsAtMost); ++k) {
    const DesignObject& o = project.objects[objectOrder[k]];
    const std::vector<std::size_t>& cells = cellsOf[objectOrder[k]];
    const Pile& densest = taken[cells.front()];
    const Point at{double(densest.cell.second), double(densest.cell.first)};
    const std::string mult = intText(densest.density / kPileMultipleOf);
    if (cells.size() == 1) {
      out.push_back(
          issue(o, "error", "check.threadPile", at, {{"x", intText(at.x)}, {"y", intText(at.y)}, {"mult", mult}}));
      continue;
    }
    // Places are written as x/y, for example "12/5, 30/-4".
    std::string places;
    for (std::size_t t : cells) {
      if (!places.empty()) places += ", ";
      places += intText(taken[t].cell.second) + "/" + intText(taken[t].cell.first);
    }
    out.push_back(issue(o, "error", "check.threadPileGroup", at,
                        {{"n", std::to_string(cells.size())}, {"orte", places}, {"mult", mult}}));
  }
}

// --- Micro series --------------------------------------------------------------

struct MicroRun {
  std::size_t moves = 0;
  std::size_t last = 0;  // index of the last short stitch
};

// Walks the plan once, collecting unbroken series of very short stitches, and reports the longest
// ones.
void microSeries(const model::Project& project, const plan::StitchPlan& plan, const std::vector<Sewn>& sewn,
                 std::vector<Issue>& out) {
  std::vector<MicroRun> kept;
  MicroRun run;
  // Ends the current series, keeps it if it is long enough and starts a new one. It must also run
  // after the loop, or a series reaching the end of the plan would be lost.
  const auto close = [&] {
    if (run.moves >= kMicroRunAtLeast) kept.push_back(run);
    run = {};
  };
  const std::vector<plan::Stitch>& s = plan.stitches;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const Command c = s[i].cmd;
    // Trims, colour changes and the end break a series, and so does a stitch of normal length. A
    // jump matches neither branch, so the series goes on behind it, while the moves to and from
    // the jump are not counted.
    if (c == Command::Trim || c == Command::ColorChange || c == Command::End) {
      close();
    } else if (c == Command::Stitch && s[i - 1].cmd == Command::Stitch) {
      const double dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
      if (std::sqrt(dx * dx + dy * dy) < kMicroStitchMm) {
        ++run.moves;
        run.last = i;
      } else {
        close();
      }
    }
  }
  close();
  // The stable sort leaves series of equal length in sewing order.
  std::stable_sort(kept.begin(), kept.end(), [](const MicroRun& a, const MicroRun& b) { return a.moves > b.moves; });
  for (std::size_t k = 0; k < std::min(kept.size(), kMicroRunsReported); ++k) {
    const Point at{s[kept[k].last].x, s[kept[k].last].y};
    // The owner is found by distance to the last short stitch, not through the plan's owner
    // ranges.
    const int object = nearestObject(sewn, at);
    if (object < 0) continue;
    out.push_back(issue(project.objects[object], "error", "check.microSeries", at,
                        {{"n", std::to_string(kept[k].moves)}, {"x", intText(at.x)}, {"y", intText(at.y)}}));
  }
}

// --- Later per-object checks ---------------------------------------------------

bool inAngleRange(double deg, const BadAngleSetting& b) {
  // A range with from above to runs through 0: from 170 to 10 takes in 175 and 5 but not 90.
  return b.fromDeg <= b.toDeg ? deg >= b.fromDeg && deg <= b.toDeg : deg >= b.fromDeg || deg <= b.toDeg;
}

// Measures how much of an object's thread runs at angles inside the given range, by length. Moves
// under 1 mm are left out of both sums.
void badAngles(const model::Project& project, const std::vector<Sewn>& sewn, const BadAngleSetting& b,
               std::vector<Issue>& out) {
  if (!b.enabled) return;
  for (std::size_t i = 0; i < project.objects.size(); ++i) {
    const DesignObject& o = project.objects[i];
    if (!compile::isStitching(o) || o.mode == "running") continue;
    double total = 0, bad = 0, longest = 0;
    Point at;
    for (const auto& line : sewn[i].lines) {
      for (std::size_t k = 1; k < line.size(); ++k) {
        const Point d = line[k] - line[k - 1];
        const double len = geometry::length(d);
        if (!(len >= kAngleMoveAtLeastMm)) continue;
        total += len;
        // The sign is turned so that angles grow upwards on a canvas whose y points down. Folding
        // to 0..180 makes both directions of a row equal: the moves (1, -1) and (-1, 1) both give
        // 45 degrees.
        double deg = std::fmod(-geometry::radToDeg(num::atan2(d.y, d.x)), 180.0);
        // fmod keeps the sign of its argument, so negative results are shifted into the range.
        if (deg < 0) deg += 180;
        if (!inAngleRange(deg, b)) continue;
        bad += len;
        if (len > longest) {
          longest = len;
          at = geometry::lerp(line[k - 1], line[k], 0.5);
        }
      }
    }
    // The test on total avoids dividing by zero. 30 mm of 100 mm is reported as 30 percent, 20 mm
    // is not. The place is the middle of the longest such move.
    if (total > 0 && bad / total >= kAngleShareReported)
      out.push_back(issue(o, "warn", "check.badAngle", at,
                          {{"pct", intText(100 * bad / total)},
                           {"from", num::numberToText(b.fromDeg)},
                           {"to", num::numberToText(b.toDeg)}}));
  }
}

void longManualStitches(const model::Project& project, const std::vector<Sewn>& sewn, std::vector<Issue>& out) {
  for (std::size_t i = 0; i < project.objects.size(); ++i) {
    const DesignObject& o = project.objects[i];
    // splitLong counts as on when absent, so the rule applies only where it is explicitly false.
    if (o.mode != "manual" || boolOr(o.params, "splitLong", true)) continue;
    // Starting at the limit makes one variable serve as threshold and maximum: at stays empty
    // unless a stitch is longer than 12 mm, and one issue names the longest.
    double longest = kLongManualMm;
    std::optional<Point> at;
    for (const auto& line : sewn[i].lines) {
      for (std::size_t k = 1; k < line.size(); ++k) {
        const double len = geometry::distance(line[k - 1], line[k]);
        if (len > longest) {
          longest = len;
          at = geometry::lerp(line[k - 1], line[k], 0.5);
        }
      }
    }
    if (at) out.push_back(issue(o, "warn", "check.longManual", *at, {{"mm", fixedText(longest, 1)}}));
  }
}

// Answers 0 for no gradient, 2 for a part of exactly 2 and 1 for anything else, a missing part
// included.
int gradientPart(const DesignObject& o) {
  if (o.mode != "fill" || !o.params.contains("gradient") || !o.params["gradient"].is_object()) return 0;
  return numberOr(o.params["gradient"], "part", 1) == 2 ? 2 : 1;
}

void gradientChecks(const model::Project& project, const std::vector<Sewn>& sewn, std::vector<Issue>& out) {
  for (std::size_t i = 0; i < project.objects.size(); ++i) {
    const DesignObject& o = project.objects[i];
    const int part = gradientPart(o);
    if (part == 1) {
      const double a = geometry::degToRad(numberOr(o.params, "angleDeg", 0));
      const Point across{num::sin(a), num::cos(a)};  // normal of the rows (cos a, -sin a)
      double low = INFINITY, high = -INFINITY;
      for (const geometry::Ring& ring : geometry::pathRings(o.path)) {
        for (const Point& p : ring) {
          low = std::min(low, geometry::dot(p, across));
          high = std::max(high, geometry::dot(p, across));
        }
      }
      // The lower limit keeps a spacing of zero or below from breaking the division.
      const double spacing = std::max(0.01, numberOr(o.params, "spacingMm", 0.4));
      // A path without points leaves high below low and counts as 0 rows, which is not reported. A
      // shape 5 mm across the rows at 0.4 mm spacing has 12 rows and is; one of 8 mm is not.
      const double rows = high >= low ? std::floor((high - low) / spacing) : 0;
      if (rows >= 1 && rows <= kGradientRowsAtMost)
        out.push_back(issue(o, "warn", "check.gradientTooSmall", sewn[i].anchor, {{"rows", intText(rows)}}));
    } else if (part == 2 && !o.genId.empty()) {
      // Searching from i on, a hit means the object named by genId does not come before this one
      // in the list. If it comes earlier or is absent, nothing is reported.
      for (std::size_t j = i; j < project.objects.size(); ++j) {
        if (project.objects[j].id == o.genId) {
          out.push_back(issue(o, "warn", "check.gradientOrder", sewn[i].anchor));
          break;
        }
      }
    }
  }
}

// Warns about an applique that follows an object lying inside its outline. The first such object
// is enough, so an applique gets at most one issue.
void appliqueOrder(const model::Project& project, const std::vector<Sewn>& sewn, std::vector<Issue>& out) {
  for (std::size_t i = 0; i < project.objects.size(); ++i) {
    const DesignObject& a = project.objects[i];
    if (a.mode != "applique" || !a.visible) continue;
    const geometry::Rings outline = geometry::pathRings(a.path);
    for (std::size_t j = 0; j < i; ++j) {
      const DesignObject& o = project.objects[j];
      if (!o.visible || !compile::isStitching(o) || o.mode == "applique") continue;
      const Bounds b = geometry::pathBounds(o.path);
      // Tests the centre of the bounds, not the shape: an object that merely reaches into the
      // outline does not count.
      if (!b.empty() && geometry::pointInRings(boundsCentre(b), outline)) {
        out.push_back(issue(a, "warn", "check.appliqueOrder", sewn[i].anchor));
        break;
      }
    }
  }
}

bool compensated(const model::Project& project) {
  return project.positionCompensation.is_object() && boolOr(project.positionCompensation, "enabled", false);
}

}  // namespace

// Missing or mistyped fields keep their defaults. A bound that is not finite discards the whole
// setting, enabled included.
BadAngleSetting badAngleFromJson(const json& j) {
  BadAngleSetting b;
  if (!j.is_object()) return b;
  b.enabled = boolOr(j, "enabled", b.enabled);
  b.fromDeg = numberOr(j, "fromDeg", b.fromDeg);
  b.toDeg = numberOr(j, "toDeg", b.toDeg);
  if (!std::isfinite(b.fromDeg) || !std::isfinite(b.toDeg)) return BadAngleSetting{};
  return b;
}

// Writes a number with a fixed count of decimals from its rounded whole digits, independent of the
// locale.
std::string fixedText(double v, int decimals) {
  if (!std::isfinite(v)) return num::numberToText(v);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double n = num::jsRound(v * scale);
  // Beyond this size the conversion to long long could overflow, so the general number text is
  // used.
  if (std::abs(n) >= 1e18) return num::numberToText(n / scale);
  const long long whole = static_cast<long long>(std::abs(n));
  std::string digits = std::to_string(whole);
  if (decimals > 0) {
    // Pads with zeros so that a digit stands before the point: 0.05 with two decimals has the
    // digits "5", becomes "005" and then "0.05".
    if (digits.size() <= std::size_t(decimals)) digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - std::size_t(decimals), ".");
  }
  // The sign comes from the rounded value, so -0.04 with one decimal reads "0.0" and not "-0.0".
  return (n < 0 ? "-" : "") + digits;
}

CalcResult<std::vector<Issue>> analyzeDesign(const model::Project& project, const BadAngleSetting& badAngle,
                                             const plan::StitchPlan* given, const model::Snap& snap) {
  // Asked for each object before the compile, so an unavailable one ends the analysis with its own
  // error.
  for (const DesignObject& o : project.objects) {
    if (auto available = compile::checkIthAvailable(o); !available) return available.error();
  }
  // Declared outside the branch because the reference below may refer to it until the end of the
  // function.
  plan::StitchPlan compiled;
  if (!given) {
    compile::CompileOptions options;
    options.tieStitches = true;
    auto plan = compile::compileDesign(project, options, snap);
    if (!plan) return plan.error();
    compiled = std::move(*plan);
  }
  const plan::StitchPlan& plan = given ? *given : compiled;
  // With position compensation the stitches come from the plan, otherwise from compiling each
  // object alone, where no tie stitches are requested.
  auto sewn = sewnObjects(project, plan, compensated(project), snap);
  if (!sewn) return sewn.error();

  std::vector<Issue> issues;
  symmetryOverlaps(project, issues);
  perObjectChecks(project, *sewn, issues);
  planNotices(project, plan, issues);
  threadPiles(project, plan, *sewn, issues);
  microSeries(project, plan, *sewn, issues);
  badAngles(project, *sewn, badAngle, issues);
  longManualStitches(project, *sewn, issues);
  gradientChecks(project, *sewn, issues);
  appliqueOrder(project, *sewn, issues);
  return issues;
}

json issuesJson(const std::vector<Issue>& issues) {
  json list = json::array();
  for (const Issue& i : issues) {
    list.push_back({{"objectId", i.objectId},
                    {"severity", i.severity},
                    {"messageKey", i.messageKey},
                    {"messageParams", i.messageParams},
                    {"at", {{"x", i.at.x}, {"y", i.at.y}}}});
  }
  return list;
}

}  // namespace engine::checks
