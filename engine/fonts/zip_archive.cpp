/*
 * Reads and writes ZIP archives held in memory. Reading takes two steps: the central directory at
 * the end of the archive is turned into a list of entries, and then one entry at a time is
 * unpacked in chunks into the caller's sink. Size and checksum are known only after the last
 * chunk, so what a sink has received counts only once the call answers Ok. Writing compresses each
 * file in one go and builds the directory alongside the data, to be appended last.
 */
#include "engine/fonts/zip_archive.h"

#include <algorithm>

#include <boost/beast/zlib/deflate_stream.hpp>
#include <boost/beast/zlib/inflate_stream.hpp>
#include <boost/crc.hpp>

#include "engine/formats/byte_io.h"
#include "engine/formats/text_bytes.h"

namespace engine::fonts {

namespace {

namespace zlib = boost::beast::zlib;

// ZIP numbers are little-endian, so this one stands in the file as the bytes 50 4B 03 04, "PK" and
// two numbers.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr std::size_t kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kEncrypted = 0x0001, kUtf8Name = 0x0800;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::size_t kChunk = 1 << 16;

Error broken(std::string detail) { return makeError(kArchiveError, std::move(detail)); }

// The offset of the end record: the last signature from which a record and
// its whole comment reach exactly to the end of the data.
std::optional<std::size_t> endRecordAt(const formats::ByteView& v) {
  if (v.size() < kEndRecord) return std::nullopt;
  // The comment's length has 16 bits, which limits how far back the record can start: in 70000
  // bytes, no earlier than 70000 - 22 - 65535 = 4443. The comparison comes first because the
  // unsigned subtraction would wrap in shorter data.
  const std::size_t lowest = v.size() - kEndRecord > kMaxComment ? v.size() - kEndRecord - kMaxComment : 0;
  // Starts one too high because at-- lowers the offset before the body runs: the first offset
  // tried is size - 22, the last is lowest, and the loop also ends properly when lowest is 0.
  for (std::size_t at = v.size() - kEndRecord + 1; at-- > lowest;) {
    if (v.u32le(at) == kEndSignature && at + kEndRecord + *v.u16le(at + 20) == v.size()) return at;
  }
  return std::nullopt;
}

// Streams `entry` as it is stored (method 0).
Status streamStored(ByteSpan data, const ChunkSink& sink, boost::crc_32_type& crc, std::uint64_t& produced) {
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const ByteSpan chunk = data.subspan(at, std::min(kChunk, data.size() - at));
    crc.process_bytes(chunk.data(), chunk.size());
    produced += chunk.size();
    if (auto s = sink(chunk); !s) return s;
  }
  return Ok{};
}

// Inflates one buffer per round until the stream reports its end, an error occurs, or a round
// makes no progress. A stream shorter than declared still answers Ok here; streamZipEntry compares
// the totals.
Status streamDeflated(ByteSpan data, std::uint64_t declared, const ChunkSink& sink, boost::crc_32_type& crc,
                      std::uint64_t& produced) {
  zlib::inflate_stream inflater;
  zlib::z_params zs;
  zs.next_in = data.data();
  zs.avail_in = data.size();
  std::vector<std::uint8_t> buffer(kChunk);
  // Beast's inflate reports the end of a stream only when it is called with
  // input left: once the entry's bytes are used up, it gets these, and a
  // stream that takes any of them ends early.
  static constexpr std::uint8_t kPadding[8] = {};
  bool padded = false;
  for (;;) {
    // Only the output side is reset each round; next_in and avail_in carry the read position from
    // one round to the next.
    zs.next_out = buffer.data();
    zs.avail_out = buffer.size();
    const std::size_t before = zs.avail_in;
    boost::beast::error_code ec;
    inflater.write(zs, zlib::Flush::sync, ec);
    const std::size_t n = buffer.size() - zs.avail_out;
    // Output is passed on before ec is looked at, since the call that reports the end can also
    // deliver the last bytes.
    if (n > 0) {
      produced += n;
      // Stop as soon as the stream passes its declared size: a forged size
      // must not make an entry grow beyond what the caller budgeted.
      if (produced > declared) return broken(kArchiveSizeMismatch);
      crc.process_bytes(buffer.data(), n);
      if (auto s = sink(ByteSpan(buffer.data(), n)); !s) return s;
    }
    if (ec == zlib::error::end_of_stream) {
      // All 8 padding bytes must still be there: 7 left would mean the stream needed a byte the
      // entry does not have.
      if (padded && zs.avail_in != sizeof kPadding) return broken("Deflate stream ends early");
      return Ok{};
    }
    // need_buffers only says that input or output space ran out, so the loop goes on.
    if (ec && ec != zlib::error::need_buffers) return broken("Damaged deflate stream: " + ec.message());
    // A round that neither reads nor writes would repeat for ever. If the input is used up, the
    // padding is supplied once; a second standstill, or one with input left, ends the loop with an
    // error.
    if (n == 0 && zs.avail_in == before) {
      if (padded || zs.avail_in > 0) return broken("Deflate stream ends early");
      padded = true;
      zs.next_in = kPadding;
      zs.avail_in = sizeof kPadding;
    }
  }
}

}  // namespace

std::uint32_t crc32Of(ByteSpan bytes) {
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data(), bytes.size());
  return crc.checksum();
}

// Lists the entries in directory order, duplicate names included, and an archive without entries
// gives an empty list. Local headers are not looked at until an entry is streamed.
Result<std::vector<ZipEntry>> readZipDirectory(ByteSpan archive) {
  const formats::ByteView v(archive);
  const auto end = endRecordAt(v);
  if (!end) return broken("Not a ZIP archive: no end record");
  const std::uint16_t disk = *v.u16le(*end + 4), directoryDisk = *v.u16le(*end + 6);
  const std::uint16_t onDisk = *v.u16le(*end + 8), total = *v.u16le(*end + 10);
  const std::uint32_t directorySize = *v.u32le(*end + 12), directoryAt = *v.u32le(*end + 16);
  // These highest values are the ZIP64 markers for "stored elsewhere", so an archive of exactly
  // 65535 entries is refused too.
  if (total == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF)
    return broken("ZIP64 archives are not read");
  if (disk != 0 || directoryDisk != 0 || onDisk != total) return broken("Archives over several disks are not read");
  // The sum is made in 64 bits because size_t has 32 in WebAssembly, where 0xFFFFFFF0 + 0x20 would
  // wrap to 0x10 and pass.
  if (!v.has(directoryAt, directorySize) || directoryAt + std::uint64_t(directorySize) > *end) {
    return broken("Central directory outside the archive");
  }

  std::vector<ZipEntry> entries;
  entries.reserve(total);
  std::size_t at = directoryAt;
  for (std::uint32_t i = 0; i < total; ++i) {
    // Once the fixed 46 bytes are known to lie inside the directory, the fields below can be
    // dereferenced without further checks.
    if (at + kCentralHeader > directoryAt + std::uint64_t(directorySize) || v.u32le(at) != kCentralSignature) {
      return broken("Damaged central directory");
    }
    ZipEntry e;
    e.flags = *v.u16le(at + 8);
    e.method = *v.u16le(at + 10);
    e.crc = *v.u32le(at + 16);
    e.packedSize = *v.u32le(at + 20);
    e.size = *v.u32le(at + 24);
    const std::size_t nameLength = *v.u16le(at + 28), extraLength = *v.u16le(at + 30),
                      commentLength = *v.u16le(at + 32);
    if (*v.u16le(at + 34) != 0) return broken("Archives over several disks are not read");
    e.localOffset = *v.u32le(at + 42);
    if (e.packedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.localOffset == 0xFFFFFFFF) {
      return broken("ZIP64 archives are not read");
    }
    const std::size_t record = kCentralHeader + nameLength + extraLength + commentLength;
    // The variable parts must fit as well before the name is read: a name of 5 bytes without extra
    // field or comment makes a record of 51.
    if (at + record > directoryAt + std::uint64_t(directorySize)) return broken("Damaged central directory");
    const ByteSpan nameBytes = v.span(at + kCentralHeader, nameLength);
    // The UTF-8 flag is believed only if the bytes really are UTF-8.
    e.rawName = (e.flags & kUtf8Name) && formats::isUtf8(nameBytes) ? std::string(nameBytes.begin(), nameBytes.end())
                                                                    : formats::decodeUtf8OrLatin1(nameBytes);
    e.name = e.rawName;
    std::replace(e.name.begin(), e.name.end(), '\\', '/');
    // Tested after the replacement, so a name ending in a backslash is a directory too. rawName
    // keeps its backslashes.
    e.directory = !e.name.empty() && e.name.back() == '/';
    entries.push_back(std::move(e));
    at += record;
  }
  return entries;
}

// The entry must come from readZipDirectory on this same archive. Its sizes and checksum are those
// of the directory; the local header supplies only the start of the data.
Status streamZipEntry(ByteSpan archive, const ZipEntry& entry, const ChunkSink& sink) {
  if (entry.flags & kEncrypted) return broken("Encrypted entries are not read");
  if (entry.method != kStored && entry.method != kDeflated) {
    return broken("Compression method " + std::to_string(entry.method) + " is not read");
  }
  const formats::ByteView v(archive);
  if (v.u32le(entry.localOffset) != kLocalSignature || !v.has(entry.localOffset, kLocalHeader)) {
    return broken("Damaged local header");
  }
  // The local header has its own name and extra lengths, which may differ from the directory's. At
  // offset 100 with a 5-byte name and 4 extra bytes, the data starts at 100 + 30 + 5 + 4 = 139.
  const std::uint64_t dataAt =
      entry.localOffset + kLocalHeader + *v.u16le(entry.localOffset + 26) + *v.u16le(entry.localOffset + 28);
  if (!v.has(dataAt, entry.packedSize)) return broken("Entry data outside the archive");
  const ByteSpan data = v.span(dataAt, entry.packedSize);

  boost::crc_32_type crc;
  std::uint64_t produced = 0;
  Status streamed = entry.method == kStored ? streamStored(data, sink, crc, produced)
                                            : streamDeflated(data, entry.size, sink, crc, produced);
  if (!streamed) return streamed;
  if (produced != entry.size) return broken(kArchiveSizeMismatch);
  if (crc.checksum() != entry.crc) return broken(kArchiveChecksum);
  return Ok{};
}

Bytes writeZip(const std::vector<ZipFile>& files) {
  constexpr std::uint16_t kVersion = 20;                       // deflate
  // Years count from 1980, but month and day from 1, so an all-zero date would not be valid.
  constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
  formats::ByteWriter out, directory;
  for (const ZipFile& file : files) {
    zlib::deflate_stream deflater;
    deflater.reset(6, 15, 8, zlib::Strategy::normal);
    // The single finishing write needs room for the whole result, so the buffer starts at the
    // upper bound and is then cut by what stayed unused.
    Bytes packed(deflater.upper_bound(file.data.size()) + 16);
    zlib::z_params zs;
    zs.next_in = file.data.data();
    zs.avail_in = file.data.size();
    zs.next_out = packed.data();
    zs.avail_out = packed.size();
    boost::beast::error_code ec;
    deflater.write(zs, zlib::Flush::finish, ec);
    packed.resize(packed.size() - zs.avail_out);

    const bool ascii = std::all_of(file.name.begin(), file.name.end(), [](char c) { return (c & 0x80) == 0; });
    // ASCII names read the same in any of the usual character sets; others need the flag to be
    // taken as UTF-8.
    const std::uint16_t flags = ascii ? 0 : kUtf8Name;
    const std::uint32_t crc = crc32Of(file.data);
    // Taken before the local header is written, as the directory entry must point at its
    // signature.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // The 26 bytes both headers share, in the same order. With the signature they make the local
    // header's 30; the directory adds 2 before and 14 after them to reach 46.
    auto common = [&](formats::ByteWriter& w) {
      w.u16le(kVersion);
      w.u16le(flags);
      w.u16le(kDeflated);
      w.u16le(0);  // time 00:00
      w.u16le(kDosDate);
      w.u32le(crc);
      w.u32le(static_cast<std::uint32_t>(packed.size()));
      w.u32le(static_cast<std::uint32_t>(file.data.size()));
      w.u16le(static_cast<unsigned>(file.name.size()));
      w.u16le(0);  // extra field
    };
    out.u32le(kLocalSignature);
    common(out);
    out.text(file.name);
    out.bytes(packed);

    directory.u32le(kCentralSignature);
    directory.u16le(kVersion);  // made by: MS-DOS attributes, version 2.0
    common(directory);
    directory.u16le(0);  // comment
    directory.u16le(0);  // disk
    directory.u16le(0);  // internal attributes
    directory.u32le(0);  // external attributes
    directory.u32le(offset);
    directory.text(file.name);
  }
  // Must be read before the directory is appended, while the size of out is still the directory's
  // offset.
  const std::uint32_t directoryAt = static_cast<std::uint32_t>(out.size());
  out.bytes(directory.data());
  out.u32le(kEndSignature);
  out.u16le(0);
  out.u16le(0);
  // Entries on this disk and in total: readZipDirectory refuses an archive where the two differ.
  // Without files, only this 22-byte record is written.
  out.u16le(static_cast<unsigned>(files.size()));
  out.u16le(static_cast<unsigned>(files.size()));
  out.u32le(static_cast<std::uint32_t>(directory.size()));
  out.u32le(directoryAt);
  out.u16le(0);
  return std::move(out).take();
}

}  // namespace engine::fonts
