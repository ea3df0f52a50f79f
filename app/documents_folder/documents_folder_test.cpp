/*
 * Checks the document functions against real files in the fixture's folder. Helpers create files
 * with fixed times, register paths as known and fold a preview result into one string, so that
 * tables of cases can state the expected answer as text. Most tests also compare a known path with
 * an unknown one, or look at the register afterwards, because access depends on it. The dialog is
 * replaced by lambdas that record the filter they are given and return a prepared choice.
 */
#include "app/documents_folder/documents_folder.h"

#include <sys/stat.h>
#include <utime.h>

#include "app/known_paths/known_paths.h"
#include "app/protected_documents/test_support.h"
#include "app/util/base64.h"

namespace documents_folder {
namespace {

namespace fs = std::filesystem;
using protected_documents::Bytes;
using protected_documents::testing::png;
using protected_documents::testing::view;

class DocumentsFolderTest : public protected_documents::testing::StorageTest {
 protected:
  // A file with its modification time set to `seconds` since 1970.
  fs::path document(const std::string& name, const std::string& text, long seconds = 1'700'000'000) {
    const fs::path path = file(name);
    write_text(path, text);
    const struct utimbuf times { seconds, seconds };
    ::utime(path.c_str(), &times);
    return path;
  }
  // Registers the path as a dialog or a listing would; a test that needs a refusal calls
  // document() directly.
  fs::path known(const std::string& name, const std::string& text) {
    const fs::path path = document(name, text);
    known_paths::remember_path(path);
    return path;
  }
  // Uses the same keyring that preview_of() reads with. Nullopt makes a container without a
  // preview.
  std::string sealed(std::optional<Bytes> preview) {
    auto bytes = document_codec::seal(document_codec::test_keyring(), document_codec::Kind::project, view("{}"),
                                      preview ? std::optional<document_codec::ByteView>(*preview) : std::nullopt);
    return std::string(bytes->begin(), bytes->end());
  }
  // Gives the data URL, an error code, or the word "null" for a document without a preview.
  std::string preview_of(const fs::path& path) {
    auto preview = read_document_preview(path, &document_codec::test_keyring);
    if (!preview) return preview.error().code;
    return *preview ? **preview : "null";
  }
};

TEST_F(DocumentsFolderTest, ListsCurrentDocumentsNewestFirst) {
  const fs::path folder = root_ / "Documents";
  // The folder does not exist yet, so this call has to create it and still answer an empty list.
  auto empty = list_documents(folder);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(fs::is_directory(folder));

  // Each file contains its own name, which fixes its size: "NEW.KIV" is 7 bytes.
  const auto put = [&](const std::string& name, long seconds) {
    write_text(folder / name, name);
    const struct utimbuf times { seconds, seconds };
    ::utime((folder / name).c_str(), &times);
  };
  put("old.kiv", 1000);
  put("NEW.KIV", 3000);
  put("stitches.tessal", 2000);
  put("same-a.kiv", 500);
  put("same-b.kiv", 500);
  // These files get the newest time of all, so one that slipped through the filter would head the
  // list. The name "kiv" has no extension, and ".kiv-x.preparing" has the extension "preparing".
  for (const char* skipped : {"older.loomquill", "older.lqstitch", "machine.dst", "kiv", ".kiv-x.preparing"}) {
    put(skipped, 9000);
  }

  auto listed = list_documents(folder);
  ASSERT_TRUE(listed.ok());
  std::vector<std::string> names;
  for (const auto& entry : *listed) names.push_back(entry.name);
  // Equal times keep the order the folder gave.
  std::vector<std::string> same_order;
  // The order of a directory is unspecified, so the expected order of the two files with equal
  // times is taken from the folder itself.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("same-")) same_order.push_back(name);
  }
  const std::vector<std::string> expected = {"NEW.KIV", "stitches.tessal", "old.kiv", same_order[0], same_order[1]};
  EXPECT_EQ(names, expected);
  const DocEntry& first = listed->front();
  EXPECT_EQ(first.path, (folder / "NEW.KIV").native());
  EXPECT_EQ(first.size, 7u);
  // The modification time of 3000 seconds is reported in milliseconds.
  EXPECT_EQ(first.modified, 3'000'000u);
  EXPECT_EQ(to_json(first),
            nlohmann::json({{"name", "NEW.KIV"}, {"path", first.path}, {"size", 7}, {"modified", 3'000'000}}));
  EXPECT_TRUE(known_paths::is_known_path(folder / "old.kiv"));
  EXPECT_FALSE(known_paths::is_known_path(folder / "older.loomquill"));

  // An error passed in place of the folder comes back unchanged.
  EXPECT_EQ(list_documents(engine::Error{"folders.unavailable", ""}).error().code, "folders.unavailable");
  write_text(root_ / "plain-file", "");
  // The parent is a regular file, so creating the folder fails and the system's text serves as the
  // error code.
  EXPECT_EQ(list_documents(root_ / "plain-file" / "Documents").error().code, "Not a directory (os error 20)");
}

TEST_F(DocumentsFolderTest, PreviewsOnlyKnownDocuments) {
  // The document has a valid preview, so only the missing registration can cause the refusal.
  const fs::path unknown = document("unlisted.kiv", sealed(png(8, 8)));
  EXPECT_EQ(preview_of(unknown), "path was not chosen in this session");

  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  const std::string url = "data:image/png;base64," + util::base64_encode(png(8, 8));
  std::string damaged_body = sealed(png(8, 8));
  damaged_body[70] ^= 1;
  // In the plain cases a missing or unusable member gives "null", while bad UTF-8 and excess
  // length are errors. The last value has 5,592,471 characters, one above the limit, and needs no
  // closing quote because the limit is hit first.
  const Case cases[] = {
      {"sealed with a preview", sealed(png(8, 8)), url},
      {"sealed, damaged body", damaged_body, url},
      {"sealed without a preview", sealed(std::nullopt), "null"},
      {"sealed, preview 4096 wide", sealed(png(4096, 8)), "documents.invalid"},
      {"sealed, preview no PNG", sealed(Bytes(40, 1)), "documents.invalid"},
      {"sealed, cut short", sealed(png(8, 8)).substr(0, 49), "documents.io"},
      {"plain", R"({"kind":"x","preview":")" + url + R"(","project":{}})", url},
      {"plain, quote before the key", R"({"a":"""preview":")" + url + "\"}", url},
      {"plain, space before the value", R"({"preview": ")" + url + "\"}", "null"},
      {"plain, JPEG", R"({"preview":"data:image/jpeg;base64,AAAA"})", "null"},
      {"plain, not UTF-8", "{\"preview\":\"data:image/png;base64,\xff\"}", "documents.invalid"},
      {"plain, unterminated", R"({"preview":"data:image/png;base64,AAAA)", "null"},
      {"plain, no preview", R"({"kind":"x"})", "null"},
      {"plain, preview too long", R"({"preview":")" + std::string(5'592'471, 'A'), "documents.tooLarge"},
  };
  int n = 0;
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(preview_of(known("case-" + std::to_string(n++) + ".kiv", tc.content)), tc.expected);
  }
  const fs::path gone = file("gone.kiv");
  // The path is known but has no file, so the answer must be the I/O error and not the refusal for
  // unknown paths.
  known_paths::remember_path(gone);
  EXPECT_EQ(preview_of(gone), "documents.io");
}

TEST_F(DocumentsFolderTest, RenamesKnownFilesByTheExtensionRules) {
  struct Case {
    const char* from;
    const char* to;
    std::string expected;  // the new file name, or the error
  };
  const Case cases[] = {
      {"a.kiv", "b.KIV", "b.KIV"},
      {"c.loomquill", "c.kiv", "c.kiv"},
      {"d.lqstitch", "d.tessal", "d.tessal"},
      {"e.kiv", "e.loomquill", "publication.invalid"},
      {"f.kiv", "f.tessal", "publication.invalid"},
      {"g.kiv", "g", "publication.invalid"},
      {"h.kiv", "sub/h.kiv", "invalid file name"},
      {"i.kiv", "i..kiv", "invalid file name"},
      {"j.kiv", "back\\slash.kiv", "invalid file name"},
      {"k.kiv", "taken.kiv", "a file of that name already exists"},
      {"l.kiv", "l.kiv", "l.kiv"},
  };
  // The text serves to show, after all cases have run, that the file was not replaced.
  write_text(file("taken.kiv"), "taken");
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.from) + " -> " + tc.to);
    // Each file holds its original name as text, so its content proves which file ended up under
    // the new name.
    const fs::path from = known(tc.from, tc.from);
    auto renamed = rename_known_file(from, tc.to);
    if (!renamed) {
      EXPECT_EQ(renamed.error().code, tc.expected);
      // A refused rename must leave the source in place with its content.
      EXPECT_EQ(text_of(from), tc.from);
      continue;
    }
    EXPECT_EQ(*renamed, file(tc.expected).native());
    EXPECT_EQ(text_of(file(tc.expected)), tc.from);
    EXPECT_TRUE(known_paths::is_known_path(file(tc.expected)));
    // The old path stays known after the rename.
    EXPECT_TRUE(known_paths::is_known_path(from));
  }
  EXPECT_EQ(text_of(file("taken.kiv")), "taken");
  EXPECT_EQ(rename_known_file(document("unknown.kiv", "x"), "other.kiv").error().code,
            "path was not chosen in this session");

  // A link of the new name is never replaced, even one to the same file.
  const fs::path linked = known("linked.kiv", "x");
  // The link leads to the very file being renamed, so both resolve to the same canonical path and
  // only the check for links can refuse it.
  fs::create_symlink(linked, file("link.kiv"));
  EXPECT_EQ(rename_known_file(linked, "link.kiv").error().code, "a file of that name already exists");
}

TEST_F(DocumentsFolderTest, DeletesKnownFilesAndPicksDocuments) {
  const fs::path doomed = known("doomed.kiv", "x");
  EXPECT_TRUE(delete_known_file(doomed).ok());
  EXPECT_FALSE(fs::exists(doomed));
  // The first delete left the path known, so the second gets as far as the system call and reports
  // its error.
  EXPECT_EQ(delete_known_file(doomed).error().code, "No such file or directory (os error 2)");
  EXPECT_EQ(delete_known_file(document("kept.kiv", "x")).error().code, "path was not chosen in this session");

  FileFilter shown;
  // No such file is created: picking registers the path without looking at the disk.
  const fs::path chosen = file("chosen.dst");
  auto picked = pick_document([&](const FileFilter& filter) {
    shown = filter;
    return DialogChoice{DialogChoice::Outcome::path, chosen};
  });
  EXPECT_EQ(**picked, chosen.native());
  EXPECT_TRUE(known_paths::is_known_path(chosen));
  EXPECT_EQ(shown.label, "Tessaline");
  EXPECT_EQ(shown.extensions,
            (std::vector<std::string>{"kiv", "loomquill", "tessal", "lqstitch", "exp", "dst", "pes", "jef", "tap"}));
  // A default DialogChoice counts as cancelled, which is a success holding nullopt.
  EXPECT_FALSE(pick_document([](const FileFilter&) { return DialogChoice{}; })->has_value());
  for (const auto& [kind, extensions] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"svg", {"svg"}}, {"dxf", {"dxf"}}, {"picture", {"png", "jpg", "jpeg"}}}) {
    SCOPED_TRACE(kind);
    // The comma expression stores the filter and then returns a cancelled choice. The assertion
    // still holds, since it tests for the absence of an error and not for a chosen path.
    ASSERT_TRUE(pick_document([&](const FileFilter& filter) { return (shown = filter, DialogChoice{}); }, kind));
    EXPECT_EQ(shown.extensions, extensions);
  }
  // An unknown kind is refused, although this dialog would merely have reported a cancel.
  EXPECT_EQ(pick_document([](const FileFilter&) { return DialogChoice{}; }, "exe").error().code, "documents.access");
  EXPECT_EQ(pick_document([](const FileFilter&) {
              return DialogChoice{DialogChoice::Outcome::notAPath, {}};
            })
                .error()
                .code,
            "documents.access");
}

// A well-formed sequence such as C3 A9 must come back untouched, while FF, which can never begin
// one, becomes a single U+FFFD with the text around it kept.
TEST(PathText, ReplacesInvalidUtf8) {
  EXPECT_EQ(path_text("/a/\xc3\xa9.kiv"), "/a/\xc3\xa9.kiv");
  EXPECT_EQ(path_text("/a/\xff.kiv"), "/a/\xef\xbf\xbd.kiv");
  EXPECT_EQ(path_text("\xe2\x82"), "\xef\xbf\xbd");                              // one replacement for a cut sequence
  EXPECT_EQ(path_text("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
}

}  // namespace
}  // namespace documents_folder
