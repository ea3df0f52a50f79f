// The stitch engine's job protocol: one payload {kind, snap, ...} in, one
// reply out, in whichever engine copy runs it (the stitch worker, the page's
// main thread, the native tool).
//
// Every job first runs the prelude: the in-the-hoop availability test of
// the payload's objects, the settings snapshot into the engine's settings
// record, and the reset of the seed collectors. Then the kind's work runs.
// Replies that carry a seed hand the caches' entries written during the job
// to the receiving copy, which stores them with mergeSeed.
//
//   JobReply r = dispatchJob(json::parse(text, nullptr, false));
//   // r.ok: r.result with {"$array": i} references into r.arrays
//   // else: r.error and r.diagnostic (null when no field is valid)
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/compile/calculation_error.h"
#include "engine/compile/flat_arrays.h"
#include "engine/compile/run_caches.h"
#include "engine/model/snap.h"

namespace engine::compile {

struct JobReply {
  bool ok = false;
  std::string kind;
  json result;  // with references into arrays
  FlatArrays arrays;
  std::string error;  // the failure's message
  json diagnostic;    // normalised; null when empty
};

// The kinds of the protocol; kinds whose work this engine does not have
// answer the "compute.unavailable" failure.
bool isJobKind(std::string_view kind);
bool jobKindAvailable(std::string_view kind);

// Runs one job. Never fails by other means than its reply: an unknown kind,
// a malformed payload and every compile failure answer ok = false.
JobReply dispatchJob(const json& payload);

// The engine's settings record, which every job overwrites from its snap.
const model::Snap& engineSettings();
void loadEngineSettings(const model::Snap& snap);

// The job's seed in transfer form, and its inverse for the receiving copy.
json seedJson(const Seed& seed, FlatArrays& arrays);
Result<Seed> seedFrom(const json& j, const FlatArrays& arrays);

}  // namespace engine::compile
