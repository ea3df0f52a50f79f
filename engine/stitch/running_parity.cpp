// Parity case of running stitch: the lines of a path with its parameters.
#include "engine/parity/cases.h"
#include "engine/stitch/running.h"

namespace engine::parity {

// Yields an array of lines, each an array of x, y pairs passed through bits, or an object holding
// an error code. No route functions are supplied, so a redwork or centerline route ends in the
// error branch.
json runningLinesCase(const json& args) {
  if (!args.is_object() || !args.contains("path")) return {{"error", "args need a path"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return {{"error", path.error().code}};
  const json params = args.contains("params") ? args["params"] : json::object();
  const model::Snap snap = model::snapFromJson(args.contains("snap") ? args["snap"] : json());
  auto lines = stitch::runningLines(*path, stitch::readRunningParams(params, snap));
  if (!lines) return {{"error", lines.error().code}};
  // Created as an array so that a path without lines gives [] rather than null.
  json out = json::array();
  for (const auto& line : *lines) {
    json pts = json::array();
    for (const auto& p : line) pts.push_back(json::array({bits(p.x), bits(p.y)}));
    out.push_back(std::move(pts));
  }
  return out;
}

}  // namespace engine::parity
