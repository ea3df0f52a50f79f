// The redwork job: what the redwork worker answers, also run on the page's
// main thread where no worker can start. One request in, one reply out.
//
//   {kind: "preview", paths, gapMm}  -> per path {starts, connectors, jumps (from one
//                                       route's end to the next one's start), jumpCount,
//                                       sourceLengthMm, routeLengthMm, componentCount}
//   {kind: "run", snap, objects}     -> per object its machine events [{x, y, cmd}]
//                                       compiled alone, without "end" and "colorChange"
//   {kind: "bake", snap, objects}    -> the same events as one packed plan per object
//                                       (empty thread order and stop hints, zero stats)
//
//   JobReply r = runRedworkJob(json::parse(text, nullptr, false));
//   // r.ok: r.result (with {"$array": i} into r.arrays); else r.error, r.diagnostic
#pragma once

#include <nlohmann/json.hpp>

#include "engine/compile/job_dispatch.h"
#include "engine/stitch/redwork/redwork_graph.h"

namespace engine::stitch::redwork {

// The preview record of one path's redwork graph.
nlohmann::json redworkPreviewJson(const RedworkSummary& graph);

// Answers one request; a malformed request or a failing object answers
// ok = false (a failing object's diagnostic carries its index). With
// applySettings the request's snap is loaded into the engine's settings
// first.
compile::JobReply runRedworkJob(const nlohmann::json& request, bool applySettings = true);

}  // namespace engine::stitch::redwork
