/*
 * Exercises the tablet bridge against a recording service in place of the platform's, with a
 * temporary folder for each test. A test calls a bridge function and then looks at three things:
 * the code answered, the requests the service received and in which order, and what is left in the
 * staging folder. The recorder keeps its requests for the whole test, so tests clear it between
 * steps that count them. The last test runs the separate export commands through a registry
 * instead.
 */
#include "app/ios_documents/ios_documents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/ios_export/commands.h"
#include "app/known_paths/known_paths.h"
#include "app/util/random_id.h"

namespace ios_documents {
namespace {

using nlohmann::json;
using namespace std::literals;

const std::string kTarget = "0f8fad5b-d9cb-469f-a165-70867728950e";

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
// The sv suffix keeps the embedded zeros, which would end a plain C string early. The literal is
// split after \x18 because a hex escape takes all the hex digits that follow, and the "f" of
// "ftyp" is one.
const Bytes kMp4 = bytes(
    "\0\0\0\x18"
    "ftypisom\0\0\0\0"sv);
const Bytes kPdf = bytes("%PDF-1.4\n%%EOF\n");

// The tablet's document service as a recorder: keeps every request and
// answers as told ("iOS only" unless an answer is set for its action).
class RecordingService : public DocumentService {
 public:
  std::vector<json> requests;
  std::map<std::string, json> answers;
  // Records before answering, so a request that gets an error is still counted. Each request needs
  // a text "action", as it is the key into answers.
  Result<json> request(const json& r) override {
    requests.push_back(r);
    auto it = answers.find(r["action"].get<std::string>());
    if (it == answers.end()) return engine::Error{kIosOnly, ""};
    return it->second;
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r["action"]);
    return out;
  }
};

// The "data" folder is only named, never created here, so prepared has to create the whole path
// down to its staging folder.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("bridge-" + util::random_uuid());
    std::filesystem::create_directories(root_);
    // Holds this and a pointer to service_, so the application is usable only as long as the
    // fixture lives.
    app_ = Application{[this] { return Result<fs::path>(root_ / "data"); }, &service_};
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  fs::path staging() const { return root_ / "data" / kStagingFolder; }
  // A staging folder that was never created counts as empty, so this holds both after a cleanup
  // and when nothing was staged.
  bool staging_empty() const { return !fs::exists(staging()) || fs::is_empty(staging()); }
  template <typename T>
  static std::string code(const Result<T>& r) {
    return r ? "ok" : r.error().code;
  }

  fs::path root_;
  RecordingService service_;
  Application app_;
};

TEST_F(BridgeTest, StagesMediaWhoseContentFitsItsName) {
  auto staged = stage_media(app_, "Clip.MP4", kMp4);
  ASSERT_TRUE(staged.ok()) << staged.error().code;
  const fs::path path(*staged);
  EXPECT_EQ(path.filename(), "Clip.MP4");
  // The layout is staging folder, then a UUID folder, then the file, hence two steps up.
  EXPECT_EQ(path.parent_path().parent_path(), staging());
  EXPECT_TRUE(util::is_uuid(path.parent_path().filename().string()));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), kMp4);
  // Staging media is complete without the document service.
  EXPECT_TRUE(service_.requests.empty());

  struct Case {
    const char* name;
    Bytes data;
    const char* code;
  } cases[] = {
      {"Clip.MP4", kPng, "publication.invalid"},
      {"still.gif", bytes("GIF89a...."), "publication.invalid"},
      {"a/b.png", kPng, kNameError},
      {"..", kPng, kNameError},
      {"empty.png", {}, "publication.invalid"},
  };
  // Each case fails at a different check: content that does not fit the name, an extension not on
  // the list, and a name with a separator or "..". The empty PNG has a good name and extension, so
  // the content check refuses it before the staging step could answer with the name error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(stage_media(app_, c.name, c.data)), c.code);
  }
}

TEST_F(BridgeTest, PreparedWritesFilesAndCompanionsOrNothing) {
  // Covers both ways of naming a companion: "Design.dst" has its extension replaced and "BMP"
  // keeps its case, while "noext" has the extension appended.
  auto ok = prepared(app_, {NamedFile{"Design.dst", bytes("dst"), {{{"inf", bytes("inf")}, {"BMP", bytes("bmp")}}}},
                            NamedFile{"noext", bytes("x"), {{{"inf", bytes("y")}}}}});
  ASSERT_TRUE(ok.ok()) << ok.error().code;
  for (const char* name : {"Design.dst", "Design.inf", "Design.BMP", "noext", "noext.inf"}) {
    EXPECT_TRUE(fs::exists(*ok / name)) << name;
  }
  struct stat info {};
  ASSERT_EQ(::stat((*ok / "Design.dst").c_str(), &info), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a mask of 022, for example, the file gets 0644.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  // Removed by hand because a successful prepared leaves its folder to the caller, and the cases
  // below expect staging to be empty.
  fs::remove_all(*ok);

  struct Case {
    const char* name;
    std::vector<NamedFile> files;
  } cases[] = {
      {"two stems with an inf each",
       {NamedFile{"a.dst", bytes("1"), {{{"inf", bytes("i")}}}},
        NamedFile{"a.exp", bytes("2"), {{{"inf", bytes("j")}}}}}},
      {"repeated name", {NamedFile{"a.dst", bytes("1"), {}}, NamedFile{"a.dst", bytes("2"), {}}}},
      {"empty data", {NamedFile{"a.dst", {}, {}}}},
      {"empty companion", {NamedFile{"a.dst", bytes("1"), {{{"inf", {}}}}}}},
      {"companion extension", {NamedFile{"a.dst", bytes("1"), {{{"in.f", bytes("i")}}}}}},
      {"unsafe name", {NamedFile{"a\\b.dst", bytes("1"), {}}}},
  };
  // Some cases fail only after a file was written: with two stems, a.dst, a.inf and a.exp exist
  // before the second a.inf is refused. The empty check shows that these go as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(prepared(app_, c.files)), kNameError);
    EXPECT_TRUE(staging_empty()) << "the folder and the files already written are removed";
  }
  EXPECT_EQ(companion_name("a.b.dst", "inf"), "a.b.inf");
  EXPECT_EQ(companion_name(".hidden", "inf"), ".hidden.inf");
}

TEST_F(BridgeTest, SaveFilesPublishesThenReleasesAndCleansUp) {
  EXPECT_EQ(code(save_files(app_, kTarget, {})), kNameError);
  // Even a save with no files releases its target, and it publishes nothing.
  EXPECT_EQ(service_.actions(), std::vector<std::string>{"releaseTarget"});
  service_.requests.clear();
  EXPECT_EQ(code(save_files(app_, kTarget, {NamedFile{"sheet.pdf", kPdf, {{{"inf", bytes("i")}}}}})),
            "publication.invalid");
  EXPECT_EQ(code(save_files(app_, kTarget, {NamedFile{"sheet.pdf", bytes("not a pdf"), {}}})), "publication.invalid");
  // Two refused saves, one for a companion and one for its content, give two releases and no
  // publish.
  EXPECT_EQ(service_.actions(), (std::vector<std::string>{"releaseTarget", "releaseTarget"}));
  service_.requests.clear();

  const std::vector<NamedFile> files = {NamedFile{"sheet.pdf", kPdf, {}}, NamedFile{"pic.png", kPng, {}}};
  // The error comes from publish; the release that follows fails in the recorder too, without any
  // effect on the answer.
  EXPECT_EQ(save_files(app_, kTarget, files).error().code, kIosOnly);
  EXPECT_TRUE(staging_empty());
  ASSERT_EQ(service_.actions(), (std::vector<std::string>{"publish", "releaseTarget"}));
  // A reference into the recorder's vector, valid only until another request is recorded or the
  // list is cleared, so it is used up before the next save.
  const json& publish = service_.requests[0];
  EXPECT_EQ(publish["targetId"], kTarget);
  ASSERT_EQ(publish["items"].size(), 2u);
  EXPECT_EQ(publish["items"][1]["name"], "pic.png");
  // Only the path's text can be checked, since the staged file is already gone when save_files
  // returns.
  const fs::path source = publish["items"][1]["sourcePath"].get<std::string>();
  EXPECT_EQ(source.filename(), "pic.png");
  EXPECT_EQ(source.parent_path().parent_path(), staging());
  EXPECT_EQ(service_.requests[1], json({{"action", "releaseTarget"}, {"targetId", kTarget}}));

  // Where a document service answers, the answer gains the file count.
  service_.answers["publish"] = {{"displayPath", "Files/Designs"}};
  EXPECT_EQ(*save_files(app_, kTarget, files), json({{"displayPath", "Files/Designs"}, {"count", 2}}));
  service_.requests.clear();
  // The files are staged before publish refuses the target id, so this also covers cleanup on that
  // path. The release still goes out, with the id as it was given.
  EXPECT_EQ(code(save_files(app_, "not-a-uuid", files)), kAccessError);
  EXPECT_EQ(service_.actions(), std::vector<std::string>{"releaseTarget"});
  EXPECT_TRUE(staging_empty());
}

TEST_F(BridgeTest, PublishChecksTheTargetIdBeforeAnything) {
  // Empty, a file name, one digit short, and an opening brace without its closing one.
  for (const char* target :
       {"", "file.kiv", "0f8fad5b-d9cb-469f-a165-70867728950", "{0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(code(publish(app_, target, root_, {"a.png"})), kAccessError);
  }
  EXPECT_EQ(code(publish(app_, kTarget, root_, {"a/b.png"})), kAccessError);
  // Neither a bad target nor a bad name may reach the service.
  EXPECT_TRUE(service_.requests.empty());
  // The target check takes more than the plain form: braces, a "urn:uuid:" prefix in either case,
  // and 32 digits without hyphens. Getting the service's "iOS only" proves that the check let them
  // through.
  for (const std::string& target : {kTarget, "{" + kTarget + "}", "urn:uuid:" + kTarget, "URN:UUID:" + kTarget,
                                    std::string("0F8FAD5BD9CB469FA16570867728950E")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(code(publish(app_, target, root_, {"a.png"})), kIosOnly);
  }
}

TEST_F(BridgeTest, ReadsAdoptionsAndDocumentRequestsNeedTheTabletsService) {
  struct Case {
    const char* name;
    std::function<Result<json>()> call;
    const char* code;
    json request;  // what the document service got, null for nothing
  } cases[] = {
      {"read",
       [&] { return read_document(app_, "kiv-document://t/a.kiv", false); },
       kIosOnly,
       {{"action", "read"}, {"reference", "kiv-document://t/a.kiv"}}},
      {"companion",
       [&] { return read_document(app_, "kiv-document://t/a.inf", true); },
       kIosOnly,
       {{"action", "readCompanion"}, {"reference", "kiv-document://t/a.inf"}}},
      {"other scheme", [&] { return read_document(app_, "file:///a.kiv", false); }, kAccessError, nullptr},
      {"one slash", [&] { return read_document(app_, "kiv-document:/t/a.kiv", true); }, kAccessError, nullptr},
      {"rename",
       [&] {
         return document(app_, {{"action", "rename"}, {"reference", "r"}, {"name", "n"}});
       },
       kIosOnly,
       {{"action", "rename"}, {"reference", "r"}, {"name", "n"}}},
      {"unknown action",
       [&] {
         return document(app_, {{"action", "delete"}});
       },
       kAccessError, nullptr},
      {"no action",
       [&] {
         return document(app_, {{"kind", "project"}});
       },
       kAccessError, nullptr},
      {"not an object", [&] { return document(app_, json::array()); }, kAccessError, nullptr},
      {"unknown path", [&] { return adopt_document(app_, (root_ / "never.kiv").string()); }, kAccessError, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the count below covers that case's call alone.
    service_.requests.clear();
    EXPECT_EQ(code(c.call()), c.code);
    // A nullptr in the table becomes a JSON null and stands for a call refused before the service;
    // otherwise exactly one request with exactly these fields must arrive.
    if (c.request.is_null()) {
      EXPECT_TRUE(service_.requests.empty());
    } else {
      ASSERT_EQ(service_.requests.size(), 1u);
      EXPECT_EQ(service_.requests[0], c.request);
    }
  }
  // Neither file is created: adoption depends on the remembered path and the extension, not on the
  // file being there. The upper-case "KIV" shows that case does not matter.
  const std::string known = (root_ / "Opened.KIV").string();
  const std::string picture = (root_ / "Opened.png").string();
  known_paths::remember_path(known);
  known_paths::remember_path(picture);
  service_.requests.clear();
  EXPECT_EQ(code(adopt_document(app_, known)), kIosOnly);
  EXPECT_EQ(service_.requests.at(0), json({{"action", "adopt"}, {"path", known}}));
  // This path is remembered as well, so only its extension can be the reason for the refusal.
  EXPECT_EQ(code(adopt_document(app_, picture)), kAccessError);
}

TEST_F(BridgeTest, CompleteWriteTruncatesOrAnswersTheSystemsText) {
  const fs::path file = root_ / "f.bin";
  ASSERT_TRUE(complete_write(file, bytes("longer content")));
  ASSERT_TRUE(complete_write(file, bytes("short")));
  // The first write left 14 bytes; without truncation the file would keep that length and end in
  // old content.
  EXPECT_EQ(fs::file_size(file), 5u);
  // The parent folder does not exist and complete_write does not create it, so the open fails and
  // the system's text is the code.
  EXPECT_EQ(complete_write(root_ / "missing" / "f.bin", bytes("x")).error().code, "No such file or directory");
}

TEST(ExportStaging, AnswersIosOnlyAfterDecodingItsArguments) {
  commands::Registry registry;
  ios_export::register_commands(registry);
  // Runs a command as the main window would, from raw JSON bytes through the registry, so argument
  // decoding is tested along with the body.
  auto call = [&](const char* name, const std::string& body) {
    commands::Call c{name, "main", "application/json", {}, Bytes(body.begin(), body.end())};
    auto reply = (*registry.find(name))(c);
    return reply ? std::string("ok") : reply.error().code;
  };
  // A fragment without outer braces, to be spliced into the bodies below.
  const std::string files = R"("files":[{"name":"a.dst","data":[1,2,3]}])";
  struct Case {
    const char* name;
    std::string body;
    std::string code;
  } cases[] = {
      {"ios_export_pending", "{}", kIosOnly},
      {"ios_export_discard", R"({"operationId":"op"})", kIosOnly},
      {"ios_export_stage", R"({"operationId":"op",)" + files + "}", kIosOnly},
      {"ios_export_stage", R"({"operationId":"op",)" + files + R"(,"targetId":")" + kTarget + R"("})", kIosOnly},
      {"ios_export_stage", R"({"operationId":"op",)" + files + R"(,"targetId":""})", kAccessError},
      {"ios_export_stage", R"({"operationId":"op",)" + files + R"(,"targetId":"Design.dst"})", kAccessError},
      {"ios_export_destination", R"({"operationId":"op","targetId":"Design.dst"})", kIosOnly},
      {"ios_export_publish", R"({"operationId":"op"})", kIosOnly},
  };
  // Only ios_export_stage checks a given target id: empty text and "Design.dst" are refused there,
  // while leaving the target out is fine. ios_export_destination takes the same "Design.dst" and
  // still answers "iOS only".
  for (const auto& c : cases) {
    // The parentheses make a std::string first; without them two C strings would be added, which
    // does not compile.
    SCOPED_TRACE(c.name + (" " + c.body));
    EXPECT_EQ(call(c.name, c.body), c.code);
  }
  // Decoding comes before the platform answer, so a missing argument must give its own error that
  // names the argument.
  const std::string missing = call("ios_export_discard", "{}");
  EXPECT_NE(missing, kIosOnly);
  EXPECT_NE(missing.find("operationId"), std::string::npos) << missing;
}

}  // namespace
}  // namespace ios_documents
