/*
 * Serves the embedded corpus as ready job payloads and reduces a compiled plan to comparable bits.
 * The JSON text is parsed once, on the first call of compileCorpus; compiledPlanBits sends a
 * payload through dispatchJob and encodes the reply.
 */
#include "engine/compile/compile_corpus.h"

#include "engine/compile/job_dispatch.h"
#include "engine/parity/parity.h"

namespace engine::compile {

namespace {

using nlohmann::json;

constexpr const char* kCorpusText =
#include "engine/compile/compile_corpus.json.inc"
    ;

json numbersAsBits(const json& v) {
  if (v.is_number()) return parity::bits(v.get<double>());
  if (v.is_object() || v.is_array()) {
    json out = v;
    // Iterators walk the values of objects and arrays alike, so one loop rewrites nested numbers
    // in both.
    for (auto it = out.begin(); it != out.end(); ++it) *it = numbersAsBits(*it);
    return out;
  }
  return v;
}

}  // namespace

const std::vector<CorpusCase>& compileCorpus() {
  static const std::vector<CorpusCase> cases = [] {
    std::vector<CorpusCase> out;
    const json all = json::parse(kCorpusText, nullptr, false);
    for (const json& c : all) {
      // Missing options or snap become empty objects, so each payload has the same four keys.
      json payload = {{"kind", "compile"},
                      {"project", c["project"]},
                      {"options", c.contains("options") ? c["options"] : json::object()},
                      {"snap", c.contains("snap") ? c["snap"] : json::object()}};
      out.push_back({c["name"].get<std::string>(), std::move(payload)});
    }
    return out;
  }();
  return cases;
}

json compiledPlanBits(const json& payload) {
  const JobReply reply = dispatchJob(payload);
  if (!reply.ok) return {{"error", reply.error}, {"diagnostic", reply.diagnostic}};
  const json& packed = reply.result["value"];
  json out = numbersAsBits({{"meta", packed["meta"]}, {"owners", packed["owners"]}});
  // The packed value holds indexes into the reply's arrays for coordinates and commands, not the
  // data.
  out["xy"] = parity::bits(reply.arrays.at(packed["xy"])->f64);
  out["commands"] = reply.arrays.at(packed["commands"])->u8;
  return out;
}

}  // namespace engine::compile
