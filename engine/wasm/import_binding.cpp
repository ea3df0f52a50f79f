// Drawing imports for the page: SVG and DXF text to import results (objects
// with flat paths as JSON, colours, keyed warnings), and the size of a
// picture read from its header. Replies as engine/wasm/reply.h builds them.
#include <emscripten/bind.h>

#include <string>

#include "engine/import/dxf_import.h"
#include "engine/import/svg_import.h"
#include "engine/trace/image_dimensions.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;

template <typename R>
val importReply(const R& result) {
  if (!result) return engine::wasm::errorReply(result.error());
  return engine::wasm::okReply(engine::wasm::jsonValue(engine::import::importResultJson(*result)));
}

val importSvgJs(const std::string& text) { return importReply(engine::import::importSvg(text)); }
val importDxfJs(const std::string& text) { return importReply(engine::import::importDxf(text)); }

// {width, height, orientation} of PNG or JPEG bytes.
val readImageDimensionsJs(const val& bytes) {
  const auto data = engine::wasm::vectorFrom<std::uint8_t>(bytes);
  const auto d = engine::trace::readImageDimensions(data);
  if (!d) return engine::wasm::errorReply(d.error());
  val out = val::object();
  out.set("width", d->width);
  out.set("height", d->height);
  out.set("orientation", d->orientation);
  return engine::wasm::okReply(out);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_import) {
  emscripten::function("importSvg", &importSvgJs);
  emscripten::function("importDxf", &importDxfJs);
  emscripten::function("readImageDimensions", &readImageDimensionsJs);
}
