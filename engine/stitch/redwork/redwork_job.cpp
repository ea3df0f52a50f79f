/*
 * Turns one JSON request into one JobReply, chosen by its kind. A preview builds the redwork graph
 * of each path and writes it out as JSON. Run and bake share objectEvents, which compiles each
 * object as a design of its own, and differ in how they write the stitches: as plain event
 * records, or packed into the reply's arrays. The first error ends the whole job and becomes the
 * failed reply, without partial results.
 */
#include "engine/stitch/redwork/redwork_job.h"

#include <cmath>
#include <string>

#include "engine/compile/design_compile.h"

namespace engine::stitch::redwork {

namespace {

using compile::CalcResult;
using compile::CalculationError;
using compile::JobReply;
using nlohmann::json;

json pointJson(Point p) { return {{"x", p.x}, {"y", p.y}}; }

CalculationError invalidRequest(const std::string& detail) {
  CalculationError e{"invalid redwork request", detail, {}, "", {}};
  e.diagnostic.stage = "validation";
  return e;
}

CalcResult<json> previewJob(const json& request) {
  // The key is tested first because operator[] on a const json must not be asked for a missing
  // key.
  if (!request.contains("paths") || !request["paths"].is_array())
    return invalidRequest("the request's paths are not a list");
  // A missing or non-numeric gap counts as 0, so nothing is bridged; the upper limit is left to
  // redworkGraph.
  const double gap = request.contains("gapMm") && request["gapMm"].is_number() ? request["gapMm"].get<double>() : 0;
  json previews = json::array();
  for (const json& p : request["paths"]) {
    auto path = model::pathFromJson(p);
    if (!path) return invalidRequest(path.error().detail);
    previews.push_back(redworkPreviewJson(redworkGraph(*path, gap)));
  }
  return previews;
}

// Each object's plan compiled alone, without "end" and "colorChange".
CalcResult<std::vector<plan::StitchPlan>> objectEvents(const json& request) {
  if (!request.contains("objects") || !request["objects"].is_array())
    return invalidRequest("the request's objects are not a list");
  std::vector<plan::StitchPlan> plans;
  int index = 0;
  for (const json& j : request["objects"]) {
    auto object = model::designObjectFromJson(j);
    if (!object) return compile::withObjectIndex(invalidRequest(object.error().detail), index);
    // Reads the engine's current settings, so the request's snap has to be loaded before this
    // runs.
    auto compiled = compile::compileDesign(compile::oneObjectDesign(*object), {}, compile::engineSettings());
    if (!compiled) return compile::withObjectIndex(compiled.error(), index);
    plan::StitchPlan events;
    for (const plan::Stitch& s : compiled->stitches) {
      if (s.cmd != plan::Command::End && s.cmd != plan::Command::ColorChange) events.stitches.push_back(s);
    }
    // An object left without stitches still adds its empty plan, which keeps the plans in step
    // with the request's objects.
    plans.push_back(std::move(events));
    ++index;
  }
  return plans;
}

CalcResult<json> runJob(const json& request) {
  auto plans = objectEvents(request);
  if (!plans) return plans.error();
  json out = json::array();
  for (const plan::StitchPlan& p : *plans) {
    json events = json::array();
    for (const plan::Stitch& s : p.stitches)
      events.push_back({{"x", s.x}, {"y", s.y}, {"cmd", plan::commandName(s.cmd)}});
    out.push_back(std::move(events));
  }
  return out;
}

CalcResult<json> bakeJob(const json& request, compile::FlatArrays& arrays) {
  auto plans = objectEvents(request);
  if (!plans) return plans.error();
  json out = json::array();
  // The packed numbers go into arrays, which belong to the reply, so the JSON and the arrays have
  // to travel together.
  for (const plan::StitchPlan& p : *plans) out.push_back(compile::packedPlanJson(p, arrays));
  return out;
}

}  // namespace

json redworkPreviewJson(const RedworkSummary& g) {
  const auto lineJson = [](const std::vector<Point>& line) {
    json points = json::array();
    for (Point p : line) points.push_back(pointJson(p));
    return points;
  };
  json starts = json::array(), connectors = json::array(), jumps = json::array();
  for (Point p : g.starts) starts.push_back(pointJson(p));
  for (const auto& line : g.connectors) connectors.push_back(lineJson(line));
  // Each route after the first is reached by a jump from where the one before it ended.
  for (std::size_t i = 1; i < g.components.size() && i < g.starts.size(); ++i) {
    const RedworkRoute& before = g.components[i - 1];
    // A route without points is taken to end at its start, which holds for any route since each
    // one returns to where it began.
    const Point from = before.points.empty() ? g.starts[i - 1] : before.points.back();
    jumps.push_back(lineJson({from, g.starts[i]}));
  }
  return {{"starts", std::move(starts)},
          {"connectors", std::move(connectors)},
          {"jumps", std::move(jumps)},
          {"jumpCount", g.jumpCount},
          {"sourceLengthMm", g.sourceLengthMm},
          {"routeLengthMm", g.routeLengthMm},
          {"componentCount", g.components.size()}};
}

JobReply runRedworkJob(const json& request, bool applySettings) {
  JobReply reply;
  const auto fail = [&](const CalculationError& e) {
    reply.ok = false;
    reply.error = e.message;
    reply.diagnostic = compile::diagnosticToJson(compile::diagnosticOf(e));
    return reply;
  };
  // Text that failed to parse without exceptions arrives as a discarded value, which is not an
  // object, and is refused here too.
  if (!request.is_object() || !request.contains("kind") || !request["kind"].is_string()) {
    return fail(invalidRequest("redwork request without a kind"));
  }
  const std::string kind = request["kind"].get<std::string>();
  // A preview compiles nothing, so it leaves the engine's settings as they are. For the compiling
  // kinds this must come before the dispatch below, and a request without snap passes a null value
  // on.
  if (applySettings && kind != "preview") {
    compile::loadEngineSettings(model::snapFromJson(request.contains("snap") ? request["snap"] : json()));
  }
  CalcResult<json> result = kind == "preview" ? previewJob(request)
                            : kind == "run"   ? runJob(request)
                            : kind == "bake"
                                ? bakeJob(request, reply.arrays)
                                : CalcResult<json>(invalidRequest("unknown redwork request kind \"" + kind + "\""));
  // Objects are all compiled before bakeJob packs the first one, so a failing object leaves the
  // reply's arrays empty.
  if (!result) return fail(result.error());
  reply.ok = true;
  reply.kind = kind;
  reply.result = std::move(*result);
  return reply;
}

}  // namespace engine::stitch::redwork
