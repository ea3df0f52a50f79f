// Parity cases of the machine formats: the bytes each writer gives and the
// plan each reader gives back must be the same in both builds.
//
//   {"fn":"formatsWrite","args":{"format":"dst","name":"Rose","stitches":[[1,-2,0],...],"threads":[...]}}
//   {"fn":"formatsWrite","args":{"format":"pes","sample":3000}}
//   {"fn":"formatsRead","args":{"format":"jef","sample":3000}}
//
// "stitches" holds [x, y, command code] triples (codes as in packed plans);
// "sample" names a generated design of that many stitches instead.
#include <cstdio>

#include "engine/formats/machine_file.h"
#include "engine/plan/plan_pack.h"
#include "engine/formats/sample_design.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

constexpr std::size_t kMaxSample = 200000;
// Files up to this size are also given in full as hex, at most 1024 digits, so that a difference
// can be located; larger ones are compared by size and fingerprint.
constexpr std::size_t kInlineBytes = 512;

// A "sample" takes precedence: when it is present, "stitches" and "threads" are not looked at.
Result<plan::StitchPlan> planOfArgs(const json& args) {
  if (args.contains("sample")) {
    // The unsigned test comes first, so a negative or fractional count is refused before the
    // conversion to size_t could change it.
    if (!args["sample"].is_number_unsigned() || args["sample"].get<std::size_t>() > kMaxSample) {
      return makeError("format.invalid", "sample must be a stitch count up to 200000");
    }
    return formats::sampleDesign(args["sample"].get<std::size_t>());
  }
  if (!args.contains("stitches") || !args["stitches"].is_array()) return makeError("format.invalid", "no stitches");
  plan::PackedPlan packed;
  for (const json& s : args["stitches"]) {
    if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number_unsigned()) {
      return makeError("format.invalid", "a stitch is not [x, y, code]");
    }
    packed.xy.push_back(s[0].get<double>());
    packed.xy.push_back(s[1].get<double>());
    // Clamping keeps a large code from wrapping into a valid one: the cast alone would turn 256
    // into 0, the code of a stitch.
    packed.commands.push_back(static_cast<std::uint8_t>(std::min(255u, s[2].get<unsigned>())));
  }
  // Without "threads" the plan gets an empty thread list. The stats are default ones and are not
  // counted from the stitches given.
  packed.meta = {{"threadOrder", args.contains("threads") ? args["threads"] : json::array()},
                 {"stats", plan::statsJson({})}};
  return plan::unpackPlan(packed);
}

// FNV-1a over the bytes: a short fingerprint of a large file.
std::string fingerprint(const formats::Bytes& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  // Sixteen hex digits and the terminator; the zero padding gives each fingerprint the same width.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string hexOf(const formats::Bytes& bytes) {
  std::string out;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Gives null when args is no object or has no format string, and writeArgs then reports
// "format.unsupported".
const formats::FormatEntry* formatOfArgs(const json& args) {
  if (!args.is_object() || !args.contains("format") || !args["format"].is_string()) return nullptr;
  return formats::formatByExtension(args["format"].get<std::string>());
}

json errorOf(const Error& e) { return {{"error", e.code}, {"message", e.detail}}; }

// Shared by both cases. The format is checked before the plan is built, so an unknown format is
// reported even when the stitches are malformed too.
Result<formats::Bytes> writeArgs(const json& args) {
  const formats::FormatEntry* f = formatOfArgs(args);
  if (f == nullptr) return makeError("format.unsupported", "unknown format");
  Result<plan::StitchPlan> plan = planOfArgs(args);
  if (!plan) return plan.error();
  const std::string name =
      args.contains("name") && args["name"].is_string() ? args["name"].get<std::string>() : "Parity";
  return f->write(*plan, name);
}

}  // namespace

json formatsWriteCase(const json& args) {
  Result<formats::Bytes> bytes = writeArgs(args);
  if (!bytes) return errorOf(bytes.error());
  json out = {{"size", bytes->size()}, {"fnv", fingerprint(*bytes)}};
  if (bytes->size() <= kInlineBytes) out["bytes"] = hexOf(*bytes);
  return out;
}

// Reads what the writer has just produced, so the case needs no stored file. A write error is
// returned as the result, and a change in a writer can show up here as well.
json formatsReadCase(const json& args) {
  Result<formats::Bytes> bytes = writeArgs(args);
  if (!bytes) return errorOf(bytes.error());
  // The format is known to be a string at this point, because writeArgs would have failed
  // otherwise.
  const Result<plan::StitchPlan> plan = formats::readMachineFile("parity." + args["format"].get<std::string>(), *bytes);
  if (!plan) return errorOf(plan.error());
  std::vector<double> xy;
  json commands = json::array();
  for (const plan::Stitch& s : plan->stitches) {
    xy.push_back(s.x);
    xy.push_back(s.y);
    // Commands go out as their enum numbers, so renumbering Command changes the output of this
    // case.
    commands.push_back(static_cast<int>(s.cmd));
  }
  const plan::PlanStats& st = plan->stats;
  json threads = json::array();
  for (const plan::Thread& t : plan->threadOrder) threads.push_back(t.id + " " + t.hex + " " + t.name);
  return {{"xy", bits(xy)},
          {"commands", commands},
          {"threads", threads},
          {"stats", bits(std::vector<double>{st.stitchCount, st.jumpCount, st.trimCount, st.colorChanges, st.minX,
                                             st.minY, st.maxX, st.maxY, st.threadMm, st.estMinutes})}};
}

}  // namespace engine::parity
