// The text keys the run caches are keyed by. A key holds everything an
// object's result depends on, so a changed path, parameter or setting never
// finds a stale entry, and numbers are written as the page writes them.
//
//   std::string k = objectKey(object, snap);
//   // "c0,0>*>*s;10,0>*>*k;|\n{\"mode\":\"running\",...}\n8|4"
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/model/design.h"
#include "engine/model/snap.h"

namespace engine::compile {

// Per sub-path "c" (closed) or "o" (open), then per anchor the point,
// in-handle and out-handle as "x,y" joined by ">" ("*" for a missing
// handle), then "s" (smooth) or "k" and ";"; "|" after each sub-path.
// Numbers are rounded to 2 decimals, or written exactly after the prefix
// "exact|".
std::string pathKey(const model::Path& path, bool exact);

// The parameters as JSON text: keys sorted, numbers written as JavaScript
// writes them.
std::string canonicalJson(const nlohmann::json& value);

// True for objects whose key keeps exact numbers: quilts and redwork routes,
// whose results change below 0.01 mm.
bool keepsExactPath(const model::DesignObject& object);

// The object key: path key, parameter key and the two settings that change
// stitches (maxSatinStitchMm|runningDynamicStrength), then "frame:" and the
// placement matrix for a placed object and "pinned" or "free" for a quilt,
// each on its own line.
std::string objectKey(const model::DesignObject& object, const model::Snap& snap);

}  // namespace engine::compile
