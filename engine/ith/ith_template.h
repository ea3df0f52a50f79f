// The starting parameters of a new in-the-hoop object: the workflow template
// of each kind (layers, steps, seam settings) and the automatic turning
// opening on the outline.
//
//   Result<Json> params = ithTemplate(path, "turn-flat");
//   Json openings = autoOpenings(path);              // [] or one opening
//   if (auto filled = withAutoOpenings(path, params)) params = *filled;
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::ith {

using Json = nlohmann::ordered_json;

// At most one opening {ring, position, lengthMm, purpose "turn"} on an outer
// ring of the path (flattened at 0.05 mm; a ring is a closed sub-path of at
// least 3 points, outer when its first point lies inside no other ring).
// Sizes o = lengthMm, o / 2, ... (at most 10, while o >= 0.1) are tried in
// turn with a margin i = min(4, o / 4): the middles of flattened edges at
// least o + i long, or, when there are none, windows of o + i centred at
// min(512, ceil(perimeter / 5)) even spacings of rings at least 2 (o + i)
// long that run nearly straight (chord >= 0.96 of the window over 9 samples,
// no turn above 22.5 degrees, turns adding up to at most 60). The longest
// candidate wins, then the lowest (largest y), then ring and position.
Json autoOpenings(const model::Path& path, double lengthMm = 30);

// The params with their empty opening list filled by autoOpenings, or
// nothing when they keep what they have: openings already given, a kind
// without turning openings ("raw-edge", "envelope"), or not a record.
std::optional<Json> withAutoOpenings(const model::Path& path, const Json& params);

// The default workflow of a kind ("turn-flat", "turn-filled", "raw-edge",
// "envelope", "zip-pouch"): placement, front layer, fix, motif, back layer,
// seam and finish, with openings from withAutoOpenings; an envelope adds its
// second back layer and an envelope axis across the middle of the path's
// bounds. Any other kind fails with "model.invalid".
Result<Json> ithTemplate(const model::Path& path, std::string_view kind = "turn-flat");

}  // namespace engine::ith
