/*
 * Writes a plan's colour blocks as INF records and reads such records back as threads.
 * blockThreads turns the command sequence into one thread per block, and writeInf builds the
 * records first because the header holds their size and count. In the other direction readInf
 * collects colours until the count or the data runs out, and infThreads gives them ids and names.
 */
#include "engine/formats/inf.h"

#include "engine/formats/text_bytes.h"
#include "engine/formats/thread_colors.h"
#include "engine/formats/machine_records.h"

namespace engine::formats {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// The thread code as a catalogue number: one to five digits up to 65535.
int catalogNumber(const plan::Thread& t) {
  if (!t.thread) return 0;
  const std::string& code = t.thread->code;
  // Five digits keep v at 99999 or less, and the last line turns 65536 and up into 0, since the
  // record has 16 bits for the number.
  if (code.empty() || code.size() > 5) return 0;
  int v = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v <= 65535 ? v : 0;
}

std::string description(const plan::Thread& t) {
  // Empty parts drop out with their separator, so an empty code gives "Rayon 40 · Red". If all
  // three are empty the description is empty too; the hex text serves only threads without a
  // reference.
  if (t.thread) return joined({t.thread->series, t.thread->code, t.name}, " \xC2\xB7 ");
  const std::string_view name = trimmed(t.name);
  return name.empty() ? t.hex : std::string(name);
}

// A zero-terminated string from `at`; the end of the data ends it too.
std::string storedString(std::span<const std::uint8_t> data, std::size_t& at) {
  const std::size_t start = at;
  while (at < data.size() && data[at] != 0) ++at;
  std::string s = decodeUtf8OrLatin1(data.subspan(start, at - start));
  // Steps over the zero so that the next call starts at the following string; at the end of the
  // data there is none to skip.
  if (at < data.size()) ++at;
  return s;
}

}  // namespace

std::vector<plan::Thread> blockThreads(const plan::StitchPlan& plan) {
  std::vector<plan::Thread> out;
  if (plan.threadOrder.empty()) return out;
  std::size_t next = 0;
  out.push_back(plan.threadOrder[next]);
  for (const plan::Stitch& s : plan.stitches) {
    if (s.cmd == Command::End) break;
    if (s.cmd == Command::ColorChange) {
      if (next + 1 < plan.threadOrder.size()) ++next;
      out.push_back(plan.threadOrder[next]);
    } else if (s.cmd == Command::Stop) {
      out.push_back(out.back());
    }
  }
  return out;
}

Bytes writeInf(const plan::StitchPlan& plan) {
  ByteWriter records;
  const std::vector<plan::Thread> threads = blockThreads(plan);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    const plan::Thread& t = threads[i];
    // Zeros are replaced before the sizes are taken, as one inside a name would end the stored
    // string early.
    const std::string manufacturer = nulsToSpaces(t.thread ? t.thread->manufacturer : "");
    const std::string text = nulsToSpaces(description(t));
    const Rgb c = rgbFromHex(t.hex, true);
    // The length counts the whole record: 9 fixed bytes, this field included, and both strings
    // with their zeros.
    records.u16be(static_cast<unsigned>(9 + manufacturer.size() + 1 + text.size() + 1));
    records.u16be(static_cast<unsigned>(i + 1));
    records.u8(c.r);
    records.u8(c.g);
    records.u8(c.b);
    records.u16be(static_cast<unsigned>(catalogNumber(t)));
    records.text(manufacturer);
    records.u8(0);
    records.text(text);
    records.u8(0);
  }
  ByteWriter out;
  out.u32be(1);
  out.u32be(8);
  // The 8 covers this field and the count after it.
  out.u32be(static_cast<std::uint32_t>(8 + records.size()));
  out.u32be(static_cast<std::uint32_t>(threads.size()));
  out.bytes(records.data());
  return std::move(out).take();
}

std::vector<InfColor> readInf(std::span<const std::uint8_t> bytes) {
  const ByteView view(bytes);
  std::vector<InfColor> out;
  // Data too short to hold the count is treated as having no records.
  const std::uint32_t count = view.u32be(12).value_or(0);
  std::size_t at = 16;
  for (std::uint32_t i = 0; i < count && view.has(at, 9); ++i) {
    InfColor c;
    const std::size_t start = at;
    const std::uint16_t length = *view.u16be(at);
    c.colorNumber = *view.u16be(at + 2);
    c.r = bytes[at + 4];
    c.g = bytes[at + 5];
    c.b = bytes[at + 6];
    c.catalog = *view.u16be(at + 7);
    at += 9;
    c.brand = storedString(bytes, at);
    c.name = storedString(bytes, at);
    out.push_back(std::move(c));
    // The stored length decides where the next record starts, so extra bytes after the strings are
    // skipped. A length of 0 would lead back to the same record, so the position after the strings
    // stands instead. Either way the loop moves forward and ends, whatever the count says.
    if (length != 0) at = start + length;
  }
  return out;
}

std::vector<plan::Thread> infThreads(const std::vector<InfColor>& colors) {
  std::vector<plan::Thread> out;
  out.reserve(colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const InfColor& c = colors[i];
    std::string name = joined({trimmed(c.brand), trimmed(c.name)}, " ");
    if (name.empty()) name = defaultThreadName(i);
    out.push_back({"file-" + std::to_string(i), hexOf({c.r, c.g, c.b}), std::move(name), std::nullopt});
  }
  return out;
}

}  // namespace engine::formats
