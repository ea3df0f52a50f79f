/*
 * Writes plans as JEF files and reads such files into records and threads. For writing, the split
 * records, their palette indexes and the hoop are worked out first, because the header holds
 * counts and sizes taken from them; the colour tables and the stitch data follow. readJef checks
 * the header, the colour table and the data offset before it walks the records. Colours are stored
 * only as palette indexes, so a thread's exact colour, name and id are not in the file.
 */
#include "engine/formats/jef.h"

#include <algorithm>

namespace engine::formats {

namespace {

constexpr std::size_t kHeaderSize = 116;
constexpr std::uint32_t kMaxColors = 256;

std::string lowerHex(std::string_view hex) {
  std::string out(hex);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The nearest palette colour among indexes 1..78.
std::uint32_t nearestJef(Rgb c, std::optional<std::uint32_t> skip = std::nullopt) {
  // Leaving out entry 0 makes each position one lower than its palette index, hence the - 1 on the
  // skipped index and the + 1 on the result.
  const std::span<const Rgb> colors = std::span(jefPalette()).subspan(1);
  const auto skipped = skip ? std::optional<std::size_t>(*skip - 1) : std::nullopt;
  return static_cast<std::uint32_t>(nearestColor(colors, c, skipped) + 1);
}

struct Hoop {
  std::int32_t halfWidth = 0, halfHeight = 0;
  std::uint32_t code = 0;
};

// Picks the first hoop code whose limits the design stays under, so the order of the tests
// matters: 800 by 800 would pass the last three and gets 3. The limits are exclusive, so 500 by
// 100 gets 3 and not 1. Code 0 remains when either side is 2000 or more. Half sizes round up, 101
// giving 51.
Hoop hoopOf(const plan::StitchPlan& plan) {
  const UnitExtent e = summarizePositions(plan).extent;
  const std::int32_t w = e.maxX - e.minX, h = e.maxY - e.minY;
  Hoop hoop{(w + 1) / 2, (h + 1) / 2, 0};
  if (w < 500 && h < 500) {
    hoop.code = 1;
  } else if (w < 1260 && h < 1100) {
    hoop.code = 3;
  } else if (w < 1400 && h < 2000) {
    hoop.code = 2;
  } else if (w < 2000 && h < 2000) {
    hoop.code = 4;
  }
  return hoop;
}

// Writes the room left between the design and a hoop of half size a by b, the pair twice. If
// either side does not fit, both become -1: a half size of 300 by 200 leaves 250 and 350 in 550 by
// 550, but gives four times -1 for 250 by 250. It takes 16 bytes either way, which the fixed
// header size depends on.
void hoopDistances(ByteWriter& out, const Hoop& hoop, std::int32_t a, std::int32_t b) {
  const std::int32_t dx = a - hoop.halfWidth, dy = b - hoop.halfHeight;
  for (int i = 0; i < 2; ++i) {
    out.i32le(dx < 0 || dy < 0 ? -1 : dx);
    out.i32le(dx < 0 || dy < 0 ? -1 : dy);
  }
}

}  // namespace

// The position in this table is the number stored in the file, so entries must not be moved. Entry
// 0 is neither chosen by nearestJef nor looked up by readJef.
const std::array<Rgb, 79>& jefPalette() {
  static const std::array<Rgb, 79> palette = {{
      {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {255, 255, 23},  {255, 102, 0},   {47, 89, 51},
      {35, 115, 54},   {101, 194, 200}, {171, 90, 150},  {246, 105, 160}, {255, 0, 0},     {177, 112, 78},
      {11, 47, 132},   {228, 195, 93},  {72, 26, 5},     {172, 156, 199}, {252, 242, 148}, {249, 153, 183},
      {250, 179, 129}, {201, 164, 128}, {151, 5, 51},    {160, 184, 204}, {127, 194, 28},  {229, 229, 229},
      {136, 155, 155}, {152, 214, 189}, {178, 225, 227}, {54, 139, 160},  {79, 131, 171},  {56, 106, 145},
      {7, 22, 80},     {249, 153, 162}, {249, 103, 107}, {227, 49, 31},   {226, 161, 136}, {181, 148, 116},
      {228, 207, 153}, {255, 203, 0},   {225, 173, 212}, {195, 0, 126},   {128, 0, 75},    {84, 5, 113},
      {177, 5, 37},    {202, 224, 192}, {137, 152, 86},  {92, 148, 26},   {0, 49, 20},     {93, 174, 148},
      {76, 191, 143},  {0, 119, 114},   {89, 91, 97},    {255, 255, 242}, {177, 88, 24},   {203, 138, 7},
      {152, 108, 128}, {152, 105, 45},  {77, 52, 25},    {76, 51, 11},    {51, 32, 10},    {82, 58, 151},
      {13, 33, 126},   {30, 119, 172},  {178, 221, 83},  {243, 54, 137},  {222, 100, 158}, {152, 65, 97},
      {76, 86, 18},    {76, 136, 31},   {228, 222, 121}, {203, 138, 26},  {203, 162, 28},  {255, 152, 5},
      {252, 178, 87},  {255, 229, 5},   {240, 51, 31},   {26, 132, 45},   {56, 108, 174},  {227, 196, 180},
      {227, 172, 129},
  }};
  return palette;
}

// Gives one palette index per colour block. The first record and each colour change take the next
// thread, and a stop repeats the index before it, because it is written as a colour change and
// needs its own table entry.
std::vector<std::uint32_t> jefColorIndexes(const plan::StitchPlan& plan, std::span<const MachineRecord> records) {
  std::vector<std::uint32_t> out;
  std::string previousHex;
  std::size_t next = 0;
  auto takeThread = [&]() {
    std::string hex = "#000000";
    // When the threads run out, the last one is used again.
    if (!plan.threadOrder.empty()) hex = plan.threadOrder[std::min(next, plan.threadOrder.size() - 1)].hex;
    ++next;
    const Rgb color = rgbFromHex(hex, false);
    std::uint32_t index = nearestJef(color);
    // Two different colours in a row may share a nearest entry; the second then takes the next
    // best, so that the change still shows. Equal colours keep the same index, and lowerHex makes
    // "#FF0000" and "#ff0000" equal.
    if (!out.empty() && index == out.back() && lowerHex(hex) != previousHex) index = nearestJef(color, index);
    out.push_back(index);
    previousHex = lowerHex(hex);
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Command cmd = records[i].cmd;
    if (cmd == Command::End) break;
    if (i == 0 || cmd == Command::ColorChange) takeThread();
    if (cmd == Command::Stop) out.push_back(out.empty() ? 1 : out.back());
  }
  // A plan without records still gets one colour.
  if (out.empty()) out.push_back(nearestJef({0, 0, 0}));
  return out;
}

Bytes writeJef(const plan::StitchPlan& plan) {
  const std::vector<MachineRecord> records = splitMoves(plan, kJefLimits);
  const std::vector<std::uint32_t> colors = jefColorIndexes(plan, records);
  // Counts pairs of bytes, starting at 1 for the end marker: a stitch is 1, a trim is three
  // records of four bytes and so 6, and the rest are 2. One stitch and one trim give 8, for 16
  // bytes. It has to change together with the switch below.
  std::uint32_t stitchCount = 1;
  for (const MachineRecord& r : records) {
    if (r.cmd == Command::End) break;
    stitchCount += r.cmd == Command::Stitch ? 1 : r.cmd == Command::Trim ? 6 : 2;
  }
  const Hoop hoop = hoopOf(plan);
  const auto count = static_cast<std::uint32_t>(colors.size());
  ByteWriter out;
  // Each colour adds four bytes to each of two tables, its index and the 13 written after the
  // indexes, so two colours put the stitch data at 116 + 16 = 132.
  out.u32le(kHeaderSize + 8 * count);
  out.u32le(20);
  out.text("20200101000000");
  out.u8(0);
  out.u8(0);
  out.u32le(count);
  out.u32le(stitchCount);
  out.u32le(hoop.code);
  for (int i = 0; i < 2; ++i) {
    out.i32le(hoop.halfWidth);
    out.i32le(hoop.halfHeight);
  }
  hoopDistances(out, hoop, 550, 550);
  hoopDistances(out, hoop, 250, 250);
  hoopDistances(out, hoop, 700, 1000);
  hoopDistances(out, hoop, 700, 1000);
  for (std::uint32_t index : colors) out.u32le(index);
  for (std::uint32_t i = 0; i < count; ++i) out.u32le(13);
  for (const MachineRecord& r : records) {
    if (r.cmd == Command::End) break;
    switch (r.cmd) {
      case Command::Stitch:
        // dx must not be -128 here, as its byte 0x80 would be read as a control code.
        out.u8(static_cast<std::uint8_t>(r.dx));
        out.u8(static_cast<std::uint8_t>(-r.dy));
        break;
      case Command::Jump:
        out.control(0x80, 0x02, r.dx, -r.dy);
        break;
      case Command::ColorChange:
      case Command::Stop:
        out.control(0x80, 0x01, 0, 0);
        break;
      case Command::Trim:
        // A trim is written as three jumps without a move, and readJef gives them back as three
        // jump records.
        for (int i = 0; i < 3; ++i) out.control(0x80, 0x02, 0, 0);
        break;
      case Command::End:
        break;
    }
  }
  out.u8(0x80);
  out.u8(0x10);
  return std::move(out).take();
}

Result<FileRecords> readJef(std::span<const std::uint8_t> bytes) {
  const ByteView view(bytes);
  if (!view.has(0, kHeaderSize)) return makeError("format.truncated", "JEF: file shorter than its 116-byte header");
  // The cap also bounds the table size checked next, to 1024 bytes at most.
  const std::uint32_t count = std::min(*view.u32le(24), kMaxColors);
  if (!view.has(kHeaderSize, 4 * count)) {
    return makeError("format.truncated", "JEF: the colour table runs past the end of the file");
  }
  const std::uint32_t start = *view.u32le(0);
  // An offset equal to the file size is accepted and gives no records. Past this check, the
  // subtraction in the reserve below cannot wrap.
  if (start > bytes.size()) return makeError("format.invalid", "JEF: the stitch data offset lies outside the file");
  FileRecords out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t index = *view.u32le(kHeaderSize + 4 * i);
    // An index of 0 or beyond the palette gets the default colour, so a bad entry does not shift
    // the threads after it.
    const Rgb color = index >= 1 && index < jefPalette().size() ? jefPalette()[index] : Rgb{};
    out.threads.push_back({"file-" + std::to_string(i), hexOf(color), defaultThreadName(i), std::nullopt});
  }
  out.records.reserve((bytes.size() - start) / 2);
  for (std::size_t i = start; i + 2 <= bytes.size();) {
    const std::uint8_t b0 = bytes[i], b1 = bytes[i + 1];
    if (b0 != 0x80) {
      out.records.push_back({Command::Stitch, signedByte(b0), -signedByte(b1)});
      i += 2;
      continue;
    }
    // The end marker has only two bytes and must be tested before the four-byte check, which would
    // drop it at the end of a file.
    if (b1 == 0x10) {
      out.records.push_back({Command::End, 0, 0});
      break;
    }
    if (i + 4 > bytes.size()) break;
    if (b1 == 0x01) {
      out.records.push_back({Command::ColorChange, 0, 0});
    } else {
      // Control codes other than the end and the colour change are kept as jumps, so their moves
      // still count towards the later positions.
      out.records.push_back({Command::Jump, signedByte(bytes[i + 2]), -signedByte(bytes[i + 3])});
    }
    i += 4;
  }
  return out;
}

}  // namespace engine::formats
