/*
 * Reads and writes TAP by passing everything to the DST record codec unchanged.
 */
#include "engine/formats/tap.h"

namespace engine::formats {

Result<Bytes> writeTap(const plan::StitchPlan& plan) { return encodeDstRecords(plan); }

std::vector<MachineRecord> readTap(std::span<const std::uint8_t> bytes) { return decodeDstRecords(bytes); }

}  // namespace engine::formats
