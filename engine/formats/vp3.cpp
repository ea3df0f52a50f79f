/*
 * Serialises a stitch plan into VP3 bytes in one forward pass, patching the length fields once
 * their contents are written. The plan is first turned into absolute positions, an extent and a
 * list of colour blocks, which the writer then walks in order. Blocks nest, so an inner block must
 * be closed before the one around it for the outer length to cover it. Header coordinates are
 * scaled by 100 with y negated, while stitch deltas keep plain units and the plan's y sign.
 */
#include "engine/formats/vp3.h"

#include "engine/formats/text_bytes.h"
#include "engine/formats/thread_colors.h"

namespace engine::formats {

namespace {

constexpr std::string_view kProducer = "Produced by     Software Ltd";

// The prefix counts bytes, not characters: the 28 characters of kProducer give 56 (00 38).
void text16(ByteWriter& out, std::string_view utf8) {
  const std::string units = utf16be(utf8);
  out.u16be(static_cast<unsigned>(units.size()));
  out.text(units);
}

// The length is taken before nulsToSpaces runs, so that replacement has to keep the byte count.
Status text8(ByteWriter& out, std::string_view utf8) {
  if (utf8.size() > 65535) return makeError("format.range", "VP3 thread text too long");
  out.u16be(static_cast<unsigned>(utf8.size()));
  out.text(nulsToSpaces(utf8));
  return Ok{};
}

// Opens a block: its tag and a length placeholder; closeBlock patches it.
std::size_t openBlock(ByteWriter& out, std::uint8_t tag) {
  out.u8(0);
  out.u8(tag);
  out.u8(0);
  out.u32be(0);
  // The offset of the first content byte, just after the four length bytes; closeBlock needs
  // exactly this value.
  return out.size();
}
void closeBlock(ByteWriter& out, std::size_t contentStart) {
  out.patchU32be(contentStart - 4, static_cast<std::uint32_t>(out.size() - contentStart));
}

// Takes 64 bits so that callers can negate and subtract without overflow; the product itself must
// still fit 32 bits.
void x100(ByteWriter& out, std::int64_t v) { out.i32be(static_cast<std::int32_t>(v * 100)); }

// The thread pointer refers into plan.threadOrder, so the plan must outlive the block; it is null
// when the plan has no threads.
struct ColorBlock {
  std::size_t first = 0, last = 0;  // entry indexes, inclusive
  const plan::Thread* thread = nullptr;
  UnitPoint start, end;
};

// Splits the entries into gapless runs; positions must run parallel to plan.stitches. Stitch,
// stop, colour change, stitch gives the runs 0-0, 1-1 and 2-3.
std::vector<ColorBlock> colorBlocks(const plan::StitchPlan& plan, const std::vector<UnitPoint>& positions) {
  std::vector<ColorBlock> blocks;
  std::size_t threadIndex = 0;
  auto threadAt = [&](std::size_t i) {
    // Colour changes beyond the last thread keep using that last thread.
    return plan.threadOrder.empty() ? nullptr : &plan.threadOrder[std::min(i, plan.threadOrder.size() - 1)];
  };
  for (std::size_t i = 0; i < plan.stitches.size(); ++i) {
    const Command cmd = plan.stitches[i].cmd;
    if (i == 0 || cmd == Command::ColorChange || cmd == Command::Stop) {
      // A stop opens a block but keeps the thread, and a colour change as the very first entry
      // does not skip the first thread.
      if (i > 0 && cmd == Command::ColorChange) ++threadIndex;
      // The first block starts at the origin, so its first stitch delta also carries the move to
      // the design.
      blocks.push_back({i, i, threadAt(threadIndex), i == 0 ? UnitPoint{} : positions[i], {}});
    }
    blocks.back().last = i;
    blocks.back().end = positions[i];
  }
  return blocks;
}

Status threadRecord(ByteWriter& out, const plan::Thread* thread) {
  const Rgb c = thread ? rgbFromHex(thread->hex, false) : Rgb{};
  for (unsigned v : {1u, 0u, unsigned{c.r}, unsigned{c.g}, unsigned{c.b}, 0u, 0u, 0u, 5u, 0x28u}) out.u8(v);
  std::string code, description, manufacturer;
  if (thread && thread->thread) {
    code = thread->thread->code;
    manufacturer = thread->thread->manufacturer;
    description = thread->thread->series;
    // The separator is a UTF-8 middle dot, added only between two non-empty parts: "R40" and
    // "Blue" become 11 bytes.
    if (!description.empty() && !thread->name.empty()) description += " \xC2\xB7 ";
    description += thread->name;
  } else {
    description = hexOf(c);
  }
  for (const std::string& s : {code, description, manufacturer}) {
    if (Status st = text8(out, s); !st) return st;
  }
  return Ok{};
}

void stitchBlock(ByteWriter& out, const plan::StitchPlan& plan, const std::vector<UnitPoint>& positions,
                 const ColorBlock& block) {
  const std::size_t content = openBlock(out, 0x01);
  out.u8(0x0A);
  out.u8(0xF6);
  out.u8(0x00);
  // Moves on only when a stitch is written, so the next stitch's delta absorbs jumps in between.
  UnitPoint previous = block.start;
  for (std::size_t i = block.first; i <= block.last; ++i) {
    const Command cmd = plan.stitches[i].cmd;
    if (cmd == Command::Stitch) {
      const std::int32_t dx = positions[i].x - previous.x, dy = positions[i].y - previous.y;
      // -128 is left out because its byte would be 0x80, the value that opens the control codes
      // below.
      if (dx >= -127 && dx <= 127 && dy >= -127 && dy <= 127) {
        out.u8(static_cast<std::uint8_t>(dx));
        out.u8(static_cast<std::uint8_t>(dy));
      } else {
        out.u8(0x80);
        out.u8(0x01);
        out.i16be(dx);
        out.i16be(dy);
        out.u8(0x80);
        out.u8(0x02);
      }
      previous = positions[i];
    } else if (cmd == Command::Trim || cmd == Command::End) {
      out.u8(0x80);
      out.u8(0x03);
      // Entries after the end command are not written.
      if (cmd == Command::End) break;
    }
  }
  closeBlock(out, content);
}

}  // namespace

Result<Bytes> writeVp3(const plan::StitchPlan& plan) {
  const std::vector<UnitPoint> positions = absolutePositions(plan);
  const UnitExtent e = extentOf(positions);
  const std::int64_t width = static_cast<std::int64_t>(e.maxX) - e.minX;
  const std::int64_t height = static_cast<std::int64_t>(e.maxY) - e.minY;
  const std::int64_t centreX = (static_cast<std::int64_t>(e.maxX) + e.minX) / 2;
  const std::int64_t centreY = (static_cast<std::int64_t>(e.maxY) + e.minY) / 2;
  const std::vector<ColorBlock> blocks = colorBlocks(plan, positions);
  std::uint32_t stitchCount = 0;
  // Jumps, trims, stops and colour changes count too; only end entries are left out.
  for (const plan::Stitch& s : plan.stitches) stitchCount += s.cmd != Command::End;

  ByteWriter out;
  out.text("%vsm%");
  out.u8(0);
  text16(out, kProducer);
  out.u8(0x00);
  out.u8(0x02);
  out.u8(0x00);
  // The position just past the length field that the next line writes; the final patch goes to
  // rest - 4.
  const std::size_t rest = out.size() + 4;
  out.u32be(0);
  text16(out, "");
  x100(out, e.maxX);
  x100(out, -static_cast<std::int64_t>(e.minY));
  x100(out, e.minX);
  x100(out, -static_cast<std::int64_t>(e.maxY));
  out.u32be(stitchCount);
  for (unsigned v : {0u, static_cast<unsigned>(blocks.size()), 12u, 0u, 1u}) out.u8(v);

  const std::size_t design = openBlock(out, 0x03);
  x100(out, centreX);
  x100(out, -centreY);
  out.repeat(0, 3);
  for (std::int64_t v : {-(width / 2), width / 2, -(height / 2), height / 2, width, height}) x100(out, v);
  text16(out, "");
  out.u8(100);
  out.u8(100);
  for (std::uint32_t v : {4096u, 0u, 0u, 4096u}) out.u32be(v);
  out.text("xxPP");
  out.u8(1);
  out.u8(0);
  text16(out, kProducer);
  out.u16be(static_cast<unsigned>(blocks.size()));
  for (const ColorBlock& b : blocks) {
    const std::size_t block = openBlock(out, 0x05);
    x100(out, b.start.x - centreX);
    x100(out, -(b.start.y - centreY));
    if (Status s = threadRecord(out, b.thread); !s) return s.error();
    // The end is relative to the block's own start, whereas the start above is relative to the
    // design centre.
    x100(out, static_cast<std::int64_t>(b.end.x) - b.start.x);
    x100(out, -(static_cast<std::int64_t>(b.end.y) - b.start.y));
    stitchBlock(out, plan, positions, b);
    // Written before closeBlock, so this byte counts towards the colour block's length.
    out.u8(0);
    closeBlock(out, block);
  }
  closeBlock(out, design);
  out.patchU32be(rest - 4, static_cast<std::uint32_t>(out.size() - rest));
  return std::move(out).take();
}

}  // namespace engine::formats
