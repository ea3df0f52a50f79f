// The machine-format readers and writers for the page: bytes and packed
// plans cross as typed arrays, the rest of a plan as JSON text. Failures
// answer {ok: false, error: code, message: text}; web/formats/ turns them
// into thrown errors with the message.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/formats/bmp.h"
#include "engine/formats/inf.h"
#include "engine/formats/machine_file.h"
#include "engine/plan/plan_pack.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::formats::Bytes;

using engine::wasm::errorReply;
using engine::wasm::okReply;
using engine::wasm::typedArrayOf;
using engine::wasm::vectorFrom;

// Turns a writer's Result into a reply, so the three writers below share one way to report failure
// and one way to hand over bytes.
val bytesReply(const engine::Result<Bytes>& bytes) {
  if (!bytes) return errorReply(bytes.error());
  return okReply(typedArrayOf(*bytes));
}

// A packed plan from the page; its meta must hold threadOrder and stats.
engine::Result<engine::plan::StitchPlan> planOf(const val& xy, const val& commands, const std::string& meta) {
  // With no callback and exceptions turned off, the parser marks bad text as discarded instead of
  // throwing. The next line must test that mark before anything reads the value.
  const nlohmann::json parsed = nlohmann::json::parse(meta, nullptr, false);
  if (parsed.is_discarded()) return engine::makeError("plan.invalid", "meta is not JSON");
  return engine::plan::unpackPlan({vectorFrom<double>(xy), vectorFrom<std::uint8_t>(commands), parsed, {}});
}

std::string machineFormatOf(const std::string& name) { return engine::formats::machineFormatOf(name).value_or(""); }

// The formats as JSON: [{extension, maxStitch, maxJump, readable}].
std::string machineFormats() {
  // Starting from an explicit array makes an empty table dump as [] rather than null, so the page
  // can loop over the answer either way.
  nlohmann::json out = nlohmann::json::array();
  for (const auto& f : engine::formats::machineFormats()) {
    // A null read pointer marks a format that has no reader; the page sees it as readable: false.
    out.push_back({{"extension", f.extension},
                   {"maxStitch", f.limits.maxStitch},
                   {"maxJump", f.limits.maxJump},
                   {"readable", f.read != nullptr}});
  }
  return out.dump();
}

val readMachineFile(const std::string& name, const val& bytes, const val& companion) {
  const std::vector<std::uint8_t> data = vectorFrom<std::uint8_t>(bytes);
  std::vector<std::uint8_t> inf;
  // A missing companion and an empty one are different cases: null or undefined becomes nullopt,
  // while a zero-length array still goes on as a present but empty span.
  const bool hasInf = !companion.isNull() && !companion.isUndefined();
  if (hasInf) inf = vectorFrom<std::uint8_t>(companion);
  // The span only views inf, which is why inf is declared outside the if: it has to outlive this
  // call.
  const auto plan = engine::formats::readMachineFile(
      name, data, hasInf ? std::optional<std::span<const std::uint8_t>>(inf) : std::nullopt);
  if (!plan) return errorReply(plan.error());
  // Packing gives the shape that planOf takes back, so the page can hand xy, commands and meta on
  // to the writers.
  const engine::plan::PackedPlan packed = engine::plan::packPlan(*plan);
  val out = val::object();
  out.set("xy", typedArrayOf(packed.xy));
  out.set("commands", typedArrayOf(packed.commands));
  out.set("meta", packed.meta.dump());
  return okReply(out);
}

val writeMachineFile(const std::string& extension, const val& xy, const val& commands, const std::string& meta,
                     const std::string& designName) {
  // The extension is looked up before the plan is unpacked, so an unknown format is reported first
  // even when the plan is bad too.
  const engine::formats::FormatEntry* format = engine::formats::formatByExtension(extension);
  if (format == nullptr)
    return errorReply(engine::makeError("format.unsupported", "Unsupported machine format: " + extension));
  const auto plan = planOf(xy, commands, meta);
  if (!plan) return errorReply(plan.error());
  return bytesReply(format->write(*plan, designName));
}

// Takes the same packed plan as writeMachineFile but needs no table lookup, since the output kind
// is fixed.
val writeInf(const val& xy, const val& commands, const std::string& meta) {
  const auto plan = planOf(xy, commands, meta);
  if (!plan) return errorReply(plan.error());
  return bytesReply(engine::formats::writeInf(*plan));
}

val writeBmp(const val& rgba, int width, int height) {
  return bytesReply(engine::formats::writeBmp(vectorFrom<std::uint8_t>(rgba), width, height));
}

}  // namespace

// The strings are the names the page calls. The functions sit in an unnamed namespace, so this
// table is their way out, and renaming a string breaks its callers.
EMSCRIPTEN_BINDINGS(tessaline_formats) {
  emscripten::function("machineFormatOf", &machineFormatOf);
  emscripten::function("machineFormats", &machineFormats);
  emscripten::function("readMachineFile", &readMachineFile);
  emscripten::function("writeMachineFile", &writeMachineFile);
  emscripten::function("writeInf", &writeInf);
  emscripten::function("writeBmp", &writeBmp);
}
