// SVG path data ("M 0 0 L 10 0 A 5 5 0 0 1 20 0 Z") as a design path, in
// the file's user units.
//
//   Result<model::Path> p = parsePathData("M0,0 C10,0 10,10 0,10z");
//
// Quadratic segments become cubics; arcs become cubic pieces of at most 90
// degrees; Z closes a sub-path and drops a last anchor that repeats the
// first. An anchor is smooth when it has a handle, is not an open end and
// its incoming and outgoing directions agree within 2 degrees.
#pragma once

#include <string_view>

#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::import {

// Fails with "svg.pathData" and the detail
// "SVG path data error at offset {offset}: {message}".
Result<model::Path> parsePathData(std::string_view data);

// Marks each anchor smooth by the rule above (closed sub-paths wrap round).
void markSmoothAnchors(model::Path& path);

}  // namespace engine::import
