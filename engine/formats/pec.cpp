/*
 * Encodes a stitch plan as the PEC part of an embroidery file and decodes single moves of such a
 * stream. The plan is first cut into records within the format's move limit; one pass over them
 * then writes the stream and collects colour blocks with absolute positions. Palette indexes are
 * chosen from those blocks, and the section and trailer writers take both results, so encoding
 * comes first and the indexes must belong to the same blocks.
 */
#include "engine/formats/pec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/formats/text_bytes.h"

namespace engine::formats {

namespace {

constexpr int kThumbWidth = 48, kThumbHeight = 38, kThumbRowBytes = 6;
constexpr std::size_t kThumbBytes = kThumbRowBytes * kThumbHeight;  // 228

// Packs the low 12 bits of v in two's complement under a set top bit, high byte first: -64 without
// flags becomes 0x8FC0. With the jump and trim flags the first byte is at most 0xBF, so it cannot
// be taken for the colour change or end code.
void writeLong(ByteWriter& out, std::int32_t v, std::uint8_t flags) {
  out.u16be(0x8000u | (static_cast<unsigned>(flags) << 8) | (static_cast<std::uint32_t>(v) & 0x0FFFu));
}

void writeStitchAxis(ByteWriter& out, std::int32_t v) {
  // The short form has seven bits below a clear top bit, by which readPecMove tells the forms
  // apart: -5 becomes 0x7B, while 63 already takes two bytes.
  if (v >= -63 && v <= 62) {
    out.u8(static_cast<std::uint32_t>(v) & 0x7F);
  } else {
    writeLong(out, v, 0);
  }
}

// A move of length zero flagged on both axes, for a trim that has no jump after it to carry the
// flag.
void writeZeroTrim(ByteWriter& out) {
  writeLong(out, 0, kPecTrimFlag);
  writeLong(out, 0, kPecTrimFlag);
}

// Weighted colour distance, close to how the eye weighs red and blue.
long colorDistance(Rgb a, Rgb b) {
  // As the mean red level rises, the factor for red grows from about 2 to 3 and that for blue
  // falls from about 3 to 2; green stays at 4.
  const long m = (a.r + b.r + 1) / 2;
  const long dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
}

// The candidate whose colour lies nearest to c; the higher index on ties.
std::optional<std::size_t> nearestSlot(const std::vector<std::pair<std::size_t, Rgb>>& candidates, Rgb c) {
  // Stays empty when there are no candidates, which tells choosePecIndexes that the free slots
  // have run out.
  std::optional<std::size_t> best;
  long bestDistance = 0;
  for (const auto& [index, color] : candidates) {
    const long d = colorDistance(color, c);
    if (!best || d < bestDistance || (d == bestDistance && index > *best)) {
      best = index;
      bestDistance = d;
    }
  }
  return best;
}

using Thumbnail = std::array<std::uint8_t, kThumbBytes>;

// Draws a border with cut corners into rows 1 to 36. The lowest bit of a byte is its leftmost
// pixel, as in drawThumbnail, so 0xF0 at the start and 0x0F at the end make a line from x = 4 to x
// = 43.
Thumbnail frameTemplate() {
  Thumbnail t{};
  const std::uint8_t rows[][kThumbRowBytes] = {{0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
                                               {0x08, 0, 0, 0, 0, 0x10},
                                               {0x04, 0, 0, 0, 0, 0x20},
                                               {0x02, 0, 0, 0, 0, 0x40}};
  auto setRow = [&](int row, const std::uint8_t* bytes) {
    for (int i = 0; i < kThumbRowBytes; ++i) t[row * kThumbRowBytes + i] = bytes[i];
  };
  setRow(1, rows[0]);
  setRow(2, rows[1]);
  setRow(3, rows[2]);
  for (int row = 4; row <= 33; ++row) setRow(row, rows[3]);
  setRow(34, rows[2]);
  setRow(35, rows[1]);
  setRow(36, rows[0]);
  return t;
}

Thumbnail drawThumbnail(const UnitExtent& e, double margin, const std::vector<const PecBlock*>& blocks) {
  Thumbnail t = frameTemplate();
  // A design without width or height would divide by zero below, so that side counts as one unit.
  const double w = e.maxX - e.minX == 0 ? 1 : e.maxX - e.minX;
  const double h = e.maxY - e.minY == 0 ? 1 : e.maxY - e.minY;
  // The smaller factor keeps the proportions: 1000 by 500 units with margin 4 gives min(0.044,
  // 0.068) = 0.044, so the width spans 44 pixels.
  const double s = std::min((kThumbWidth - margin) / w, (kThumbHeight - margin) / h);
  const double cx = (static_cast<double>(e.minX) + e.maxX) / 2, cy = (static_cast<double>(e.minY) + e.maxY) / 2;
  for (const PecBlock* block : blocks) {
    for (const UnitPoint& p : block->points) {
      const double px = std::floor(p.x * s + 24 - cx * s), py = std::floor(p.y * s + 19 - cy * s);
      if (px < 0 || py < 0 || px >= kThumbWidth || py >= kThumbHeight) continue;
      const int x = static_cast<int>(px), y = static_cast<int>(py);
      t[y * kThumbRowBytes + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    }
  }
  return t;
}

}  // namespace

const std::array<Rgb, 65>& pecPalette() {
  static const std::array<Rgb, 65> palette = {{
      {0, 0, 0},       {14, 31, 124},   {10, 85, 163},   {0, 135, 119},   {75, 107, 175},  {237, 23, 31},
      {209, 92, 0},    {145, 54, 151},  {228, 154, 203}, {145, 95, 172},  {158, 214, 125}, {232, 169, 0},
      {254, 186, 53},  {255, 255, 0},   {112, 188, 31},  {186, 152, 0},   {168, 168, 168}, {125, 111, 0},
      {255, 255, 179}, {79, 85, 86},    {0, 0, 0},       {11, 61, 145},   {119, 1, 118},   {41, 49, 51},
      {42, 19, 1},     {246, 74, 138},  {178, 118, 36},  {252, 187, 197}, {254, 55, 15},   {240, 240, 240},
      {106, 28, 138},  {168, 221, 196}, {37, 132, 187},  {254, 179, 67},  {255, 243, 107}, {208, 166, 96},
      {209, 84, 0},    {102, 186, 73},  {19, 74, 70},    {135, 135, 135}, {216, 204, 198}, {67, 86, 7},
      {253, 217, 222}, {249, 147, 188}, {0, 56, 34},     {178, 175, 212}, {104, 106, 176}, {239, 227, 185},
      {247, 56, 102},  {181, 75, 100},  {19, 43, 26},    {199, 1, 86},    {254, 158, 50},  {168, 222, 235},
      {0, 103, 62},    {78, 41, 144},   {47, 126, 32},   {255, 204, 204}, {255, 217, 17},  {9, 91, 166},
      {240, 249, 112}, {227, 243, 91},  {255, 153, 0},   {255, 240, 141}, {255, 200, 200},
  }};
  return palette;
}

Result<PecStitches> encodePecStitches(const plan::StitchPlan& plan) {
  PecStitches out;
  const std::vector<MachineRecord> records = splitMoves(plan, kPecLimits);
  ByteWriter stream;
  // A trim is held back until the next record, since a following jump can carry its flag. A
  // stitch, a new block or the end of the plan writes it out as a zero-length move first.
  bool trimPending = false;
  int colorChanges = 0;
  std::size_t threadIndex = 0;
  UnitPoint at;
  auto blockOf = [](const std::optional<plan::Thread>& thread) {
    return PecBlock{thread ? rgbFromHex(thread->hex, false) : Rgb{}, thread, {}};
  };
  auto startBlock = [&](PecBlock block) -> Status {
    if (trimPending) writeZeroTrim(stream);
    trimPending = false;
    stream.u8(kPecColorChange);
    stream.u8(0xB0);
    stream.u8(colorChanges++ % 2 == 0 ? 2 : 1);
    out.blocks.push_back(std::move(block));
    // The writers store the block count minus one in a single byte, so 256 blocks give 255, the
    // most it can hold.
    if (out.blocks.size() > kPecMaxBlocks) {
      return makeError("format.range", "PES supports at most 256 colour blocks, including machine stops.");
    }
    return Ok{};
  };
  // The first block opens without a colour change code. Even an empty plan thus has one block, and
  // the writers can subtract one from the count.
  out.blocks.push_back(blockOf(plan.threadOrder.empty() ? std::nullopt : std::optional(plan.threadOrder[0])));
  for (const MachineRecord& r : records) {
    if (r.cmd == Command::End) break;
    switch (r.cmd) {
      case Command::Stitch:
        if (trimPending) writeZeroTrim(stream);
        trimPending = false;
        writeStitchAxis(stream, r.dx);
        writeStitchAxis(stream, r.dy);
        at = {at.x + r.dx, at.y + r.dy};
        out.blocks.back().points.push_back(at);
        break;
      case Command::Jump:
        // Only the first jump after a trim carries the trim flag; later pieces of a split move get
        // the jump flag.
        writeLong(stream, r.dx, trimPending ? kPecTrimFlag : kPecJumpFlag);
        writeLong(stream, r.dy, trimPending ? kPecTrimFlag : kPecJumpFlag);
        trimPending = false;
        // Jumps advance the position without adding a point, so they shift later stitches but do
        // not widen the extent themselves.
        at = {at.x + r.dx, at.y + r.dy};
        break;
      case Command::Trim:
        trimPending = true;
        break;
      case Command::ColorChange:
      case Command::Stop: {
        // A stop starts a block of the same thread; a colour change takes the
        // next thread, or keeps the last one when the thread order runs out.
        const bool nextThread = r.cmd == Command::ColorChange && threadIndex + 1 < plan.threadOrder.size();
        PecBlock next = nextThread ? blockOf(plan.threadOrder[++threadIndex])
                                   : PecBlock{out.blocks.back().color, out.blocks.back().thread, {}};
        if (Status s = startBlock(std::move(next)); !s) return s.error();
        break;
      }
      case Command::End:
        break;
    }
  }
  if (trimPending) writeZeroTrim(stream);
  stream.u8(kPecEnd);
  out.stream = std::move(stream).take();
  std::vector<UnitPoint> sewn;
  for (const PecBlock& b : out.blocks) sewn.insert(sewn.end(), b.points.begin(), b.points.end());
  out.extent = extentOf(sewn);
  return out;
}

std::vector<std::uint8_t> choosePecIndexes(const std::vector<PecBlock>& blocks) {
  std::vector<std::pair<std::size_t, Rgb>> free;
  // Index 0 is left out, so pure black lands on slot 20, the palette's other black.
  for (std::size_t i = 1; i < pecPalette().size(); ++i) free.emplace_back(i, pecPalette()[i]);
  // Each taken slot with the block colour assigned to it: blocks then pick
  // by the assigned colours, so two close colours never share a slot while
  // free slots remain.
  std::vector<std::pair<std::size_t, Rgb>> assigned;
  std::vector<Rgb> seen;
  for (const PecBlock& b : blocks) {
    if (std::find(seen.begin(), seen.end(), b.color) != seen.end()) continue;
    seen.push_back(b.color);
    const std::optional<std::size_t> slot = nearestSlot(free, b.color);
    // After 64 distinct colours no slot is free; later colours share a taken slot in the last
    // loop.
    if (!slot) break;
    std::erase_if(free, [&](const auto& entry) { return entry.first == *slot; });
    assigned.emplace_back(*slot, b.color);
  }
  std::vector<std::uint8_t> out;
  for (const PecBlock& b : blocks) out.push_back(static_cast<std::uint8_t>(nearestSlot(assigned, b.color).value_or(0)));
  return out;
}

Bytes pecJumpToOrigin(const UnitExtent& extent) {
  plan::StitchPlan move;
  // The extent counts in tenths of the plan's unit, hence the division. splitMoves then keeps each
  // jump within the 12-bit range, so 3000 units need more than one record.
  move.stitches.push_back({-extent.minX / 10.0, -extent.minY / 10.0, Command::Jump});
  ByteWriter out;
  for (const MachineRecord& r : splitMoves(move, kPecLimits)) {
    writeLong(out, r.dx, kPecJumpFlag);
    writeLong(out, r.dy, kPecJumpFlag);
  }
  return std::move(out).take();
}

Bytes writePecSection(std::string_view designName, const PecStitches& stitches,
                      const std::vector<std::uint8_t>& indexes) {
  ByteWriter out;
  out.text("LA:");
  std::string label;
  const std::string units = utf16be(designName);
  // Takes the low byte of each UTF-16 unit, at most eight of them, before the label is padded to
  // 16.
  for (std::size_t i = 1; i < units.size() && label.size() < 8; i += 2) label += units[i];
  label.resize(16, ' ');
  out.text(label);
  out.u8('\r');
  out.repeat(' ', 12);
  out.u8(0xFF);
  out.u8(0x00);
  out.u8(kThumbRowBytes);
  out.u8(kThumbHeight);
  out.repeat(' ', 12);
  out.u8(static_cast<unsigned>(stitches.blocks.size() - 1));
  for (std::uint8_t i : indexes) out.u8(i);
  // Brings the section to offset 512: 48 bytes of header, the count byte and a 463-byte table. The
  // subtraction needs at most 463 indexes, which the block limit ensures.
  out.repeat(' ', 463 - indexes.size());
  out.u16le(0);
  const std::size_t lengthAt = out.size();
  out.u24le(0);
  out.u8(0x31);
  out.u8(0xFF);
  out.u8(0xF0);
  const UnitExtent& e = stitches.extent;
  out.u16le(static_cast<unsigned>(e.maxX - e.minX));
  out.u16le(static_cast<unsigned>(e.maxY - e.minY));
  out.u16le(480);
  out.u16le(432);
  out.bytes(pecJumpToOrigin(e));
  out.bytes(stitches.stream);
  // The length counts from offset 512 to the end of the stream, so it must be patched in before
  // the thumbnails are appended.
  out.patchU24le(lengthAt, static_cast<std::uint32_t>(out.size() - 512));
  std::vector<const PecBlock*> all;
  for (const PecBlock& b : stitches.blocks) all.push_back(&b);
  out.bytes(drawThumbnail(e, 4, all));
  // Each block is drawn with the extent of the whole design, so it appears at its place within it.
  for (const PecBlock* b : all) out.bytes(drawThumbnail(e, 5, {b}));
  return std::move(out).take();
}

Bytes writePecTrailer(const PecStitches& stitches, const std::vector<std::uint8_t>& indexes) {
  ByteWriter out;
  out.u8(static_cast<unsigned>(stitches.blocks.size() - 1));
  for (std::uint8_t i : indexes) out.u8(i);
  // Three blocks take 4 bytes and 124 spaces; from 127 blocks on there is nothing to pad.
  if (out.size() < 128) out.repeat(' ', 128 - out.size());
  out.repeat(0, 144 * stitches.blocks.size());
  for (const PecBlock& b : stitches.blocks) {
    out.u8(b.color.b);
    out.u8(b.color.g);
    out.u8(b.color.r);
  }
  out.u16le(0);
  return std::move(out).take();
}

std::optional<PecMove> readPecMove(std::span<const std::uint8_t> stream, std::size_t& at) {
  PecMove move;
  // Works on a copy, so a stream that ends inside a move leaves the caller's position unchanged.
  std::size_t i = at;
  for (std::int32_t* axis : {&move.dx, &move.dy}) {
    if (i >= stream.size()) return std::nullopt;
    const std::uint8_t b0 = stream[i];
    if (b0 & 0x80) {
      if (i + 1 >= stream.size()) return std::nullopt;
      // Bit 11 is the sign: 0x8F 0xC0 gives 0xFC0, and 0xFC0 - 0x1000 = -64.
      const std::int32_t v = ((b0 & 0x0F) << 8) | stream[i + 1];
      *axis = (v & 0x800) ? v - 0x1000 : v;
      // Flags of both axes are merged, so one flagged axis marks the whole move.
      move.flags |= b0 & (kPecJumpFlag | kPecTrimFlag);
      i += 2;
    } else {
      *axis = (b0 & 0x40) ? b0 - 0x80 : b0;
      i += 1;
    }
  }
  at = i;
  return move;
}

}  // namespace engine::formats
