/*
 * Joins the format writers and readers into one table and turns the bytes of a named file into a
 * plan. A file name is cut to its lower-case extension, which picks the row, and the row's
 * function pointers do the encoding or decoding. Reading then runs in a fixed order: the reader
 * gives records, trim triples are collapsed, colours may come from an INF companion, and
 * recordsToPlan builds the plan. A last pass refuses plans with positions outside the engine's
 * range. Failures travel back as Result errors.
 */
#include "engine/formats/machine_file.h"

#include "engine/formats/dst.h"
#include "engine/formats/exp.h"
#include "engine/formats/inf.h"
#include "engine/formats/jef.h"
#include "engine/formats/pes.h"
#include "engine/formats/tap.h"
#include "engine/formats/vp3.h"
#include "engine/formats/xxx.h"
#include "engine/geometry/region.h"

namespace engine::formats {

namespace {

// These wrappers give every writer the one signature the table's function pointer needs; the
// design name is dropped where the format's writer takes none.
Result<Bytes> writeDstFile(const plan::StitchPlan& p, std::string_view name) { return writeDst(p, name); }
Result<Bytes> writeTapFile(const plan::StitchPlan& p, std::string_view) { return writeTap(p); }
Result<Bytes> writeExpFile(const plan::StitchPlan& p, std::string_view) { return writeExp(p); }
Result<Bytes> writePesFile(const plan::StitchPlan& p, std::string_view name) { return writePes(p, name); }
Result<Bytes> writeJefFile(const plan::StitchPlan& p, std::string_view) { return writeJef(p); }
Result<Bytes> writeVp3File(const plan::StitchPlan& p, std::string_view) { return writeVp3(p); }
Result<Bytes> writeXxxFile(const plan::StitchPlan& p, std::string_view) { return writeXxx(p); }

// A reader's own error passes through unchanged. On success only the records are moved out and the
// thread list stays empty, because the row marks the colours as coming from an INF.
Result<FileRecords> readDstFile(std::span<const std::uint8_t> bytes) {
  Result<DstFile> file = readDst(bytes);
  if (!file) return file.error();
  return FileRecords{std::move(file->records), {}};
}
Result<FileRecords> readTapFile(std::span<const std::uint8_t> bytes) { return FileRecords{readTap(bytes), {}}; }
Result<FileRecords> readExpFile(std::span<const std::uint8_t> bytes) { return FileRecords{readExp(bytes), {}}; }

// Changes ASCII letters only, so the result doesn't depend on the locale and bytes of UTF-8 names
// pass untouched.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const std::vector<FormatEntry>& machineFormats() {
  // The list is static because formatByExtension hands out pointers to its rows, which must stay
  // valid after the call.
  static const std::vector<FormatEntry> formats = {
      {"dst", kDstLimits, writeDstFile, readDstFile, TrimFlavour::Dst, true},
      {"exp", kExpLimits, writeExpFile, readExpFile, std::nullopt, true},
      {"pes", kPesLimits, writePesFile, readPes, std::nullopt, false},
      {"jef", kJefLimits, writeJefFile, readJef, TrimFlavour::Jef, false},
      {"vp3", kVp3Limits, writeVp3File, nullptr, std::nullopt, false},
      {"xxx", kXxxLimits, writeXxxFile, nullptr, std::nullopt, false},
      {"tap", kTapLimits, writeTapFile, readTapFile, TrimFlavour::Dst, true},
  };
  return formats;
}

std::string extensionOf(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A name ending in a dot gives an empty text, which matches no row.
  std::string ext(dot == std::string_view::npos ? fileName : fileName.substr(dot + 1));
  for (char& c : ext) c = lower(c);
  return ext;
}

const FormatEntry* formatByExtension(std::string_view extension) {
  // Passing the argument through extensionOf lower-cases it and is harmless for a text that is
  // already an extension, as that has no dot left to cut at.
  const std::string ext = extensionOf(extension);
  for (const FormatEntry& f : machineFormats()) {
    if (ext == f.extension) return &f;
  }
  return nullptr;
}

std::optional<std::string> machineFormatOf(std::string_view fileName) {
  const FormatEntry* f = formatByExtension(extensionOf(fileName));
  if (f == nullptr || f->read == nullptr) return std::nullopt;
  return std::string(f->extension);
}

Result<plan::StitchPlan> readMachineFile(std::string_view fileName, std::span<const std::uint8_t> bytes,
                                         std::optional<std::span<const std::uint8_t>> infCompanion,
                                         double machineSpeedSpm) {
  const FormatEntry* f = formatByExtension(extensionOf(fileName));
  if (f == nullptr || f->read == nullptr) {
    return makeError("format.unsupported", "Unsupported stitch file: " + std::string(fileName));
  }
  // This comes after the format check, so an empty file of an unknown type is reported as
  // unsupported, not as empty.
  if (bytes.empty()) return makeError("format.empty", "Empty stitch file: " + std::string(fileName));
  Result<FileRecords> read = f->read(bytes);
  if (!read) return read.error();
  // Must come before recordsToPlan, which would otherwise count each trim as three jumps.
  if (f->trims) collapseTrimJumps(read->records, *f->trims);
  // An empty list is a valid result here: recordsToPlan fills the colour blocks without a thread
  // with default ones.
  if (f->colorsFromInf) read->threads = infCompanion ? infThreads(readInf(*infCompanion)) : std::vector<plan::Thread>{};
  plan::StitchPlan plan = recordsToPlan(read->records, read->threads, machineSpeedSpm);
  // The check needs the finished plan, since records hold only relative moves and many short ones
  // can add up to a far position. Jumps and the end entry are checked too.
  for (const plan::Stitch& s : plan.stitches) {
    if (!geometry::inEngineRange(geometry::Point{s.x, s.y})) {
      return makeError("format.invalid",
                       std::string(fileName) + ": its moves reach beyond " + geometry::kEngineRangeText);
    }
  }
  return plan;
}

}  // namespace engine::formats
