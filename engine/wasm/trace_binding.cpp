// Picture tracing for the image worker: colour regions (paths in the flat
// form of model/path.h, a colour index and an area each), centre lines (the packed arrays of
// trace/packed_lines.h), the line-art verdict and the post-processing of one
// traced region. Pixels arrive as width, height and an RGBA Uint8Array;
// options as the JSON text of the tracer request's opts.
#include <emscripten/bind.h>

#include <algorithm>
#include <string>

#include "engine/model/path.h"
#include "engine/trace/centerlines.h"
#include "engine/trace/line_analysis.h"
#include "engine/trace/packed_lines.h"
#include "engine/trace/region_post.h"
#include "engine/trace/regions.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::wasm::errorReply;
using engine::wasm::okReply;
using engine::wasm::typedArrayOf;

engine::trace::RgbaImage imageFrom(int width, int height, const val& data) {
  return {width, height, engine::wasm::vectorFrom<std::uint8_t>(data)};
}

engine::Result<engine::trace::TraceOptions> optionsFrom(const std::string& text) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return engine::makeError("model.json", "trace options are not JSON");
  return engine::trace::traceOptionsFromJson(j);
}

val strings(const std::vector<std::string>& list) {
  val out = val::array();
  for (const auto& s : list) out.call<void>("push", s);
  return out;
}

// Regions in the arrays the tracer worker transfers: {paths: Float64Array of
// every region's path, colors: Uint32Array of palette indices, areas:
// Float64Array in mm², meta: {paletteHex}}, one entry a region, largest first.
val traceRegionsJs(int width, int height, const val& data, const std::string& options) {
  const auto o = optionsFrom(options);
  if (!o) return errorReply(o.error());
  const auto t = engine::trace::traceRegions(imageFrom(width, height, data), *o);
  if (!t) return errorReply(t.error());
  std::vector<engine::model::Path> paths;
  std::vector<std::uint32_t> colors;
  std::vector<double> areas;
  for (const auto& r : t->regions) {
    // Every region's colour is a palette entry (the tracer names regions by their cluster).
    const auto at = std::find(t->paletteHex.begin(), t->paletteHex.end(), r.colorHex);
    colors.push_back(static_cast<std::uint32_t>(at - t->paletteHex.begin()));
    areas.push_back(r.areaMm2);
    paths.push_back(r.path);
  }
  val out = val::object();
  out.set("paths", typedArrayOf(engine::model::pathsToFlat(paths)));
  out.set("colors", typedArrayOf(colors));
  out.set("areas", typedArrayOf(areas));
  val meta = val::object();
  meta.set("paletteHex", strings(t->paletteHex));
  out.set("meta", meta);
  return okReply(out);
}

// {coords, flags, subpathStarts, closed, lineStarts, colors, meta: {paletteHex, regions: [], detectedLineArt}}.
val traceCenterlinesJs(int width, int height, const val& data, const std::string& options) {
  const auto o = optionsFrom(options);
  if (!o) return errorReply(o.error());
  const auto t = engine::trace::traceCenterlines(imageFrom(width, height, data), *o);
  if (!t) return errorReply(t.error());
  const auto packed = engine::trace::packLines(t->lines);
  val out = val::object();
  out.set("coords", typedArrayOf(packed.coords));
  out.set("flags", typedArrayOf(packed.flags));
  out.set("subpathStarts", typedArrayOf(packed.subpathStarts));
  out.set("closed", typedArrayOf(packed.closed));
  out.set("lineStarts", typedArrayOf(packed.lineStarts));
  out.set("colors", typedArrayOf(packed.colors));
  val meta = val::object();
  meta.set("paletteHex", strings(t->paletteHex));
  meta.set("regions", val::array());
  meta.set("detectedLineArt", t->detectedLineArt);
  out.set("meta", meta);
  return okReply(out);
}

bool detectLineArtJs(int width, int height, const val& data) {
  return engine::trace::detectLineArt(imageFrom(width, height, data));
}

// {kind: "fill" | "satin" | "running", widthMm?, fillAngleDeg?, path: Float64Array}.
val postProcessRegionJs(const val& flatPath, bool circles, bool autoAngle) {
  const auto path = engine::model::pathFromFlat(engine::wasm::vectorFrom<double>(flatPath));
  if (!path) return errorReply(path.error());
  const auto s = engine::trace::postProcessRegion(*path, {circles, autoAngle});
  val out = val::object();
  out.set("kind", std::string(engine::import::stitchKindName(s.kind)));
  if (s.widthMm) out.set("widthMm", *s.widthMm);
  if (s.fillAngleDeg) out.set("fillAngleDeg", *s.fillAngleDeg);
  out.set("path", typedArrayOf(engine::model::pathToFlat(s.path)));
  return okReply(out);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_trace) {
  emscripten::function("traceRegions", &traceRegionsJs);
  emscripten::function("traceCenterlines", &traceCenterlinesJs);
  emscripten::function("detectLineArt", &detectLineArtJs);
  emscripten::function("postProcessRegion", &postProcessRegionJs);
}
