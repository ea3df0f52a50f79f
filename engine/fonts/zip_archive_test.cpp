/*
 * Holds the ZIP reader and writer against zlib, the unzip tool and forged archives. What writeZip
 * produces is read back through the directory and inflated a second time by zlib. Archives from
 * rawZip take the same path through readZipDirectory and readEntry, some with a false size or
 * checksum, to see which error comes back.
 */
#include "engine/fonts/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/fonts/font_test_packs.h"

namespace engine::fonts {
namespace {

using testing::bytesOf;
using testing::RawEntry;
using testing::rawZip;

// Gathers the sink's chunks into one buffer. Bytes collected before a failure are dropped, so a
// caller gets either the whole entry or the stream's error.
Result<Bytes> readEntry(const Bytes& zip, const ZipEntry& e) {
  Bytes out;
  Status s = streamZipEntry(zip, e, [&](ByteSpan chunk) -> Status {
    out.insert(out.end(), chunk.begin(), chunk.end());
    return Ok{};
  });
  if (!s) return s.error();
  return out;
}

// Repeats an 11-character phrase, shifted by 0, 1 or 2 in turns of 997 bytes, so the data packs
// well without being one plain period. Byte 997 takes index 997 % 11 = 7, "e", plus 1, which gives
// "f".
Bytes text(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>("embroidery "[i % 11] + (i / 997) % 3);
  return out;
}

// What the writer deflates, zlib inflates; what zlib deflates, the reader
// inflates; both ways through the archive's own structure.
TEST(ZipArchive, RoundTripsAgainstZlib) {
  // The first two entries exceed one 64 KiB chunk, the second name is not ASCII, and the last
  // entry has no bytes at all.
  const std::vector<ZipFile> files = {{"a.txt", text(200'000)}, {"Grüße/b.bin", Bytes(70'000, 7)}, {"empty", {}}};
  const Bytes zip = writeZip(files);
  auto entries = readZipDirectory(zip);
  ASSERT_TRUE(entries) << entries.error().detail;
  ASSERT_EQ(entries->size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const ZipEntry& e = (*entries)[i];
    EXPECT_EQ(e.name, files[i].name);
    EXPECT_EQ(e.size, files[i].data.size());
    const formats::ByteView v(zip);
    // The local header is 30 bytes long and holds the lengths of its name and extra field at 26
    // and 28. For "a.txt" without an extra field the packed data begins 35 bytes after
    // localOffset.
    const std::size_t dataAt = e.localOffset + 30 + *v.u16le(e.localOffset + 26) + *v.u16le(e.localOffset + 28);
    EXPECT_EQ(testing::zlibInflate(v.span(dataAt, e.packedSize), e.size), files[i].data);
    auto back = readEntry(zip, e);
    ASSERT_TRUE(back) << back.error().detail;
    EXPECT_EQ(*back, files[i].data);
  }

  const Bytes theirs = rawZip({{"z.txt", text(300'000)}, {"s.txt", bytesOf("stored"), true}});
  auto theirEntries = readZipDirectory(theirs);
  ASSERT_TRUE(theirEntries);
  EXPECT_EQ(*readEntry(theirs, (*theirEntries)[0]), text(300'000));
  EXPECT_EQ(*readEntry(theirs, (*theirEntries)[1]), bytesOf("stored"));
}

TEST(ZipArchive, WrittenArchivesPassUnzip) {
  if (std::system("command -v unzip > /dev/null") != 0) GTEST_SKIP() << "unzip is not installed";
  const auto path = std::filesystem::temp_directory_path() / "tessaline-zip-test.zip";
  const Bytes zip = writeZip(
      {{"tessa-line-font-library.json", bytesOf(R"({"kind":"tessa-line-font-library"})")}, {"big.bin", text(100'000)}});
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before unzip opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  EXPECT_EQ(std::system(("unzip -tq " + path.string() + " > /dev/null").c_str()), 0);
  std::filesystem::remove(path);
}

TEST(ZipArchive, RefusesBrokenArchives) {
  const Bytes data = text(50'000);
  struct Case {
    const char* name;
    Bytes zip;
    std::string detail;  // empty: any damage
  };
  const Bytes good = rawZip({{"a.txt", data}});
  Bytes damaged = good;
  // Offset 40 lies behind the 30-byte local header and the five-byte name, so the headers stay
  // readable and the damage shows only while streaming.
  damaged[40] ^= 0xFF;
  const Case cases[] = {
      {"forged smaller size", rawZip({{"a.txt", data, false, 1000, std::nullopt}}), kArchiveSizeMismatch},
      {"forged larger size", rawZip({{"a.txt", data, false, 60'000, std::nullopt}}), kArchiveSizeMismatch},
      {"forged CRC", rawZip({{"a.txt", data, false, std::nullopt, 1234}}), kArchiveChecksum},
      {"stored with a forged CRC", rawZip({{"a.txt", data, true, std::nullopt, 1234}}), kArchiveChecksum},
      {"damaged deflate stream", damaged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entries = readZipDirectory(c.zip);
    // A forged size or checksum must not stop the directory from being read; it comes to light
    // only against the streamed bytes.
    ASSERT_TRUE(entries) << entries.error().detail;
    auto out = readEntry(c.zip, entries->front());
    ASSERT_FALSE(out);
    if (!c.detail.empty()) {
      EXPECT_EQ(out.error().detail, c.detail);
    }
  }
  EXPECT_FALSE(readZipDirectory(bytesOf("PK not really")));
  // An end record without a comment takes 22 bytes; cutting 5 leaves 17, so no whole one remains.
  EXPECT_FALSE(readZipDirectory(Bytes(good.begin(), good.end() - 5)));
}

// A forged small size stops the stream as soon as it passes that size, so a
// bomb cannot make an entry grow beyond what the caller budgeted.
TEST(ZipArchive, StopsAtTheDeclaredSize) {
  const Bytes zip = rawZip({{"bomb", Bytes(20u << 20, 0), false, 100, std::nullopt}});
  auto entries = readZipDirectory(zip);
  ASSERT_TRUE(entries);
  // Counts what gets past the size check: the chunk that would exceed the declared size has to
  // fail before the sink is called.
  std::size_t seen = 0;
  Status s = streamZipEntry(zip, entries->front(), [&](ByteSpan chunk) -> Status {
    seen += chunk.size();
    return Ok{};
  });
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().detail, kArchiveSizeMismatch);
  EXPECT_EQ(seen, 0u);  // the first chunk already passes 100 bytes
}

}  // namespace
}  // namespace engine::fonts
