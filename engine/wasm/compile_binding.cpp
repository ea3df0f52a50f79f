// The stitch engine's job protocol and caches through the binding.
//
//   dispatchJob(payloadJson) -> reply of {kind, json, arrays}, json the result
//       record whose {"$array": i} stand for arrays[i]; a failure is
//       "compile.failed" with the job's message as detail and its diagnostic
//       (JSON text, "null" when empty)
//   runRedworkJob(requestJson, applySettings) -> the redwork job's reply, as dispatchJob's
//   mergeSeed(seedJson, arrays) -> reply of null; "seed.invalid" for a refused seed
//   setCacheBudget({remember(name, bytes), forget(name)}) / clearCacheBudget()
//   dropCacheEntry(name) -> whether the entry existed
//   clearRunCaches()
//   storeMotifPart(genId, part, pathJson, paramsJson, revision) / clearMotifParts(genId)
//   calculationVocabulary() -> {"stages": [...], "keys": [...]}: what diagnostics may name
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <string>

#include "engine/compile/calculation_error.h"
#include "engine/compile/job_dispatch.h"
#include "engine/compile/run_caches.h"
#include "engine/model/path.h"
#include "engine/stitch/fill/rigid_copies.h"
#include "engine/stitch/redwork/redwork_job.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::compile::FlatArray;
using engine::compile::FlatArrays;
using nlohmann::json;

val arraysOut(const FlatArrays& arrays) {
  val list = val::array();
  for (const FlatArray& a : arrays.all()) {
    switch (a.type) {
      case FlatArray::Type::Float64:
        list.call<void>("push", engine::wasm::typedArrayOf(a.f64));
        break;
      case FlatArray::Type::Uint8:
        list.call<void>("push", engine::wasm::typedArrayOf(a.u8));
        break;
      case FlatArray::Type::Uint32:
        list.call<void>("push", engine::wasm::typedArrayOf(a.u32));
        break;
    }
  }
  return list;
}

FlatArrays arraysIn(const val& list) {
  FlatArrays arrays;
  const unsigned n = list["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val a = list[i];
    const std::string type = a["constructor"]["name"].as<std::string>();
    if (type == "Uint8Array") {
      arrays.add(engine::wasm::vectorFrom<std::uint8_t>(a));
    } else if (type == "Uint32Array") {
      arrays.add(engine::wasm::vectorFrom<std::uint32_t>(a));
    } else {
      arrays.add(engine::wasm::vectorFrom<double>(a));
    }
  }
  return arrays;
}

val jobReplyOut(const engine::compile::JobReply& reply) {
  if (!reply.ok) {
    val failure = engine::wasm::errorReply(engine::makeError("compile.failed", reply.error));
    failure.set("diagnostic", reply.diagnostic.dump());
    return failure;
  }
  val value = val::object();
  value.set("kind", reply.kind);
  value.set("json", reply.result.dump());
  value.set("arrays", arraysOut(reply.arrays));
  return engine::wasm::okReply(value);
}

val dispatchJob(const std::string& payloadJson) {
  const json payload = json::parse(payloadJson, nullptr, false);
  return jobReplyOut(engine::compile::dispatchJob(payload.is_discarded() ? json() : payload));
}

// The redwork worker's job, in the same reply form as dispatchJob.
val runRedworkJob(const std::string& requestJson, bool applySettings) {
  const json request = json::parse(requestJson, nullptr, false);
  return jobReplyOut(engine::stitch::redwork::runRedworkJob(request.is_discarded() ? json() : request, applySettings));
}

val mergeSeed(const std::string& seedJson, const val& arrays) {
  const json j = json::parse(seedJson, nullptr, false);
  if (j.is_discarded()) return engine::wasm::errorReply(engine::makeError("seed.invalid", "seed is not JSON"));
  auto seed = engine::compile::seedFrom(j, arraysIn(arrays));
  if (!seed) return engine::wasm::errorReply(seed.error());
  engine::compile::runCaches().mergeSeed(*seed);
  return engine::wasm::okReply(val::null());
}

// The page's memory budget, called from the caches as they store and drop.
class PageBudget : public engine::compile::CacheBudget {
 public:
  explicit PageBudget(val budget) : budget_(std::move(budget)) {}
  void remember(const std::string& name, double bytes) override { budget_.call<void>("remember", name, bytes); }
  void forget(const std::string& name) override { budget_.call<void>("forget", name); }

 private:
  val budget_;
};

std::unique_ptr<PageBudget>& pageBudget() {
  static std::unique_ptr<PageBudget> budget;
  return budget;
}

void setCacheBudget(val budget) {
  pageBudget() = std::make_unique<PageBudget>(std::move(budget));
  engine::compile::setCacheBudget(pageBudget().get());
}

void clearCacheBudget() {
  engine::compile::setCacheBudget(nullptr);
  pageBudget().reset();
}

bool dropCacheEntry(const std::string& name) { return engine::compile::dropCacheEntry(name); }

void clearRunCaches() { engine::compile::runCaches().clear(); }

// The page's pattern motif parts; a path that does not parse stores nothing.
void storeMotifPart(const std::string& genId, int part, const std::string& pathJson, const std::string& paramsJson,
                    const std::string& revision) {
  const json path = json::parse(pathJson, nullptr, false);
  const json params = json::parse(paramsJson, nullptr, false);
  if (path.is_discarded() || params.is_discarded()) return;
  auto parsed = engine::model::pathFromJson(path);
  if (!parsed) return;
  engine::stitch::fill::storeMotifPart(genId, part, *parsed, params, revision);
}

void clearMotifParts(const std::string& genId) { engine::stitch::fill::clearMotifParts(genId); }

std::string calculationVocabulary() {
  json stages = json::array();
  for (std::string_view s : engine::compile::stageNames()) stages.push_back(std::string(s));
  return json{{"stages", stages}, {"keys", engine::compile::whitelistedKeys()}}.dump();
}

}  // namespace

EMSCRIPTEN_BINDINGS(compile) {
  emscripten::function("dispatchJob", &dispatchJob);
  emscripten::function("runRedworkJob", &runRedworkJob);
  emscripten::function("mergeSeed", &mergeSeed);
  emscripten::function("setCacheBudget", &setCacheBudget);
  emscripten::function("clearCacheBudget", &clearCacheBudget);
  emscripten::function("dropCacheEntry", &dropCacheEntry);
  emscripten::function("clearRunCaches", &clearRunCaches);
  emscripten::function("storeMotifPart", &storeMotifPart);
  emscripten::function("clearMotifParts", &clearMotifParts);
  emscripten::function("calculationVocabulary", &calculationVocabulary);
}
