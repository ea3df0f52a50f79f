/*
 * Answers an editor's requests about in-the-hoop objects with JSON records whose coordinate arrays
 * go into the FlatArrays table. The jobs that start from a path parse it and its params, hand both
 * to the geometry code and pack the lines that come back. A missing or unreadable path fails the
 * seam and outline jobs, while the envelope job then answers with no folds. The seam and outline
 * jobs share one process-wide list of recent paths, so their answer can depend on requests made
 * before.
 */
#include "engine/ith/ith_jobs.h"

#include <deque>
#include <utility>

#include "engine/ith/ith_envelope.h"
#include "engine/ith/ith_outline.h"
#include "engine/ith/ith_package.h"
#include "engine/ith/ith_seam.h"

namespace engine::ith {

namespace {

constexpr std::size_t kRememberedSources = 4;

CalculationError invalidPayload(const std::string& detail) {
  CalculationError e{"invalid job payload", detail, {}, "", {}};
  e.diagnostic.stage = "validation";
  return e;
}

// The paths the editor's requests stand for by their source key, oldest first.
std::deque<std::pair<std::string, model::Path>>& sources() {
  // Created on first use and kept until the process ends; callers change it in place through the
  // returned reference.
  static std::deque<std::pair<std::string, model::Path>> remembered;
  return remembered;
}

CalcResult<model::Path> requestPath(const json& payload) {
  if (!payload.contains("path")) return invalidPayload("the job has no path");
  auto path = model::pathFromJson(payload["path"]);
  if (!path) return invalidPayload(path.error().detail);
  return std::move(*path);
}

// The path a source key stands for, else the request's path (remembered
// under its key when it has one).
CalcResult<model::Path> sourcePath(const json& payload) {
  // Without a string key the path is parsed for this request alone and leaves the list untouched.
  if (!payload.contains("sourceKey") || !payload["sourceKey"].is_string()) return requestPath(payload);
  const std::string key = payload["sourceKey"].get<std::string>();
  // A known key returns before the payload's path is read, so that path may be missing or
  // different. A hit does not move its entry: age counts from insertion, not from last use.
  for (const auto& [k, path] : sources()) {
    if (k == key) return path;
  }
  // Parsed before the list is touched, so a bad path neither pushes an entry out nor takes the
  // key.
  auto path = requestPath(payload);
  if (!path) return path.error();
  if (sources().size() >= kRememberedSources) sources().pop_front();
  sources().emplace_back(key, *path);
  return path;
}

// Returns a reference into the payload or to a shared empty object, so the payload must outlive
// it.
const json& paramsOf(const json& payload) {
  static const json none = json::object();
  return payload.contains("params") && payload["params"].is_object() ? payload["params"] : none;
}

}  // namespace

CalcResult<json> ithSeamJob(const json& payload, FlatArrays& arrays) {
  auto path = sourcePath(payload);
  if (!path) return path.error();
  auto params = readIthParams(paramsOf(payload));
  if (!params) return params.error();
  Lines runs;
  for (const Step& step : params->steps) {
    if (step.kind != "seam") continue;
    // A step that does not say otherwise uses the openings. Runs of several seam steps are joined
    // in step order, and the first failing step fails the whole job.
    auto lines = ithStepLines(*path, *params, "seam", step.useOpenings.value_or(true));
    if (!lines) return lines.error();
    runs.insert(runs.end(), lines->begin(), lines->end());
  }
  return compile::packedPolylinesJson(runs, arrays);
}

CalcResult<json> ithEnvelopeJob(const json& payload, FlatArrays& arrays) {
  Lines folds;
  const json& params = paramsOf(payload);
  auto path = payload.contains("path") ? model::pathFromJson(payload["path"]) : Result<model::Path>(model::Path{});
  const std::optional<Envelope> envelope =
      params.contains("envelope") ? readEnvelope(params["envelope"]) : std::nullopt;
  // A missing envelope, a non-numeric allowance or failed geometry leaves the folds empty, and the
  // job still succeeds.
  const bool allowance = params.contains("allowanceMm") && params["allowanceMm"].is_number();
  if (path && envelope && allowance) {
    auto g = envelopeGeometry(*path, *envelope, params["allowanceMm"].get<double>());
    if (g) folds = {g->folds[0], g->folds[1]};
  }
  return compile::packedPolylinesJson(folds, arrays);
}

CalcResult<json> ithOutlineJob(const json& payload, FlatArrays& arrays) {
  auto path = sourcePath(payload);
  if (!path) return path.error();
  const json& params = paramsOf(payload);
  const bool numeric = params.contains("allowanceMm") && params["allowanceMm"].is_number();
  // A missing allowance takes the same Invalid fault as one the geometry can refuse. The rings are
  // packed either way, so a reader finds that field beside an error too.
  auto outline = numeric ? allowanceOutline(*path, params["allowanceMm"].get<double>())
                         : Result<Rings, OutlineFault>(OutlineFault::Invalid);
  json result = json::object();
  if (!outline) result["error"] = outlineFaultName(outline.error());
  result["rings"] = compile::packedPolylinesJson(outline ? *outline : Rings{}, arrays);
  return result;
}

CalcResult<json> ithPackageJob(const model::Project& project, const model::Snap& snap, FlatArrays& arrays) {
  auto frames = ithPackage(project, snap);
  if (!frames) return frames.error();
  json list = json::array();
  for (const PackageFrame& f : *frames) list.push_back(packageFrameJson(f, compile::packedPlanJson(f.plan, arrays)));
  return json{{"frames", std::move(list)}};
}

}  // namespace engine::ith
