// Test-only builders of font-pack inputs: a BX writer (the documented
// layout, payload compressed by libbz2), lettering-set archives of one DST
// file per glyph, nested archives, and zlib as the reference deflate.
// Included by tests only; libbz2 and zlib are linked into the tests alone.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/fonts/font_record.h"
#include "engine/fonts/zip_archive.h"
#include "engine/formats/byte_io.h"
#include "engine/formats/machine_file.h"

namespace engine::fonts::testing {

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// UTF-8 text of Latin-1 characters as the one byte each that BX files store.
inline Bytes latin1Of(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      out.push_back(static_cast<std::uint8_t>(((c & 0x1F) << 6) | (static_cast<std::uint8_t>(text[++i]) & 0x3F)));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

inline Bytes bzip2(const Bytes& data, int level = 9) {
  unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
  Bytes out(size);
  std::vector<char> in(data.begin(), data.end());
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, in.data(),
                               static_cast<unsigned int>(in.size()), level, 0, 30) != BZ_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// Raw deflate (no zlib header) by zlib.
inline Bytes zlibDeflate(const Bytes& data) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline Bytes zlibInflate(ByteSpan packed, std::size_t size) {
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  Bytes out(size + 1);
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

// One hand-made ZIP entry, for archives the writer would never produce.
struct RawEntry {
  std::string name;
  Bytes data;
  bool stored = false;
  std::optional<std::uint32_t> declaredSize = std::nullopt;  // forged uncompressed size
  std::optional<std::uint32_t> declaredCrc = std::nullopt;   // forged CRC
};

// A ZIP of zlib-deflated (or stored) entries with whatever sizes and CRCs
// the entries declare.
inline Bytes rawZip(const std::vector<RawEntry>& entries) {
  formats::ByteWriter out, directory;
  for (const RawEntry& e : entries) {
    const Bytes packed = e.stored ? e.data : zlibDeflate(e.data);
    const std::uint32_t crc = e.declaredCrc.value_or(crc32Of(e.data));
    const std::uint32_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    auto header = [&](formats::ByteWriter& w) {
      w.u16le(20);
      w.u16le(0);
      w.u16le(e.stored ? 0 : 8);
      w.u16le(0);
      w.u16le(0x21);
      w.u32le(crc);
      w.u32le(static_cast<std::uint32_t>(packed.size()));
      w.u32le(size);
      w.u16le(static_cast<unsigned>(e.name.size()));
      w.u16le(0);
    };
    out.u32le(0x04034B50);
    header(out);
    out.text(e.name);
    out.bytes(packed);
    directory.u32le(0x02014B50);
    directory.u16le(20);
    header(directory);
    directory.u16le(0);
    directory.u16le(0);
    directory.u16le(0);
    directory.u32le(0);
    directory.u32le(offset);
    directory.text(e.name);
  }
  const std::uint32_t at = static_cast<std::uint32_t>(out.size());
  out.bytes(directory.data());
  out.u32le(0x06054B50);
  out.u32le(0);
  out.u16le(static_cast<unsigned>(entries.size()));
  out.u16le(static_cast<unsigned>(entries.size()));
  out.u32le(static_cast<std::uint32_t>(directory.size()));
  out.u32le(at);
  out.u16le(0);
  return std::move(out).take();
}

// Knobs of the BX writer, for files that break one rule each.
struct BxShape {
  std::string version = "BX001";
  std::optional<float> kerning;    // key 4
  std::uint32_t attribute = 0;     // of the first point
  std::uint32_t firstCommand = 0;  // of the first point, 0 = as the stitch says
  std::uint16_t firstDz = 0;
  std::uint32_t representation = 2;
  int threads = 1;
  std::string threadTag = "v1";
  bool outline = true;  // the baseline block
  bool stitchBased = true;
  std::function<std::string(const std::string&)> characterText = [](const std::string& c) {
    return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z' ? c + "U\t" : c + "\t";
  };
  Bytes trailing;                               // after the last glyph, inside the payload
  std::optional<std::uint32_t> declaredLength;  // forged payload length
  std::function<void(Bytes&)> editPayload;      // before compression
};

namespace detail {

inline void metadataBlock(formats::ByteWriter& w, const std::vector<std::pair<std::uint16_t, Bytes>>& fields) {
  w.text("IDMDTL");
  w.u32le(static_cast<std::uint32_t>(fields.size()));
  for (const auto& [key, value] : fields) {
    w.u32le(0);
    w.u16le(key);
    w.u32le(static_cast<std::uint32_t>(value.size()));
    w.bytes(value);
  }
}

inline Bytes floatBytes(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

}  // namespace detail

// A BX file of the font's glyphs: stitches and jumps at 1/40 mm steps (other
// commands are left out), the first thread's colour, the baselines.
inline Bytes writeBx(const StitchFont& font, const BxShape& shape = {}) {
  using detail::floatBytes;
  using detail::metadataBlock;
  formats::ByteWriter payload;
  payload.u32le(static_cast<std::uint32_t>(font.glyphs.size()));
  bool first = true;
  for (const auto& [key, glyph] : font.glyphs) {
    std::vector<plan::Stitch> points;
    for (const plan::Stitch& s : glyph.stitches) {
      if (s.cmd == plan::Command::Stitch || s.cmd == plan::Command::Jump) points.push_back(s);
    }
    payload.u32le(shape.representation);
    payload.u32le(2);
    payload.u32le(static_cast<std::uint32_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) payload.u32le(first && i == 0 ? shape.attribute : 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::uint32_t cmd = points[i].cmd == plan::Command::Jump ? 2 : 0;
      payload.u32le(first && i == 0 && shape.firstCommand ? shape.firstCommand : cmd);
    }
    long px = 0, py = 0;
    std::vector<long> dxs, dys;
    for (const plan::Stitch& s : points) {
      const long x = std::lround(s.x * 40), y = std::lround(s.y * 40);
      dxs.push_back(x - px);
      dys.push_back(-(y - py));
      px = x, py = y;
    }
    for (long d : dxs) payload.i16le(static_cast<std::int32_t>(d));
    for (long d : dys) payload.i16le(static_cast<std::int32_t>(d));
    for (std::size_t i = 0; i < points.size(); ++i) payload.u16le(first && i == 0 ? shape.firstDz : 0);
    metadataBlock(payload, {});
    payload.u32le(1);
    payload.repeat(0, 14);
    metadataBlock(payload, {});
    payload.u32le(static_cast<std::uint32_t>(shape.threads));
    for (int t = 0; t < shape.threads; ++t) {
      const std::string& hex = glyph.threads.front().hex;
      const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
      payload.text(shape.threadTag);
      payload.u32le(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
      payload.u32le(static_cast<std::uint32_t>(glyph.threads.front().name.size()));
      payload.text(glyph.threads.front().name);
      metadataBlock(payload, {});
    }
    if (shape.outline) {
      Bytes geometry(24, 0);
      const Bytes lift = floatBytes(static_cast<float>(-glyph.baselineMm * 10));
      std::copy(lift.begin(), lift.end(), geometry.begin() + 16);
      metadataBlock(payload, {{1, bytesOf("outline")}, {2, geometry}});
    }
    metadataBlock(payload, {{1, bytesOf(shape.stitchBased ? "Stitch-based font" : "Outline font")},
                            {2, bytesOf("normal")},
                            {3, latin1Of(shape.characterText(glyph.character))}});
    first = false;
  }
  payload.bytes(shape.trailing);
  Bytes plain = std::move(payload).take();
  if (shape.editPayload) shape.editPayload(plain);

  formats::ByteWriter out;
  out.text(shape.version);
  out.repeat(0, 11);
  out.text("BRITONLEAPDIG003");
  std::vector<std::pair<std::uint16_t, Bytes>> fields = {{1, latin1Of(font.name)},
                                                         {2, floatBytes(static_cast<float>(font.letterSpacingMm * 10))},
                                                         {3, floatBytes(static_cast<float>(font.wordSpacingMm * 10))}};
  if (shape.kerning) fields.push_back({4, floatBytes(*shape.kerning)});
  if (font.capHeightMm) fields.push_back({6, floatBytes(static_cast<float>(*font.capHeightMm * 10))});
  detail::metadataBlock(out, fields);
  out.u32le(shape.declaredLength.value_or(static_cast<std::uint32_t>(plain.size())));
  out.bytes(bzip2(plain));
  return std::move(out).take();
}

// A machine file of one glyph's stitches in the format of `extension`.
inline Bytes machineFileOf(const StitchGlyph& glyph, const std::string& extension = "dst") {
  plan::StitchPlan plan;
  plan.stitches = glyph.stitches;
  plan.stitches.push_back({glyph.stitches.back().x, glyph.stitches.back().y, plan::Command::End});
  plan.threadOrder = glyph.threads;
  return *formats::formatByExtension(extension)->write(plan, glyph.character);
}

// A small single-colour font: a square "H"-like glyph per character, each
// `height` tall with its baseline at the bottom.
inline StitchFont sampleFont(const std::string& characters, double height = 10) {
  StitchFont font;
  font.name = font.family = "Sample";
  font.sizeLabel = "Original";
  font.nominalHeightMm = height;
  font.wordSpacingMm = 3;
  font.capHeightMm = height;
  int n = 0;
  for (std::size_t i = 0; i < characters.size();) {
    const std::size_t len = (static_cast<unsigned char>(characters[i]) & 0xE0) == 0xC0 ? 2 : 1;
    const std::string c = characters.substr(i, len);
    i += len;
    StitchGlyph g;
    g.character = c;
    const double w = 4 + (n % 5);
    for (int k = 0; k <= 10; ++k)
      g.stitches.push_back({(k % 2) * w, height - k * height / 10 - 0.025 * n, plan::Command::Stitch});
    g.stitches.push_back({w, 0, plan::Command::Jump});
    g.stitches.push_back({w / 2, height / 2, plan::Command::Stitch});
    g.threads = {{"t0", "#112233", "Navy", {}}};
    g.advanceMm = w;
    g.baselineMm = height;
    font.glyphs[c] = std::move(g);
    ++n;
  }
  return font;
}

}  // namespace engine::fonts::testing
