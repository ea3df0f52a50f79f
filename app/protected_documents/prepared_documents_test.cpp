/*
 * Drives a document through sealing, publication or hand-off, decoding and discarding, and
 * compares the files and error codes that come out. The fixture's helpers wrap these calls, and
 * lambdas stand in for the save dialog, so no window opens. Tests mostly compare a published file
 * with the prepared file byte for byte, or decode it back to JSON. The order of calls matters
 * within a test: publishing under a new design name reseals the prepared file, after which the
 * same handle is refused. Known paths and prepared records belong to the process, not to one
 * test's storage.
 */
#include "app/protected_documents/prepared_documents.h"

#include <thread>

#include "app/known_paths/known_paths.h"
#include "app/protected_documents/destinations.h"
#include "app/protected_documents/json_members.h"
#include "app/protected_documents/test_support.h"
#include "app/util/random_id.h"

namespace protected_documents {
namespace {

using documents_folder::DialogChoice;
using testing::png_url;
using testing::text_of_bytes;
using testing::view;
using Outcome = DialogChoice::Outcome;

// The "version" member stands before "project" on purpose: a rename sorts the members, so the
// changed order shows that the body was rewritten.
const std::string kProject =
    R"({"kind":"tessaline-project","version":3,"project":{"designName":"Design","objects":[]}})";
// A stitch document keeps its design name in the top-level "name", a project in "designName"
// inside "project".
const std::string kStitch = R"({"kind":"loomquill-stitchdoc","name":"Blocks","blocks":[]})";

// A save dialog that must not be asked.
DialogChoice no_dialog(std::string_view, const documents_folder::FileFilter&) {
  // This failure does not stop the test. The default choice returned next counts as a cancelled
  // dialog, so the publication still ends in an orderly way.
  ADD_FAILURE() << "the save dialog was shown";
  return {};
}

class PreparedDocumentsTest : public testing::StorageTest {
 protected:
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The error text
  // is read only when the check fails. After a failure the test goes on with an empty document id.
  PreparedDocument prepare(Kind kind = Kind::project, const std::string& json = kProject,
                           std::optional<std::string> preview = png_url(4, 4)) {
    auto prepared = document_prepare(storage_, kind, json, preview);
    EXPECT_TRUE(prepared.ok()) << prepared.error().detail;
    return prepared.ok() ? *prepared : PreparedDocument{};
  }
  // With the default dialog, a publication that asks the user fails the test, so leaving out the
  // last argument also asserts that no dialog is shown.
  engine::Result<std::optional<std::string>> publish(const PreparedDocument& doc, const std::string& name,
                                                     std::optional<fs::path> known_path,
                                                     documents_folder::SaveDialog dialog = no_dialog) {
    std::optional<std::string> known;
    if (known_path) known = known_path->native();
    return document_publish(storage_, {doc.document_id, name, known}, dialog);
  }
  // Answers a dialog that picks `path`. The path is copied into the lambda, but `suggested` is a
  // plain pointer and must outlive the publication. It receives the offered name and the first
  // filter extension, for example "Design.kiv kiv".
  static documents_folder::SaveDialog choose(fs::path path, std::string* suggested = nullptr) {
    return [path, suggested](std::string_view name, const documents_folder::FileFilter& filter) {
      EXPECT_EQ(filter.label, "Tessaline");
      if (suggested) *suggested = std::string(name) + " " + filter.extensions.at(0);
      return DialogChoice{Outcome::path, path};
    };
  }
  // The JSON body of a sealed document file.
  std::string body_of(const fs::path& path) {
    // The empty content type sends the file as raw bytes. A decoding failure comes back as its
    // error code, so the caller's comparison shows the code instead of stopping.
    const std::string bytes = text_of(path);
    auto decoded = document_decode(storage_, "", view(bytes));
    return decoded.ok() ? text_of_bytes(*decoded) : decoded.error().code;
  }
  // The path is worked out from the id alone, so this also answers after the file has been
  // discarded. The id must be a UUID, since the result is dereferenced unchecked.
  fs::path prepared_file(const PreparedDocument& doc) { return *prepared(storage_, doc.document_id); }
};

TEST_F(PreparedDocumentsTest, ValidatesBodiesByKind) {
  struct Case {
    Kind kind;
    std::string json;
    const char* code;  // "" when valid
  };
  // A repeated "kind" is refused even when both values agree, while a repeated member that the
  // check does not need, such as "extra", passes. A null "project" counts as none, text after the
  // closing brace is refused, and Kind::recent is refused even with a valid project body.
  const Case cases[] = {
      {Kind::project, kProject, ""},
      {Kind::project, R"({"kind":"loomquill-project","project":{}})", ""},
      {Kind::stitch, kStitch, ""},
      {Kind::project, R"({"kind":"tessaline-project","project":null})", "documents.invalid"},
      {Kind::project, R"({"kind":"tessaline-project"})", "documents.invalid"},
      {Kind::stitch, kProject, "documents.invalid"},
      {Kind::project, R"({"kind":"tessaline-project","kind":"tessaline-project","project":{}})", "documents.invalid"},
      {Kind::project, R"({"kind":"tessaline-project","project":{}} x)", "documents.invalid"},
      {Kind::project, R"({"kind":7,"project":{}})", "documents.invalid"},
      {Kind::project, R"(["kind"])", "documents.invalid"},
      {Kind::recent, R"({"kind":"tessaline-project","project":{}})", "documents.invalid"},
      {Kind::project, R"({"kind":"tessaline-project","project":{},"extra":1,"extra":2})", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.json);
    const auto result = validate_body(tc.kind, tc.json);
    EXPECT_EQ(result.ok() ? "" : result.error().code, tc.code);
  }
}

TEST_F(PreparedDocumentsTest, ChecksPreviews) {
  // Having no preview is a success that holds an empty optional, not an error.
  EXPECT_FALSE(preview_bytes(std::nullopt).value().has_value());
  EXPECT_EQ(*preview_bytes(png_url(2048, 1)).value(), testing::png(2048, 1));
  struct Case {
    std::string url;
    const char* code;
  };
  // The width limit lies between 2048, accepted above, and 2049. Thirty bytes of value 1 are good
  // Base64 but no PNG. The last case has 5,592,412 characters, which stand for 4,194,309 bytes,
  // just over 4 MiB; it must answer "tooLarge" although its content is no PNG either, so size is
  // judged first.
  const Case cases[] = {
      {png_url(2049, 10), "documents.invalid"},
      {png_url(10, 0), "documents.invalid"},
      {"data:image/jpeg;base64,AAAA", "documents.invalid"},
      {"data:image/png;base64,AA=A", "documents.invalid"},
      {"data:image/png;base64," + util::base64_encode(Bytes(30, 1)), "documents.invalid"},
      {"data:image/png;base64," + std::string(5'592'412, 'A'), "documents.tooLarge"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.url.substr(0, 40));
    EXPECT_EQ(preview_bytes(tc.url).error().code, tc.code);
  }
}

TEST_F(PreparedDocumentsTest, PreparesASealedFileInTheCache) {
  const PreparedDocument doc = prepare(Kind::stitch, kStitch, std::nullopt);
  const fs::path path = prepared_file(doc);
  EXPECT_EQ(path, root_ / "cache" / "protected-documents" / (doc.document_id + ".prepared"));
  EXPECT_TRUE(util::is_uuid(doc.document_id));
  // The length is that of the sealed container on disk, not of the JSON text.
  EXPECT_EQ(doc.byte_length, fs::file_size(path));
  EXPECT_EQ(to_json(doc),
            nlohmann::json({{"documentId", doc.document_id}, {"byteLength", doc.byte_length}, {"kind", "stitch"}}));
  EXPECT_EQ(body_of(path), kStitch);
  // A bad preview fails the whole preparation even though the body is valid.
  EXPECT_EQ(document_prepare(storage_, Kind::project, kProject, "data:image/gif;base64,").error().code,
            "documents.invalid");
}

TEST_F(PreparedDocumentsTest, PublishesThroughTheDialogAndRenamesTheDesign) {
  const PreparedDocument doc = prepare();
  std::string suggested;
  // The chosen name equals both the requested name and the design name, so nothing has to be
  // resealed.
  auto same = publish(doc, "Design.kiv", std::nullopt, choose(file("Design.kiv"), &suggested));
  ASSERT_TRUE(same.ok()) << same.error().detail;
  EXPECT_EQ(**same, file("Design.kiv").native());
  EXPECT_EQ(suggested, "Design.kiv kiv");
  EXPECT_EQ(text_of(file("Design.kiv")), text_of(prepared_file(doc)));  // copied unchanged
  EXPECT_TRUE(known_paths::is_known_path(file("Design.kiv")));
  // Destinations are kept in canonical form, with symbolic links resolved. fs::canonical needs an
  // existing file, so this can only be compared after the write.
  EXPECT_EQ(read_destinations(storage_).value(), std::vector<std::string>{fs::canonical(file("Design.kiv"))});

  // A name without the extension gets it; the design takes the file's name.
  auto other = publish(doc, "Design.kiv", std::nullopt, choose(file("Other")));
  ASSERT_TRUE(other.ok()) << other.error().detail;
  EXPECT_EQ(**other, file("Other.kiv").native());
  EXPECT_EQ(body_of(file("Other.kiv")),
            R"({"kind":"tessaline-project","project":{"designName":"Other","objects":[]},"version":3})");
  // The prepared file itself was resealed (here shorter), so its record no
  // longer matches.
  EXPECT_EQ(publish(doc, "Design.kiv", std::nullopt, choose(file("Third.kiv"))).error().code, "documents.invalid");
}

TEST_F(PreparedDocumentsTest, DialogOutcomesAndNames) {
  const PreparedDocument doc = prepare();
  auto cancel = [](std::string_view, const documents_folder::FileFilter&) { return DialogChoice{}; };
  auto not_a_path = [](std::string_view, const documents_folder::FileFilter&) {
    return DialogChoice{Outcome::notAPath, {}};
  };
  auto cancelled = publish(doc, "Design.kiv", std::nullopt, cancel);
  ASSERT_TRUE(cancelled.ok());
  EXPECT_FALSE(cancelled->has_value());
  EXPECT_EQ(publish(doc, "Design.kiv", std::nullopt, not_a_path).error().code, "documents.access");
  // The dialog here would cancel, which is a success without a path. Getting an error instead
  // shows that the name itself is refused: first for the other kind's extension, then for a folder
  // separator.
  EXPECT_EQ(publish(doc, "Design.tessal", std::nullopt, cancel).error().code, "documents.invalid");
  EXPECT_EQ(publish(doc, "a/b.kiv", std::nullopt, cancel).error().code, "documents.invalid");
  // Still publishable after all that, and the name's case does not matter.
  auto written = publish(doc, "Design.KIV", std::nullopt, choose(file("Design.KIV")));
  ASSERT_TRUE(written.ok()) << written.error().detail;
  // The extension is written in its lower-case form even though the user chose "Design.KIV".
  EXPECT_EQ(**written, file("Design.kiv").native());
}

// Fix: a dialog answer without the document's extension was given it and then
// written over whatever file had that name, although the dialog had asked to
// overwrite only the name the user typed.
TEST_F(PreparedDocumentsTest, ExtensionAddedToTheDialogChoiceNeverReplacesAnotherFile) {
  const PreparedDocument doc = prepare();
  write_text(file("Existing.kiv"), "someone else's document");
  // "Existing" becomes "Existing.kiv", a file that the dialog's answer did not name.
  EXPECT_EQ(publish(doc, "Design.kiv", std::nullopt, choose(file("Existing"))).error().code,
            "a file of that name already exists");
  EXPECT_EQ(text_of(file("Existing.kiv")), "someone else's document");
  // Choosing that very file in the dialog is the user's decision.
  EXPECT_TRUE(publish(doc, "Design.kiv", std::nullopt, choose(file("Existing.kiv"))).ok());
}

TEST_F(PreparedDocumentsTest, PublishesToKnownPathsAndRemembersThem) {
  const PreparedDocument doc = prepare();
  const fs::path old_file = file("Old.loomquill");
  write_text(old_file, "old");
  EXPECT_EQ(publish(doc, "New.kiv", old_file).error().code, "documents.access");  // never chosen
  EXPECT_EQ(text_of(old_file), "old");

  known_paths::remember_path(old_file);
  // The new file name is applied in the known path's folder, so Old.loomquill becomes New.kiv and
  // the old name disappears. The design name stays "Design" and the prepared file is not resealed,
  // which is why `doc` can be published again below.
  auto written = publish(doc, "New.kiv", old_file);
  ASSERT_TRUE(written.ok()) << written.error().detail;
  EXPECT_EQ(**written, file("New.kiv").native());
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_EQ(text_of(file("New.kiv")), text_of(prepared_file(doc)));
  EXPECT_EQ(read_destinations(storage_).value(), std::vector<std::string>{fs::canonical(file("New.kiv"))});

  // When the rename is refused the file keeps its name and is still saved.
  const fs::path keep = file("Keep.kiv");
  write_text(file("Taken.kiv"), "taken");
  // Keep.kiv is not on disk yet. Being a known path is enough for the publication to create it.
  known_paths::remember_path(keep);
  EXPECT_EQ(**publish(doc, "Taken.kiv", keep), keep.native());
  EXPECT_EQ(text_of(file("Taken.kiv")), "taken");

  // A known path still has to suit the document's kind: a project is not written to a ".tessal"
  // file.
  const fs::path stitch_named = file("Wrong.tessal");
  known_paths::remember_path(stitch_named);
  EXPECT_EQ(publish(doc, "Wrong.kiv", stitch_named).error().code, "documents.invalid");
}

TEST_F(PreparedDocumentsTest, RemembersDestinationsAcrossRuns) {
  // A destination remembered in an earlier run is allowed without being a
  // known path of this one.
  const fs::path earlier = file("Earlier-" + util::random_uuid() + ".kiv");
  // The random part of the name keeps it from matching a path that became known earlier in this
  // process.
  write_text(earlier, "old");
  ASSERT_TRUE(remember_destination(storage_, earlier).ok());
  // Remembering a destination does not make it a known path, so the publication below can only be
  // allowed by the stored list.
  EXPECT_FALSE(known_paths::is_known_path(earlier));
  const PreparedDocument doc = prepare();
  auto written = publish(doc, earlier.filename().native(), earlier);
  ASSERT_TRUE(written.ok()) << written.error().detail;
  EXPECT_EQ(text_of(earlier), text_of(prepared_file(doc)));
}

// Fix: the file was written but a failure to remember its destination made
// the save answer an error, so the page did not mark the tab as saved.
TEST_F(PreparedDocumentsTest, AWrittenFileIsASuccessEvenWhenItsDestinationCannotBeRemembered) {
  const PreparedDocument doc = prepare();
  // Damages the stored destination list. The dialog's choice gives permission to write, so the
  // list matters only when the destination is remembered after the file is written.
  write_text(*destinations(storage_), "a damaged list");
  auto written = publish(doc, "Design.kiv", std::nullopt, choose(file("Design.kiv")));
  ASSERT_TRUE(written.ok()) << written.error().detail;
  EXPECT_EQ(**written, file("Design.kiv").native());
  EXPECT_EQ(text_of(file("Design.kiv")), text_of(prepared_file(doc)));
}

TEST_F(PreparedDocumentsTest, ChecksThePreparedFileAgainstItsRecord) {
  const PreparedDocument doc = prepare();
  const fs::path path = prepared_file(doc);
  std::string bytes = text_of(path);
  // Flipping one bit keeps the length, so only the digest can reveal the change.
  bytes[bytes.size() - 1] ^= 1;
  write_text(path, bytes);
  // Passing no_dialog also proves that the file is checked before the user is asked. The hand-off
  // reports the same damage as "documents.invalid".
  EXPECT_EQ(publish(doc, "Design.kiv", std::nullopt, no_dialog).error().code, "documents.authentication");
  EXPECT_EQ(handoff_prepared(storage_, doc.document_id).error().code, "documents.invalid");
  // One extra byte changes the size, which gives a different code from a digest mismatch.
  write_text(path, bytes + "x");
  EXPECT_EQ(publish(doc, "Design.kiv", std::nullopt, no_dialog).error().code, "documents.invalid");

  // A prepared file of an earlier run has no record.
  const std::string orphan = util::random_uuid();
  // The file exists under a proper UUID, but this process holds no record for the id, and a file
  // alone is not enough to publish.
  write_text(*prepared(storage_, orphan), bytes);
  EXPECT_EQ(publish({orphan, 0, Kind::project}, "Design.kiv", std::nullopt).error().code, "documents.invalid");
  EXPECT_EQ(publish({"not-a-uuid", 0, Kind::project}, "Design.kiv", std::nullopt).error().code, "documents.invalid");
}

TEST_F(PreparedDocumentsTest, HandsOffCheckedFilesAndDiscards) {
  const PreparedDocument doc = prepare(Kind::stitch, kStitch);
  auto handoff = handoff_prepared(storage_, doc.document_id);
  ASSERT_TRUE(handoff.ok()) << handoff.error().detail;
  EXPECT_EQ(handoff->path, prepared_file(doc));
  EXPECT_EQ(handoff->digest, *util::sha256_file_hex(handoff->path));
  EXPECT_EQ(handoff->size, doc.byte_length);
  EXPECT_EQ(handoff->transfer_kind, "stitch");

  ASSERT_TRUE(document_discard(storage_, doc.document_id).ok());
  EXPECT_FALSE(fs::exists(prepared_file(doc)));
  EXPECT_EQ(handoff_prepared(storage_, doc.document_id).error().code, "documents.invalid");
  EXPECT_TRUE(document_discard(storage_, doc.document_id).ok());  // neither record nor file
  // An id of 32 hexadecimal digits without hyphens, in mixed case, is accepted as a UUID; ten
  // digits are not.
  EXPECT_TRUE(document_discard(storage_, "0123456789ABCDEF0123456789abcdef").ok());
  EXPECT_EQ(document_discard(storage_, "0123456789").error().code, "documents.invalid");
}

TEST_F(PreparedDocumentsTest, DecodesSealedAndPlainDocumentsInEveryForm) {
  const std::string sealed = text_of(prepared_file(prepare()));
  const Bytes sealed_bytes(sealed.begin(), sealed.end());
  nlohmann::json as_array = nlohmann::json::array();
  for (auto b : sealed_bytes) as_array.push_back(b);
  const std::string as_base64 = nlohmann::json({{"data", util::base64_encode(sealed_bytes)}}).dump();
  // This container is sealed with the same keyring but holds a recent list, so it has to be
  // refused for its kind and not for its key.
  auto recent = document_codec::seal(storage_.keyring(), Kind::recent, view("[]"), std::nullopt);
  const std::string boms = "\xef\xbb\xbf\xef\xbb\xbf\n {\"kind\":\"x\"}";

  struct Case {
    const char* name;
    std::string content_type;
    std::string request;
    std::string expected;  // the body, or the error code
  };
  // The content type decides how an array is read: under "application/json" it is a list of byte
  // values from 0 to 255, while as raw bytes "[1,2]" is a plain document and refused because it is
  // no object. Plain documents come back unchanged, with their leading byte-order marks or
  // no-break space.
  const Case cases[] = {
      {"raw sealed", "", sealed, kProject},
      {"byte array", "application/json", as_array.dump(), kProject},
      {"base64", "application/json", as_base64, kProject},
      {"plain JSON after two byte-order marks", "", boms, boms},
      {"plain JSON after a no-break space", "", "\xc2\xa0{}", "\xc2\xa0{}"},
      {"plain JSON array", "", "[1,2]", "documents.invalid"},
      {"not UTF-8", "", "\xff{", "documents.invalid"},
      {"sealed recent list", "", std::string(recent->begin(), recent->end()), "documents.invalid"},
      {"damaged sealed", "", sealed.substr(0, sealed.size() - 1), "documents.invalid"},
      {"byte above 255", "application/json", "[1,256]", "documents.invalid"},
      {"nested array", "application/json", "[[1]]", "documents.invalid"},
      {"bad base64", "application/json", R"({"data":"A"})", "documents.invalid"},
      {"object without data", "application/json", R"({"bytes":"AAAA"})", "documents.invalid"},
      {"JSON text", "application/json", R"("text")", "documents.invalid"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto decoded = document_decode(storage_, tc.content_type, view(tc.request));
    EXPECT_EQ(decoded.ok() ? text_of_bytes(*decoded) : decoded.error().code, tc.expected);
  }
}

TEST(JsonMembers, ReplacesOneMemberAndSortsTheRest) {
  struct Case {
    std::string object, key, value, expected;
  };
  // Spaces between members go, but a value keeps its own text, as in {"x" : 1}. Names sort by
  // their bytes after escapes are decoded: "Z" comes before "name", and "é" after it. Repeated
  // members collapse into one, and the escaped quote and brace in "a\"}b" must not end the value
  // early. An absent member is an error and is not added.
  const Case cases[] = {
      {R"({"b" : [1, 2] , "a":{"x" : 1},"name":"Old"})", "name", R"("New")",
       R"({"a":{"x" : 1},"b":[1, 2],"name":"New"})"},
      {R"({"name":1,"name":2,"Z":true})", "name", "3", R"({"Z":true,"name":3})"},
      {R"({"\u00e9":1,"e":"a\"}b","name":0})", "name", "null", R"({"e":"a\"}b","name":null,"é":1})"},
      {R"({"other":1})", "name", "0", "documents.invalid"},
      {R"({"name":1} [])", "name", "0", "documents.invalid"},
      {R"([1])", "name", "0", "documents.invalid"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.object);
    auto out = replace_json_field(tc.object, tc.key, tc.value);
    EXPECT_EQ(out.ok() ? *out : out.error().code, tc.expected);
  }
  // Quotes in the new name are escaped, while letters outside ASCII stay as they are.
  EXPECT_EQ(rename_body(Kind::stitch, kStitch, "Ünï \"q\"").value(),
            R"({"blocks":[],"kind":"loomquill-stitchdoc","name":"Ünï \"q\""})");
  EXPECT_EQ(rename_body(Kind::project, R"({"project":{}})", "X").error().code, "documents.invalid");
  EXPECT_EQ(rename_body(Kind::recent, "{}", "X").error().code, "documents.invalid");
}

// Two publications to one file at once never mix their bytes: the file is
// always one of the two sealed documents, whole.
TEST_F(PreparedDocumentsTest, ConcurrentPublicationsNeverInterleave) {
  // 2 << 20 is 2,097,152 characters, which makes each write long enough for the threads to have a
  // chance to overlap.
  const std::string big(2 << 20, 'x');
  // The raw literal ends just after the opening quote of "pad", so the plain literal at the end
  // supplies the closing quote and braces.
  const std::string first = R"({"kind":"tessaline-project","project":{"designName":"A","pad":")" + big + "\"}}";
  const std::string second = R"({"kind":"tessaline-project","project":{"designName":"B","pad":")" + big + "\"}}";
  const PreparedDocument a = prepare(Kind::project, first), b = prepare(Kind::project, second);
  // The expected bytes are read before publishing starts. The requested name equals the target's,
  // so both documents are copied as sealed.
  const std::string sealed_a = text_of(prepared_file(a)), sealed_b = text_of(prepared_file(b));
  const fs::path target = file("Shared.kiv");
  known_paths::remember_path(target);
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> writers;
    // Listing `a` twice also publishes one prepared document from two threads at once.
    for (const PreparedDocument* doc : {&a, &b, &a}) {
      // `doc` is captured by value because the loop variable changes while the threads run. The
      // other captures are references that stay valid until the joins below.
      writers.emplace_back([&, doc] { EXPECT_TRUE(publish(*doc, "Shared.kiv", target).ok()); });
    }
    for (auto& writer : writers) writer.join();
    const std::string now = text_of(target);
    EXPECT_TRUE(now == sealed_a || now == sealed_b);
  }
}

}  // namespace
}  // namespace protected_documents
