// The stitch-file editor's block reshaping for the page: stitches cross as a
// flat xy array with one packed command code per entry (the codes of packed
// plans), points as a flat xy array. Each answers a reply (reply.h): arrays
// that do not pair up, or hold a point beyond the engine's range, fail with
// "arrays.invalid".
//
//   respaceStitches(xy, commands, maxLen, minLen, devTol) -> {xy, commands}
//   longestStitch(xy, commands) -> mm
//   detectSpine(xy) -> {spine: Float64Array, multiplier} or null
//   detectFill(xy, commands) -> {angleRad, spacingMm, boundary: Float64Array, offsets: Uint32Array} or null
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/region.h"
#include "engine/plan/fill_detection.h"
#include "engine/plan/stitch_blocks.h"
#include "engine/result.h"
#include "reply.h"
#include "typed_arrays.h"

namespace {

using emscripten::val;
using engine::Result;
using engine::geometry::Point;
using engine::plan::Command;
using engine::plan::Stitch;
using engine::wasm::errorReply;
using engine::wasm::okReply;
using engine::wasm::typedArrayOf;
using engine::wasm::xyOf;

engine::Error invalid(const std::string& detail) { return engine::makeError("arrays.invalid", detail); }

engine::Error beyondRange() {
  return invalid(std::string("a point is not within ") + engine::geometry::kEngineRangeText);
}

// Codes past "end" are read as plain stitches: a stray value must not become
// an undefined command.
Result<std::vector<Stitch>> stitchesFrom(const val& xyArray, const val& commandArray) {
  const auto xy = engine::wasm::vectorFrom<double>(xyArray);
  const auto commands = engine::wasm::vectorFrom<std::uint8_t>(commandArray);
  if (xy.size() != 2 * commands.size()) return invalid("stitches need one x, y pair per command");
  std::vector<Stitch> out(commands.size());
  for (std::size_t i = 0; i < out.size(); i++) {
    const std::uint8_t code = commands[i];
    if (!engine::geometry::inEngineRange(Point{xy[2 * i], xy[2 * i + 1]})) return beyondRange();
    out[i] = {xy[2 * i], xy[2 * i + 1],
              code <= static_cast<std::uint8_t>(Command::End) ? static_cast<Command>(code) : Command::Stitch};
  }
  return out;
}

Result<std::vector<Point>> pointsFrom(const val& xyArray) {
  const auto xy = engine::wasm::vectorFrom<double>(xyArray);
  if (xy.size() % 2 != 0) return invalid("points come as x, y pairs");
  std::vector<Point> points(xy.size() / 2);
  for (std::size_t i = 0; i < points.size(); i++) {
    points[i] = {xy[2 * i], xy[2 * i + 1]};
    if (!engine::geometry::inEngineRange(points[i])) return beyondRange();
  }
  return points;
}

val stitchesOf(const std::vector<Stitch>& stitches) {
  std::vector<double> xy;
  std::vector<std::uint8_t> commands;
  xy.reserve(stitches.size() * 2);
  commands.reserve(stitches.size());
  for (const Stitch& s : stitches) {
    xy.insert(xy.end(), {s.x, s.y});
    commands.push_back(static_cast<std::uint8_t>(s.cmd));
  }
  val out = val::object();
  out.set("xy", typedArrayOf(xy));
  out.set("commands", typedArrayOf(commands));
  return out;
}

val respaceStitchesJs(const val& xy, const val& commands, double maxLen, double minLen, double devTol) {
  const auto stitches = stitchesFrom(xy, commands);
  if (!stitches) return errorReply(stitches.error());
  return okReply(stitchesOf(engine::plan::respaceStitches(*stitches, {maxLen, minLen, devTol})));
}

val longestStitchJs(const val& xy, const val& commands) {
  const auto stitches = stitchesFrom(xy, commands);
  if (!stitches) return errorReply(stitches.error());
  return okReply(val(engine::plan::longestStitch(*stitches)));
}

val detectSpineJs(const val& xy) {
  const auto points = pointsFrom(xy);
  if (!points) return errorReply(points.error());
  const auto spine = engine::plan::detectSpine(*points);
  if (!spine) return okReply(val::null());
  val out = val::object();
  out.set("spine", xyOf(spine->spine));
  out.set("multiplier", spine->multiplier);
  return okReply(out);
}

val detectFillJs(const val& xy, const val& commands) {
  const auto stitches = stitchesFrom(xy, commands);
  if (!stitches) return errorReply(stitches.error());
  const auto fill = engine::plan::detectFill(*stitches);
  if (!fill) return okReply(val::null());
  std::vector<Point> flat;
  std::vector<std::uint32_t> offsets{0};
  for (const auto& ring : fill->boundary) {
    flat.insert(flat.end(), ring.begin(), ring.end());
    offsets.push_back(static_cast<std::uint32_t>(flat.size()));
  }
  val out = val::object();
  out.set("angleRad", fill->angleRad);
  out.set("spacingMm", fill->spacingMm);
  out.set("boundary", xyOf(flat));
  out.set("offsets", typedArrayOf(offsets));
  return okReply(out);
}

}  // namespace

EMSCRIPTEN_BINDINGS(stitch_blocks) {
  emscripten::function("respaceStitches", &respaceStitchesJs);
  emscripten::function("longestStitch", &longestStitchJs);
  emscripten::function("detectSpine", &detectSpineJs);
  emscripten::function("detectFill", &detectFillJs);
}
