/*
 * Drives the film commands through a command registry, from begin over numbered chunks to finish,
 * publish and discard, and checks both the code answered and the files left on disk. A chunk goes
 * as a raw request with its id and sequence in headers, while the other commands take JSON. Live
 * recordings are kept by the process and not by the fixture, so the ids begun are remembered and
 * discarded at tear-down; one left over would count against the limit of two in a later test.
 */
#include "app/film_files/film_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/commands/router.h"
#include "app/film_files/command_test_fixture.h"
#include "app/film_files/commands.h"
#include "app/util/random_id.h"

namespace film_files {
namespace {

namespace fs = std::filesystem;
using commands::Bytes;
using commands::Json;

// The film commands against a cache folder of the test's own; every
// recording a test begins is discarded afterwards.
class FilmStore : public testing::FilmCommandTest {
 protected:
  void SetUp() override {
    FilmCommandTest::SetUp();
    film_files::register_commands(registry_);
  }
  // Discards before the base tears down. Ids that a test has discarded itself are still in the
  // set, which does no harm, because discarding an unknown id is no error.
  void TearDown() override {
    for (const std::string& id : begun_) (void)discard(id);
    FilmCommandTest::TearDown();
  }

  // Sends exactly the headers given, so that a test can leave one out or malform it; `chunk` is
  // the well-formed case built on top.
  commands::Reply invoke_chunk(std::map<std::string, std::string> headers, Bytes body,
                               std::string content_type = "application/octet-stream") {
    return invoke_raw("film_chunk", std::move(headers), std::move(body), std::move(content_type));
  }

  // Uses EXPECT and a plain return because gtest's ASSERT macros work only in functions that
  // return void. After a failed begin the caller goes on with an empty id.
  std::string begin_film(const std::string& name) {
    auto reply = invoke("film_begin", {{"name", name}});
    EXPECT_TRUE(reply) << reply.error().code;
    if (!reply) return {};
    std::string id = reply->json().get<std::string>();
    begun_.insert(id);
    return id;
  }
  commands::Reply chunk(const std::string& id, std::uint64_t sequence, Bytes body) {
    return invoke_chunk({{"x-film-id", id}, {"x-film-sequence", std::to_string(sequence)}}, std::move(body));
  }
  std::set<std::string> begun_;
};

// The first bytes of an MP4 file ("ftyp" at offset 4) and of a WebM file.
Bytes mp4_head() { return {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0}; }
// 13 bytes, one more than the 12 that finish needs; the four leading bytes are what it looks for
// in a .webm recording.
Bytes webm_head() { return {0x1a, 0x45, 0xdf, 0xa3, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

// Follows one recording through its whole life, since most answers depend on the state reached:
// publish is refused until finish, and a finished recording takes neither a second finish nor
// another chunk.
TEST_F(FilmStore, RecordsFinishesPublishesAndDiscards) {
  const std::string id = begin_film("rose-film.mp4");
  EXPECT_TRUE(util::is_uuid(id)) << id;
  const fs::path file = recordings() / id / "rose-film.mp4";
  EXPECT_TRUE(fs::exists(file));

  ASSERT_TRUE(chunk(id, 0, mp4_head()));
  ASSERT_TRUE(chunk(id, 1, Bytes(100, 7)));
  EXPECT_EQ(error_of(invoke("film_publish", {{"id", id}, {"targetId", util::random_uuid()}})), kNotReady);

  auto done = invoke("film_finish", {{"id", id}});
  ASSERT_TRUE(done) << done.error().code;
  // 14 bytes of head and 100 of filler make the 114.
  EXPECT_EQ(done->json(), (Json{{"id", id}, {"mime", "video/mp4"}, {"byteLength", 114}}));
  EXPECT_EQ(fs::file_size(file), 114u);
  EXPECT_EQ(error_of(invoke("film_finish", {{"id", id}})), kEmpty);
  EXPECT_EQ(error_of(chunk(id, 2, Bytes(5, 1))), kSizeOrSequence);

  // No photo library here, and this build's document service is the tablet's only.
  EXPECT_EQ(error_of(invoke("film_publish", {{"id", id}})), kPhotosUnavailable);
  EXPECT_EQ(error_of(invoke("film_publish", {{"id", id}, {"targetId", util::random_uuid()}})), ios_documents::kIosOnly);
  EXPECT_TRUE(fs::exists(file)) << "publishing keeps the recording";

  ASSERT_TRUE(invoke("film_discard", {{"id", id}}));
  EXPECT_FALSE(fs::exists(recordings() / id));
  // After a discard the id is unknown to finish and publish, while discard itself stays
  // repeatable.
  EXPECT_EQ(error_of(invoke("film_finish", {{"id", id}})), kId);
  EXPECT_TRUE(invoke("film_discard", {{"id", id}})) << "an unknown id is no error";
  EXPECT_EQ(error_of(invoke("film_publish", {{"id", id}})), kId);
}

TEST_F(FilmStore, AcceptsOnlySafeVideoNames) {
  const std::pair<const char*, bool> cases[] = {
      {"clip.mp4", true}, {"clip.webm", true}, {"a.mp4", true}, {"clip.MP4", false}, {"clip.mov", false},
      {"mp4", false},     {"a/b.mp4", false},  {"..mp4", true}, {"", false},         {"clip.mp4.txt", false},
  };
  for (const auto& [name, valid] : cases) {
    SCOPED_TRACE(name);
    auto reply = invoke("film_begin", {{"name", name}});
    // Remembered before the check, so that a name accepted by mistake is still cleaned up at
    // tear-down.
    if (reply) begun_.insert(reply->json().get<std::string>());
    EXPECT_EQ(bool(reply), valid);
    if (!valid) {
      EXPECT_EQ(reply.error().code, kName);
    }
    // Four of the names are valid and two recordings may be live, so without this discard the
    // third valid name would be refused as busy.
    if (reply) (void)discard(reply->json().get<std::string>());
  }
}

// A refused begin takes up no place: once the first recording is discarded, the same name is
// accepted.
TEST_F(FilmStore, HoldsTwoLiveRecordingsAtMost) {
  const std::string first = begin_film("a.mp4");
  begin_film("b.webm");
  EXPECT_EQ(error_of(invoke("film_begin", {{"name", "c.mp4"}})), kBusy);
  ASSERT_TRUE(invoke("film_discard", {{"id", first}}));
  begin_film("c.mp4");
}

// Each refusal must leave both the file and the expected sequence as they were, which the file
// sizes and the accepted chunks in between prove.
TEST_F(FilmStore, RefusedChunksChangeNothing) {
  const std::string id = begin_film("a.webm");
  const fs::path file = recordings() / id / "a.webm";
  ASSERT_TRUE(chunk(id, 0, webm_head()));
  ASSERT_TRUE(chunk(id, 1, Bytes(10, 1)));
  // Sequence 2 is due here, so 3 is refused for its gap. The next line sends the right sequence,
  // so there the size of 9 MiB alone is at fault.
  EXPECT_EQ(error_of(chunk(id, 3, Bytes(10, 1))), kSizeOrSequence);
  EXPECT_EQ(error_of(chunk(id, 2, Bytes(9 * 1024 * 1024, 1))), kSizeOrSequence);
  EXPECT_EQ(fs::file_size(file), 23u) << "the first two chunks only";
  ASSERT_TRUE(chunk(id, 2, Bytes(1, 1))) << "the next sequence still fits";

  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    std::string content_type;
    std::size_t size;
    const char* code;
  };
  // Chunks 0, 1 and 2 are in, so 3 is the number due and each case fails for the defect it is
  // named after. The two long numbers mark the border between the codes: 2^64 does not parse,
  // whereas 2^64 - 1 parses and is then refused as out of order.
  const std::string seq = "3";
  const Case cases[] = {
      {"no id", {{"x-film-sequence", seq}}, "application/octet-stream", 1, kId},
      {"id with a control character", {{"x-film-id", id + "\n"}, {"x-film-sequence", seq}}, "", 1, kId},
      {"unknown id", {{"x-film-id", util::random_uuid()}, {"x-film-sequence", seq}}, "", 1, kId},
      {"no sequence", {{"x-film-id", id}}, "", 1, kSequence},
      {"empty sequence", {{"x-film-id", id}, {"x-film-sequence", ""}}, "", 1, kSequence},
      {"lone plus", {{"x-film-id", id}, {"x-film-sequence", "+"}}, "", 1, kSequence},
      {"negative", {{"x-film-id", id}, {"x-film-sequence", "-3"}}, "", 1, kSequence},
      {"spaces", {{"x-film-id", id}, {"x-film-sequence", " 3"}}, "", 1, kSequence},
      {"over 64 bits", {{"x-film-id", id}, {"x-film-sequence", "18446744073709551616"}}, "", 1, kSequence},
      {"largest 64-bit number",
       {{"x-film-id", id}, {"x-film-sequence", "18446744073709551615"}},
       "",
       1,
       kSizeOrSequence},
      {"JSON body", {{"x-film-id", id}, {"x-film-sequence", seq}}, "application/json", 1, kBinaryRequired},
      {"empty body", {{"x-film-id", id}, {"x-film-sequence", seq}}, "", 0, kSizeOrSequence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(invoke_chunk(c.headers, Bytes(c.size, 1), c.content_type)), c.code);
  }
  // 13 + 10 + 1 bytes, so no refused case wrote anything. The chunk below is still accepted as
  // number 3, so none of them moved the sequence either.
  EXPECT_EQ(fs::file_size(file), 24u);
  EXPECT_TRUE(invoke_chunk({{"x-film-id", id}, {"x-film-sequence", "+3"}}, Bytes(1, 1), "")) << "leading plus";
}

TEST_F(FilmStore, LimitsARecordingTo128MiB) {
  const std::string id = begin_film("big.mp4");
  const Bytes piece(kMaxChunk, 0);
  // Fills the recording to the last byte with pieces of the largest size. The number after the
  // loop is the one due next, so the extra byte is refused for the total and not for its order.
  for (std::uint64_t i = 0; i < kMaxTotal / kMaxChunk; ++i) ASSERT_TRUE(chunk(id, i, piece)) << i;
  EXPECT_EQ(error_of(chunk(id, kMaxTotal / kMaxChunk, Bytes(1, 0))), kSizeOrSequence);
  EXPECT_EQ(fs::file_size(recordings() / id / "big.mp4"), kMaxTotal);
}

TEST_F(FilmStore, FinishChecksTheFileAgainstItsName) {
  struct Case {
    const char* name;
    const char* file;
    Bytes bytes;
    const char* code;  // empty: finishes with `mime`
    const char* mime;
  };
  Bytes short_mp4 = mp4_head();
  // Bytes 4 to 7 still read "ftyp" after the cut, so this case fails for its length alone: 11
  // bytes are too few, 12 are the least.
  short_mp4.resize(11);
  const Case cases[] = {
      {"mp4", "a.mp4", mp4_head(), "", "video/mp4"},
      {"webm", "a.webm", webm_head(), "", "video/webm"},
      {"mp4 without ftyp", "a.mp4", Bytes(20, 0), kInvalid, ""},
      {"webm bytes named mp4", "a.mp4", webm_head(), kInvalid, ""},
      {"mp4 bytes named webm", "a.webm", mp4_head(), kInvalid, ""},
      {"eleven bytes", "a.mp4", short_mp4, kEmpty, ""},
      {"no chunk", "a.mp4", {}, kEmpty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = begin_film(c.file);
    // An empty chunk is refused by itself, so the case without bytes sends none and lets finish
    // meet an empty file.
    if (!c.bytes.empty()) {
      ASSERT_TRUE(chunk(id, 0, c.bytes));
    }
    auto done = invoke("film_finish", {{"id", id}});
    EXPECT_EQ(error_of(done), *c.code ? c.code : "<ok>");
    if (done) {
      EXPECT_EQ(done->json()["mime"], c.mime);
    }
    // Seven recordings are begun in this loop, so each must go before the limit of two is reached.
    ASSERT_TRUE(invoke("film_discard", {{"id", id}}));
  }
}

// A leftover is a folder named by a UUID that is no live recording. The other entries each miss
// one of these marks: another name, a plain file, or a recording still live.
TEST_F(FilmStore, BeginRemovesLeftoverRecordingsOnly) {
  const std::string live = begin_film("live.mp4");
  const fs::path leftover = recordings() / util::random_uuid();
  fs::create_directories(leftover / "inner");
  std::ofstream(leftover / "old.mp4") << "old";
  fs::create_directories(recordings() / "keep");
  std::ofstream(recordings() / util::random_uuid()) << "a file named by a UUID";

  begin_film("next.webm");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(recordings() / "keep"));
  EXPECT_TRUE(fs::exists(recordings() / live / "live.mp4"));
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(recordings())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// Covers two ways to have no cache folder: a path that runs through a plain file, and neither
// variable naming a place.
TEST_F(FilmStore, BeginWithoutAUsableCacheFolderFails) {
  std::ofstream(root_ / "not-a-folder") << "x";
  ::setenv("XDG_CACHE_HOME", (root_ / "not-a-folder").c_str(), 1);
  EXPECT_EQ(error_of(invoke("film_begin", {{"name", "a.mp4"}})), kCache);
  ::setenv("XDG_CACHE_HOME", "", 1);
  // Copied into a string because the pointer from getenv may become invalid once setenv changes
  // the variable.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", "", 1);
  EXPECT_EQ(error_of(invoke("film_begin", {{"name", "a.mp4"}})), kCache);
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace film_files
