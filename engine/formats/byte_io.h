// Byte buffers for the machine-format writers and bounds-checked reading for
// their readers.
//
// ByteWriter appends integers of a given width and byte order and can patch
// a field written earlier (a length or offset known only at the end):
//
//   ByteWriter out;
//   std::size_t at = out.size();
//   out.u32le(0);             // placeholder
//   out.text("LA:");
//   out.patchU32le(at, out.size());
//
// ByteReader never reads past its data: every read reports whether the bytes
// were there, so a reader of a truncated file stops instead of running off
// the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine::formats {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
 public:
  void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
  void repeat(unsigned v, std::size_t count) { data_.insert(data_.end(), count, static_cast<std::uint8_t>(v)); }
  void u16le(unsigned v) {
    u8(v);
    u8(v >> 8);
  }
  void u16be(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  void u24be(std::uint32_t v) {
    u8(v >> 16);
    u8(v >> 8);
    u8(v);
  }
  void u24le(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
    u8(v >> 16);
  }
  void u32le(std::uint32_t v) {
    u16le(v & 0xFFFF);
    u16le(v >> 16);
  }
  void u32be(std::uint32_t v) {
    u16be(v >> 16);
    u16be(v & 0xFFFF);
  }
  // Signed values are written as their two's-complement bit patterns.
  void i16le(std::int32_t v) { u16le(static_cast<std::uint32_t>(v) & 0xFFFF); }
  void i16be(std::int32_t v) { u16be(static_cast<std::uint32_t>(v) & 0xFFFF); }
  void i32le(std::int32_t v) { u32le(static_cast<std::uint32_t>(v)); }
  void i32be(std::int32_t v) { u32be(static_cast<std::uint32_t>(v)); }
  void f32le(float v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    u32le(u);
  }
  // A four-byte control record: lead byte, code, two data bytes (signed
  // values as their low byte), as EXP, JEF and XXX write them.
  void control(unsigned lead, unsigned code, std::int32_t a, std::int32_t b) {
    u8(lead);
    u8(code);
    u8(static_cast<std::uint32_t>(a));
    u8(static_cast<std::uint32_t>(b));
  }
  void text(std::string_view s) { data_.insert(data_.end(), s.begin(), s.end()); }
  void bytes(std::span<const std::uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }

  void patchU32le(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void patchU32be(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
  }
  void patchU24le(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void patchU16le(std::size_t at, unsigned v) {
    data_[at] = static_cast<std::uint8_t>(v);
    data_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }

  std::size_t size() const { return data_.size(); }
  Bytes take() && { return std::move(data_); }
  const Bytes& data() const { return data_; }

 private:
  Bytes data_;
};

// Reads at explicit offsets; every accessor answers nullopt when the bytes
// lie outside the data.
class ByteView {
 public:
  explicit ByteView(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  bool has(std::size_t at, std::size_t count) const { return at <= data_.size() && count <= data_.size() - at; }

  std::optional<std::uint8_t> u8(std::size_t at) const {
    if (!has(at, 1)) return std::nullopt;
    return data_[at];
  }
  std::optional<std::uint16_t> u16le(std::size_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
  }
  std::optional<std::uint32_t> u32le(std::size_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[at + 2]) << 16) | (static_cast<std::uint32_t>(data_[at + 3]) << 24);
  }
  std::optional<std::uint16_t> u16be(std::size_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((data_[at] << 8) | data_[at + 1]);
  }
  std::optional<std::uint32_t> u32be(std::size_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return (static_cast<std::uint32_t>(data_[at]) << 24) | (static_cast<std::uint32_t>(data_[at + 1]) << 16) |
           (static_cast<std::uint32_t>(data_[at + 2]) << 8) | static_cast<std::uint32_t>(data_[at + 3]);
  }
  std::span<const std::uint8_t> span(std::size_t at, std::size_t count) const {
    if (!has(at, count)) return {};
    return data_.subspan(at, count);
  }
  std::span<const std::uint8_t> all() const { return data_; }

 private:
  std::span<const std::uint8_t> data_;
};

// The two's-complement value of one byte.
inline int signedByte(std::uint8_t b) { return b < 128 ? b : b - 256; }

}  // namespace engine::formats
