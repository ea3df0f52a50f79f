// Stitch-font glyph objects: letters whose stitches come from the font, not
// from a generator. The glyph's stitches are placed by the pose the object's
// outline gives (three frame markers: origin, x and y reference), which may
// move, rotate or mirror the glyph but never scale it.
//
//   CalcResult<GlyphPose> pose = glyphPose(object);
//   CalcResult<std::vector<plan::Stitch>> stitches = literalStitches(object);
//   std::vector<std::string> threads = threadIdsOf(object);   // one per colour part
//   CalcResult<Items> items = glyphItems(object);              // the one literal run
#pragma once

#include <string>
#include <vector>

#include "engine/compile/calculation_error.h"
#include "engine/compile/plan_item.h"
#include "engine/model/design.h"

namespace engine::compile {

// Placed axes may differ from unit length and a right angle by this much.
inline constexpr double kGlyphPoseTolerance = 1e-5;

// A glyph point f maps to origin + h (f.x - n.x) + d (f.y - n.y), n the
// glyph frame's origin.
struct GlyphPose {
  Point origin, h, d, frameOrigin;
  Point map(Point f) const;
};

// True for an object that carries a stitch-font glyph.
bool hasStitchSource(const model::DesignObject& object);

// Fails with "Stitch font source missing", "Stitch font pose missing",
// "Stitch font pose invalid" or "fonts.originalSize" (a scaled or skewed glyph).
CalcResult<GlyphPose> glyphPose(const model::DesignObject& object);

// The glyph's commands placed by the pose, without "end".
CalcResult<std::vector<plan::Stitch>> literalStitches(const model::DesignObject& object);

// The thread id of each colour part: the object's colour for every glyph
// thread of the first thread's hex (case-insensitive), the stored id
// otherwise; [colorId] without a glyph.
std::vector<std::string> threadIdsOf(const model::DesignObject& object);

// The object's one run: its literal commands, their stitches as points, the
// thread ids, no ties and the object's trimAfter.
CalcResult<Items> glyphItems(const model::DesignObject& object);

}  // namespace engine::compile
