/*
 * Runs the format writers and readers on one large generated design. Write cases encode design()
 * directly, while read cases decode the bytes that file() produced and stored. Both the design and
 * the files sit in function-local statics, built at first use and shared by later calls.
 */
#include "engine/formats/format_benchmarks.h"

#include <map>
#include <string>

#include "engine/bench/bench_corpus.h"
#include "engine/formats/machine_file.h"
#include "engine/formats/sample_design.h"

namespace engine::formats::benchmarks {

namespace {

constexpr std::size_t kStitches = 100000;

const plan::StitchPlan& design() {
  static const plan::StitchPlan plan = sampleDesign(kStitches);
  return plan;
}

void write(const char* extension) {
  // The extension must be one that formatByExtension knows, since its result is used without a
  // null test.
  const Result<Bytes> bytes = formatByExtension(extension)->write(design(), "Bench");
  // A failed write is kept as -1, which no byte count can equal.
  bench::keep(bytes ? static_cast<double>(bytes->size()) : -1);
}

// The design written once per format, outside the timed work.
const Bytes& file(const std::string& extension) {
  // References to std::map entries survive later inserts, so bytes handed out for one format stay
  // valid when another is added.
  static std::map<std::string, Bytes> files;
  auto found = files.find(extension);
  if (found == files.end()) {
    Result<Bytes> bytes = formatByExtension(extension)->write(design(), "Bench");
    found = files.emplace(extension, bytes ? std::move(*bytes) : Bytes{}).first;
  }
  return found->second;
}

void read(const char* extension) {
  const Bytes& bytes = file(extension);
  const Result<plan::StitchPlan> plan = readMachineFile(std::string("bench.") + extension, bytes);
  bench::keep(plan ? plan->stats.stitchCount : -1);
}

}  // namespace

void writeDst() { write("dst"); }
void writeTap() { write("tap"); }
void writeExp() { write("exp"); }
void writePes() { write("pes"); }
void writeJef() { write("jef"); }
void writeVp3() { write("vp3"); }
void writeXxx() { write("xxx"); }
void readDst() { read("dst"); }
void readTap() { read("tap"); }
void readExp() { read("exp"); }
void readPes() { read("pes"); }
void readJef() { read("jef"); }

}  // namespace engine::formats::benchmarks
