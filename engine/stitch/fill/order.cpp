/*
 * Puts the islands of a fill, or items known just by a pairwise cost, into a cheap sewing order:
 * fewest trims first, then least travel. The optimiser sets greedy walks from a few start items
 * against the given order and improves the winner by block reversals, all drawing on one budget of
 * cost calls. For islands it can run twice, on the gaps between runs and on the gaps between
 * outlines, and both orders may then be regenerated. These candidates compete on one measure, the
 * moves between their actual runs, and a later one wins only if it is lower.
 */
#include "engine/stitch/fill/order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/geometry/path_distance.h"

namespace engine::stitch::fill {

namespace {

constexpr double kCostEqualMm = 1e-7;
constexpr int kStartCandidates = 8;
constexpr double kStartCandidateWork = 100000;
constexpr int kTwoOptRounds = 12;

// The cost function with its budget.
class BudgetedCost {
 public:
  explicit BudgetedCost(const CostFn& cost) : cost_(cost) {}
  CostPair operator()(int from, int to) {
    --left_;
    return cost_(from, to);
  }
  long left() const { return left_; }
  void spend(long n) { left_ -= n; }

 private:
  // Held by reference, so the function must outlive this object; orderItems keeps both within one
  // call.
  const CostFn& cost_;
  // Signed and not clamped: a batch of calls may take it below zero, so callers compare with < or
  // > and not with equality.
  long left_ = kOrderCostBudget;
};

// Needs at least one item, as it reads front() and back(); it spends one call more than there are
// items.
CostPair totalCost(const std::vector<int>& order, BudgetedCost& cost) {
  CostPair total = cost(kNone, order.front());
  for (std::size_t k = 1; k < order.size(); ++k) total = total + cost(order[k - 1], order[k]);
  return total + cost(order.back(), kNone);
}

std::vector<int> greedyFrom(int start, int count, BudgetedCost& cost) {
  std::vector<int> order{start};
  std::vector<bool> used(count, false);
  used[start] = true;
  while (static_cast<int>(order.size()) < count) {
    // One scan makes fewer than count calls. With less than that left, the unused items follow in
    // index order, so the result is still a full permutation.
    if (cost.left() < count) {
      for (int i = 0; i < count; ++i) {
        if (!used[i]) order.push_back(i);
      }
      break;
    }
    int best = -1;
    CostPair bestCost;
    for (int i = 0; i < count; ++i) {
      if (used[i]) continue;
      const CostPair c = cost(order.back(), i);
      if (best < 0 || lower(c, bestCost)) {
        best = i;
        bestCost = c;
      }
    }
    used[best] = true;
    order.push_back(best);
  }
  return order;
}

// Reverses the block that lowers the cost most, as long as one does.
void twoOpt(std::vector<int>& s, BudgetedCost& cost, bool lockFirst) {
  const int n = static_cast<int>(s.size());
  for (int round = 0; round < kTwoOptRounds && cost.left() > 0; ++round) {
    // D[k]: how much the edges inside s[0..k] change when turned around.
    std::vector<CostPair> D(n);
    // Both directions are asked for because the cost need not be symmetric: leaving a part starts
    // at its last point, entering it ends at its first.
    for (int k = 1; k < n; ++k) D[k] = D[k - 1] + (cost(s[k], s[k - 1]) - cost(s[k - 1], s[k]));
    CostPair best;
    int bestI = -1, bestJ = -1;
    // With lockFirst no block may begin at 0, which keeps s[0] in place.
    for (int i = lockFirst ? 1 : 0; i < n && cost.left() > 0; ++i) {
      const int before = i > 0 ? s[i - 1] : kNone;
      for (int j = i + 1; j < n && cost.left() > 0; ++j) {
        const int after = j + 1 < n ? s[j + 1] : kNone;
        cost.spend(1);
        // For a b c d e with i = 1 and j = 3, D[3] - D[1] turns b-c and c-d round, and the four
        // calls replace a-b and d-e by a-d and b-e. A block of any length is thus priced in
        // constant time.
        const CostPair change =
            (D[j] - D[i]) + cost(before, s[j]) + cost(s[i], after) - cost(before, s[i]) - cost(s[j], after);
        // The best change starts at zero, so a reversal must save a trim, or more than 1e-7 of
        // distance at equal trims. This keeps ties from flipping back and forth.
        if (lower(change, best)) {
          best = change;
          bestI = i;
          bestJ = j;
        }
      }
    }
    if (bestI < 0) return;
    std::reverse(s.begin() + bestI, s.begin() + bestJ + 1);
  }
}

Point firstPoint(const FillPart& p) { return p.runs.front().front(); }
Point lastPoint(const FillPart& p) { return p.runs.back().back(); }

// A missing end makes the move free. The limit itself is not a trim: with trimMm 8, a move of 8
// costs {0, 8} and one of 8.1 costs {1, 8.1}.
CostPair move(std::optional<Point> a, std::optional<Point> b, double trimMm) {
  const double d = a && b ? geometry::distance(*a, *b) : 0;
  return {d > trimMm ? 1.0 : 0.0, d};
}

// Dropping the empty parts first is what lets firstPoint and lastPoint read front() and back()
// unchecked.
std::vector<FillPart> withRuns(std::vector<FillPart> parts) {
  std::vector<FillPart> out;
  for (FillPart& p : parts) {
    if (!p.runs.empty()) out.push_back(std::move(p));
  }
  return out;
}

std::vector<FillPart> permuted(const std::vector<FillPart>& parts, const std::vector<int>& order) {
  std::vector<FillPart> out;
  for (int i : order) out.push_back(parts[i]);
  return out;
}

// [trims, travel] of sewing every run of the parts in order.
CostPair evaluate(const std::vector<FillPart>& parts, const IslandOrderOptions& o) {
  CostPair total;
  std::optional<Point> at = o.startNear;
  for (const FillPart& p : parts) {
    for (const Line& run : p.runs) {
      // Moves between the runs inside a part count too, so regenerated parts with more gaps are
      // charged for them.
      total = total + move(at, run.front(), o.trimMm);
      at = run.back();
    }
  }
  return total + move(at, o.endNear, o.trimMm);
}

std::size_t pointCount(const std::vector<FillPart>& parts) {
  std::size_t n = 0;
  for (const FillPart& p : parts) {
    for (const Line& r : p.runs) n += r.size();
  }
  return n;
}

// Every part regenerated to start where the previous ended and to end at the
// point of its outline nearest the next; empty when a part lost its runs.
std::vector<FillPart> regenerated(const std::vector<FillPart>& parts, const IslandOrderOptions& o,
                                  const RegeneratePart& regenerate) {
  std::vector<FillPart> out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // The start is taken from the regenerated predecessor, not from its old runs, so the parts
    // have to be built in sewing order.
    std::optional<Point> start = k == 0 ? (o.lockFirst ? std::nullopt : o.startNear) : lastPoint(out.back());
    std::optional<Point> end = o.endNear;
    if (k + 1 < parts.size()) {
      const auto d = geometry::pathDistance(parts[k].path, parts[k + 1].path);
      end = d ? std::optional<Point>(d->a) : std::nullopt;
    }
    FillPart part{parts[k].path, regenerate(parts[k], start, end)};
    if (part.runs.empty()) return {};
    out.push_back(std::move(part));
  }
  return out;
}

}  // namespace

bool lower(const CostPair& a, const CostPair& b) {
  if (a.trims != b.trims) return a.trims < b.trims;
  return a.distance < b.distance - kCostEqualMm;
}

std::vector<int> orderItems(int count, const CostFn& costFn, bool lockFirst) {
  std::vector<int> identity(std::max(0, count));
  std::iota(identity.begin(), identity.end(), 0);
  if (count < 2) return identity;
  BudgetedCost cost(costFn);

  std::vector<int> starts;
  if (lockFirst) {
    starts.push_back(0);
  } else {
    std::vector<std::pair<CostPair, int>> byStart;
    for (int i = 0; i < count; ++i) byStart.push_back({cost(kNone, i), i});
    std::stable_sort(byStart.begin(), byStart.end(), [](const auto& a, const auto& b) {
      if (lower(a.first, b.first)) return true;
      if (lower(b.first, a.first)) return false;
      return a.second < b.second;
    });
    // The number of starts falls with the square of the count: 100 items allow 10, capped to 8;
    // 150 allow 4; 400 give 0, raised to 1.
    const int limit =
        std::min({count, kStartCandidates,
                  std::max(1, static_cast<int>(std::floor(kStartCandidateWork / (1.0 * count * count))))});
    for (int k = 0; k < limit; ++k) starts.push_back(byStart[k].second);
    if (std::find(starts.begin(), starts.end(), 0) == starts.end()) starts.push_back(0);
  }

  // The given order is the baseline, so it survives unless a walk is really lower.
  std::vector<int> best = identity;
  CostPair bestCost = totalCost(best, cost);
  for (int start : starts) {
    if (cost.left() < count) break;
    std::vector<int> order = greedyFrom(start, count, cost);
    const CostPair c = totalCost(order, cost);
    if (lower(c, bestCost)) {
      best = std::move(order);
      bestCost = c;
    }
  }
  twoOpt(best, cost, lockFirst);
  return best;
}

std::vector<FillPart> orderFillParts(std::vector<FillPart> input, const IslandOrderOptions& o) {
  std::vector<FillPart> parts = withRuns(std::move(input));
  // The indices refer to the filtered list, so lockFirst holds the first part that has runs.
  const auto order = orderItems(
      static_cast<int>(parts.size()),
      [&](int from, int to) {
        const std::optional<Point> a = from == kNone ? o.startNear : std::optional<Point>(lastPoint(parts[from]));
        const std::optional<Point> b = to == kNone ? o.endNear : std::optional<Point>(firstPoint(parts[to]));
        return move(a, b, o.trimMm);
      },
      o.lockFirst);
  return permuted(parts, order);
}

std::vector<FillPart> orderFillIslands(std::vector<FillPart> input, const IslandOrderOptions& o,
                                       const RegeneratePart& regenerate) {
  std::vector<FillPart> best = orderFillParts(input, o);
  if (best.size() < 2) return best;
  CostPair bestCost = evaluate(best, o);

  // The order by the outlines: how close the islands themselves lie.
  if (best.size() > kOutlineOrderMaxIslands) return best;
  const std::vector<FillPart> parts = withRuns(std::move(input));
  const int n = static_cast<int>(parts.size());
  // Outline distances, measured when the optimiser first asks for them.
  std::vector<std::optional<geometry::PathDistance>> between(n * n);
  // A separate flag is needed because an empty distance is also a result; without it such a pair
  // would be measured again at each request.
  std::vector<bool> measured(n * n, false);
  const auto byOutline = orderItems(
      n,
      [&](int from, int to) {
        if (from == kNone) {
          if (!o.startNear) return CostPair{};
          const auto near = geometry::nearestOnPath(parts[to].path, *o.startNear);
          return move(o.startNear, near ? *near : firstPoint(parts[to]), o.trimMm);
        }
        if (to == kNone) return move(lastPoint(parts[from]), o.endNear, o.trimMm);
        const int key = from * n + to;
        if (!measured[key]) {
          between[key] = geometry::pathDistance(parts[from].path, parts[to].path);
          measured[key] = true;
        }
        const auto& d = between[key];
        if (!d) return move(lastPoint(parts[from]), firstPoint(parts[to]), o.trimMm);
        return CostPair{d->distance > o.trimMm ? 1.0 : 0.0, d->distance};
      },
      o.lockFirst);
  std::vector<FillPart> orderB = permuted(parts, byOutline);
  const CostPair costB = evaluate(orderB, o);
  // Copied before best may be replaced, so that both orders can still be regenerated below.
  std::vector<FillPart> orderA = best;
  if (lower(costB, bestCost)) {
    best = orderB;
    bestCost = costB;
  }
  if (best.size() > kRegenerateMaxIslands || pointCount(best) > kRegenerateMaxPoints) return best;

  for (const std::vector<FillPart>* candidate : {&orderA, &orderB}) {
    std::vector<FillPart> again = regenerated(*candidate, o, regenerate);
    // An empty list means that a part lost its runs; the candidate is dropped rather than sewn
    // without that part.
    if (again.empty()) continue;
    const CostPair c = evaluate(again, o);
    if (lower(c, bestCost)) {
      best = std::move(again);
      bestCost = c;
    }
  }
  return best;
}

}  // namespace engine::stitch::fill
