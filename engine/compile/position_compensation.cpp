/*
 * Shifts stitches to follow the cloth that earlier stitching has pulled in. compensatePositions
 * checks the settings, lets a Compensator work on a copy of the blocks and returns a report. Its
 * run method takes groups of items in sewing order: a group is first displaced by the pull
 * elements collected so far, then its objects add elements of their own, and last its moved
 * stitches go into the stiffness grid, which weakens the pull of later elements. Swapping these
 * steps would let a group be moved or held back by itself. Limits on work, moved points and
 * elements turn excess into an error.
 */
#include "engine/compile/position_compensation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/compile/color_parts.h"
#include "engine/compile/glyph_objects.h"
#include "engine/compile/object_compile.h"
#include "engine/geometry/affine.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/polyline.h"
#include "engine/geometry/keys.h"
#include "engine/geometry/numeric.h"
#include "engine/geometry/region.h"
#include "engine/geometry/ring.h"
#include "engine/geometry/weighted_cache.h"
#include "engine/stitch/fill/cover_thin.h"
#include "engine/stitch/fill/covers.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/satin/generate_satin.h"

namespace engine::compile {

namespace {

using geometry::Bounds;
using geometry::Line;
using model::DesignObject;

constexpr const char* kStage = "position-compensation";
constexpr double kCellMm = 2;
// Caps the grid memory: 256 by 256 nodes, for example, span about 510 mm each way.
constexpr std::size_t kMaxCells = 65536;
constexpr double kDensityRef = 2.5;  // stitch mm per mm² of a dense fill
constexpr double kAcrossShare = 0.05;
constexpr double kJacobianStepMm = 0.02;
// Bounds on the local stretch that checkDeformation accepts: no direction may shrink below half or
// grow beyond one and a half times its length.
constexpr double kMinSingular = 0.5;
constexpr double kMaxSingular = 1.5;
constexpr int kCheckGrid = 9;
constexpr int kMaxSplitDepth = 12;
constexpr double kLengthSlackMm = 0.001;
constexpr double kMidpointOffMm = 0.025;
constexpr double kSatinLimitMm = 8;
constexpr double kSatinFailMm = 8.001;
constexpr double kAreaToleranceMm = 0.12;
constexpr double kMinComponentArea = 0.01;
constexpr double kMinStitchMm = 0.02;
constexpr int kBins = 12;
// Angle limits as cosines: within about 32 degrees of the rows counts as along them, beyond about
// 72 degrees as across.
constexpr double kRowCos = 0.85;
constexpr double kAcrossCos = 0.3;
constexpr double kMinBinMm = 0.1;
constexpr double kMinBinShare = 0.015;
constexpr double kMaxResistance = 3;
constexpr double kWorkPerPiece = 12;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double smoothstep(double x) { return x * x * (3 - 2 * x); }
Point perp(Point a) { return {-a.y, a.x}; }

CalculationError failure(const char* key, const DesignObject* object) {
  CalculationError e{key, "", {}, "", {}};
  e.diagnostic.stage = kStage;
  return object ? toCalculationError(e, kStage, object, true) : e;
}

bool numberIn(const json& v, const char* key, double lo, double hi) {
  if (!v.contains(key) || !v[key].is_number()) return false;
  const double x = v[key].get<double>();
  return std::isfinite(x) && x >= lo && x <= hi;
}

// A source of pull for one stitch direction in one area: a box around center, reaching halfSpan
// along axis and halfAcross at right angles to it. The along and across arrays hold the resistance
// at the negative end, the middle and the positive end, and are consulted only when resisted is
// set. A density of 1 matches the dense reference fill.
struct Element {
  Point center, axis;
  double halfSpan = 0, halfAcross = 0, density = 0;
  bool resisted = false;
  double along[3] = {0, 0, 0}, across[3] = {0, 0, 0};
};

// Counts the work against the budget.
struct Work {
  double units = 0;
  bool over = false;
  // Only raises a flag; the calculation goes on until a caller asks budget, so loops that add work
  // need that check nearby.
  void add(double u) {
    units += u;
    if (units > kMaxCompensationWork) over = true;
  }
};

// The direction tensors of the stitches sewn so far, on the nodes of a 2 mm grid.
class StiffnessGrid {
 public:
  // Works in cell units with a margin around the box. For x from 5 to 21 mm the origin is 1 and
  // nx_ is 12, so the nodes lie from 2 to 24 mm.
  StiffnessGrid(const Bounds& box, Work& work) : work_(work) {
    origin_ = {std::floor(box.minX / kCellMm) - 1, std::floor(box.minY / kCellMm) - 1};
    nx_ = static_cast<int>(std::ceil(box.maxX / kCellMm) - origin_.x) + 2;
    ny_ = static_cast<int>(std::ceil(box.maxY / kCellMm) - origin_.y) + 2;
  }
  bool fits() const {
    return nx_ > 0 && ny_ > 0 && static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) <= kMaxCells;
  }
  // Call only after fits has agreed, and before any deposit or resistance, which index tensors_
  // directly.
  void allocate() { tensors_.assign(static_cast<std::size_t>(nx_) * ny_ * 3, 0); }

  // Deposits (sign +1) or takes out (-1) a run's stitches.
  void deposit(const Line& run, double sign) {
    for (std::size_t i = 1; i < run.size(); ++i) segment(run[i - 1], run[i], sign);
  }

  // Weighted mean of the stitching within rho mm of p, seen in the unit direction d. Dividing by
  // the cell area and kDensityRef makes it relative: a fill of 2.5 mm per mm² along d gives about
  // 1, the same fill at right angles to d about 0.25. With no node in reach the result is 0.
  double resistance(Point p, Point d, double rho) {
    const Point c{p.x / kCellMm - origin_.x, p.y / kCellMm - origin_.y};
    const double r = rho / kCellMm;
    const int x0 = std::max(0, static_cast<int>(std::ceil(c.x - r))),
              x1 = std::min(nx_ - 1, static_cast<int>(std::floor(c.x + r)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(c.y - r))),
              y1 = std::min(ny_ - 1, static_cast<int>(std::floor(c.y + r)));
    double sum = 0, weights = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        work_.add(1);
        const double dist = std::hypot(x - c.x, y - c.y) * kCellMm;
        if (dist > rho) continue;
        const double q = 1 - (dist / rho) * (dist / rho);
        const double w = q * q;
        const double* t = &tensors_[(static_cast<std::size_t>(y) * nx_ + x) * 3];
        sum += w * (d.x * d.x * t[0] + 2 * d.x * d.y * t[1] + d.y * d.y * t[2]);
        weights += w;
      }
    }
    return weights > 0 ? sum / (weights * kCellMm * kCellMm * kDensityRef) : 0;
  }

 private:
  Work& work_;
  Point origin_;
  int nx_ = 0, ny_ = 0;
  std::vector<double> tensors_;  // xx, xy, yy per node

  // Spreads the weight over the four surrounding nodes by nearness: at (3.25, 5.5) they get 0.375,
  // 0.125, 0.375 and 0.125. Shares that fall outside the grid are dropped.
  void add(Point c, double w, const double t[3]) {
    const int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
    const double fx = c.x - x, fy = c.y - y;
    const double share[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int nodes[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
    for (int k = 0; k < 4; ++k) {
      const int nxk = nodes[k][0], nyk = nodes[k][1];
      if (nxk < 0 || nyk < 0 || nxk >= nx_ || nyk >= ny_) continue;
      double* node = &tensors_[(static_cast<std::size_t>(nyk) * nx_ + nxk) * 3];
      for (int i = 0; i < 3; ++i) node[i] += w * share[k] * t[i];
    }
  }

  void segment(Point a, Point b, double sign) {
    const double len = geometry::distance(a, b);
    if (len <= 0) return;
    const Point u = (b - a) * (1 / len);
    // A quarter of the stiffness is the same in all directions and three quarters lie along the
    // stitch, so a horizontal stitch gives xx = 1, xy = 0, yy = 0.25.
    const double t[3] = {0.25 + 0.75 * u.x * u.x, 0.75 * u.x * u.y, 0.25 + 0.75 * u.y * u.y};
    const Point ca{a.x / kCellMm - origin_.x, a.y / kCellMm - origin_.y};
    const Point cb{b.x / kCellMm - origin_.x, b.y / kCellMm - origin_.y};
    // Cut at every cell border the segment crosses.
    std::vector<double> cuts{0, 1};
    const auto borders = [&](double from, double to) {
      if (from == to) return;
      const double lo = std::min(from, to), hi = std::max(from, to);
      // Going from 1.5 to 3.5 crosses 2 and 3, which adds the fractions 0.25 and 0.75. The ends
      // are excluded because cuts already holds 0 and 1.
      for (double k = std::floor(lo) + 1; k < hi; k += 1) cuts.push_back((k - from) / (to - from));
    };
    borders(ca.x, cb.x);
    borders(ca.y, cb.y);
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 1; i < cuts.size(); ++i) {
      const double piece = (cuts[i] - cuts[i - 1]) * len;
      if (piece <= 0) continue;
      work_.add(kWorkPerPiece);
      const Point p0 = geometry::lerp(ca, cb, cuts[i - 1]), p1 = geometry::lerp(ca, cb, cuts[i]);
      // Simpson weights 1/6, 4/6, 1/6. Inside one cell the bilinear shares are quadratic along a
      // straight line, so this integral is exact; across a cell border it would not be, which is
      // why the segment is cut first.
      add(p0, sign * piece / 6, t);
      add(geometry::lerp(p0, p1, 0.5), sign * 4 * piece / 6, t);
      add(p1, sign * piece / 6, t);
    }
  }
};

// The cover and underlay runs an object sews when alone.
struct Sewn {
  std::vector<Line> cover, underlay;
};

std::size_t pointCount(const std::vector<Line>& lines) {
  std::size_t n = 0;
  for (const Line& l : lines) n += l.size();
  return n;
}

// The cover and underlay runs of the object compiled alone; remembered by
// what they depend on.
Sewn sewnAlone(const DesignObject& o, const stitch::fill::ObjectList& later, const model::Snap& snap) {
  // Static, so entries outlive a single compile. Anything that can change the result has to enter
  // the key, or a stale cover is returned. The later objects matter only to a cover-thin fill, so
  // other entries stay valid when those change.
  static geometry::WeightedCache<Sewn> cache(256, 16u << 20);
  const stitch::fill::FillParams fillParams = stitch::fill::readFillParams(o.params);
  const bool coverThin = o.mode == "fill" && fillParams.coverThin;
  const std::string key = o.mode + "\n" + geometry::pathKey(o.path) + "\n" + o.params.dump() + "\n" +
                          std::to_string(snap.maxSatinStitchMm) + "\n" + (o.raw.contains("stitchSource") ? o.id : "") +
                          "\n" + (coverThin ? stitch::fill::coverSignature(later) : "-");
  if (const Sewn* hit = cache.find(key)) return *hit;
  Sewn sewn;
  // Tested before the mode, so a stitch-font object is read from its glyph items whatever its
  // mode. If glyphItems fails, the cover stays empty and addElements adds no pull for the object.
  if (hasStitchSource(o)) {
    if (auto items = glyphItems(o)) {
      for (const PlanItem& i : *items) {
        if (i.isRun()) sewn.cover.push_back(i.points);
      }
    }
  } else if (o.mode == "fill") {
    stitch::fill::FillContext ctx;
    ctx.maxSatinStitchMm = snap.maxSatinStitchMm;
    ctx.captureCover = [&](const std::vector<Line>& runs) {
      sewn.cover.insert(sewn.cover.end(), runs.begin(), runs.end());
    };
    ctx.captureUnderlay = [&](const std::vector<Line>& runs) {
      sewn.underlay.insert(sewn.underlay.end(), runs.begin(), runs.end());
    };
    if (coverThin) {
      (void)stitch::fill::coverThinFill(o, later, ctx);
    } else {
      (void)stitch::fill::generateFill(o.path, fillParams, ctx);
    }
  } else if (o.mode == "satin") {
    // Modes other than fill and satin fall through with empty lists: a plain running or quilt
    // object is moved, but exerts no pull.
    const auto p = stitch::satin::readSatinParams(o.params, snap.maxSatinStitchMm);
    for (const stitch::satin::SatinPiece& piece : stitch::satin::satinPieces(o.path, p, {}).pieces) {
      sewn.cover.push_back(piece.cover);
      sewn.underlay.insert(sewn.underlay.end(), piece.underlay.begin(), piece.underlay.end());
    }
  }
  cache.insert(key, sewn, 48 * (pointCount(sewn.cover) + pointCount(sewn.underlay)));
  return sewn;
}

double paramNumber(const DesignObject& o, const char* key, double fallback) {
  return o.params.contains(key) && o.params[key].is_number() ? o.params[key].get<double>() : fallback;
}

// A group of consecutive items moved together: one object, or the glyphs
// of one stitch-font text, which move rigidly.
struct Group {
  std::vector<std::pair<std::size_t, std::size_t>> items;  // (block, item)
  std::vector<const DesignObject*> objects;
  bool rigid = false;
};

struct Moved {
  double maxShift = 0;
  Point from, to;
  Bounds bounds;
  bool any = false;
};

// Keeps references to project, settings and snap and pointers into project.objects, so these must
// outlive it and the object list must not change meanwhile. current_ is the object an error is
// reported for, so it has to be set before a step that can fail; until then errors name no object.
class Compensator {
 public:
  Compensator(const model::Project& project, const PositionSettings& s, const model::Snap& snap)
      : project_(project), s_(s), snap_(snap) {
    for (const DesignObject& o : project.objects) byId_[o.id] = &o;
  }

  CalcStatus run(std::vector<ColorBlock>& blocks);
  json reportObjects() const;

 private:
  const model::Project& project_;
  const PositionSettings& s_;
  const model::Snap& snap_;
  std::map<std::string, const DesignObject*> byId_;
  std::vector<Element> elements_;
  Work work_;
  std::size_t movedPoints_ = 0;
  std::vector<std::string> order_;  // objects in the order they were moved
  std::map<std::string, Moved> moved_;
  const DesignObject* current_ = nullptr;

  CalculationError fail(const char* key) const { return failure(key, current_); }
  CalcStatus budget() const {
    if (work_.over || movedPoints_ > kMaxMovedPoints || elements_.size() > kMaxPullElements) {
      return fail("position.error.tooLarge");
    }
    return Ok{};
  }

  Point displace(Point p);
  CalcStatus checkDeformation(Point p);
  CalcResult<Line> movePlainRun(const Line& run, const DesignObject& o, bool check);
  std::vector<Group> groupsOf(const std::vector<ColorBlock>& blocks) const;
  CalcStatus moveGroup(std::vector<ColorBlock>& blocks, const Group& g);
  CalcStatus addElements(const DesignObject& o, StiffnessGrid& grid);
  void freeze(Element& e, StiffnessGrid& grid) const;
  void note(const DesignObject& o, Point from, Point to);
};

// Blends from the middle value t[1] at x = 0 to the end value at half and beyond. A resistance of
// 1 halves the pull, and the cap of 3 leaves a quarter of it.
double resistanceFactor(const double t[3], double x, double half, bool resisted) {
  if (!resisted) return 1;
  const double end = x < 0 ? t[0] : t[2];
  const double k = t[1] + (end - t[1]) * smoothstep(clamp01(std::abs(x) / std::max(0.01, half)));
  return 1 / (1 + k);
}

// Applies the elements one after another, each to the position left by those before it, so their
// order affects the result. The pull goes toward the element's centre and fades to nothing at
// rangeMm outside its box.
Point Compensator::displace(Point p) {
  Point q = p;
  work_.add(static_cast<double>(elements_.size()));
  for (const Element& e : elements_) {
    const Point rel = q - e.center, across = perp(e.axis);
    const double a = geometry::dot(rel, e.axis), c = geometry::dot(rel, across);
    const double r2 = a * a + c * c;
    // At the centre a * a / r2 would divide by zero, and there is nothing to pull.
    if (r2 < 1e-16) continue;
    const double g = std::hypot(std::max(0.0, std::abs(a) - e.halfSpan), std::max(0.0, std::abs(c) - e.halfAcross));
    const double f = 1 - smoothstep(clamp01(g / s_.rangeMm));
    const double h = s_.strengthPct / 100 * std::clamp(e.density, 0.0, 2.0) * f;
    // At strengthPct 5 and density 1, a point on the axis 10 mm from the centre, inside the box
    // and without resistance, moves 0.5 mm inward. Away from the axis the factor a * a / r2
    // reduces this.
    const double u =
        -std::clamp(a, -e.halfSpan, e.halfSpan) * h * a * a / r2 * resistanceFactor(e.along, a, e.halfSpan, e.resisted);
    const double m = std::min(e.halfAcross, e.halfSpan);
    const double v = -kAcrossShare * std::clamp(c, -m, m) * h * resistanceFactor(e.across, c, e.halfAcross, e.resisted);
    q = q + e.axis * u + across * v;
  }
  Point shift = q - p;
  const double len = geometry::length(shift);
  // The limit applies to the summed shift, whose direction is kept.
  if (len > s_.maxShiftMm) shift = shift * (s_.maxShiftMm / len);
  return p + shift;
}

// Estimates the Jacobian of displace at p by central differences. t is the sum of the squared
// singular values and det their product, which yields both: with no shift, t = 2 and det = 1 give
// s1 = s2 = 1. A determinant of zero or less means the cloth would collapse or fold; the negated
// test also catches NaN.
CalcStatus Compensator::checkDeformation(Point p) {
  if (elements_.empty()) return Ok{};
  const Point dx{kJacobianStepMm, 0}, dy{0, kJacobianStepMm};
  const Point jx = (displace(p + dx) - displace(p - dx)) * (1 / (2 * kJacobianStepMm));
  const Point jy = (displace(p + dy) - displace(p - dy)) * (1 / (2 * kJacobianStepMm));
  const double det = jx.x * jy.y - jy.x * jx.y;
  const double t = jx.x * jx.x + jx.y * jx.y + jy.x * jy.x + jy.y * jy.y;
  const double root = std::sqrt(std::max(0.0, t * t - 4 * det * det));
  const double s1 = std::sqrt((t + root) / 2), s2 = std::sqrt(std::max(0.0, (t - root) / 2));
  if (!std::isfinite(t) || !std::isfinite(det) || !(det > 0) || s1 > kMaxSingular || s2 < kMinSingular) {
    return fail("position.error.deformation");
  }
  return budget();
}

void Compensator::note(const DesignObject& o, Point from, Point to) {
  auto [it, fresh] = moved_.try_emplace(o.id);
  if (fresh) order_.push_back(o.id);
  Moved& m = it->second;
  const double d = geometry::distance(from, to);
  // The any flag lets the first point in even when its shift is 0, so an unmoved object still gets
  // its from and to points.
  if (!m.any || d > m.maxShift) {
    m.maxShift = d;
    m.from = from;
    m.to = to;
  }
  m.any = true;
  m.bounds.add(to);
}

// Moves one run, adding points where a moved stitch becomes too long or bends. The run must not be
// empty, since its front is read at once. With check set, each placed point is also tested for
// deformation, which costs four more displace calls.
CalcResult<Line> Compensator::movePlainRun(const Line& run, const DesignObject& o, bool check) {
  const bool dense = o.mode == "fill" || o.mode == "satin";
  const bool satinLike =
      o.mode == "satin" || (o.mode == "fill" && stitch::fill::readFillParams(o.params).pattern == "satin");
  const bool lengthLimited = dense || o.mode == "running" || o.mode == "quilt";
  const double stitchLen = paramNumber(o, "stitchLenMm", 2.5);
  Line out;
  const auto place = [&](Point p) -> CalcResult<Point> {
    const Point q = displace(p);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return fail("position.error.deformation");
    if (check) {
      if (auto d = checkDeformation(p); !d) return d.error();
    }
    ++movedPoints_;
    note(o, p, q);
    return q;
  };
  // Places the end of the stitch p0 -> p1, splitting it while it grows too long or bends.
  std::function<CalcStatus(Point, Point, Point, Point, double, int)> sew = [&](Point p0, Point q0, Point p1, Point q1,
                                                                               double limit, int depth) -> CalcStatus {
    const double movedLen = geometry::distance(q0, q1);
    // Fill and satin stitches are split for length alone. Others are also split when the moved
    // midpoint lies more than 0.025 mm off the straight stitch, so that a long stitch follows the
    // bent path.
    bool split = movedLen > limit + kLengthSlackMm;
    Point pm{}, qm{};
    if (split || !dense) {
      pm = geometry::lerp(p0, p1, 0.5);
      auto placed = place(pm);
      if (!placed) return placed.error();
      qm = *placed;
      if (!dense && !split) {
        const double t = std::clamp(geometry::projectOnSegment(qm, q0, q1), 0.0, 1.0);
        split = geometry::distance(qm, geometry::lerp(q0, q1, t)) > kMidpointOffMm;
      }
    }
    if (!split) {
      // Only the end is appended; the start is already in out, from the first point or the stitch
      // before.
      out.push_back(q1);
      return Ok{};
    }
    if (depth >= kMaxSplitDepth) return fail("position.error.deformation");
    if (auto a = sew(p0, q0, pm, qm, limit, depth + 1); !a) return a;
    return sew(pm, qm, p1, q1, limit, depth + 1);
  };
  auto first = place(run.front());
  if (!first) return first.error();
  out.push_back(*first);
  for (std::size_t i = 1; i < run.size(); ++i) {
    const Point p0 = run[i - 1], p1 = run[i];
    const Point q0 = out.back();
    auto q1 = place(p1);
    if (!q1) return q1.error();
    const double before = geometry::distance(p0, p1), after = geometry::distance(q0, *q1);
    // Fails only when the move itself lengthens the stitch past the limit; one that was already
    // longer and did not grow is accepted.
    if (satinLike && after > kSatinFailMm && after > before) return fail("position.error.satin");
    // No stitch is held to less than its original length. A 2.5 mm running stitch that grows to
    // 2.6 mm exceeds 2.5 plus the slack and is split; modes without a length limit get infinity
    // and split only for bending.
    const double limit = dense           ? std::max(kSatinLimitMm, before)
                         : lengthLimited ? std::max(stitchLen, before)
                                         : INFINITY;
    if (auto done = sew(p0, q0, p1, *q1, limit, 0); !done) return done.error();
    if (auto b = budget(); !b) return b.error();
  }
  return out;
}

// Relies on owners running parallel to items. A group ends where the key changes, so an object
// sewn again after another one forms a second group. Items whose owner is unknown are skipped and
// stay where they are.
std::vector<Group> Compensator::groupsOf(const std::vector<ColorBlock>& blocks) const {
  std::vector<Group> groups;
  std::string lastKey;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t k = 0; k < blocks[b].items.size(); ++k) {
      const auto it = byId_.find(blocks[b].owners[k]);
      if (it == byId_.end()) continue;
      const DesignObject* o = it->second;
      std::string key = o->id;
      const bool glyph = hasStitchSource(*o);
      if (glyph) {
        const std::string group = colorGroupOf(*o).empty() ? o->genId : colorGroupOf(*o);
        if (!group.empty()) key = "\n" + group;
      }
      if (groups.empty() || key != lastKey) {
        groups.push_back({{}, {}, glyph});
        lastKey = key;
      }
      Group& g = groups.back();
      g.items.push_back({b, k});
      if (std::find(g.objects.begin(), g.objects.end(), o) == g.objects.end()) g.objects.push_back(o);
    }
  }
  return groups;
}

CalcStatus Compensator::moveGroup(std::vector<ColorBlock>& blocks, const Group& g) {
  current_ = g.objects.front();
  Bounds box;
  for (const auto& [b, k] : g.items) {
    for (const Point& p : blocks[b].items[k].points) box.add(p);
  }
  if (box.empty()) return Ok{};
  // Text takes one shift, measured at the centre of its box, so letters keep their shape and
  // spacing. Literal commands get the same shift to stay in step with the points.
  if (g.rigid) {
    const Point centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
    const Point shift = displace(centre) - centre;
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return fail("position.error.deformation");
    for (const auto& [b, k] : g.items) {
      PlanItem& item = blocks[b].items[k];
      const DesignObject& o = *byId_.at(blocks[b].owners[k]);
      current_ = &o;
      for (Point& p : item.points) {
        note(o, p, p + shift);
        p = p + shift;
      }
      for (plan::Stitch& st : item.literalCommands) {
        st.x += shift.x;
        st.y += shift.y;
      }
      movedPoints_ += item.points.size();
    }
    return budget();
  }
  // Samples 81 positions over the box, edges included, before any point of the group is changed,
  // so that a distortion between the stitches can be noticed as well.
  for (int i = 0; i < kCheckGrid; ++i) {
    for (int j = 0; j < kCheckGrid; ++j) {
      const Point p{box.minX + box.width() * i / (kCheckGrid - 1), box.minY + box.height() * j / (kCheckGrid - 1)};
      if (auto d = checkDeformation(p); !d) return d;
    }
  }
  for (const auto& [b, k] : g.items) {
    PlanItem& item = blocks[b].items[k];
    if (!item.isRun() || item.points.empty()) continue;
    const DesignObject& o = *byId_.at(blocks[b].owners[k]);
    current_ = &o;
    auto moved = movePlainRun(item.points, o, true);
    if (!moved) return moved.error();
    item.points = std::move(*moved);
    // Splitting may have inserted points, so the old seam indices no longer fit.
    item.routeSeams.clear();
  }
  return Ok{};
}

// Samples the grid once, when the element is made; stitches deposited later do not alter its
// values. rho is 0.3 times the range, kept between 2 and 8 mm, so a range of 10 gives 3 mm and the
// radius never falls below the grid spacing.
void Compensator::freeze(Element& e, StiffnessGrid& grid) const {
  const double rho = std::clamp(0.3 * s_.rangeMm, 2.0, 8.0);
  const Point across = perp(e.axis);
  // Mean resistance in direction d over the box of half-sizes (ha along
  // `axis`, hc across it) around `at`.
  const auto mean = [&](Point at, Point axis, double ha, double hc, Point d) {
    // Samples run from edge to edge: ha = 6 and rho = 3 give four, at -6, -2, 2 and 6. A single
    // sample sits in the middle.
    const int na = std::max(1, static_cast<int>(std::ceil(2 * ha / rho)));
    const int nc = std::max(1, static_cast<int>(std::ceil(2 * hc / rho)));
    const Point side = perp(axis);
    double sum = 0;
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nc; ++j) {
        const double a = na == 1 ? 0 : -ha + 2 * ha * i / (na - 1);
        const double c = nc == 1 ? 0 : -hc + 2 * hc * j / (nc - 1);
        sum += grid.resistance(at + axis * a + side * c, d, rho);
      }
    }
    return sum / (na * nc);
  };
  const auto triple = [&](Point axis, double half, double other, double out[3]) {
    // u is the resistance under the element, m and p that of strips just outside its two ends.
    // Each end value adds its own strip and the weaker of the two; the middle takes their average
    // in place of its own strip.
    const double u = mean(e.center, axis, half, other, axis);
    const double m = mean(e.center - axis * (half + rho / 2), axis, 0, other, axis);
    const double p = mean(e.center + axis * (half + rho / 2), axis, 0, other, axis);
    const double g = std::min(m, p);
    out[0] = std::clamp(u + m + g, 0.0, kMaxResistance);
    out[1] = std::clamp(u + (m + p) / 2 + g, 0.0, kMaxResistance);
    out[2] = std::clamp(u + p + g, 0.0, kMaxResistance);
  };
  triple(e.axis, e.halfSpan, e.halfAcross, e.along);
  triple(across, e.halfAcross, e.halfSpan, e.across);
  e.resisted = std::any_of(std::begin(e.along), std::end(e.along), [](double v) { return v != 0; }) ||
               std::any_of(std::begin(e.across), std::end(e.across), [](double v) { return v != 0; });
}

// The stitch directions that pull: for a plain fill only those along its
// rows (and across them for crosshatch); every stitch otherwise.
bool pulls(const DesignObject& o, Point u) {
  if (o.mode != "fill" || hasStitchSource(o)) return true;
  const auto p = stitch::fill::readFillParams(o.params);
  if (stitch::fill::angleLinesApply(p) || stitch::fill::guideApplies(p) || p.pattern == "contour" ||
      p.pattern == "meander" || p.pattern == "chevron") {
    return true;
  }
  const double a = geometry::degToRad(p.angleDeg);
  const double cosine = std::abs(geometry::dot(u, {num::cos(a), -num::sin(a)}));
  return cosine >= kRowCos || (p.pattern == "crosshatch" && cosine < kAcrossCos);
}

CalcStatus Compensator::addElements(const DesignObject& o, StiffnessGrid& grid) {
  // The objects sewn after it up to the next in-the-hoop object: what a
  // cover-thin fill leaves out.
  stitch::fill::ObjectList later;
  bool after = false;
  for (const DesignObject& other : project_.objects) {
    if (after && other.mode == "ith") break;
    if (after && other.visible && isStitching(other)) later.push_back(&other);
    // Set after the tests above, so the list starts behind o. The comparison is by address, so o
    // has to be an element of project_.objects.
    if (&other == &o) after = true;
  }
  // These runs are generated from the drawn path, not taken from the moved blocks, so they are
  // displaced below before any pull is derived from them.
  const Sewn sewn = sewnAlone(o, later, snap_);
  if (sewn.cover.empty()) return Ok{};
  std::vector<Line> cover, underlay;
  for (const Line& run : sewn.cover) {
    Line moved;
    for (const Point& p : run) moved.push_back(displace(p));
    cover.push_back(std::move(moved));
  }
  for (const Line& run : sewn.underlay) {
    Line moved;
    for (const Point& p : run) moved.push_back(displace(p));
    underlay.push_back(std::move(moved));
  }
  // The areas the cover pulls in: its components, moved.
  const bool glyph = hasStitchSource(o);
  geometry::Rings region = stitch::fill::coverRegion(o, kAreaToleranceMm);
  std::vector<geometry::Rings> components;
  // Without a region only stitch-font objects still pull, with the bounding box of their cover as
  // the area.
  if (region.empty()) {
    if (!glyph) return Ok{};
    Bounds b;
    for (const Line& run : cover) b.add(geometry::pointsBounds(run));
    components.push_back({{{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}});
  } else {
    for (const geometry::RegionPolygon& poly : geometry::regionFromRings(region)) {
      geometry::Rings rings{poly.outline};
      rings.insert(rings.end(), poly.holes.begin(), poly.holes.end());
      components.push_back(std::move(rings));
    }
  }
  std::size_t ringPoints = 0;
  for (const auto& c : components) {
    for (const auto& r : c) ringPoints += r.size();
  }
  if (static_cast<double>(components.size()) * static_cast<double>(ringPoints) >= kMaxCompensationWork) {
    return fail("position.error.tooLarge");
  }
  for (auto& component : components) {
    for (auto& ring : component) {
      for (Point& p : ring) p = displace(p);
    }
    double area = std::abs(geometry::signedArea(component[0]));
    for (std::size_t h = 1; h < component.size(); ++h) area -= std::abs(geometry::signedArea(component[h]));
    // The density below divides by the area, so slivers are dropped.
    if (area < kMinComponentArea) continue;
    struct Bin {
      double length = 0, xx = 0, xy = 0, yy = 0;
      Point weighted;
    };
    Bin bins[kBins];
    double total = 0;
    for (const Line& run : cover) {
      for (std::size_t i = 1; i < run.size(); ++i) {
        const Point d = run[i] - run[i - 1];
        const double l = geometry::length(d);
        if (l < kMinStitchMm || !pulls(o, d * (1 / l))) continue;
        const Point mid = geometry::lerp(run[i - 1], run[i], 0.5);
        if (!glyph && !geometry::pointInRings(mid, component)) continue;
        // Opposite directions fall together: -170 degrees becomes 190 and then 10, in the first
        // 15-degree bin. The min keeps a value rounded up to 180 inside the array.
        double angle = geometry::radToDeg(num::atan2(d.y, d.x));
        angle = std::fmod(angle + 360, 180.0);
        Bin& bin = bins[std::min(kBins - 1, static_cast<int>(angle / (180.0 / kBins)))];
        bin.length += l;
        bin.xx += d.x * d.x / l;
        bin.xy += d.x * d.y / l;
        bin.yy += d.y * d.y / l;
        bin.weighted = bin.weighted + mid * l;
        total += l;
      }
    }
    for (const Bin& bin : bins) {
      // Ignores stray directions: out of 200 mm of stitches, a bin needs at least 3 mm.
      if (bin.length <= 0 || bin.length < std::max(kMinBinMm, kMinBinShare * total)) continue;
      // Main axis of the summed directions. Purely vertical stitches give atan2(0, -length) / 2,
      // which is 90 degrees.
      const double theta = num::atan2(2 * bin.xy, bin.xx - bin.yy) / 2;
      Element e;
      e.axis = {num::cos(theta), num::sin(theta)};
      e.center = bin.weighted * (1 / bin.length);
      double aLo = INFINITY, aHi = -INFINITY, cLo = INFINITY, cHi = -INFINITY;
      for (const auto& ring : component) {
        for (const Point& p : ring) {
          const double a = geometry::dot(p - e.center, e.axis), c = geometry::dot(p - e.center, perp(e.axis));
          aLo = std::min(aLo, a);
          aHi = std::max(aHi, a);
          cLo = std::min(cLo, c);
          cHi = std::max(cHi, c);
        }
      }
      e.halfAcross = std::max(0.05, (cHi - cLo) / 2);
      // Keeps the box from exceeding the component's area. An L shape 20 mm by 20 mm with 200 mm²
      // has a halfAcross of 10 and so a halfSpan of 5 instead of 10.
      e.halfSpan = std::max(0.01, std::min((aHi - aLo) / 2, area / (4 * e.halfAcross)));
      e.density = bin.length / (area * kDensityRef);
      // The object's own underlay resists the pull of its cover, so it counts during freeze and is
      // then taken out again: run deposits the group's complete stitches afterwards, and leaving
      // it in would count it twice.
      for (const Line& run : underlay) grid.deposit(run, 1);
      freeze(e, grid);
      for (const Line& run : underlay) grid.deposit(run, -1);
      elements_.push_back(e);
      if (auto b = budget(); !b) return b;
    }
  }
  return Ok{};
}

// The groups are listed once, before anything moves. Their block and item indices stay valid
// because moving alters points, but not the number or order of items.
CalcStatus Compensator::run(std::vector<ColorBlock>& blocks) {
  Bounds all;
  for (const ColorBlock& b : blocks) {
    for (const PlanItem& i : b.items) {
      for (const Point& p : i.points) all.add(p);
    }
  }
  if (all.empty()) return Ok{};
  StiffnessGrid grid(all, work_);
  if (!grid.fits()) return fail("position.error.tooLarge");
  grid.allocate();
  for (const Group& g : groupsOf(blocks)) {
    const DesignObject& first = *g.objects.front();
    // In-the-hoop and appliqué groups stay put, pull nothing and add no stiffness.
    if (first.mode == "ith" || first.mode == "applique") continue;
    if (auto moved = moveGroup(blocks, g); !moved) return moved;
    for (const DesignObject* o : g.objects) {
      current_ = o;
      // Registration marks and basting frames are moved and still add stiffness below, but exert
      // no pull.
      if (o->registration || o->bastingFrame) continue;
      if (auto added = addElements(*o, grid); !added) return added;
    }
    // Comes after addElements, so that the cover just sewn does not resist its own pull.
    for (const auto& [b, k] : g.items) grid.deposit(blocks[b].items[k].points, 1);
    if (auto b = budget(); !b) return b;
  }
  return Ok{};
}

json pointJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

json Compensator::reportObjects() const {
  json out = json::array();
  for (const std::string& id : order_) {
    const Moved& m = moved_.at(id);
    out.push_back(
        {{"objectId", id},
         {"maxShiftMm", m.maxShift},
         {"from", pointJson(m.from)},
         {"to", pointJson(m.to)},
         {"bounds",
          {{"minX", m.bounds.minX}, {"minY", m.bounds.minY}, {"maxX", m.bounds.maxX}, {"maxY", m.bounds.maxY}}}});
  }
  return out;
}

}  // namespace

// Accepts modelVersion 1 only, and strength 0 to 10, range 1 to 100 and shift 0.1 to 3 with the
// ends included. Values outside are refused, not clamped.
CalcResult<PositionSettings> validatePositionSettings(const json& v) {
  const auto invalid = [] { return failure("position.error.settings", nullptr); };
  if (!v.is_object() || !v.contains("modelVersion") || !v["modelVersion"].is_number() ||
      v["modelVersion"].get<double>() != 1 || !v.contains("enabled") || !v["enabled"].is_boolean() ||
      !numberIn(v, "strengthPct", 0, 10) || !numberIn(v, "rangeMm", 1, 100) || !numberIn(v, "maxShiftMm", 0.1, 3)) {
    return invalid();
  }
  PositionSettings s;
  s.enabled = v["enabled"].get<bool>();
  s.strengthPct = v["strengthPct"].get<double>();
  s.rangeMm = v["rangeMm"].get<double>();
  s.maxShiftMm = v["maxShiftMm"].get<double>();
  return s;
}

// An empty optional means compensation is off, a report that it was applied, and an error that the
// blocks were left alone.
CalcResult<std::optional<json>> compensatePositions(const model::Project& project, std::vector<ColorBlock>& blocks,
                                                    bool multiHoop, const model::Snap& snap) {
  const json& v = project.positionCompensation;
  if (!v.is_object() || !v.contains("enabled") || v["enabled"] != true) return std::optional<json>{};
  auto settings = validatePositionSettings(v);
  if (!settings) return settings.error();
  if (multiHoop) return failure("position.error.multihoop", nullptr);
  json report = {{"modelVersion", 1},
                 {"settings",
                  {{"modelVersion", 1},
                   {"enabled", true},
                   {"strengthPct", settings->strengthPct},
                   {"rangeMm", settings->rangeMm},
                   {"maxShiftMm", settings->maxShiftMm}}},
                 {"objects", json::array()}};
  // Strength 0 still counts as enabled: it yields a report with no objects and leaves the blocks
  // untouched.
  if (settings->strengthPct == 0) return std::optional<json>{report};
  // Moved on a copy, so that a failure leaves the blocks as they were.
  std::vector<ColorBlock> moved = blocks;
  Compensator c(project, *settings, snap);
  if (auto done = c.run(moved); !done) return done.error();
  blocks = std::move(moved);
  report["objects"] = c.reportObjects();
  return std::optional<json>{report};
}

}  // namespace engine::compile
