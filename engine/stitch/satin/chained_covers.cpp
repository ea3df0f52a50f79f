#include "engine/stitch/satin/chained_covers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine::stitch::satin {

namespace {

// Covers farther apart than this are joined by a trim rather than travel.
constexpr double kShortTravelMm = 4;

// The pieces from `from` on chained greedily from a start, each next one
// the nearest by either end and turned to begin there: the order's cost,
// gaps beyond the short travel first, then their sum.
struct Chain {
  std::vector<std::size_t> order;
  std::vector<bool> reversed;
  int far = 0;
  double gaps = 0;
  bool operator<(const Chain& o) const { return far != o.far ? far < o.far : gaps < o.gaps; }
};

Chain chainFrom(const std::vector<SatinPiece>& pieces, std::size_t from, std::size_t start, bool startReversed) {
  Chain c;
  std::vector<bool> used(pieces.size(), false);
  const auto endOf = [&](std::size_t k, bool rev) { return rev ? pieces[k].cover.front() : pieces[k].cover.back(); };
  c.order.push_back(start);
  c.reversed.push_back(startReversed);
  used[start] = true;
  Point last = endOf(start, startReversed);
  for (std::size_t n = from + 1; n < pieces.size(); ++n) {
    std::size_t best = pieces.size();
    bool bestRev = false;
    double bestGap = INFINITY;
    for (std::size_t k = from; k < pieces.size(); ++k) {
      if (used[k]) continue;
      for (const bool rev : {false, true}) {
        const double g = geometry::distance(last, rev ? pieces[k].cover.back() : pieces[k].cover.front());
        if (g < bestGap) {
          bestGap = g;
          best = k;
          bestRev = rev;
        }
      }
    }
    used[best] = true;
    c.order.push_back(best);
    c.reversed.push_back(bestRev);
    c.far += bestGap > kShortTravelMm ? 1 : 0;
    c.gaps += bestGap;
    last = endOf(best, bestRev);
  }
  return c;
}

}  // namespace

void chainCovers(std::vector<SatinPiece>& pieces, std::size_t from, bool keepFirst) {
  if (pieces.size() < from + 2) return;
  std::optional<Chain> best;
  for (std::size_t start = from; start < (keepFirst ? from + 1 : pieces.size()); ++start) {
    for (const bool rev : {false, true}) {
      Chain c = chainFrom(pieces, from, start, rev);
      if (!best || c < *best) best = std::move(c);
    }
  }
  std::vector<SatinPiece> chained;
  for (std::size_t n = 0; n < best->order.size(); ++n) {
    chained.push_back(std::move(pieces[best->order[n]]));
    if (best->reversed[n]) std::reverse(chained.back().cover.begin(), chained.back().cover.end());
  }
  // A column's first and last stitches run across it: where the other end
  // of the rung lies nearer the neighbouring column, the column is sewn
  // from there (or back there) by going over that rung once more.
  for (std::size_t n = 1; n < chained.size(); ++n) {
    Line &prev = chained[n - 1].cover, &next = chained[n].cover;
    if (prev.size() < 3 || next.size() < 3) continue;
    const Point ends[2] = {prev.back(), prev[prev.size() - 2]}, starts[2] = {next.front(), next[1]};
    int e = 0, b = 0;
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        if (geometry::distance(ends[i], starts[j]) < geometry::distance(ends[e], starts[b])) {
          e = i;
          b = j;
        }
      }
    }
    if (e == 1) prev.push_back(ends[1]);
    if (b == 1) next.insert(next.begin(), starts[1]);
  }
  std::move(chained.begin(), chained.end(), pieces.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace engine::stitch::satin
