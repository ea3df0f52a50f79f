/*
 * Runs the library against real files in a temporary data folder. The fixture rebuilds the
 * catalogue's path by itself, lists the folder so that leftover temporary files show up, and makes
 * arrays of a chosen length. Tests that need the folder before any write call read_library()
 * first, since that creates it.
 */
#include "app/stitch_fonts/stitch_font_library.h"

#include <fstream>

#include "app/util/temporary_data_folder.h"

namespace stitch_fonts {
namespace {

namespace fs = std::filesystem;

class StitchFontLibrary : public util::testing::TemporaryDataFolder {
 protected:
  fs::path catalog() const { return app_data() / "stitch-fonts/catalog-v1.json"; }
  std::vector<fs::path> folder_entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(catalog().parent_path())) out.push_back(e.path().filename());
    return out;
  }
  // array_of(3) gives "[{},{},{}]" and array_of(0) gives "[]".
  static std::string array_of(std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += i ? ",{}" : "{}";
    return text + "]";
  }
};

TEST_F(StitchFontLibrary, ReadsEmptyWithoutACatalogue) {
  auto text = read_library();
  ASSERT_TRUE(text) << text.error().code;
  EXPECT_EQ(*text, "[]");
  EXPECT_TRUE(fs::is_directory(catalog().parent_path()));
}

TEST_F(StitchFontLibrary, StoresTheExactText) {
  // The odd spacing and line break would be lost if the parsed value were written out instead of
  // the text.
  const std::string unusual = "[ {\"id\" : \"a\",\n  \"glyphs\":[ ]} ,\t3 ]";
  ASSERT_TRUE(write_library(unusual));
  EXPECT_EQ(*read_library(), unusual);
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{"catalog-v1.json"});
}

TEST_F(StitchFontLibrary, RefusesWhatIsNotAnArrayOfAtMost4096Entries) {
  // Stored first so that the read after the loop can show that no refused write replaced it.
  ASSERT_TRUE(write_library("[1]"));
  for (const std::string& bad :
       {std::string("{}"), std::string("\"[]\""), std::string("[1,"), std::string(""), array_of(4097)}) {
    SCOPED_TRACE(bad.substr(0, 20));
    auto written = write_library(bad);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "font-storage-invalid");
  }
  EXPECT_EQ(*read_library(), "[1]");
  // 4096 entries lie exactly on the limit; the 4097 above are the first count refused.
  EXPECT_TRUE(write_library(array_of(4096)));
}

TEST_F(StitchFontLibrary, RefusesOversizedAndUnreadableCatalogues) {
  ASSERT_TRUE(read_library());  // creates the folder
  {
    std::ofstream out(catalog(), std::ios::binary);
    // The byte 0xFF cannot occur in UTF-8, so the read fails although size and file are in order.
    out << "[\"\xff\"]";
  }
  EXPECT_EQ(read_library().error().code, "font-storage-read");
  // A sparse file of 600 MiB takes no space but is over the limit.
  fs::resize_file(catalog(), 600ull * 1024 * 1024);
  EXPECT_EQ(read_library().error().code, "font-storage-limit");
}

// A catalogue that exists but cannot be looked at is no empty library:
// answering "[]" would let the page write an empty catalogue over it.
TEST_F(StitchFontLibrary, RefusesACatalogueItCannotLookAt) {
  ASSERT_TRUE(read_library());
  // Following the link ends in an error other than "not found", which is the case that must not
  // answer "[]".
  fs::create_symlink(catalog(), catalog());  // a loop
  EXPECT_EQ(read_library().error().code, "font-storage-read");
}

TEST_F(StitchFontLibrary, KeepsTheOldCatalogueWhenPublishingFails) {
  ASSERT_TRUE(read_library());
  // A non-empty folder in the catalogue's place cannot be renamed over.
  fs::create_directories(catalog() / "occupied");
  // The text passes each check and the temporary file is written; only the rename fails. The
  // folder listing below then shows that the temporary file was removed.
  auto written = write_library("[2]");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "font-storage-publish");
  EXPECT_EQ(folder_entries(), std::vector<fs::path>{"catalog-v1.json"});
}

TEST_F(StitchFontLibrary, AnswersUnavailableWithoutADataFolder) {
  // A plain file stands where the data folder should be, so no folder can be created beneath it.
  std::ofstream(root_ / "file") << "x";
  ::setenv("XDG_DATA_HOME", (root_ / "file").c_str(), 1);
  EXPECT_EQ(read_library().error().code, "font-storage-unavailable");
  EXPECT_EQ(write_library("[]").error().code, "font-storage-unavailable");
}

}  // namespace
}  // namespace stitch_fonts
