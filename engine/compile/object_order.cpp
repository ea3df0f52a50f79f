#include "engine/compile/object_order.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "engine/compile/design_compile.h"
#include "engine/geometry/box_tree.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/ith/ith_motifs.h"
#include "engine/model/defaults.h"
#include "engine/model/satin_width.h"
#include "engine/stitch/fill/fill_params.h"
#include "engine/stitch/fill/order.h"
#include "engine/stitch/running.h"

namespace engine::compile {

namespace {

using geometry::Bounds;
using geometry::Point;
using model::DesignObject;
using model::Project;

constexpr double kReachGrowMm = 0.1;
constexpr double kTravelTieMm = 1e-6;
constexpr double kFlattenMm = 0.05;
constexpr double kFillReachMm = 0.3;  // a fill's own reach beyond its pull
constexpr double kFillClearMm = 0.2;  // its stitches' clearance from the other's path
constexpr double kFillStitchGapMm = 0.5;
constexpr std::size_t kMaxFillTests = 4096;

double numberOr(const json& j, const char* key, double fallback) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

bool flag(const json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_boolean() && j[key].get<bool>();
}
bool stitching(const DesignObject& o) { return o.visible && o.mode != "none"; }
bool isPatch(const DesignObject& o) {
  return o.visible && !o.registration && o.mode == "applique" && flag(o.params, "isPatch");
}

// Patches are fixed when the design sews them grouped, phase by phase.
std::vector<char> groupedPatches(const Project& p) {
  std::vector<char> fixed(p.objects.size(), 0);
  if (!flag(p.raw, "bundlePatches")) return fixed;
  std::size_t count = 0;
  for (const DesignObject& o : p.objects) count += isPatch(o);
  if (count < 2) return fixed;
  for (std::size_t i = 0; i < p.objects.size(); ++i) fixed[i] = isPatch(p.objects[i]);
  return fixed;
}

Bounds grown(Bounds b, double d) {
  if (b.empty()) return b;
  b.minX -= d;
  b.minY -= d;
  b.maxX += d;
  b.maxY += d;
  return b;
}

Point centre(const Bounds& b) { return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; }

// Items that have a group key move among the slots of keyed items, grouped
// by key in the order of each key's first item; unkeyed items keep their slots.
template <typename T>
std::vector<T> groupStably(const std::vector<T>& items, const std::vector<std::optional<std::string>>& keys) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<T>> members;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!keys[i]) continue;
    if (!members.count(*keys[i])) order.push_back(*keys[i]);
    members[*keys[i]].push_back(items[i]);
  }
  std::vector<T> grouped;
  for (const std::string& k : order) grouped.insert(grouped.end(), members[k].begin(), members[k].end());
  std::vector<T> out = items;
  std::size_t next = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (keys[i]) out[i] = grouped[next++];
  }
  return out;
}

// An appliqué moves in front of the earliest earlier object lying on it (its
// bounds' centre inside the appliqué's outline), until nothing moves.
void repairApplique(const Project& p, std::vector<std::size_t>& order) {
  const std::size_t n = order.size();
  std::vector<geometry::Rings> outlines(p.objects.size());
  std::vector<Point> centres(p.objects.size());
  for (std::size_t i : order) {
    const DesignObject& o = p.objects[i];
    if (o.mode == "applique") outlines[i] = geometry::pathRings(o.path);
    centres[i] = centre(geometry::pathBounds(o.path));
  }
  for (std::size_t moves = 0; moves < n * n; ++moves) {
    bool moved = false;
    for (std::size_t k = 0; k < n && !moved; ++k) {
      const DesignObject& a = p.objects[order[k]];
      if (a.mode != "applique" || !stitching(a) || a.registration) continue;
      for (std::size_t j = 0; j < k; ++j) {
        const DesignObject& o = p.objects[order[j]];
        if (!stitching(o) || o.mode == "applique" || !geometry::pointInRings(centres[order[j]], outlines[order[k]]))
          continue;
        std::rotate(order.begin() + static_cast<std::ptrdiff_t>(j), order.begin() + static_cast<std::ptrdiff_t>(k),
                    order.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        moved = true;
        break;
      }
    }
    if (!moved) return;
  }
}

void bastingFirst(const Project& p, std::vector<std::size_t>& order) {
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return p.objects[i].bastingFrame; });
}

std::vector<std::string> idsOf(const Project& p, const std::vector<std::size_t>& order) {
  std::vector<std::string> ids;
  for (std::size_t i : order) ids.push_back(p.objects[i].id);
  return ids;
}

std::vector<std::size_t> identity(std::size_t n) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  return order;
}

Project reordered(const Project& p, const std::vector<std::size_t>& order) {
  Project out = p;
  out.objects.clear();
  for (std::size_t i : order) out.objects.push_back(p.objects[i]);
  return out;
}

// Where each object's stitches begin, end and reach in a plan.
struct Sewn {
  std::optional<Point> first, last;
  Bounds extent;
  std::vector<Point> points;
};

std::map<std::string, Sewn> sewnOf(const plan::StitchPlan& plan) {
  std::map<std::string, Sewn> out;
  for (const plan::OwnerRange& r : plan.owners) {
    if (r.objectId.empty() || r.end <= r.start) continue;
    Sewn& s = out[r.objectId];
    const auto at = [&](std::size_t i) { return Point{plan.stitches[i].x, plan.stitches[i].y}; };
    if (!s.first) s.first = at(r.start);
    s.last = at(r.end - 1);
    for (std::size_t i = r.start; i < r.end; ++i) {
      s.extent.add(at(i));
      if (plan.stitches[i].cmd == plan::Command::Stitch) s.points.push_back(at(i));
    }
  }
  return out;
}

// A fill's pull compensation: its millimetres plus its percentage of the
// longer side of its bounds.
double fillPull(const DesignObject& o, const Bounds& bounds) {
  const stitch::fill::FillParams f = stitch::fill::readFillParams(o.params);
  return f.pullCompMm + std::max(bounds.width(), bounds.height()) * f.pullCompPct / 100;
}

// How far an object reaches beyond its path: half a satin's (or an
// appliqué's satin cover's) width, half a decorated running stitch's
// style width, or a fill's pull compensation.
double styleReach(const DesignObject& o, const Bounds& bounds) {
  const json& params = o.params;
  if (o.mode == "satin") return model::satinHalfExtent(params);
  if (o.mode == "applique") {
    const json& d = model::modeDefaults("applique");
    const bool satin = !params.contains("coverStitch") || params["coverStitch"] == "satin";
    return satin ? numberOr(params, "coverWidthMm", d["coverWidthMm"].get<double>()) / 2 : 0;
  }
  if (o.mode == "running") {
    const stitch::RunningStyle style = stitch::readRunningParams(params, model::defaultSnap()).style;
    const bool wide = style.kind == stitch::RunningStyle::Kind::Chain ||
                      style.kind == stitch::RunningStyle::Kind::Rope || style.kind == stitch::RunningStyle::Kind::Cross;
    return wide ? std::max(0.0, style.widthMm) / 2 : 0;
  }
  if (o.mode == "fill") return fillPull(o, bounds);
  return 0;
}

// What the optimiser knows of one object: its reach, its path as segments,
// where its stitches begin and end, and whether those ends are fixed.
struct ObjectShape {
  Bounds reach;
  geometry::BoxTree tree;
  std::optional<Point> first, last;
  std::vector<Point> stitches;
  bool fixedEnds = false;
  bool plainFill = false;  // a fill of closed sub-paths, not from a stitch font
  double pull = 0;
  Point firstAnchor;
};

ObjectShape shapeOf(const DesignObject& o, const Sewn* sewn) {
  ObjectShape s;
  const Bounds bounds = geometry::pathBounds(o.path);
  s.reach = grown(bounds, kReachGrowMm + styleReach(o, bounds));
  std::vector<geometry::Segment> segments;
  for (const model::Subpath& sub : o.path.subpaths) {
    const std::vector<Point> pts = geometry::flattenSubpath(sub, kFlattenMm);
    for (std::size_t k = 1; k < pts.size(); ++k) segments.push_back({pts[k - 1], pts[k]});
    if (sub.closed && pts.size() > 2) segments.push_back({pts.back(), pts.front()});
  }
  s.tree = geometry::BoxTree(std::move(segments));
  if (sewn) {
    s.reach.add(grown(sewn->extent, kReachGrowMm));
    s.first = sewn->first;
    s.last = sewn->last;
    s.stitches = sewn->points;
  }
  const bool fromFont = o.raw.contains("stitchSource") && o.raw["stitchSource"].is_object();
  s.fixedEnds = o.startLocked || fromFont || o.mode == "manual";
  s.plainFill =
      o.mode == "fill" && !fromFont && !o.path.subpaths.empty() &&
      std::all_of(o.path.subpaths.begin(), o.path.subpaths.end(), [](const model::Subpath& sub) { return sub.closed; });
  if (s.plainFill) s.pull = fillPull(o, bounds);
  for (const model::Subpath& sub : o.path.subpaths) {
    if (!sub.anchors.empty()) {
      s.firstAnchor = sub.anchors.front().p;
      break;
    }
  }
  return s;
}

// The shortest distance between the segments of two trees (branch and bound
// over pairs of nodes); infinite when either is empty.
double treeGap(const geometry::BoxTree& a, const geometry::BoxTree& b) {
  double best = std::numeric_limits<double>::infinity();
  if (a.empty() || b.empty()) return best;
  const auto& na = a.nodes();
  const auto& nb = b.nodes();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{0, 0}};
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    const auto& x = na[i];
    const auto& y = nb[j];
    if (geometry::boxDistance(x.box, y.box) >= best) continue;
    if (x.count > 0 && y.count > 0) {
      for (std::uint32_t p = x.first; p < x.first + x.count; ++p) {
        for (std::uint32_t q = y.first; q < y.first + y.count; ++q) {
          Point u, v;
          best = std::min(
              best, geometry::segmentSegmentDistance(a.segments()[a.order()[p]], b.segments()[b.order()[q]], &u, &v));
        }
      }
    } else if (x.count == 0 && (y.count > 0 || x.box.width() + x.box.height() >= y.box.width() + y.box.height())) {
      stack.push_back({x.left, j});
      stack.push_back({x.right, j});
    } else {
      stack.push_back({i, y.left});
      stack.push_back({i, y.right});
    }
  }
  return best;
}

// Two fills that do not touch may trade places though their boxes meet:
// their paths farther apart than both reaches, neither's first anchor inside
// the other, and each one's stitches clear of the other's path and of the
// other's stitches.
bool fillsApart(const ObjectShape& a, const ObjectShape& b) {
  if (!a.plainFill || !b.plainFill) return false;
  const double reachA = kFillReachMm + a.pull, reachB = kFillReachMm + b.pull;
  if (treeGap(a.tree, b.tree) <= reachA + reachB) return false;
  const auto inside = [](const geometry::BoxTree& t, Point p) {
    // Even-odd count of the path's segments crossed by a ray to +x.
    bool in = false;
    for (const geometry::Segment& s : t.segments()) {
      if ((s.a.y > p.y) != (s.b.y > p.y) && p.x < s.a.x + (p.y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y)) in = !in;
    }
    return in;
  };
  if (inside(b.tree, a.firstAnchor) || inside(a.tree, b.firstAnchor)) return false;
  for (Point q : a.stitches) {
    if (b.tree.nearest(q).distance <= reachB + kFillClearMm) return false;
  }
  for (Point q : b.stitches) {
    if (a.tree.nearest(q).distance <= reachA + kFillClearMm) return false;
  }
  std::vector<geometry::Segment> dots;
  for (Point q : b.stitches) dots.push_back({q, q});
  if (dots.empty() || a.stitches.empty()) return true;
  const geometry::BoxTree others(std::move(dots));
  for (Point q : a.stitches) {
    if (others.nearest(q).distance <= kFillStitchGapMm) return false;
  }
  return true;
}

}  // namespace

TravelMeasure planTravel(const plan::StitchPlan& plan) {
  TravelMeasure m;
  for (std::size_t i = 1; i < plan.stitches.size(); ++i) {
    if (plan.stitches[i].cmd != plan::Command::Jump) continue;
    m.travelMm +=
        geometry::distance({plan.stitches[i - 1].x, plan.stitches[i - 1].y}, {plan.stitches[i].x, plan.stitches[i].y});
  }
  m.trims = static_cast<int>(plan.stats.trimCount);
  return m;
}

ColorOrder sortObjectsByColor(const Project& p) {
  const std::size_t n = p.objects.size();
  std::vector<std::size_t> given = identity(n);
  if (std::any_of(p.objects.begin(), p.objects.end(), [](const DesignObject& o) { return o.mode == "ith"; })) {
    return {idsOf(p, given), false};
  }
  const std::vector<char> patches = groupedPatches(p);
  const auto fixed = [&](std::size_t i) { return p.objects[i].registration || patches[i]; };
  // Units: runs of consecutive objects sharing a group id.
  std::vector<std::vector<std::size_t>> units;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& g = p.objects[i].groupId;
    if (i > 0 && !g.empty() && g == p.objects[i - 1].groupId) units.back().push_back(i);
    else units.push_back({i});
  }
  std::vector<std::optional<std::string>> unitKeys;
  for (auto& unit : units) {
    if (unit.size() > 1) {
      std::vector<std::optional<std::string>> keys;
      for (std::size_t i : unit) keys.push_back(fixed(i) ? std::nullopt : std::optional(p.objects[i].colorId));
      unit = groupStably(unit, keys);
    }
    std::optional<std::string> key;
    for (std::size_t i : unit) {
      if (!fixed(i)) {
        key = p.objects[i].colorId;
        break;
      }
    }
    unitKeys.push_back(key);
  }
  std::vector<std::size_t> order;
  for (const auto& unit : groupStably(units, unitKeys)) order.insert(order.end(), unit.begin(), unit.end());
  repairApplique(p, order);
  bastingFirst(p, order);
  return {idsOf(p, order), order != given};
}

CalcResult<OrderResult> optimizeObjectOrder(const Project& given, const model::Snap& snap,
                                            const OrderBudgets& budgets) {
  // The motif assignment first: motif steps list what the outlines hold.
  auto normalised = ith::normalisedIthProject(given);
  if (!normalised) return normalised.error();
  const Project& p = *normalised ? **normalised : given;
  const std::size_t n = p.objects.size();
  const std::vector<std::size_t> identityOrder = identity(n);
  // Scopes: the objects between in-the-hoop objects ("design:" and how many
  // came before), and the objects of each motif step ("ith:", its object
  // and its step). The repair works inside each scope, over its own slots.
  std::vector<int> scopeOf(n, 0);
  int scopeCount = 0;
  {
    std::map<std::string, std::string> stepOf;  // motif object id -> its scope's name
    for (const DesignObject& o : p.objects) {
      if (o.mode != "ith" || !o.params.is_object() || !o.params.contains("steps") || !o.params["steps"].is_array())
        continue;
      for (const json& step : o.params["steps"]) {
        if (!step.is_object() || !step.contains("kind") || step["kind"] != "motif" || !step.contains("objectIds") ||
            !step["objectIds"].is_array()) {
          continue;
        }
        const std::string name =
            "ith:" + o.id + ":" + (step.contains("id") && step["id"].is_string() ? step["id"].get<std::string>() : "");
        for (const json& id : step["objectIds"]) {
          if (id.is_string()) stepOf.emplace(id.get<std::string>(), name);
        }
      }
    }
    std::map<std::string, int> scopes;
    int before = 0;
    scopeCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto step = stepOf.find(p.objects[i].id);
      const std::string name = step != stepOf.end() ? step->second : "design:" + std::to_string(before);
      scopeOf[i] = scopes.emplace(name, static_cast<int>(scopes.size())).first->second;
      scopeCount = static_cast<int>(scopes.size());
      if (p.objects[i].mode == "ith") ++before;
    }
  }
  std::vector<std::size_t> repaired = identityOrder;
  for (int scope = 0; scope < scopeCount; ++scope) {
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
      if (scopeOf[i] == scope) slots.push_back(i);
    }
    std::vector<std::size_t> part = slots;
    repairApplique(p, part);
    bastingFirst(p, part);
    for (std::size_t k = 0; k < slots.size(); ++k) repaired[slots[k]] = part[k];
  }
  OrderResult result;
  result.repaired = repaired != identityOrder;

  auto before = compileDesign(given, {}, snap);
  if (!before) return before.error();
  result.before = planTravel(*before);
  auto base = compileDesign(reordered(p, repaired), {}, snap);
  if (!base) return base.error();
  const std::map<std::string, Sewn> sewn = sewnOf(*base);
  const TravelMeasure baseMeasure = planTravel(*base);

  // Regions: movable objects trade places only within one scope and one
  // stop segment, and are grouped there by colour. Pinned objects have none
  // and keep their slots. An object with a stop after it is pinned too:
  // everything before it must stay before it, everything after it after.
  const std::vector<char> patches = groupedPatches(p);
  std::vector<int> region(n, -1), segmentOf(n, 0);
  std::vector<ObjectShape> shapes(n);
  int segment = 0, regions = 0;
  std::map<std::pair<int, int>, int> regionIds;
  for (std::size_t i : repaired) {
    const DesignObject& o = p.objects[i];
    const bool pinned = !o.visible || o.mode == "none" || o.registration || o.bastingFrame || o.locked ||
                        o.mode == "ith" || patches[i] || o.stopAfter;
    if (!pinned) {
      const auto [it, added] = regionIds.try_emplace({scopeOf[i], segment}, regions);
      if (added) ++regions;
      region[i] = it->second;
    }
    segmentOf[i] = segment;
    if (o.stopAfter) ++segment;
    const auto it = sewn.find(o.id);
    shapes[i] = shapeOf(o, it == sewn.end() ? nullptr : &it->second);
  }

  // Precedence: objects whose reach overlaps keep their order (two fills
  // that do not touch excepted), and no object crosses a stop.
  // The pairs (a, b) where a stays before b, at most budgets.pairs of them:
  // memory grows with the pairs found, not with the square of the objects.
  std::vector<std::pair<std::size_t, std::size_t>> precedence;
  bool pairsKnown = true;
  std::size_t tests = 0, pairs = 0, fillTests = 0;
  for (std::size_t x = 0; x < n && pairsKnown; ++x) {
    for (std::size_t y = x + 1; y < n; ++y) {
      const std::size_t a = repaired[x], b = repaired[y];
      if (!stitching(p.objects[a]) || !stitching(p.objects[b])) continue;
      if (++tests > budgets.pairTests) {
        pairsKnown = false;
        break;
      }
      const bool acrossStop = segmentOf[a] != segmentOf[b] || p.objects[b].stopAfter;
      if (acrossStop || (shapes[a].reach.overlaps(shapes[b].reach) &&
                         !(fillTests < kMaxFillTests && (++fillTests, fillsApart(shapes[a], shapes[b]))))) {
        if (++pairs > budgets.pairs) {
          pairsKnown = false;
          break;
        }
        precedence.emplace_back(a, b);
      }
    }
  }

  std::sort(precedence.begin(), precedence.end());
  const auto mustPrecede = [&](std::size_t a, std::size_t b) {
    return std::binary_search(precedence.begin(), precedence.end(), std::pair(a, b));
  };

  // Distances between objects; shape-aware ones meet an object's path
  // (unless its start is fixed) rather than its first or last stitch.
  const auto firstOf = [&](std::size_t i) { return shapes[i].first; };
  const auto lastOf = [&](std::size_t i) { return shapes[i].last; };
  std::map<std::pair<std::size_t, std::size_t>, double> gaps;  // path to path, memoised
  const auto pointTo = [&](std::optional<Point> from, std::size_t to, bool shapeAware) -> std::optional<double> {
    if (!from) return std::nullopt;
    if (shapeAware && !shapes[to].fixedEnds && !shapes[to].tree.empty()) return shapes[to].tree.nearest(*from).distance;
    if (!firstOf(to)) return std::nullopt;
    return geometry::distance(*from, *firstOf(to));
  };
  const auto pointFrom = [&](std::size_t from, std::optional<Point> to, bool shapeAware) -> std::optional<double> {
    if (!to) return std::nullopt;
    if (shapeAware && !shapes[from].fixedEnds && !shapes[from].tree.empty())
      return shapes[from].tree.nearest(*to).distance;
    if (!lastOf(from)) return std::nullopt;
    return geometry::distance(*lastOf(from), *to);
  };
  const auto between = [&](std::size_t a, std::size_t b, bool shapeAware) -> std::optional<double> {
    if (!shapeAware) {
      if (!lastOf(a) || !firstOf(b)) return std::nullopt;
      return geometry::distance(*lastOf(a), *firstOf(b));
    }
    if (shapes[a].fixedEnds || shapes[a].tree.empty()) return pointTo(lastOf(a), b, true);
    if (shapes[b].fixedEnds || shapes[b].tree.empty()) return pointFrom(a, firstOf(b), true);
    const auto k = std::minmax(a, b);
    const auto it = gaps.find(k);
    if (it != gaps.end()) return it->second;
    return gaps[k] = treeGap(shapes[a].tree, shapes[b].tree);
  };

  // A candidate: per region, its colours in the order of their first
  // object, each colour's objects ordered by the moves between them.
  std::vector<std::size_t> slotOf(n, 0);
  for (std::size_t k = 0; k < n; ++k) slotOf[repaired[k]] = k;
  const auto candidateOf = [&](bool trimAware, bool shapeAware) {
    std::vector<std::vector<std::size_t>> wanted(static_cast<std::size_t>(regions));
    for (int r = 0; r < regions; ++r) {
      std::vector<std::string> colours;
      std::map<std::string, std::vector<std::size_t>> byColour;
      std::optional<std::size_t> previous;  // the object sewn before the region, then the previous colour's last
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = repaired[k];
        if (region[i] != r) continue;
        if (colours.empty() && k > 0) previous = repaired[k - 1];
        if (!byColour.count(p.objects[i].colorId)) colours.push_back(p.objects[i].colorId);
        byColour[p.objects[i].colorId].push_back(i);
      }
      for (const std::string& c : colours) {
        const std::vector<std::size_t>& group = byColour[c];
        // The object sewn after the group's last one, when it may follow it.
        std::optional<std::size_t> next;
        if (const std::size_t after = slotOf[group.back()] + 1; after < n) {
          const std::size_t o = repaired[after];
          if (region[o] >= 0 && scopeOf[o] == scopeOf[group.back()]) next = o;
        }
        const auto cost = [&](int a, int b) -> stitch::fill::CostPair {
          const std::optional<std::size_t> from =
              a == stitch::fill::kNone ? previous : std::optional(group[static_cast<std::size_t>(a)]);
          std::optional<double> d;
          if (b == stitch::fill::kNone) {
            if (!next || a == stitch::fill::kNone) return {};
            d = pointFrom(*from, firstOf(*next), shapeAware);
          } else if (a == stitch::fill::kNone) {
            if (from) d = pointTo(lastOf(*from), group[static_cast<std::size_t>(b)], shapeAware);
          } else {
            d = between(*from, group[static_cast<std::size_t>(b)], shapeAware);
          }
          const std::string trimAfter = from ? p.objects[*from].trimAfter : "auto";
          const bool trim = trimAfter == "trim" || (trimAware && trimAfter != "jump" && d && *d > snap.trimThresholdMm);
          return {trim ? 1.0 : 0.0, d.value_or(0)};
        };
        for (int k : stitch::fill::orderItems(static_cast<int>(group.size()), cost)) {
          wanted[static_cast<std::size_t>(r)].push_back(group[static_cast<std::size_t>(k)]);
        }
        previous = wanted[static_cast<std::size_t>(r)].back();
      }
    }
    return wanted;
  };
  // Fills slot by slot with the earliest wanted object that can move forward
  // into it: past movable objects of its region only, none of which it must follow.
  const auto fixed = [&](std::vector<std::vector<std::size_t>> wanted) {
    std::vector<std::size_t> order = repaired;
    std::size_t checks = 0;
    for (std::size_t slot = 0; slot < n; ++slot) {
      const int r = region[order[slot]];
      if (r < 0) continue;
      auto& list = wanted[static_cast<std::size_t>(r)];
      for (auto w = list.begin(); w != list.end(); ++w) {
        const auto at = std::find(order.begin() + static_cast<std::ptrdiff_t>(slot), order.end(), *w);
        bool allowed = at != order.end();
        for (auto it = order.begin() + static_cast<std::ptrdiff_t>(slot); allowed && it != at; ++it) {
          allowed = ++checks <= budgets.fixerChecks && region[*it] == r && !mustPrecede(*it, *w);
        }
        if (!allowed) continue;
        std::rotate(order.begin() + static_cast<std::ptrdiff_t>(slot), at, at + 1);
        list.erase(w);
        break;
      }
    }
    return order;
  };

  std::vector<std::size_t> best = repaired;
  TravelMeasure bestMeasure = baseMeasure;
  if (pairsKnown) {
    std::vector<std::vector<std::size_t>> tried{repaired};
    // (trim-aware, shape-aware) in this order.
    constexpr std::pair<bool, bool> kinds[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& [trimAware, shapeAware] : kinds) {
      const std::vector<std::size_t> candidate = fixed(candidateOf(trimAware, shapeAware));
      if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) continue;
      tried.push_back(candidate);
      auto plan = compileDesign(reordered(p, candidate), {}, snap);
      if (!plan) return plan.error();
      const TravelMeasure m = planTravel(*plan);
      if (m.trims < bestMeasure.trims ||
          (m.trims == bestMeasure.trims && m.travelMm < bestMeasure.travelMm - kTravelTieMm)) {
        best = candidate;
        bestMeasure = m;
      }
    }
  }
  result.order = idsOf(p, best);
  result.changed = best != identityOrder;
  result.after = result.changed ? bestMeasure : result.before;
  return result;
}

}  // namespace engine::compile
