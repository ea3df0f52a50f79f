/*
 * Converts between stitch plans and DST files. Writing splits the plan into moves the format can
 * hold, encodes each as three bytes, and only then builds the header, because the header states
 * the record count. Reading cuts off the 512 header bytes and decodes the rest without consulting
 * the header's figures. Both directions share kDigits and the flag bytes, and both negate y, since
 * the file counts y upwards and the plan downwards.
 */
#include "engine/formats/dst.h"

#include <cstdio>
#include <cstdlib>

#include "engine/formats/text_bytes.h"

namespace engine::formats {

namespace {

// Where each balanced-ternary digit of a move lives: byte 0..2 of the record
// and the bit for +x, -x, +y, -y (file frame, y up). Largest weight first,
// the order in which the encoder takes digits off a value.
struct TernaryDigit {
  int weight;
  int byte;
  int xPlus, xMinus, yPlus, yMinus;
};
// Each weight is three times the next, so the five digits reach every whole number from -121 to
// 121 (81 + 27 + 9 + 3 + 1 = 121).
constexpr TernaryDigit kDigits[] = {
    {81, 2, 2, 3, 5, 4}, {27, 1, 2, 3, 5, 4}, {9, 0, 2, 3, 5, 4}, {3, 1, 0, 1, 7, 6}, {1, 0, 0, 1, 7, 6},
};

// These flags share the third byte with the digit of weight 81, which takes bits 2 to 5. Bit 6 is
// set by no move, which is what tells a colour change from a jump.
constexpr std::uint8_t kMoveFlags = 0x03;
constexpr std::uint8_t kJumpFlag = 0x80;
constexpr std::uint8_t kColorChangeFlags = 0xC3;
constexpr std::uint8_t kEndByte = 0xF3;

// Sets the digits of one axis value into the record; false when the value
// needs more than the five digits.
bool encodeAxis(int v, bool isX, std::uint8_t (&b)[3]) {
  for (const TernaryDigit& d : kDigits) {
    // Half the weight, rounded down, is the sum of all smaller weights (81: 40 = 27 + 9 + 3 + 1),
    // so a digit is taken just when the smaller ones cannot cover the value. 20 becomes 27 - 9 + 3
    // - 1; 122 leaves 1 over and fails.
    const int half = d.weight / 2;
    if (v > half) {
      b[d.byte] |= 1u << (isX ? d.xPlus : d.yPlus);
      v -= d.weight;
    }
    if (v < -half) {
      b[d.byte] |= 1u << (isX ? d.xMinus : d.yMinus);
      v += d.weight;
    }
  }
  return v == 0;
}

// Encodes both axes before writing, so a move out of range leaves the output as it was.
Status appendMove(ByteWriter& out, std::int32_t dx, std::int32_t dy, bool jump) {
  std::uint8_t b[3] = {0, 0, static_cast<std::uint8_t>(kMoveFlags | (jump ? kJumpFlag : 0))};
  if (!encodeAxis(dx, true, b)) return makeError("format.range", "DST: dx exceeds the maximum encodable delta");
  if (!encodeAxis(-dy, false, b)) return makeError("format.range", "DST: dy exceeds the maximum encodable delta");
  out.u8(b[0]);
  out.u8(b[1]);
  out.u8(b[2]);
  return Ok{};
}

// Right-aligns with spaces. The width is a minimum: a longer number is written whole and lengthens
// the header.
std::string number(long v, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, v);
  return text;
}

std::string signedNumber(long v) { return (v < 0 ? "-" : "+") + number(std::labs(v), 5); }

std::string headerText(const plan::StitchPlan& plan, std::string_view designName, std::size_t recordCount) {
  const auto [e, last] = summarizePositions(plan);
  long colorChanges = 0;
  // Stops are not counted here, although encodeDstRecords writes them as colour-change records.
  for (const plan::Stitch& s : plan.stitches) colorChanges += s.cmd == Command::ColorChange;
  std::string h;
  h += "LA:" + dstLabel(designName) + "\r";
  h += "ST:" + number(static_cast<long>(recordCount), 7) + "\r";
  h += "CO:" + number(colorChanges, 3) + "\r";
  // The field name carries the direction, so the extremes go in without a sign; AX and AY below
  // keep theirs.
  h += "+X:" + number(std::labs(e.maxX), 5) + "\r";
  h += "-X:" + number(std::labs(e.minX), 5) + "\r";
  h += "+Y:" + number(std::labs(e.maxY), 5) + "\r";
  h += "-Y:" + number(std::labs(e.minY), 5) + "\r";
  h += "AX:" + signedNumber(last.x) + "\r";
  h += "AY:" + signedNumber(-static_cast<long>(last.y)) + "\r";
  h += "MX:" + signedNumber(0) + "\r";
  h += "MY:" + signedNumber(0) + "\r";
  h += "PD:******\r";
  return h;
}

}  // namespace

std::string dstLabel(std::string_view designName) {
  std::string ascii;
  forEachCodePoint(designName, [&](char32_t cp) {
    switch (cp) {
      case U'ä':
        ascii += "ae";
        break;
      case U'ö':
        ascii += "oe";
        break;
      case U'ü':
        ascii += "ue";
        break;
      case U'Ä':
        ascii += "Ae";
        break;
      case U'Ö':
        ascii += "Oe";
        break;
      case U'Ü':
        ascii += "Ue";
        break;
      case U'ß':
        ascii += "ss";
        break;
      default:
        ascii += (cp >= 0x20 && cp <= 0x7E) ? static_cast<char>(cp) : '_';
    }
  });
  // The cut comes after transliteration, so a replaced letter uses up two of the 16 places and may
  // lose its second one.
  ascii.resize(16, ' ');
  return ascii;
}

Result<Bytes> encodeDstRecords(const plan::StitchPlan& plan) {
  // The limit of 121 is also the most the digits can express; a longer move would fail in
  // appendMove.
  const std::vector<MachineRecord> records = splitMoves(plan, kDstLimits);
  ByteWriter out;
  for (const MachineRecord& r : records) {
    switch (r.cmd) {
      case Command::Stitch:
      case Command::Jump:
        if (auto s = appendMove(out, r.dx, r.dy, r.cmd == Command::Jump); !s) return s.error();
        break;
      case Command::Trim:
        // The three offsets add up to zero on both axes, so the next move starts from where the
        // trim began.
        for (auto [dx, dy] : {std::pair{2, 2}, std::pair{-4, -4}, std::pair{2, 2}}) {
          if (auto s = appendMove(out, dx, dy, true); !s) return s.error();
        }
        break;
      case Command::ColorChange:
      case Command::Stop:
        out.u8(0);
        out.u8(0);
        out.u8(kColorChangeFlags);
        break;
      // Writes nothing, because the end record follows the loop whether or not the plan holds an
      // End.
      case Command::End:
        break;
    }
  }
  out.u8(0);
  out.u8(0);
  out.u8(kEndByte);
  return std::move(out).take();
}

Result<Bytes> writeDst(const plan::StitchPlan& plan, std::string_view designName) {
  Result<Bytes> records = encodeDstRecords(plan);
  if (!records) return records.error();
  // The end record is left out of the count: 30 bytes give 10 - 1 = 9.
  const std::size_t recordCount = records->size() / 3 - 1;
  const std::string text = headerText(plan, designName, recordCount);
  ByteWriter out;
  out.text(std::string_view(text).substr(0, kDstHeaderSize));
  // The padding is computed after the 0x1A is written, so the block comes to exactly 512 bytes and
  // the records start where readDst looks for them.
  if (out.size() < kDstHeaderSize) {
    out.u8(0x1A);
    out.repeat(0x20, kDstHeaderSize - out.size());
  }
  out.bytes(*records);
  return std::move(out).take();
}

std::vector<MachineRecord> decodeDstRecords(std::span<const std::uint8_t> stream) {
  std::vector<MachineRecord> out;
  out.reserve(stream.size() / 3);
  for (std::size_t i = 0; i + 3 <= stream.size(); i += 3) {
    const std::uint8_t b[3] = {stream[i], stream[i + 1], stream[i + 2]};
    // Has to come before the colour-change test, because 0xF3 contains all bits of 0xC3.
    if (b[2] == kEndByte) {
      out.push_back({Command::End, 0, 0});
      break;
    }
    if ((b[2] & kColorChangeFlags) == kColorChangeFlags) {
      out.push_back({Command::ColorChange, 0, 0});
      continue;
    }
    int x = 0, y = 0;
    for (const TernaryDigit& d : kDigits) {
      const auto set = [&](int bit) { return (b[d.byte] >> bit) & 1; };
      // Opposite bits set together cancel out. For 55 a0 03, x = 9 + 1 = 10 and y = 27 - 9 + 3 - 1
      // = 20, which is returned as -20. A trim comes back as its three plain jumps.
      x += d.weight * (set(d.xPlus) - set(d.xMinus));
      y += d.weight * (set(d.yPlus) - set(d.yMinus));
    }
    out.push_back({(b[2] & kJumpFlag) ? Command::Jump : Command::Stitch, x, -y});
  }
  return out;
}

Result<DstFile> readDst(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDstHeaderSize) return makeError("format.truncated", "DST: file shorter than the 512-byte header");
  // Without a 0x1A the whole 512 bytes count as header text.
  std::size_t headerEnd = 0;
  while (headerEnd < kDstHeaderSize && bytes[headerEnd] != 0x1A) ++headerEnd;
  DstFile file;
  file.header = decodeUtf8OrLatin1(bytes.subspan(0, headerEnd));
  file.records = decodeDstRecords(bytes.subspan(kDstHeaderSize));
  return file;
}

}  // namespace engine::formats
