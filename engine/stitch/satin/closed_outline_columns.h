// Closed outlines sewn as stitched columns: a band between two rounded ends
// by its cheapest rungs, any other shape along chains of its skeleton, each
// column read across the shape by the column stitcher, with the column
// underlay beneath.
//
//   if (auto sewn = closedOutlineColumns(path, params)) join(sewn->underlay, sewn->cover);
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/model/path.h"
#include "engine/stitch/satin/column_stitcher.h"
#include "engine/stitch/satin/satin_params.h"
#include "engine/stitch/satin/skeleton_branches.h"

namespace engine::stitch::satin {

using geometry::Line;

struct ClosedOutline {
  geometry::Rings rings;  // the shape (flattened at 0.02 mm)
  std::vector<Line> underlay;
  std::vector<Line> cover;
};

// The skeleton chains of a shape: its branches (12 pixels per mm, spurs
// below 0.8 mm pruned) as edges between their ends, ends closer than
// 0.65 mm linked when their midpoint is inside; in each connected group the
// longest shortest path is a main chain; other branches are added where
// they reach more than 0.28 mm beyond every main chain's width. At most 64
// branches (else nothing).
std::vector<Branch> skeletonChains(const geometry::Rings& rings);

// Rungs across the chain's points, square to the line through the points
// two before and two after, at the chain's width (at least 0.05 mm).
std::vector<Rung> chainRungs(const Branch& chain);

// The cover of a shape whose skeleton gives no chain, sewn by the caller's
// own column builders through the column stitcher in the given context.
using ColumnFallback = std::function<std::vector<Line>(ColumnContext&)>;

// All sub-paths closed: the rings flattened at 0.02 mm; else the two open
// rails joined into one outline; nothing without them or with a ring of
// fewer than 3 points. A single closed sub-path that reads as a band (two
// rounded ends, relaxed) is sewn by the rungs of optimalRungs, used as
// given, else by its rail column through the column stitcher; any other
// shape by its skeleton chains, rungs across each chain's points at its
// width; a shape without chains by the fallback, whose columns get the
// same clipping and underlay. Where centre lines meet (inward corners facing each other, or a
// branch's end at another branch) the chains are cut: the widest passes
// through the junction and the others run on to meet it. Nothing when a
// cover stitch still runs beyond 1.4 x the skeleton's largest width or
// 1.75 x its median width (chords aslant through a junction), and for
// shapes with corner anchors that cut into stroke pieces: such shapes are
// sewn stroke by stroke.
// The cover is clipped to the shape and the largest stitch; the underlay
// (unless "none") is the column underlay of the cover's columns, clipped
// with stitches of at most min(4, largest stitch). Nothing when no column
// results.
std::optional<ClosedOutline> closedOutlineColumns(const model::Path& path, const SatinParams& p,
                                                  const ColumnFallback& fallback = {});

}  // namespace engine::stitch::satin
