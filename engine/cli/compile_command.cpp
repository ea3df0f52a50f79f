#include "engine/cli/compile_command.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/compile/job_dispatch.h"
#include "engine/model/design.h"

namespace engine::cli {

namespace {

using nlohmann::json;

bool readJson(const std::string& path, json& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "tessaline-cli: cannot read " << path << "\n";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = json::parse(text.str(), nullptr, false);
  if (out.is_discarded()) {
    std::cerr << "tessaline-cli: " << path << " is not JSON\n";
    return false;
  }
  return true;
}

// The packed plan with its arrays written out as plain number lists.
json plainPackedPlan(const json& packed, const compile::FlatArrays& arrays) {
  json out = packed;
  out["xy"] = arrays.at(packed["xy"])->f64;
  out["commands"] = arrays.at(packed["commands"])->u8;
  return out;
}

int usage() {
  std::cerr << "usage: tessaline-cli compile PROJECT [--tie-stitches] [--snap SNAP.json] [--plan OUT.json]\n";
  return 2;
}

}  // namespace

int runCompile(int argc, char** argv) {
  if (argc < 3) return usage();
  json payload = {{"kind", "compile"}, {"options", {{"tieStitches", false}}}, {"snap", json::object()}};
  std::string planPath;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--tie-stitches") {
      payload["options"]["tieStitches"] = true;
    } else if (arg == "--snap" && i + 1 < argc) {
      if (!readJson(argv[++i], payload["snap"])) return 2;
    } else if (arg == "--plan" && i + 1 < argc) {
      planPath = argv[++i];
    } else {
      return usage();
    }
  }
  json document;
  if (!readJson(argv[2], document)) return 1;
  // A project document holds the project under "project"; a bare project is taken as it is.
  payload["project"] = document.is_object() && document.contains("project") ? document["project"] : document;
  // The model's check first: its detail says what is wrong, where the job's
  // reply names only the step that refused the project.
  if (auto project = model::projectFromJson(payload["project"]); !project) {
    std::cerr << "tessaline-cli: the project is invalid: " << project.error().detail << "\n";
    return 1;
  }

  const compile::JobReply reply = compile::dispatchJob(payload);
  if (!reply.ok) {
    std::cerr << "tessaline-cli: the project does not compile: " << reply.error;
    if (!reply.diagnostic.is_null()) std::cerr << " " << reply.diagnostic.dump();
    std::cerr << "\n";
    return 1;
  }
  const json& packed = reply.result["value"];
  std::cout << packed["meta"]["stats"].dump(2) << "\n";
  if (!planPath.empty()) {
    std::ofstream out(planPath, std::ios::binary);
    out << plainPackedPlan(packed, reply.arrays).dump() << "\n";
    if (!out) {
      std::cerr << "tessaline-cli: cannot write " << planPath << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace engine::cli
