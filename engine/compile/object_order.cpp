#include "engine/compile/object_order.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/compile/design_compile.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/ring.h"
#include "engine/stitch/fill/order.h"

namespace engine::compile {

namespace {

using geometry::Bounds;
using geometry::Point;
using model::DesignObject;
using model::Project;

constexpr double kReachGrowMm = 0.1;
constexpr double kTravelTieMm = 1e-6;

bool flag(const json& j, const char* key) { return j.is_object() && j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); }
bool stitching(const DesignObject& o) { return o.visible && o.mode != "none"; }
bool isPatch(const DesignObject& o) { return o.visible && !o.registration && o.mode == "applique" && flag(o.params, "isPatch"); }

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
        if (!stitching(o) || o.mode == "applique" || !geometry::pointInRings(centres[order[j]], outlines[order[k]])) continue;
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
};

std::map<std::string, Sewn> sewnOf(const plan::StitchPlan& plan) {
  std::map<std::string, Sewn> out;
  for (const plan::OwnerRange& r : plan.owners) {
    if (r.objectId.empty() || r.end <= r.start) continue;
    Sewn& s = out[r.objectId];
    const auto at = [&](std::size_t i) { return Point{plan.stitches[i].x, plan.stitches[i].y}; };
    if (!s.first) s.first = at(r.start);
    s.last = at(r.end - 1);
    for (std::size_t i = r.start; i < r.end; ++i) s.extent.add(at(i));
  }
  return out;
}

}  // namespace

TravelMeasure planTravel(const plan::StitchPlan& plan) {
  TravelMeasure m;
  for (std::size_t i = 1; i < plan.stitches.size(); ++i) {
    if (plan.stitches[i].cmd != plan::Command::Jump) continue;
    m.travelMm += geometry::distance({plan.stitches[i - 1].x, plan.stitches[i - 1].y}, {plan.stitches[i].x, plan.stitches[i].y});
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

CalcResult<OrderResult> optimizeObjectOrder(const Project& p, const model::Snap& snap, const OrderBudgets& budgets) {
  const std::size_t n = p.objects.size();
  const std::vector<std::size_t> given = identity(n);
  // The repair works inside each scope: the objects between in-the-hoop objects.
  std::vector<std::size_t> repaired;
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start;
    while (end < n && p.objects[end].mode != "ith") ++end;
    std::vector<std::size_t> scope(given.begin() + static_cast<std::ptrdiff_t>(start), given.begin() + static_cast<std::ptrdiff_t>(end));
    repairApplique(p, scope);
    bastingFirst(p, scope);
    repaired.insert(repaired.end(), scope.begin(), scope.end());
    if (end < n) repaired.push_back(end);
    start = end + 1;
  }
  OrderResult result;
  result.repaired = repaired != given;

  auto before = compileDesign(p, {}, snap);
  if (!before) return before.error();
  result.before = planTravel(*before);
  auto base = compileDesign(reordered(p, repaired), {}, snap);
  if (!base) return base.error();
  const std::map<std::string, Sewn> sewn = sewnOf(*base);
  const TravelMeasure baseMeasure = planTravel(*base);

  // Regions: movable objects trade places only within one scope and one
  // stop segment. Pinned objects have none and keep their slots.
  const std::vector<char> patches = groupedPatches(p);
  std::vector<int> region(n, -1);
  std::vector<Bounds> reach(n);
  int scope = 0, segment = 0, regions = 0;
  std::map<std::pair<int, int>, int> regionIds;
  for (std::size_t i : repaired) {
    const DesignObject& o = p.objects[i];
    const bool pinned = !o.visible || o.mode == "none" || o.registration || o.bastingFrame || o.locked || o.mode == "ith" ||
                        patches[i] || o.stopAfter;
    if (!pinned) {
      const auto [it, added] = regionIds.try_emplace({scope, segment}, regions);
      if (added) ++regions;
      region[i] = it->second;
    }
    if (o.mode == "ith") ++scope;
    if (o.stopAfter) ++segment;
    reach[i] = grown(geometry::pathBounds(o.path), kReachGrowMm);
    if (const auto it = sewn.find(o.id); it != sewn.end()) reach[i].add(grown(it->second.extent, kReachGrowMm));
  }
  // Objects whose reach overlaps keep their order.
  std::vector<std::vector<char>> mustPrecede(n, std::vector<char>(n, 0));  // [a][b]: a stays before b
  bool pairsKnown = true;
  std::size_t tests = 0, pairs = 0;
  for (std::size_t x = 0; x < n && pairsKnown; ++x) {
    for (std::size_t y = x + 1; y < n; ++y) {
      const std::size_t a = repaired[x], b = repaired[y];
      if (!stitching(p.objects[a]) || !stitching(p.objects[b])) continue;
      if (++tests > budgets.pairTests) {
        pairsKnown = false;
        break;
      }
      if (reach[a].overlaps(reach[b])) {
        mustPrecede[a][b] = 1;
        if (++pairs > budgets.pairs) {
          pairsKnown = false;
          break;
        }
      }
    }
  }

  const auto firstOf = [&](std::size_t i) -> std::optional<Point> {
    const auto it = sewn.find(p.objects[i].id);
    return it == sewn.end() ? std::nullopt : it->second.first;
  };
  const auto lastOf = [&](std::size_t i) -> std::optional<Point> {
    const auto it = sewn.find(p.objects[i].id);
    return it == sewn.end() ? std::nullopt : it->second.last;
  };
  // The wanted order of each region: its colours in the order of their first
  // object, each colour's objects ordered by the moves between them.
  const auto wantedOrder = [&](bool trimAware) {
    std::vector<std::vector<std::size_t>> wanted(static_cast<std::size_t>(regions));
    for (int r = 0; r < regions; ++r) {
      std::vector<std::string> colours;
      std::map<std::string, std::vector<std::size_t>> byColour;
      std::optional<std::size_t> before;  // the object sewn before the region's first
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = repaired[k];
        if (region[i] != r) continue;
        if (colours.empty() && k > 0) before = repaired[k - 1];
        if (!byColour.count(p.objects[i].colorId)) colours.push_back(p.objects[i].colorId);
        byColour[p.objects[i].colorId].push_back(i);
      }
      std::optional<std::size_t> previous = before;
      for (const std::string& c : colours) {
        const std::vector<std::size_t>& group = byColour[c];
        const auto cost = [&](int a, int b) -> stitch::fill::CostPair {
          if (b == stitch::fill::kNone) return {};
          const std::optional<std::size_t> from = a == stitch::fill::kNone ? previous : std::optional(group[static_cast<std::size_t>(a)]);
          const std::optional<Point> at = from ? lastOf(*from) : std::nullopt;
          const std::optional<Point> start = firstOf(group[static_cast<std::size_t>(b)]);
          const std::string trimAfter = from ? p.objects[*from].trimAfter : "auto";
          const double d = at && start ? geometry::distance(*at, *start) : 0;
          const bool trim = trimAfter == "trim" || (trimAware && trimAfter != "jump" && d > snap.trimThresholdMm);
          return {trim ? 1.0 : 0.0, d};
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
          allowed = ++checks <= budgets.fixerChecks && region[*it] == r && !mustPrecede[*it][*w];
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
    for (bool trimAware : {true, false}) {
      const std::vector<std::size_t> candidate = fixed(wantedOrder(trimAware));
      if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) continue;
      tried.push_back(candidate);
      auto plan = compileDesign(reordered(p, candidate), {}, snap);
      if (!plan) return plan.error();
      const TravelMeasure m = planTravel(*plan);
      if (m.trims < bestMeasure.trims || (m.trims == bestMeasure.trims && m.travelMm < bestMeasure.travelMm - kTravelTieMm)) {
        best = candidate;
        bestMeasure = m;
      }
    }
  }
  result.order = idsOf(p, best);
  result.changed = best != given;
  result.after = result.changed ? bestMeasure : result.before;
  return result;
}

}  // namespace engine::compile
