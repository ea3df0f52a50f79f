// The machine formats as one table, and reading a machine file by its name.
//
//   const FormatEntry* f = formatByExtension("dst");
//   Result<Bytes> bytes = f->write(plan, "Rose");
//   Result<plan::StitchPlan> back = readMachineFile("rose.dst", *bytes, infBytes);
//
// Each row names the format's extension, its move limits, its writer, and
// for the formats that are read back, its reader, the trim recognition its
// records need and whether its colours come from an INF companion.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"
#include "engine/plan/stitch_plan.h"
#include "engine/result.h"

namespace engine::formats {

struct FormatEntry {
  const char* extension;  // lower case, without the dot
  MoveLimits limits;
  // The file's bytes; designName is used by the formats whose header holds it.
  Result<Bytes> (*write)(const plan::StitchPlan& plan, std::string_view designName);
  // Null for the formats that are written only.
  Result<FileRecords> (*read)(std::span<const std::uint8_t> bytes);
  std::optional<TrimFlavour> trims;  // trim recognition applied to the read records
  bool colorsFromInf;                // colours come from an INF companion
};

// Every format, in the order the export offers them.
const std::vector<FormatEntry>& machineFormats();

// The row of a written format by its extension (any case); null when none.
const FormatEntry* formatByExtension(std::string_view extension);

// The text after the last "." of the name, lower-cased ("dst" for
// "Rose.DST"); the whole name when it has no dot.
std::string extensionOf(std::string_view fileName);

// "exp", "dst", "pes", "jef" or "tap" for a name whose format is read back;
// nullopt for any other.
std::optional<std::string> machineFormatOf(std::string_view fileName);

// Reads a machine file into a plan. The format comes from the name;
// infCompanion holds the bytes of an INF found beside an EXP, DST or TAP file
// (a broken one only loses the colours). Errors: "format.unsupported" with
// "Unsupported stitch file: <name>", "format.empty" for a file without bytes,
// "format.invalid" for moves that reach beyond the engine's range, and the
// format reader's own errors.
Result<plan::StitchPlan> readMachineFile(std::string_view fileName, std::span<const std::uint8_t> bytes,
                                         std::optional<std::span<const std::uint8_t>> infCompanion = std::nullopt,
                                         double machineSpeedSpm = 600);

}  // namespace engine::formats
