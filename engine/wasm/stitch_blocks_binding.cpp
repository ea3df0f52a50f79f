// The stitch-file editor's block reshaping for the page: stitches cross as a
// flat xy array with one packed command code per entry (the codes of packed
// plans), points as a flat xy array.
//
//   respaceStitches(xy, commands, maxLen, minLen, devTol) -> {xy, commands}
//   longestStitch(xy, commands) -> mm
//   detectSpine(xy) -> {spine: Float64Array, multiplier} or null
//   detectFill(xy, commands) -> {angleRad, spacingMm, boundary: Float64Array, offsets: Uint32Array} or null
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/plan/fill_detection.h"
#include "engine/plan/stitch_blocks.h"
#include "typed_arrays.h"

namespace {

using emscripten::val;
using engine::geometry::Point;
using engine::plan::Command;
using engine::plan::Stitch;

// Codes past "end" are read as plain stitches: the page only sends codes it
// packed itself, and a stray value must not become an undefined command.
std::vector<Stitch> stitchesFrom(const val& xyArray, const val& commandArray) {
  const auto xy = engine::wasm::vectorFrom<double>(xyArray);
  const auto commands = engine::wasm::vectorFrom<std::uint8_t>(commandArray);
  std::vector<Stitch> out(std::min(xy.size() / 2, commands.size()));
  for (std::size_t i = 0; i < out.size(); i++) {
    const std::uint8_t code = commands[i];
    out[i] = {xy[2 * i], xy[2 * i + 1], code <= static_cast<std::uint8_t>(Command::End) ? static_cast<Command>(code) : Command::Stitch};
  }
  return out;
}

val stitchesOf(const std::vector<Stitch>& stitches) {
  std::vector<double> xy;
  std::vector<std::uint8_t> commands;
  xy.reserve(stitches.size() * 2);
  commands.reserve(stitches.size());
  for (const Stitch& s : stitches) {
    xy.push_back(s.x);
    xy.push_back(s.y);
    commands.push_back(static_cast<std::uint8_t>(s.cmd));
  }
  val out = val::object();
  out.set("xy", engine::wasm::typedArrayOf(xy));
  out.set("commands", engine::wasm::typedArrayOf(commands));
  return out;
}

val respaceStitchesJs(const val& xy, const val& commands, double maxLen, double minLen, double devTol) {
  return stitchesOf(engine::plan::respaceStitches(stitchesFrom(xy, commands), {maxLen, minLen, devTol}));
}

double longestStitchJs(const val& xy, const val& commands) {
  return engine::plan::longestStitch(stitchesFrom(xy, commands));
}

val detectSpineJs(const val& xyArray) {
  const auto xy = engine::wasm::vectorFrom<double>(xyArray);
  std::vector<Point> points;
  points.reserve(xy.size() / 2);
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) points.push_back({xy[i], xy[i + 1]});
  const auto spine = engine::plan::detectSpine(points);
  if (!spine) return val::null();
  std::vector<double> flat;
  flat.reserve(spine->spine.size() * 2);
  for (const Point& p : spine->spine) {
    flat.push_back(p.x);
    flat.push_back(p.y);
  }
  val out = val::object();
  out.set("spine", engine::wasm::typedArrayOf(flat));
  out.set("multiplier", spine->multiplier);
  return out;
}

val detectFillJs(const val& xy, const val& commands) {
  const auto fill = engine::plan::detectFill(stitchesFrom(xy, commands));
  if (!fill) return val::null();
  std::vector<double> flat;
  std::vector<std::uint32_t> offsets{0};
  for (const auto& ring : fill->boundary) {
    for (const Point& p : ring) {
      flat.push_back(p.x);
      flat.push_back(p.y);
    }
    offsets.push_back(static_cast<std::uint32_t>(flat.size() / 2));
  }
  val out = val::object();
  out.set("angleRad", fill->angleRad);
  out.set("spacingMm", fill->spacingMm);
  out.set("boundary", engine::wasm::typedArrayOf(flat));
  out.set("offsets", engine::wasm::typedArrayOf(offsets));
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(stitch_blocks) {
  emscripten::function("respaceStitches", &respaceStitchesJs);
  emscripten::function("longestStitch", &longestStitchJs);
  emscripten::function("detectSpine", &detectSpineJs);
  emscripten::function("detectFill", &detectFillJs);
}
