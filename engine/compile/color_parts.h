// The colour-part order of stitch-font letters: consecutive letters of one
// lettering in several colours are split into their colour parts, and the
// parts are reordered so that each colour is sewn in one go where the
// letters allow it (a letter's parts keep their order, and a letter that
// touches an earlier one starts after that one is complete).
//
//   std::vector<const DesignObject*> group = ...;   // consecutive, one colorOrderGroup
//   auto parts = optimizeColorParts(group, {.startAt = needle, .startColorId = "red", .endColorId = "blue"});
//   if (parts) for (const ColorPart& p : *parts) sew(p);   // else keep the letters as they are
//   auto counts = countColorChanges(group);                 // {given, optimized}, for the text dialog
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/compile/plan_item.h"
#include "engine/model/design.h"

namespace engine::compile {

// Letters whose stitch extents come closer than this must not interleave.
inline constexpr double kColorPartTouchMm = 0.5;
// The most exact outline distance tests per group; past it, touching is assumed.
inline constexpr int kMaxColorPartDistanceTests = 4096;

struct ColorPart {
  std::size_t object = 0;              // index in the group
  std::size_t index = 0;               // the part's number within its letter
  std::vector<plan::Stitch> commands;  // placed, without the colour changes between parts
  std::string colorId;
};

struct ColorOrderContext {
  std::optional<Point> startAt;  // the needle before the group
  std::string startColorId;      // the thread in use before the group
  std::string endColorId;        // the first thread of the object after the group
};

// The group name of an object that can take part in colour reordering: a
// visible stitch-font letter in "manual" mode with a colorOrderGroup, no
// stop after, no stop in its glyph and no two consecutive glyph threads of
// one hex; "" otherwise.
std::string colorGroupOf(const model::DesignObject& object);

// The parts in the new order when it places every part and needs fewer
// colour changes than the given order; nothing otherwise (also when a
// letter's parts do not match its threads or a part has no stitch).
std::optional<std::vector<ColorPart>> optimizeColorParts(const std::vector<const model::DesignObject*>& objects,
                                                         const ColorOrderContext& context);

// The colour changes between the letters' parts in the order given and in the
// order optimizeColorParts gives (the same count when it gives none), with no
// thread in use before or after; nothing when a letter's parts do not match
// its threads.
struct ColorChangeCounts {
  int given = 0;
  int optimized = 0;
};
std::optional<ColorChangeCounts> countColorChanges(const std::vector<const model::DesignObject*>& objects);

// The part as the run the design compile sews: its commands (a jump copy
// before its first stitch when it starts with one), its colour, no ties.
PlanItem colorPartRun(const ColorPart& part, const std::string& trimAfter);

}  // namespace engine::compile
