// Text keys of paths and rings for caches: exact (every bit of every
// number), written with the page's number text so that keys made in C++
// and in TypeScript agree.
//
//   std::string k = pathKey(path);   // "c0,0>*>1,0;4,0>*>*|o..."
//   std::string r = ringKey(rings);  // "0,0;4,0;4,4|1,1;2,1;2,2"
#pragma once

#include <string>

#include "engine/geometry/point.h"
#include "engine/model/path.h"

namespace engine::geometry {

// Per sub-path "c" or "o", then per anchor the point, in-handle and
// out-handle as "x,y" (negative zero "-0", a missing handle "*") joined by
// ">", anchors joined by ";", sub-paths by "|".
std::string pathKey(const model::Path& path);

// The rings' points "x,y" joined by ";", rings by "|".
std::string ringKey(const Rings& rings);

// Appends every bit of the rings (the ring count, then per ring its size
// and points) to `key`. Far cheaper than ringKey, for caches whose keys
// never leave the engine.
void appendRingBits(std::string& key, const Rings& rings);

// Appends every bit of the path to `key`: per sub-path its anchor count and
// closed flag, then per anchor the point, each handle's presence and point,
// and the smooth flag. Like appendRingBits, for keys that never leave the
// engine.
void appendPathBits(std::string& key, const model::Path& path);

}  // namespace engine::geometry
