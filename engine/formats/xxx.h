// XXX: a fixed 256-byte header, two-byte stitches and four-byte control
// codes, then a colour table of at least 21 entries.
//
//   Bytes file = writeXxx(plan);
//
// Limits: 123 units per axis and record for stitches and jumps (stitches
// within -123 .. 123 take two bytes; the 16-bit long form is kept for
// larger ones). Written only, never read.
#pragma once

#include "engine/formats/byte_io.h"
#include "engine/formats/machine_records.h"

namespace engine::formats {

inline constexpr MoveLimits kXxxLimits{123, 123};

Bytes writeXxx(const plan::StitchPlan& plan);

}  // namespace engine::formats
