/*
 * Writes a stitch plan as XXX bytes: header, stitch codes, then colour table. The plan is first
 * split into records within kXxxLimits, whose summed deltas give the extent and end position for
 * the header. The table's offset is only known after the stitches, so a placeholder is patched
 * then. Deltas are written with y negated.
 */
#include "engine/formats/xxx.h"

#include <algorithm>

#include "engine/formats/thread_colors.h"

namespace engine::formats {

namespace {

constexpr std::size_t kColorTableEntries = 21;

}  // namespace

Bytes writeXxx(const plan::StitchPlan& plan) {
  const std::vector<MachineRecord> records = splitMoves(plan, kXxxLimits);
  std::vector<UnitPoint> running;
  running.reserve(records.size());
  UnitPoint at;
  for (const MachineRecord& r : records) {
    at = {at.x + r.dx, at.y + r.dy};
    running.push_back(at);
  }
  const UnitExtent e = extentOf(running);
  const std::size_t threads = std::max<std::size_t>(1, plan.threadOrder.size());

  ByteWriter out;
  out.repeat(0, 23);
  // One less than the record count; the test for empty keeps the unsigned subtraction from
  // wrapping.
  out.u32le(static_cast<std::uint32_t>(records.empty() ? 0 : records.size() - 1));
  out.repeat(0, 12);
  out.u32le(static_cast<std::uint32_t>(threads));
  out.u16le(0);
  for (std::int32_t v : {e.maxX - e.minX, e.maxY - e.minY, at.x, -at.y, -e.minX, e.maxY}) out.i16le(v);
  out.repeat(0, 66);
  out.u16le(0);
  out.u16le(0);
  out.repeat(0, 115);
  out.u16le(32);
  out.repeat(0, 8);
  const std::size_t tableOffsetAt = out.size();
  out.u32le(0);
  for (const MachineRecord& r : records) {
    switch (r.cmd) {
      case Command::Stitch:
        // Staying below 124 keeps the first byte clear of 0x7D and 0x7F, which open the long form
        // and the control codes.
        if (r.dx > -124 && r.dx < 124 && r.dy > -124 && r.dy < 124) {
          out.u8(static_cast<std::uint8_t>(r.dx));
          out.u8(static_cast<std::uint8_t>(-r.dy));
        } else {
          out.u8(0x7D);
          out.i16le(r.dx);
          out.i16le(-r.dy);
        }
        break;
      case Command::Jump:
        out.control(0x7F, 0x01, r.dx, -r.dy);
        break;
      case Command::Trim:
        out.control(0x7F, 0x03, 0, 0);
        break;
      case Command::ColorChange:
      case Command::Stop:
        out.control(0x7F, 0x08, 0, 0);
        break;
      // Nothing is written per end record; the bytes after the loop follow the last stitch code.
      case Command::End:
        break;
    }
  }
  out.patchU32le(tableOffsetAt, static_cast<std::uint32_t>(out.size()));
  for (unsigned v : {0x7Fu, 0x7Fu, 0x02u, 0x14u, 0u, 0u}) out.u8(v);
  for (std::size_t i = 0; i < threads; ++i) {
    const Rgb c = i < plan.threadOrder.size() ? rgbFromHex(plan.threadOrder[i].hex, false) : Rgb{};
    out.u8(0);
    out.u8(c.r);
    out.u8(c.g);
    out.u8(c.b);
  }
  // Three threads leave 18 entries, or 72 zero bytes. The test prevents an unsigned wrap above 21
  // threads.
  if (threads < kColorTableEntries) out.repeat(0, 4 * (kColorTableEntries - threads));
  out.u32le(0xFFFFFF00u);
  out.u8(0);
  out.u8(1);
  return std::move(out).take();
}

}  // namespace engine::formats
