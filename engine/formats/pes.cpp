/*
 * Encodes a stitch plan as a version 6 PES file and decodes PES files into records and threads.
 * Writing first turns the plan into a PEC stream, then replays that stream to build the object's
 * segments, so both parts describe the same moves. Reading takes the stitches from the PEC stream
 * alone and uses the header only for threads. headerThreads must therefore step over exactly the
 * fields that writeHeader emits.
 */
#include "engine/formats/pes.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/formats/machine_records.h"
#include "engine/formats/text_bytes.h"
#include "engine/formats/thread_colors.h"

namespace engine::formats {

namespace {

constexpr std::size_t kMaxSegmentPoints = 65535;
constexpr std::size_t kMaxSegments = 65535;
constexpr std::size_t kMaxThreads = 256;

// The length is one byte, hence the cut to 255. A two-byte character starting at offset 254 is
// dropped whole, giving length 254. Replacing NULs keeps the byte count.
void shortString(ByteWriter& out, std::string_view text) {
  const std::string clean = nulsToSpaces(cutUtf8(text, 255));
  out.u8(static_cast<unsigned>(clean.size()));
  out.text(clean);
}

void className(ByteWriter& out, std::string_view name) {
  out.u16le(static_cast<unsigned>(name.size()));
  out.text(name);
}

const plan::ThreadRef kNoThread;
const plan::ThreadRef& refOf(const PecBlock& b) { return b.thread && b.thread->thread ? *b.thread->thread : kNoThread; }
std::string_view nameOf(const PecBlock& b) { return b.thread ? std::string_view(b.thread->name) : std::string_view(); }

// Blocks of equal colour still differ if their name or thread reference does; blocks without a
// thread compare by colour alone.
bool sameThread(const PecBlock& a, const PecBlock& b) {
  const plan::ThreadRef &ta = refOf(a), &tb = refOf(b);
  return a.color == b.color && nameOf(a) == nameOf(b) && ta.manufacturer == tb.manufacturer && ta.series == tb.series &&
         ta.code == tb.code;
}

void writeHeader(ByteWriter& out, std::string_view designName, const std::vector<PecBlock>& blocks, bool hasObject) {
  out.u16le(1);
  out.text("02");
  shortString(out, designName);
  for (int i = 0; i < 4; ++i) shortString(out, "");
  // Eighteen 16-bit values, the 36 bytes that headerThreads skips; adding or dropping one would
  // misplace the thread list for the reader.
  for (unsigned v : {0, 0, 100, 100, 0, 200, 200, 100, 100, 100, 7, 19, 1, 1, 0, 100, 1, 0}) out.u16le(v);
  shortString(out, "");
  for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) out.f32le(v);
  for (int i = 0; i < 3; ++i) out.u16le(0);
  out.u16le(static_cast<unsigned>(blocks.size()));
  for (const PecBlock& b : blocks) {
    const plan::ThreadRef& t = refOf(b);
    shortString(out, t.code);
    out.u8(b.color.r);
    out.u8(b.color.g);
    out.u8(b.color.b);
    out.u8(0);
    out.u32le(10);
    shortString(out, nameOf(b));
    shortString(out, t.manufacturer);
    shortString(out, t.series);
  }
  out.u16le(hasObject ? 1 : 0);
}

struct Segment {
  unsigned kind = 0;  // 0 sewn, 1 jump
  unsigned color = 0;
  std::vector<UnitPoint> points;
};

// Decodes the file's stitch part (the jump to the origin and the stream)
// into sewn and jump segments in the object's frame (y between -H and 0).
Result<std::vector<Segment>> buildSegments(std::span<const std::uint8_t> bytes, std::int32_t height,
                                           const std::vector<unsigned>& colorIndexOfBlock) {
  std::vector<Segment> out;
  // `at` follows every move, lastSewn only the sewn ones, so a jump line starts where sewing
  // stopped.
  UnitPoint at, lastSewn;
  unsigned colorNumber = 0, kind = 0;
  std::vector<UnitPoint> list;
  // Emits the collected points and empties the list. An empty list adds nothing, and a block
  // number beyond the table takes colour index 0.
  auto close = [&]() -> Status {
    if (list.empty()) return Ok{};
    const unsigned color = colorNumber < colorIndexOfBlock.size() ? colorIndexOfBlock[colorNumber] : 0;
    for (std::size_t from = 0;;) {
      const std::size_t to = std::min(list.size(), from + kMaxSegmentPoints);
      out.push_back({kind, color, std::vector<UnitPoint>(list.begin() + from, list.begin() + to)});
      if (out.size() > kMaxSegments) {
        return makeError("format.range", "PES supports at most 65535 geometry sections.");
      }
      if (to == list.size()) break;
      // Repeats the last point so that the split line stays joined: 65536 points give segments of
      // 65535 and 2.
      from = to - 1;
    }
    list.clear();
    return Ok{};
  };
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == kPecEnd) break;
    if (bytes[i] == kPecColorChange) {
      // Must run before colorNumber goes up, because the collected points belong to the old block
      // and close looks up their colour through it.
      if (Status s = close(); !s) return s.error();
      i += 3;
      ++colorNumber;
      continue;
    }
    const std::optional<PecMove> move = readPecMove(bytes, i);
    if (!move) break;
    const unsigned moveKind = move->flags != 0 ? 1 : 0;
    // A trim starts a new segment even between two jumps, which would otherwise merge. close has
    // to run before kind changes, since it stores the old kind.
    if (moveKind != kind || (move->flags & kPecTrimFlag)) {
      if (Status s = close(); !s) return s.error();
      kind = moveKind;
    }
    at = {at.x + move->dx, at.y + move->dy};
    if (kind == 0) {
      // Subtracting the height moves y into the object's frame: with height 30, y = -20 becomes
      // -50.
      list.push_back({at.x, at.y - height});
      lastSewn = at;
    } else if (list.size() == 2) {
      // Consecutive jumps become one line by moving its end. A jump list holds no points or two,
      // as close empties it when the kind changes.
      list[1] = {at.x, at.y - height};
    } else {
      list = {{lastSewn.x, lastSewn.y - height}, {at.x, at.y - height}};
    }
  }
  if (Status s = close(); !s) return s.error();
  return out;
}

// The range checks precede the first write, so a failure leaves `out` untouched. buildSegments has
// already capped the segment count at 65535.
Status writeObject(ByteWriter& out, const UnitExtent& e, const std::vector<Segment>& segments) {
  const std::int64_t width = static_cast<std::int64_t>(e.maxX) - e.minX;
  const std::int64_t height = static_cast<std::int64_t>(e.maxY) - e.minY;
  if (width > 65535 || height > 65535) {
    return makeError("format.range", "PES design dimensions exceed the geometry range.");
  }
  for (const Segment& s : segments) {
    for (const UnitPoint& p : s.points) {
      if (p.x < -32768 || p.x > 32767 || p.y < -32768 || p.y > 32767) {
        return makeError("format.range", "PES geometry coordinates exceed the signed 16-bit range.");
      }
    }
  }
  out.u16le(0xFFFF);
  out.u16le(0);
  className(out, "CEmbOne");
  out.repeat(0, 16);
  // For an extent of 63 by 30 the last two values are 1000 - 31.5 = 968.5 and 1000 + 15 = 1015.
  for (double v : {1.0, 0.0, 0.0, 1.0, 1000 - width / 2.0, 1000 + height / 2.0}) out.f32le(static_cast<float>(v));
  for (std::int64_t v : {std::int64_t{1}, std::int64_t{0}, std::int64_t{0}, width, height}) {
    out.u16le(static_cast<unsigned>(v));
  }
  out.repeat(0, 8);
  out.u16le(static_cast<unsigned>(segments.size()));
  out.u16le(0xFFFF);
  out.u16le(0);
  className(out, "CSewSeg");
  std::vector<std::pair<unsigned, unsigned>> runs;  // first segment, colour index
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    if (i > 0) out.u16le(0x8003);
    out.u16le(s.kind);
    out.u16le(s.color);
    out.u16le(static_cast<unsigned>(s.points.size()));
    for (const UnitPoint& p : s.points) {
      out.i16le(p.x);
      out.i16le(p.y);
    }
    // Neighbouring segments of one colour share a run; a colour that returns after another one
    // starts a new run.
    if (runs.empty() || runs.back().second != s.color) runs.push_back({static_cast<unsigned>(i), s.color});
  }
  out.u16le(static_cast<unsigned>(runs.size()));
  for (const auto& [first, color] : runs) {
    out.u16le(first);
    out.u16le(color);
  }
  out.u16le(0);
  out.u16le(0);
  out.u32le(0);
  out.u32le(0);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out.u32le(static_cast<std::uint32_t>(i));
    out.u32le(0);
  }
  return Ok{};
}

// Reads the fields of a PES header in order; any read past `limit` fails.
class HeaderCursor {
 public:
  // Cutting the view at `limit` keeps header reads out of the PEC section. A failed read does not
  // move the position.
  HeaderCursor(std::span<const std::uint8_t> bytes, std::size_t limit, std::size_t at)
      : bytes_(bytes.first(std::min(limit, bytes.size()))), at_(at) {}

  std::optional<std::string> shortString() {
    if (at_ >= bytes_.size()) return std::nullopt;
    const std::size_t length = bytes_[at_];
    // Advances first, so the text is the `length` bytes before at_: for a length of 4 at offset
    // 16, at_ becomes 21 and the text is bytes 17 to 20.
    if (!skip(length + 1)) return std::nullopt;
    return std::string(bytes_.begin() + (at_ - length), bytes_.begin() + at_);
  }
  std::optional<unsigned> u16() {
    if (!ByteView(bytes_).has(at_, 2)) return std::nullopt;
    const unsigned v = *ByteView(bytes_).u16le(at_);
    at_ += 2;
    return v;
  }
  // Does not advance; the caller's skip(8) passes these three bytes and the five after them.
  std::optional<Rgb> rgb() {
    if (!ByteView(bytes_).has(at_, 3)) return std::nullopt;
    return Rgb{bytes_[at_], bytes_[at_ + 1], bytes_[at_ + 2]};
  }
  bool skip(std::size_t count) {
    if (!ByteView(bytes_).has(at_, count)) return false;
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
};

// The thread list of a version 6 header; empty when there is none or it is
// cut short or inconsistent.
std::vector<plan::Thread> headerThreads(std::span<const std::uint8_t> bytes, std::size_t pecOffset) {
  // Offset 16 follows the signature, the PEC offset, the 16-bit 1 and "02". For a design named
  // "Rose" the thread count is then reached at 16 + 9 + 36 + 1 + 24 + 6 = 92.
  HeaderCursor c(bytes, pecOffset, 16);
  for (int i = 0; i < 5; ++i) {
    if (!c.shortString()) return {};
  }
  if (!c.skip(36) || !c.shortString() || !c.skip(24)) return {};
  for (int i = 0; i < 3; ++i) {
    const std::optional<unsigned> v = c.u16();
    if (!v || *v != 0) return {};
  }
  const std::optional<unsigned> count = c.u16();
  if (!count || *count > kMaxThreads) return {};
  std::vector<plan::Thread> out;
  for (unsigned i = 0; i < *count; ++i) {
    const std::optional<std::string> code = c.shortString();
    // Each read runs only if the one before succeeded, and one failure drops the whole list, not
    // just this thread.
    const std::optional<Rgb> color = code ? c.rgb() : std::nullopt;
    if (!color || !c.skip(8)) return {};
    const std::optional<std::string> name = c.shortString();
    const std::optional<std::string> manufacturer = name ? c.shortString() : std::nullopt;
    const std::optional<std::string> series = manufacturer ? c.shortString() : std::nullopt;
    if (!series) return {};
    plan::Thread t{"file-" + std::to_string(i), hexOf(*color), name->empty() ? defaultThreadName(i) : *name,
                   std::nullopt};
    if (!code->empty() && !manufacturer->empty() && !series->empty())
      t.thread = plan::ThreadRef{*manufacturer, *series, *code};
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

Result<Bytes> writePes(const plan::StitchPlan& plan, std::string_view designName) {
  Result<PecStitches> stitches = encodePecStitches(plan);
  if (!stitches) return stitches.error();
  const std::vector<std::uint8_t> indexes = choosePecIndexes(stitches->blocks);
  const UnitExtent& e = stitches->extent;

  std::vector<unsigned> colorIndexOfBlock(stitches->blocks.size());
  for (std::size_t i = 0; i < stitches->blocks.size(); ++i) {
    for (std::size_t j = 0; j < stitches->blocks.size(); ++j) {
      // Without a break the last match wins: two blocks of the same thread both get index 1. Each
      // block matches itself, so every entry is set.
      if (sameThread(stitches->blocks[i], stitches->blocks[j])) colorIndexOfBlock[i] = static_cast<unsigned>(j);
    }
  }
  // With the jump in front, buildSegments starts from the same position as the PEC section and the
  // jump gets its own segment.
  Bytes stitchPart = pecJumpToOrigin(e);
  stitchPart.insert(stitchPart.end(), stitches->stream.begin(), stitches->stream.end());
  Result<std::vector<Segment>> segments = buildSegments(stitchPart, e.maxY - e.minY, colorIndexOfBlock);
  if (!segments) return segments.error();

  ByteWriter out;
  out.text("#PES0060");
  out.u32le(0);
  writeHeader(out, designName, stitches->blocks, !segments->empty());
  if (segments->empty()) {
    out.u16le(0);
    out.u16le(0);
  } else if (Status s = writeObject(out, e, *segments); !s) {
    return s.error();
  }
  // Has to come before the PEC section is appended, while the size still equals that section's
  // offset.
  out.patchU32le(8, static_cast<std::uint32_t>(out.size()));
  out.bytes(writePecSection(designName, *stitches, indexes));
  out.bytes(writePecTrailer(*stitches, indexes));
  return std::move(out).take();
}

Result<FileRecords> readPes(std::span<const std::uint8_t> bytes) {
  const ByteView view(bytes);
  // Twelve bytes cover the signature and the offset at 8. Other versions than 0060 pass too, but
  // get no header threads.
  if (!view.has(0, 12) || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "#PES") {
    return makeError("format.invalid", "PES: the file does not start with a PES signature");
  }
  const std::size_t pec = *view.u32le(8);
  if (!view.has(pec, kPecStitchStart)) {
    return makeError("format.invalid", "PES: the PEC section lies outside the file");
  }
  const bool version6 = std::string_view(reinterpret_cast<const char*>(bytes.data()), 8) == "#PES0060";
  const std::vector<plan::Thread> listed = version6 ? headerThreads(bytes, pec) : std::vector<plan::Thread>{};

  FileRecords out;
  const unsigned c = bytes[pec + 48];
  // The byte is the block count minus one, so 0 means one block. 255 means 256 blocks only when
  // the header lists 256 threads, otherwise none.
  const std::size_t count = (c == 255 && listed.size() != kMaxThreads) ? 0 : std::min<std::size_t>(c + 1, kMaxThreads);
  std::map<unsigned, std::size_t> entryOfIndex;
  for (std::size_t h = 0; h < count; ++h) {
    const unsigned d = bytes[pec + 49 + h] % 65;
    std::optional<plan::Thread> t;
    // A list that covers all blocks is matched by position. A shorter one is dealt out as new
    // palette indexes appear: two threads and indexes 5, 14, 5 give threads 0, 1, 0. Once it is
    // used up, further indexes take the palette colour.
    if (listed.size() >= count) {
      t = listed[h];
    } else if (auto seen = entryOfIndex.find(d); seen != entryOfIndex.end()) {
      t = listed[seen->second];
    } else if (entryOfIndex.size() < listed.size()) {
      const std::size_t next = entryOfIndex.size();
      entryOfIndex[d] = next;
      t = listed[next];
    }
    if (!t) t = plan::Thread{"file-" + std::to_string(h), hexOf(pecPalette()[d]), defaultThreadName(h), std::nullopt};
    out.threads.push_back(std::move(*t));
  }

  const std::span<const std::uint8_t> stream = bytes.subspan(pec + kPecStitchStart);
  out.records.reserve(stream.size() / 2);
  for (std::size_t i = 0; i < stream.size();) {
    if (stream[i] == kPecEnd) {
      out.records.push_back({Command::End, 0, 0});
      break;
    }
    if (stream[i] == kPecColorChange) {
      out.records.push_back({Command::ColorChange, 0, 0});
      // In a file cut off here this may pass the end, which the loop condition catches.
      i += 3;
      continue;
    }
    const std::optional<PecMove> move = readPecMove(stream, i);
    if (!move) break;
    // The trim gets a record without movement, ahead of the jump that carries the displacement.
    // With both flags set, only the jump is recorded.
    if ((move->flags & kPecTrimFlag) && !(move->flags & kPecJumpFlag)) out.records.push_back({Command::Trim, 0, 0});
    out.records.push_back({move->flags ? Command::Jump : Command::Stitch, move->dx, move->dy});
  }
  return out;
}

}  // namespace engine::formats
