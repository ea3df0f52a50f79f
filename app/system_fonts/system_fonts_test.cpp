/*
 * Tests listing and reading on a small font tree built from two installed fonts, then compares the
 * real system listing with the fontconfig tools. Each file in the tree stands for one rule:
 * extension, depth, size, links or an unreadable face. Tests skip themselves when the fonts or
 * tools they need are absent. The last test covers where the folder list comes from.
 */
#include "app/system_fonts/system_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "app/platform/font_folders.h"

namespace system_fonts {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kLiberationBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// The command's standard output; empty when it could not be started. Its exit status is not looked
// at, so callers must check the text.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) out.append(buffer.data(), n);
    ::pclose(p);
  }
  return out;
}

class SystemFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDejaVu) || !fs::exists(kLiberationBold))
      GTEST_SKIP() << "fonts-dejavu-core and fonts-liberation2 are needed";
    // The process id keeps test processes that run side by side apart; the removal clears what an
    // earlier run with the same id left.
    root_ = fs::temp_directory_path() / ("system-fonts-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fonts_ = root_ / "fonts";
    fs::create_directories(fonts_ / "deep" / "er");
    fs::create_directories(root_ / "elsewhere");
    // Two folders deep and in upper case, to cover both the recursion and the extension's case.
    fs::copy_file(kDejaVu, fonts_ / "deep" / "er" / "Upper.TTF");
    fs::copy_file(kLiberationBold, fonts_ / "LiberationSans-Bold.ttf");
    // A font that would parse, so only its extension can keep it off the list.
    fs::copy_file(kDejaVu, fonts_ / "collection.ttc");
    fs::copy_file(kDejaVu, root_ / "elsewhere" / "outside.ttf");
    // The two links differ in where they lead: this one leaves the folders and must be refused,
    // the next stays inside and must be listed.
    fs::create_symlink(root_ / "elsewhere" / "outside.ttf", fonts_ / "link-out.ttf");
    fs::create_symlink(fonts_ / "LiberationSans-Bold.ttf", fonts_ / "link-in.otf");
    std::ofstream(fonts_ / "Broken Face.otf") << "not a font";
    // One byte at the start and one at offset 33,554,432 make the size 33,554,433, a single byte
    // over the limit. The gap between them need not take up disk space.
    std::ofstream(fonts_ / "huge.ttf").put('x').seekp(kMaxFontBytes).put('x');
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, fonts_;
};

TEST_F(SystemFonts, ListsTheFontsThatCanBeRead) {
  // The missing folder must add nothing and must not stop the other from being listed.
  const std::vector<FontEntry> list = list_fonts({fonts_, root_ / "missing"});
  std::map<std::string, FontEntry> byFile;
  for (const FontEntry& e : list) byFile[fs::path(e.path).filename().string()] = e;
  std::set<std::string> files;
  for (const auto& [file, e] : byFile) files.insert(file);
  // Absent are collection.ttc for its extension, link-out.ttf for its target and huge.ttf for its
  // size.
  EXPECT_EQ(files, (std::set<std::string>{"Upper.TTF", "LiberationSans-Bold.ttf", "link-in.otf", "Broken Face.otf"}));
  EXPECT_EQ(byFile["Upper.TTF"].family, "DejaVu Sans");
  EXPECT_EQ(byFile["Upper.TTF"].name, "DejaVu Sans");
  EXPECT_EQ(byFile["LiberationSans-Bold.ttf"].family, "Liberation Sans");
  EXPECT_EQ(byFile["LiberationSans-Bold.ttf"].name, "Liberation Sans Bold");
  EXPECT_EQ(byFile["Broken Face.otf"].family, "Broken Face");
  EXPECT_EQ(byFile["Broken Face.otf"].name, "Broken Face");
  // Ties the two halves together: whatever is listed must also be readable.
  for (const FontEntry& e : list) EXPECT_TRUE(read_font(e.path, {fonts_})) << e.path;
}

TEST_F(SystemFonts, ReadsOnlyInsideTheFolders) {
  auto bytes = read_font((fonts_ / "link-in.otf").string(), {fonts_});
  ASSERT_TRUE(bytes) << bytes.error().code;
  // Reading through the link gives the bytes of its target, the Liberation font.
  EXPECT_EQ(bytes->size(), fs::file_size(kLiberationBold));
  struct Case {
    std::string path;
    std::string error;
  };
  // The second path begins with the allowed folder as text, but its ".." steps lead to
  // "elsewhere", so it shows that the resolved path is the one compared.
  const Case cases[] = {
      {(fonts_ / "link-out.ttf").string(), kOutside},
      {(fonts_ / "deep" / ".." / ".." / "elsewhere" / "outside.ttf").string(), kOutside},
      {(fonts_ / "huge.ttf").string(), kSizeLimit},
      {(fonts_ / "absent.ttf").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto refused = read_font(c.path, {fonts_});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, c.error);
  }
}

// fontconfig's own view: every TrueType and OpenType file it lists is listed
// here, and the families agree with fc-scan's first family name.
TEST_F(SystemFonts, AgreesWithFontconfig) {
  if (std::system("command -v fc-list > /dev/null && command -v fc-scan > /dev/null") != 0) {
    GTEST_SKIP() << "fc-list and fc-scan are needed";
  }
  std::set<std::string> ours;
  std::map<std::string, std::string> families;
  for (const FontEntry& e : list_system_fonts()) {
    ours.insert(e.path);
    families[e.path] = e.family;
  }
  // The doubled backslash leaves \n in the format for fc-list itself to turn into a line end.
  const std::string listed = output_of("fc-list --format '%{file}\\n'");
  std::size_t compared = 0;
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = listed.find('\n', at);
    const std::string file = listed.substr(at, end - at);
    // A last line without a line end gives npos; moving to the end of the text then stops the
    // loop.
    at = end == std::string::npos ? listed.size() : end + 1;
    const std::string ext = fs::path(file).extension().string();
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // Collections and other formats are left out of our listing too, so they are not compared.
    if (lower != ".ttf" && lower != ".otf") continue;
    EXPECT_TRUE(ours.count(file)) << file;
    ++compared;
  }
  // Empty output from fc-list would otherwise pass without a single comparison.
  EXPECT_GT(compared, 0u);
  for (const fs::path& font : {kDejaVu, kLiberationBold}) {
    // The format has no line end, so the output can be compared as it is.
    const std::string family = output_of("fc-scan --format '%{family[0]}' " + font.string());
    EXPECT_EQ(families[font.string()], family) << font;
  }
}

TEST(FontFolders, FollowTheFontconfigConfiguration) {
  const fs::path conf = fs::temp_directory_path() / ("fonts-" + std::to_string(::getpid()) + ".conf");
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/opt/tessaline-test-fonts</dir></fontconfig>\n";
  const char* before = std::getenv("FONTCONFIG_FILE");
  // Copied, because the setenv below may invalidate the pointer that getenv gave.
  const std::string saved = before ? before : "";
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  const auto folders = platform::font_folders();
  // Restored before the expectation; a variable that was not set is removed again, not left empty.
  if (before) {
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
  fs::remove(conf);
  EXPECT_EQ(folders, std::vector<fs::path>{"/opt/tessaline-test-fonts"});
}

}  // namespace
}  // namespace system_fonts
