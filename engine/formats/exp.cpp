/*
 * Turns a plan into EXP bytes and EXP bytes into records. writeExp cuts the moves with splitMoves
 * and gives a stitch two bytes and the other written commands four; readExp walks the data in the
 * same steps. Both negate dy, so y runs the other way in the file than in the records.
 */
#include "engine/formats/exp.h"

namespace engine::formats {

namespace {

constexpr std::uint8_t kControl = 0x80;
constexpr std::uint8_t kJump = 0x04;
constexpr std::uint8_t kColorChange = 0x01;
constexpr std::uint8_t kTrim = 0x80;

}  // namespace

Bytes writeExp(const plan::StitchPlan& plan) {
  const std::vector<MachineRecord> records = splitMoves(plan, kExpLimits);
  ByteWriter out;
  for (const MachineRecord& r : records) {
    switch (r.cmd) {
      case Command::Stitch:
        // A dx of -128 would become the byte 0x80 and read back as a control record; the limit of
        // 127 in kExpLimits keeps it out.
        out.u8(static_cast<std::uint8_t>(r.dx));
        out.u8(static_cast<std::uint8_t>(-r.dy));
        break;
      case Command::Jump:
        out.control(kControl, kJump, r.dx, -r.dy);
        break;
      case Command::Trim:
        out.control(kControl, kTrim, 0x07, 0x00);
        break;
      case Command::ColorChange:
      case Command::Stop:
        out.control(kControl, kColorChange, 0, 0);
        break;
      case Command::End:
        break;
    }
  }
  return std::move(out).take();
}

std::vector<MachineRecord> readExp(std::span<const std::uint8_t> bytes) {
  std::vector<MachineRecord> out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 2 <= bytes.size();) {
    const std::uint8_t b0 = bytes[i], b1 = bytes[i + 1];
    i += 2;
    if (b0 != kControl) {
      out.push_back({Command::Stitch, signedByte(b0), -signedByte(b1)});
      continue;
    }
    if (i + 2 > bytes.size()) break;
    const std::int32_t dx = signedByte(bytes[i]), dy = -signedByte(bytes[i + 1]);
    i += 2;
    // The 07 in a trim is no move, so the trim leaves before the jump test below, which would
    // otherwise add a jump of 7 units.
    if (b1 == kTrim) {
      out.push_back({Command::Trim, 0, 0});
      continue;
    }
    if (b1 == kColorChange) out.push_back({Command::ColorChange, 0, 0});
    // Other programs write control codes of their own with a move in them;
    // dropping it would shift every later stitch, so it is kept as a jump.
    if (b1 == kJump || dx != 0 || dy != 0) out.push_back({Command::Jump, dx, dy});
  }
  return out;
}

}  // namespace engine::formats
