/*
 * Exercises the store through its public functions on a real folder supplied by the fixture's base
 * class. The tests inspect or tamper with the files directly where the functions alone can't show
 * the effect: the exact index text, the number of blobs, a broken index, an altered blob. Font
 * data is synthetic, a signature plus filler, because the store checks only size and signature.
 */
#include "app/outline_fonts/outline_font_store.h"

#include <fstream>

#include "app/util/temporary_data_folder.h"

#include "app/util/base64.h"
#include "app/util/random_id.h"

namespace outline_fonts {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The size must be at least the signature's length, or the copy runs past the buffer. A different
// fill gives different content, and so a different digest.
Bytes font_bytes(std::size_t size, std::uint8_t fill = 7,
                 std::string_view signature = std::string_view("\0\1\0\0", 4)) {
  Bytes b(size, fill);
  std::copy(signature.begin(), signature.end(), b.begin());
  return b;
}

std::string b64(const Bytes& b) { return util::base64_encode(b); }

class OutlineFontStore : public util::testing::TemporaryDataFolder {
 protected:
  fs::path dir() const { return app_data() / "outline-fonts-v1"; }
  // The iterator throws if the folder doesn't exist, so this is for use after something was
  // written.
  std::size_t blobs() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir())) n += e.path().extension() == ".font";
    return n;
  }
  // Goes around the store's own checks, so a test can plant an index that save would refuse.
  void write_index(const std::string& text) {
    fs::create_directories(dir());
    std::ofstream(dir() / "index-v1.json", std::ios::binary) << text;
  }
};

TEST_F(OutlineFontStore, StartsEmptyAndStoresFonts) {
  auto prefs = preferences();
  ASSERT_TRUE(prefs) << prefs.error().code;
  EXPECT_TRUE(prefs->saved.empty());
  EXPECT_FALSE(prefs->legacyMigrated);
  EXPECT_FALSE(fs::exists(dir()));  // nothing is created by reading

  const Bytes a = font_bytes(100);
  ASSERT_TRUE(write_font("Grotesk", b64(a), true, false));
  auto read = read_font("Grotesk");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, b64(a));
  auto unknown = read_font("Other");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
  EXPECT_EQ(to_json(*preferences()),
            commands::Json::parse(R"({"favorites":["Grotesk"],"saved":["Grotesk"],"legacyMigrated":false})"));
  std::ifstream in(dir() / "index-v1.json");
  std::string index((std::istreambuf_iterator<char>(in)), {});
  // The exact text pins the key order and shows that a favourite set before migration is also kept
  // as an override.
  EXPECT_EQ(index, R"({"version":1,"favorites":["Grotesk"],"fonts":{"Grotesk":{"sha256":")" + util::sha256_hex(a) +
                       R"(","bytes":100}},"legacyMigrated":false,)"
                       R"("favoriteOverrides":{"Grotesk":true},"removed":[]})");
}

TEST_F(OutlineFontStore, SharesBlobsByContent) {
  const Bytes a = font_bytes(100, 1), b = font_bytes(100, 2);
  ASSERT_TRUE(write_font("One", b64(a), std::nullopt, false));
  ASSERT_TRUE(write_font("Two", b64(a), std::nullopt, false));
  EXPECT_EQ(blobs(), 1u);
  // The blob of a must survive although One no longer uses it: two contents, two blobs.
  ASSERT_TRUE(write_font("One", b64(b), std::nullopt, false));  // Two still uses a
  EXPECT_EQ(blobs(), 2u);
  ASSERT_TRUE(remove_font("Two"));
  EXPECT_EQ(blobs(), 1u);
  EXPECT_EQ(*read_font("One"), b64(b));
  ASSERT_TRUE(remove_font("One"));
  EXPECT_EQ(blobs(), 0u);
  // Removing an unknown name succeeds.
  EXPECT_TRUE(remove_font("Never saved"));
}

TEST_F(OutlineFontStore, RefusesBadFontData) {
  struct Case {
    const char* name;
    std::string data;
    const char* code;
  };
  // The first case encodes to exactly kMaxBase64Length characters, so it passes the text limit and
  // is refused by its decoded size. The last is over the text limit and is refused before
  // decoding.
  const Case cases[] = {
      {"32 MiB + 1", b64(font_bytes(kMaxFontBytes + 1)), "font-storage-size"},
      {"11 bytes", b64(font_bytes(11)), "font-storage-size"},
      {"WOFF 2", b64(font_bytes(100, 0, "wOF2")), "font-storage-invalid"},
      {"not base64", "AAA*", "font-storage-invalid"},
      {"base64 too long", std::string(kMaxBase64Length + 4, 'A'), "font-storage-size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto done = write_font("F", c.data, std::nullopt, false);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, c.code);
  }
  // The remaining accepted signatures, each at the minimum of 12 bytes.
  for (std::string_view signature : {"OTTO", "true", "wOFF"}) {
    EXPECT_TRUE(write_font(std::string(signature), b64(font_bytes(12, 0, signature)), std::nullopt, false))
        << signature;
  }
  EXPECT_TRUE(write_font("Largest", b64(font_bytes(kMaxFontBytes)), std::nullopt, false));
  // A blank name, one with a NUL inside, and one a single character over the limit. The NUL case
  // needs its explicit length, or the string would end after "a".
  for (const std::string& name : {std::string(" \t"), std::string("a\0b", 3), std::string(1025, 'x')}) {
    EXPECT_EQ(write_font(name, std::nullopt, true, false).error().code, "font-storage-invalid");
  }
}

TEST_F(OutlineFontStore, RefusesABrokenIndex) {
  // Well formed but without a blob behind it, which is enough because loading the index doesn't
  // look at the blobs.
  const std::string digest(64, 'a');
  std::string many = R"({"version":1,"fonts":{)";
  // One entry over the limit of 1024. At 12 bytes each they total 12,300 bytes, so only the count
  // can be the reason for refusal.
  for (int i = 0; i < 1025; ++i)
    many += (i ? "," : "") + ("\"f" + std::to_string(i) + R"(":{"sha256":")" + digest + R"(","bytes":12})");
  many += "}}";
  const std::string cases[] = {
      many,
      R"({"version":1,"favorites":["a\u0000b"]})",
      R"({"version":1,"fonts":{"F":{"sha256":")" + std::string(64, 'A') + R"(","bytes":12}}})",
      R"({"version":1,"fonts":{"F":{"sha256":")" + digest + R"(","bytes":11}}})",
      R"({"version":2})",
      "not json",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    write_index(text);
    EXPECT_EQ(preferences().error().code, "font-storage-invalid");
    // A write must fail as well, since going on with an empty index would overwrite the file.
    EXPECT_EQ(write_font("F", std::nullopt, true, false).error().code, "font-storage-invalid");
  }
  write_index(R"({"version":1,"extra":3})");  // missing keys read as defaults, unknown ones are ignored
  EXPECT_TRUE(preferences());
}

TEST_F(OutlineFontStore, ReadRefusesABlobThatDoesNotMatch) {
  const Bytes a = font_bytes(100);
  ASSERT_TRUE(write_font("F", b64(a), std::nullopt, false));
  // Same length as the original 100 bytes, so the size check passes and the digest has to find the
  // difference.
  std::ofstream(dir() / (util::sha256_hex(a) + ".font"), std::ios::binary) << std::string(100, 'x');
  EXPECT_EQ(read_font("F").error().code, "font-storage-invalid");
  // With the blob gone its size can't be taken, which is a read error and not a mismatch.
  fs::remove(dir() / (util::sha256_hex(a) + ".font"));
  EXPECT_EQ(read_font("F").error().code, "font-storage-read");
}

TEST_F(OutlineFontStore, MigrationKeepsTheUsersChoices) {
  // Sets no font, only an explicit false, which is recorded as an override.
  ASSERT_TRUE(write_font("Unfavoured", std::nullopt, false, false));
  ASSERT_TRUE(write_font("Removed", b64(font_bytes(50)), std::nullopt, false));
  ASSERT_TRUE(remove_font("Removed"));
  // The migration's legacy writes: a removed name stays removed.
  ASSERT_TRUE(write_font("Removed", b64(font_bytes(50)), std::nullopt, true));
  // The store has no record of this name, so the legacy write is stored.
  ASSERT_TRUE(write_font("Old", b64(font_bytes(60)), std::nullopt, true));
  // Unfavoured is held back by its false override and Removed by its removal, leaving Old as the
  // one favourite added.
  auto prefs = migrate({"Unfavoured", "Removed", "Old"}, true);
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->favorites, std::vector<std::string>{"Old"});
  EXPECT_EQ(prefs->saved, std::vector<std::string>{"Old"});
  EXPECT_TRUE(prefs->legacyMigrated);
  // Once migrated, legacy writes and migrations change nothing.
  ASSERT_TRUE(write_font("Late", b64(font_bytes(70)), std::nullopt, true));
  // Late is neither saved nor marked, because both calls return early once the flag is set.
  EXPECT_EQ(migrate({"Late"}, false)->favorites, std::vector<std::string>{"Old"});
  EXPECT_EQ(preferences()->saved, std::vector<std::string>{"Old"});
}

}  // namespace
}  // namespace outline_fonts
