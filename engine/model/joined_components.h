// The components of joined symmetry: the source clipped to its working
// sector, repeated by every transform of the axis, and merged where the
// pieces touch. Closed sources become outlines (region unions that keep the
// source's curves); open ones become centreline networks, with a width
// profile per chain for a satin source that has one.
//
//   auto joined = joinedComponents(source, {{0, 0}, 90, 1}, 0, nullptr);
//   for (const auto& c : joined->components) use(c.key, c.path);   // "0.1#0", ...
//
// The answer depends only on its arguments and is the same in every build:
// the project reader compares stored members with it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/model/joined_sector.h"
#include "engine/model/satin_width.h"

namespace engine::model {

struct JoinedComponent {
  // The sorted variant numbers joined by ".", "#" and a running number
  // among the components of the same variant set.
  std::string key;
  std::vector<int> variants;  // sorted, distinct
  Path path;
  bool centerline = false;
  // One per sub-path, only for centreline components with a width profile.
  std::vector<std::vector<WidthStop>> profiles;
};

struct JoinedResult {
  Path source;  // the clipped source
  std::vector<JoinedComponent> components;
};

// widthProfile: the source satin's width profile, or null; only a valid
// profile gives the chains profiles of their own (a constant width needs
// none). Fails with "symmetry.tooLarge"
// (more than 25,000 transformed anchors, more than 16,384 stops in a
// profile), "symmetry.joined.invalidRegion", "symmetry.joined.empty" (no
// usable contour, no component or more than 10,000) and
// "symmetry.joined.unsupported" (open and closed sub-paths mixed).
Result<JoinedResult> joinedComponents(const Path& path, const SymmetryAxisGeometry& axis, int sector,
                                      const nlohmann::json& widthProfile);

}  // namespace engine::model
