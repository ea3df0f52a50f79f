/*
 * Tests the name check, the extension check, the path comparison and the reading of opened files.
 * The reading tests work on real files and links in a temporary folder, and make a path readable
 * either through hand_over() or through remember_path(). Both sets behind these calls outlast a
 * test, so a refusal can be checked only for a path that was not added before.
 */
#include "app/known_paths/known_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/events/events.h"
#include "app/opened_files/opened_files.h"

namespace known_paths {
namespace {

namespace fs = std::filesystem;

// Drops the event, since these tests need just the mark that hand_over_files() leaves on the path.
struct NoEvents final : events::EventSink {
  void emit(std::string_view, const nlohmann::json&) override {}
};

// A fresh folder per test; the known-path set itself lives for the process,
// so every test uses paths of its own.
class ReadOpenedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test name and process id keep parallel runs apart; the folder is still removed first,
    // because an earlier process with the same id may have left one behind.
    dir_ = fs::temp_directory_path() /
           ("known-paths-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& content) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Hands `path` to the page as a command-line file would be.
  void hand_over(const fs::path& path) {
    // Draining the queue afterwards leaves no text for a later test, while was_handed_over() keeps
    // answering true.
    NoEvents sink;
    opened_files::hand_over_files(sink, {path.string()});
    (void)opened_files::take_opened_files();
  }

  fs::path dir_;
};

TEST(SafeName, JudgesOneComponent) {
  struct Case {
    const char* name;
    bool safe;
  };
  const Case cases[] = {{"", false},       {".", false},       {"..", false},     {"...", true},
                        {".hidden", true}, {" ", true},        {"a:b.kiv", true}, {"a/b", false},
                        {"a\\b", false},   {"Rosé.kiv", true}, {"/", false}};
  for (const Case& c : cases) EXPECT_EQ(safe_name(c.name), c.safe) << '"' << c.name << '"';
  // The length is given because a plain literal would stop at the NUL and test just "a".
  EXPECT_FALSE(safe_name(std::string_view("a\0b", 3)));
}

TEST(OpenableExtension, UsesTheLastExtensionInAnyCase) {
  struct Case {
    const char* path;
    bool openable;
  };
  // "dir.kiv/file" fails since only the last component counts, "a.kiv/" passes since trailing
  // slashes are cut, and "a." fails since its extension is empty.
  const Case cases[] = {{"Design.KIV", true},    {"photo.JPEG", true},       {"/tmp/a.b.dst", true},
                        {"x.loomquill", true},   {"x.tessal", true},         {"notes.txt", false},
                        {"README", false},       {"archive.kiv.bak", false}, {".kiv", false},
                        {"dir.kiv/file", false}, {"a.kiv/", true},           {"a.", false},
                        {"b.inf", false}};
  for (const Case& c : cases) EXPECT_EQ(has_openable_extension(c.path), c.openable) << c.path;
}

TEST(PathSet, ComparesPathsComponentByComponent) {
  PathSet set;
  set.insert("/home/u/Docs/a.kiv");
  EXPECT_TRUE(set.contains("/home/u/Docs/a.kiv"));
  EXPECT_TRUE(set.contains("/home//u/Docs/a.kiv"));
  EXPECT_TRUE(set.contains("/home/u/./Docs/a.kiv"));
  EXPECT_TRUE(set.contains("/home/u/Docs/a.kiv/"));
  EXPECT_FALSE(set.contains("/home/u/docs/a.kiv"));
  // ".." is compared as an ordinary component: resolving it by text could name another file when
  // "x" is a link.
  EXPECT_FALSE(set.contains("/home/u/x/../Docs/a.kiv"));
  EXPECT_FALSE(set.contains("home/u/Docs/a.kiv"));
}

TEST_F(ReadOpenedFile, ReadsOnlyPathsHandedOverOrKnown) {
  fs::path file = write("design.dst", "stitches");
  auto refused = read_opened_file(file.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kNotChosen);
  // The file does not exist, yet the answer is kNotChosen: the page does not learn from the error
  // whether an unchosen path exists.
  EXPECT_EQ(read_opened_file((dir_ / "missing.kiv").string()).error().code, kNotChosen);
  EXPECT_FALSE(is_known_path(file));

  hand_over(file);
  auto read = read_opened_file(file.string());
  ASSERT_TRUE(read) << read.error().code;
  EXPECT_EQ(std::string(read->begin(), read->end()), "stitches");
  // Asked through canonical() because that form is remembered, and the temporary folder may itself
  // lie behind a link.
  EXPECT_TRUE(is_known_path(fs::canonical(file)));

  // Reaches the reader through the known set alone, with no hand-over, and with an upper-case
  // extension.
  fs::path remembered = write("picked.KIV", "kiv");
  remember_path(remembered);
  EXPECT_TRUE(read_opened_file(remembered.string()));
}

TEST_F(ReadOpenedFile, JudgesTheCanonicalPath) {
  fs::path text = write("notes.txt", "plain");
  hand_over(text);
  EXPECT_EQ(read_opened_file(text.string()).error().code, kNotOpenable);

  // A link named .kiv to a .txt file is refused, a link named .txt to a .kiv is read.
  fs::path target_txt = write("target.txt", "t");
  fs::path link_kiv = dir_ / "link.kiv";
  fs::create_symlink(target_txt, link_kiv);
  hand_over(link_kiv);
  EXPECT_EQ(read_opened_file(link_kiv.string()).error().code, kNotOpenable);

  fs::path target_kiv = write("target.kiv", "k");
  fs::path link_txt = dir_ / "link.txt";
  fs::create_symlink(target_kiv, link_txt);
  hand_over(link_txt);
  ASSERT_TRUE(read_opened_file(link_txt.string()));
  // The read made the target known, not the link. The link itself stays readable through its
  // hand-over mark.
  EXPECT_TRUE(is_known_path(fs::canonical(target_kiv)));
  EXPECT_FALSE(is_known_path(link_txt));
}

TEST_F(ReadOpenedFile, AnswersTheSystemsErrorText) {
  fs::path missing = dir_ / "gone.kiv";
  // The hand-over gets the path past kNotChosen, so the error kept from canonical() comes out.
  hand_over(missing);
  EXPECT_EQ(read_opened_file(missing.string()).error().code, "No such file or directory");
  EXPECT_FALSE(is_known_path(missing));

  fs::path folder = dir_ / "folder.kiv";
  fs::create_directory(folder);
  hand_over(folder);
  // A folder passes the hand-over and extension checks and even opens read-only; the first read()
  // then fails, which gives this text.
  EXPECT_EQ(read_opened_file(folder.string()).error().code, "Is a directory");
}

}  // namespace
}  // namespace known_paths
