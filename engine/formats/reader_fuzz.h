// The body shared by the machine-file reader fuzz targets: read the input
// as a file of one format; when it reads, write the plan back in the same
// format and read that again, so the writers see arbitrary plans too.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/formats/machine_file.h"

namespace engine::formats {

inline void fuzzMachineFile(const char* extension, const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string name = std::string("fuzz.") + extension;
  const Result<plan::StitchPlan> plan = readMachineFile(name, bytes, bytes);
  if (!plan) return;
  if (!plan->stitches.empty() && plan->stitches.back().cmd != plan::Command::End) std::abort();
  const Result<Bytes> written = formatByExtension(extension)->write(*plan, "fuzz");
  if (!written || written->empty()) return;
  if (!readMachineFile(name, *written)) std::abort();
}

}  // namespace engine::formats
