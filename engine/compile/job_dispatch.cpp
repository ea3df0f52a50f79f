/*
 * Answers one job payload with a JobReply, and converts seeds to and from JSON. dispatchJob reads
 * the kind, parses project and objects into a JobInput, runs the in-the-hoop test, loads the
 * payload's settings, resets the collectors of runCaches() and calls the worker found in
 * kJobKinds. A worker returns JSON or a CalculationError and may put number arrays in the reply's
 * table. The settings are one shared static record that workers read through engineSettings(), so
 * they must be loaded before the work starts.
 */
#include "engine/compile/job_dispatch.h"

#include <optional>

#include "engine/checks/check_jobs.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/object_compile.h"
#include "engine/ith/ith_jobs.h"
#include "engine/stitch/satin/satin_style.h"

namespace engine::compile {

namespace {

using model::DesignObject;

// The payload with its project and objects, each read once for the
// prelude and the work.
struct JobInput {
  // Borrowed, not copied: the caller's payload must outlive the JobInput.
  const json& payload;
  // Empty when the payload has no such key. That is no error in itself; a worker that needs the
  // project or the objects tests for them and fails.
  std::optional<model::Project> project;
  std::optional<std::vector<DesignObject>> objects;
};

// What a job answers on success: its result record (arrays in the table).
using JobWork = CalcResult<json> (*)(const JobInput& in, FlatArrays& arrays);

// Declared ahead so that kJobKinds can name workers defined further down, which in turn use
// helpers that follow the table.
CalcResult<json> compileJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> liveBakeJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> countsJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> footprintsJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> analyzeJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> satinStylesJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> instancesJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> instanceMissesJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> planHeatJob(const JobInput& in, FlatArrays& arrays);
CalcResult<json> ithSeamJob(const JobInput& in, FlatArrays& arrays) { return ith::ithSeamJob(in.payload, arrays); }
CalcResult<json> ithEnvelopeJob(const JobInput& in, FlatArrays& arrays) {
  return ith::ithEnvelopeJob(in.payload, arrays);
}
CalcResult<json> ithOutlineJob(const JobInput& in, FlatArrays& arrays) {
  return ith::ithOutlineJob(in.payload, arrays);
}
CalcResult<json> ithPackageJob(const JobInput& in, FlatArrays& arrays);

struct JobKind {
  std::string_view kind;
  JobWork work;  // nullptr: the kind's work lands with its own generator
};

// Kinds may share a worker. The kind is not passed as an argument, but it is still in the payload
// that JobInput refers to.
constexpr JobKind kJobKinds[] = {
    {"compile", compileJob},
    {"canonical-plan", compileJob},
    {"live-bake", liveBakeJob},
    {"joined-preview", nullptr},  // the page's stitch worker answers it with the page's joined rules
    {"footprints", footprintsJob},
    {"counts", countsJob},
    {"satin-styles", satinStylesJob},
    {"instances", instancesJob},
    {"instance-misses", instanceMissesJob},
    {"analyze", analyzeJob},
    {"plan-heat", planHeatJob},
    {"ith-seam", ithSeamJob},
    {"ith-envelope", ithEnvelopeJob},
    {"ith-front", ithOutlineJob},
    {"ith-cut", ithOutlineJob},
    {"ith-package", ithPackageJob},
};

// The pointer goes into the static table, so it stays valid; null means the kind is not listed.
const JobKind* jobKindOf(std::string_view kind) {
  for (const JobKind& k : kJobKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// Starts as defaultSnap() on first use and then keeps whatever loadEngineSettings last stored. The
// record is shared by the whole process, so a reference from engineSettings() sees the next job's
// settings once they are loaded.
model::Snap& settingsRecord() {
  static model::Snap snap = model::defaultSnap();
  return snap;
}

// The message is fixed and the specific cause travels as the detail. The stage "validation" sets
// these failures apart from those of workerError, which carry "worker".
CalculationError invalidPayload(const std::string& detail) {
  CalculationError e{"invalid job payload", detail, {}, "", {}};
  e.diagnostic.stage = "validation";
  return e;
}

// The key must be present, because operator[] on a const JSON object does not allow a missing one;
// readInput tests for it first.
CalcResult<model::Project> projectOf(const json& payload) {
  auto project = model::projectFromJson(payload["project"]);
  if (!project) return invalidPayload(project.error().detail);
  return std::move(*project);
}

// Needs the key present, as projectOf does. One object that does not parse fails the whole list,
// so positions in the result match those in the payload.
CalcResult<std::vector<DesignObject>> objectsOf(const json& payload) {
  if (!payload["objects"].is_array()) return invalidPayload("the job's objects are not a list");
  std::vector<DesignObject> objects;
  for (const json& j : payload["objects"]) {
    auto o = model::designObjectFromJson(j);
    if (!o) return invalidPayload(o.error().detail);
    objects.push_back(std::move(*o));
  }
  return objects;
}

CalcResult<JobInput> readInput(const json& payload) {
  JobInput in{payload, std::nullopt, std::nullopt};
  if (payload.contains("project")) {
    auto project = projectOf(payload);
    if (!project) return project.error();
    in.project = std::move(*project);
  }
  if (payload.contains("objects")) {
    auto objects = objectsOf(payload);
    if (!objects) return objects.error();
    in.objects = std::move(*objects);
  }
  return in;
}

// The in-the-hoop availability test of the prelude: the project's first
// visible in-the-hoop object of an unavailable kind, every visible object of
// `objects`, and in-the-hoop `params`.
CalcStatus ithPrelude(const JobInput& in) {
  // Project objects are tested before the separate list, and the first failure is the one
  // reported. The pointers refer to the lists held in the JobInput, so no objects are copied.
  for (const auto* list : {in.project ? &in.project->objects : nullptr, in.objects ? &*in.objects : nullptr}) {
    if (!list) continue;
    for (const DesignObject& o : *list) {
      if (auto checked = checkIthAvailable(o); !checked) return checked.error();
    }
  }
  if (in.payload.contains("params")) return checkIthParams(in.payload["params"]);
  return Ok{};
}

// Call this once the work is done, since it collects the seed at that moment. The seed's arrays
// are appended behind those of the result, whose references therefore stay right. The result must
// be a JSON object (or null), as a string key cannot be set on a list.
json withSeed(json result, FlatArrays& arrays) {
  result["seed"] = seedJson(runCaches().collectSeed(), arrays);
  return result;
}

CalcResult<json> compileJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.project) return invalidPayload("the job has no project");
  const json& payload = in.payload;
  // Without options a null JSON value is passed on, so the defaults are left to
  // compileOptionsFromJson.
  const CompileOptions options = compileOptionsFromJson(payload.contains("options") ? payload["options"] : json());
  auto plan = compileDesign(*in.project, options, engineSettings());
  if (!plan) return plan.error();
  return withSeed({{"value", packedPlanJson(*plan, arrays)}}, arrays);
}

// Compiles each object as a design of its own, with default options. The plans share one table:
// packedPlanJson adds two arrays per plan, so the first plan has arrays 0 and 1 and the second 2
// and 3. The first object that fails ends the job.
CalcResult<json> liveBakeJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.objects) return invalidPayload("the job has no objects list");
  const std::vector<DesignObject>* objects = &*in.objects;
  // Starting from an explicit array makes an empty objects list answer [] rather than null.
  json plans = json::array();
  for (std::size_t i = 0; i < objects->size(); ++i) {
    auto plan = compileDesign(oneObjectDesign((*objects)[i]), {}, engineSettings());
    // The one-object design hides the object's place in the list, so its index is put on the error
    // here.
    if (!plan) return withObjectIndex(plan.error(), static_cast<int>(i));
    plans.push_back(packedPlanJson(*plan, arrays));
  }
  return withSeed({{"value", std::move(plans)}}, arrays);
}

CalcResult<json> countsJob(const JobInput& in, FlatArrays&) {
  if (!in.objects) return invalidPayload("the job has no objects list");
  return checks::countsJob(*in.objects, engineSettings());
}

CalcResult<json> footprintsJob(const JobInput& in, FlatArrays&) {
  if (!in.objects) return invalidPayload("the job has no objects list");
  return checks::footprintsJob(*in.objects, engineSettings());
}

CalcResult<json> analyzeJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.project) return invalidPayload("the job has no project");
  auto result = checks::analyzeJob(in.payload, *in.project, engineSettings());
  // The seed is added on success alone; an error goes back as it came.
  if (!result) return result.error();
  return withSeed(std::move(*result), arrays);
}

// The resolved satin style of each {path, style} entry; a style that is not
// a string counts as "auto".
CalcResult<json> satinStylesJob(const JobInput& in, FlatArrays&) {
  // A missing list reads as null and so fails the same test as a value of the wrong type.
  const json& paths = in.payload.contains("paths") ? in.payload["paths"] : json();
  if (!paths.is_array()) return invalidPayload("the job's paths are not a list");
  json styles = json::array();
  for (const json& entry : paths) {
    if (!entry.is_object() || !entry.contains("path")) return invalidPayload("a satin-styles entry has no path");
    auto path = model::pathFromJson(entry["path"]);
    if (!path) return invalidPayload(path.error().detail);
    const std::string requested =
        entry.contains("style") && entry["style"].is_string() ? entry["style"].get<std::string>() : "auto";
    // One style is pushed per entry and a bad entry fails the job, so styles[i] belongs to
    // paths[i]. The result is a bare list, which could not take a seed.
    styles.push_back(stitch::satin::resolveSatinStyle(*path, requested));
  }
  return styles;
}

CalcResult<json> instancesJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.objects) return invalidPayload("the job has no objects list");
  // The worker writes its own arrays into the table first; withSeed then appends to the same
  // table.
  auto result = checks::instancesJob(in.payload, *in.objects, engineSettings(), arrays);
  if (!result) return result.error();
  return withSeed(std::move(*result), arrays);
}

CalcResult<json> instanceMissesJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.objects) return invalidPayload("the job has no objects list");
  auto result = checks::instanceMissesJob(in.payload, *in.objects, engineSettings(), arrays);
  if (!result) return result.error();
  return withSeed(std::move(*result), arrays);
}

CalcResult<json> planHeatJob(const JobInput& in, FlatArrays&) { return checks::planHeatJob(in.payload); }

CalcResult<json> ithPackageJob(const JobInput& in, FlatArrays& arrays) {
  if (!in.project) return invalidPayload("the job has no project");
  return ith::ithPackageJob(*in.project, engineSettings(), arrays);
}

// Builds a fresh reply, so arrays that a worker added before it failed do not reach the caller.
JobReply failure(const CalculationError& e) {
  JobReply r;
  r.error = e.message;
  r.diagnostic = diagnosticToJson(diagnosticOf(e));
  return r;
}

CalculationError workerError(std::string message) {
  CalculationError e{std::move(message), "", {}, "", {}};
  e.diagnostic.stage = "worker";
  return e;
}

json polylinesSeed(const std::vector<std::pair<std::string, Polylines>>& entries, FlatArrays& arrays) {
  json list = json::array();
  // A string followed by a record does not form an object in a JSON braced list, so each entry
  // becomes the two-element list [key, value] that polylinesSeedFrom expects.
  for (const auto& [key, lines] : entries) list.push_back({key, packedPolylinesJson(lines, arrays)});
  return list;
}

Result<std::vector<std::pair<std::string, Polylines>>> polylinesSeedFrom(const json& list, const FlatArrays& arrays) {
  std::vector<std::pair<std::string, Polylines>> out;
  // Null, which seedFrom passes for an absent key, means no entries; any other value that is not a
  // list is an error.
  if (list.is_null()) return out;
  if (!list.is_array()) return makeError("seed.invalid", "seed list is not a list");
  for (const json& entry : list) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string())
      return makeError("seed.invalid", "seed entry is not [key, value]");
    // A bad reference comes back as "arrays.invalid" from here, while a badly shaped entry gives
    // "seed.invalid". Either one drops the whole list.
    auto packed = packedPolylinesFrom(entry[1], arrays);
    if (!packed) return packed.error();
    auto lines = plan::unpackPolylines(*packed);
    if (!lines) return lines.error();
    out.emplace_back(entry[0].get<std::string>(), std::move(*lines));
  }
  return out;
}

}  // namespace

bool isJobKind(std::string_view kind) { return jobKindOf(kind) != nullptr; }

// Narrower than isJobKind: "joined-preview" is a known kind, but its null work makes it
// unavailable here.
bool jobKindAvailable(std::string_view kind) {
  const JobKind* k = jobKindOf(kind);
  return k && k->work;
}

const model::Snap& engineSettings() { return settingsRecord(); }
void loadEngineSettings(const model::Snap& snap) { settingsRecord() = snap; }

// The order of the checks decides which error is reported. The input is parsed before the kind is
// looked up, so an unknown kind with a malformed project fails as an invalid payload. A payload
// that fails to parse or fails the in-the-hoop test leaves the current settings untouched.
JobReply dispatchJob(const json& payload) {
  if (!payload.is_object() || !payload.contains("kind") || !payload["kind"].is_string()) {
    return failure(workerError("job payload without a kind"));
  }
  const std::string kind = payload["kind"].get<std::string>();
  auto input = readInput(payload);
  if (!input) return failure(input.error());
  if (auto ith = ithPrelude(*input); !ith) return failure(ith.error());
  // Runs for a payload without "snap" too, passing null, so a job does not inherit the settings of
  // the one before it.
  loadEngineSettings(model::snapFromJson(payload.contains("snap") ? payload["snap"] : json()));
  // The collectors must be reset before the work, because withSeed reads them after it.
  runCaches().resetCollectors();

  const JobKind* k = jobKindOf(kind);
  if (!k) return failure(workerError("unknown job kind \"" + kind + "\""));
  if (!k->work) {
    CalculationError e = unavailable("the job kind \"" + kind + "\"");
    // Replaces the stage set by unavailable, so a kind without work reports the same stage as an
    // unknown kind.
    e.diagnostic.stage = "worker";
    return failure(e);
  }
  JobReply reply;
  // The worker fills reply.arrays directly, so the references in its result index the table that
  // is sent with it.
  auto result = k->work(*input, reply.arrays);
  if (!result) return failure(result.error());
  reply.ok = true;
  reply.kind = kind;
  reply.result = std::move(*result);
  return reply;
}

// The items are packed before the returned record is built, so their arrays come first. With one
// entry in each list and an empty table, items take arrays 0 and 1, prototypes 2 and 3, solos 4
// and 5. Reading does not depend on this order, as entries are found by reference.
json seedJson(const Seed& seed, FlatArrays& arrays) {
  json items = json::array();
  for (const auto& [key, value] : seed.items) items.push_back({key, packedRunsJson(value, arrays)});
  return {{"prototypes", polylinesSeed(seed.prototypes, arrays)},
          {"items", std::move(items)},
          {"solos", polylinesSeed(seed.solos, arrays)},
          {"designTokens", seed.designTokens}};
}

// Rebuilds the seed into a local value and returns it only when every list has been read, so a
// failure leaves nothing half loaded. An absent key gives an empty list.
Result<Seed> seedFrom(const json& j, const FlatArrays& arrays) {
  if (!j.is_object()) return makeError("seed.invalid", "seed is not a record");
  Seed seed;
  auto prototypes = polylinesSeedFrom(j.contains("prototypes") ? j["prototypes"] : json(), arrays);
  if (!prototypes) return prototypes.error();
  seed.prototypes = std::move(*prototypes);
  auto solos = polylinesSeedFrom(j.contains("solos") ? j["solos"] : json(), arrays);
  if (!solos) return solos.error();
  seed.solos = std::move(*solos);
  // Unlike prototypes and solos, an "items" value that is not a list is passed over without an
  // error; a malformed entry inside a list still fails the seed.
  if (j.contains("items") && j["items"].is_array()) {
    for (const json& entry : j["items"]) {
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string())
        return makeError("seed.invalid", "seed entry is not [key, value]");
      // Two steps can fail here: resolving the array references, then unpackRuns turning the flat
      // form back into items.
      auto packed = packedRunsFrom(entry[1], arrays);
      if (!packed) return packed.error();
      auto items = unpackRuns(*packed);
      if (!items) return items.error();
      seed.items.emplace_back(entry[0].get<std::string>(), std::move(*items));
    }
  }
  if (j.contains("designTokens") && j["designTokens"].is_array()) {
    for (const json& t : j["designTokens"]) {
      // Tokens that are not strings are dropped one by one, and the rest keep their order.
      if (t.is_string()) seed.designTokens.push_back(t.get<std::string>());
    }
  }
  return seed;
}

}  // namespace engine::compile
