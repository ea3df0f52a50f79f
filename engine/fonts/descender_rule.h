// Baselines of descending letters in fonts built from one machine file per
// letter: such files know nothing of a baseline, so every glyph's baseline
// starts at its bottom and g, p, q, y and j would sit too high in a line.
//
// The x-height h is the median height of a c e m n o r s u v w x z. For g,
// p, q and y the baseline lies h below the glyph's top, or else half an h
// below the centre of its bowl (the longest run of wide rows of stitches);
// j takes the depth of its tail below a separate dot, else the others'
// median depth. Depths outside (max(0.05, 0.06 h), 0.85 h] are not believed
// and leave the glyph as it was.
//
//   applyDescenderRule(font);                                  // all descenders
//   applyDescenderRule(font, {.characters = {"g"}, .untouchedOnly = true});
#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine/fonts/font_record.h"

namespace engine::fonts {

struct DescenderScope {
  std::optional<std::set<std::string>> characters;  // only these (all descenders when unset)
  bool untouchedOnly = false;                       // only glyphs whose baseline is still their bottom
};

void applyDescenderRule(StitchFont& font, const DescenderScope& scope = {});

}  // namespace engine::fonts
