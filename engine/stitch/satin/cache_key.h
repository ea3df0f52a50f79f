// Keys of the satin builders' own caches: the bits of every number, so a
// key is exact and made without printing numbers (the printed keys of
// geometry/keys.h are for caches the page shares).
//
//   cache.get(bitsKey(rings) + "|8|0.8");
#pragma once

#include <string>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::stitch::satin {

// Each ring's point count, then its coordinates' bytes.
std::string bitsKey(const geometry::Rings& rings);

// Per sub-path its closed flag and anchor count, then per anchor the point,
// whether each handle is there and its coordinates, and the smooth flag.
std::string bitsKey(const model::Path& path);

}  // namespace engine::stitch::satin
