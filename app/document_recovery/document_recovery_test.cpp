/*
 * Checks the recovery slots end to end: begin() hands out a generation token, accept_write()
 * admits a write by token and rising revision, finish_write() stores it in a second phase, and
 * read_slot() returns the text. The fixture's write() runs both phases in a row, while some tests
 * hold the phases apart to let a newer write or generation come between them. Other tests cover
 * archiving, the search for tabs in a stored session, refused files, and a reader running against
 * a writer thread.
 */
#include "app/document_recovery/document_recovery.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/protected_documents/test_support.h"
#include "app/util/atomic_file.h"
#include "app/util/random_id.h"

namespace document_recovery {
namespace {

using document_codec::Kind;
using protected_documents::testing::text_of_bytes;
using protected_documents::testing::view;

constexpr const char* kAutosave = "loomquill.autosave";
constexpr const char* kStitches = "loomquill.stitchSession";

// The test framework builds a new fixture for each test, so every test starts with a Recovery that
// has no generation and no accepted revisions.
class RecoveryTest : public protected_documents::testing::StorageTest {
 protected:
  // Both phases of one write, as the command runs them.
  engine::Result<bool> write(std::string_view slot, std::string_view token, std::uint64_t revision,
                             std::optional<std::string> text) {
    // The answer has two layers: an error for a bad slot name, and otherwise an optional that is
    // empty when the token or revision is refused. That is why a stale write yields false here and
    // not an error, and why the accepted write is unwrapped twice below.
    auto accepted = recovery_.accept_write(slot, token, revision);
    if (!accepted) return accepted.error();
    if (!*accepted) return false;
    return recovery_.finish_write(storage_, **accepted, text);
  }
  // Text and error code share one string, so a test must not store a text that equals the code it
  // looks for.
  std::string read(std::string_view slot) {
    auto text = read_slot(storage_, slot);
    return text ? text_of_bytes(*text) : text.error().code;
  }
  fs::path folder() const { return root_ / "data" / "recovery-test-v1"; }

  Recovery recovery_;
};

TEST_F(RecoveryTest, OnlyTheCurrentGenerationWritesWithRisingRevisions) {
  // Until begin() has run no token is current, so even the empty one is refused.
  EXPECT_EQ(write(kAutosave, "", 1, "before any generation").value(), false);
  const auto first = recovery_.begin(storage_);
  EXPECT_FALSE(first.production);
  // 36 characters are 32 hex digits and four hyphens, so the length pins the hyphenated form.
  EXPECT_TRUE(util::is_uuid(first.token) && first.token.size() == 36);

  EXPECT_EQ(write(kAutosave, first.token, 1, "one").value(), true);
  // A revision must be higher than the last accepted one: after 1, both 1 and 0 answer false and
  // the slot keeps its text.
  EXPECT_EQ(write(kAutosave, first.token, 1, "again one").value(), false);
  EXPECT_EQ(write(kAutosave, first.token, 0, "zero").value(), false);
  EXPECT_EQ(read(kAutosave), "one");
  // Revisions rise per slot, not across slots.
  EXPECT_EQ(write("loomquill.autosave.active", first.token, 2, "tab-7").value(), true);
  EXPECT_EQ(write(kStitches, first.token, 3, "stitches").value(), true);
  // Revision 1 passes although another slot has already reached 3; one shared counter would refuse
  // it.
  EXPECT_EQ(write("loomquill:recent", first.token, 1, "[]").value(), true);
  // The colon of the slot name turns into a hyphen in the file name, while the dots of the other
  // slot stay.
  EXPECT_TRUE(fs::exists(folder() / "loomquill-recent.protected"));
  EXPECT_TRUE(fs::exists(folder() / "loomquill.autosave.active.protected"));

  const auto second = recovery_.begin(storage_);
  EXPECT_NE(second.token, first.token);
  // A new generation retires the old token, so even the far higher revision 99 is refused.
  // Counting also starts over, which lets the new token write revision 1 to a slot that has
  // already had a revision 1.
  EXPECT_EQ(write(kAutosave, first.token, 99, "stale page").value(), false);
  EXPECT_EQ(read(kAutosave), "one");
  EXPECT_EQ(write(kAutosave, second.token, 1, "new page").value(), true);
  EXPECT_EQ(read(kAutosave), "new page");

  // Slot names are matched with their letter case, and an unknown name is an error, unlike a stale
  // write, which answers false.
  EXPECT_EQ(write("Loomquill.autosave", second.token, 5, "x").error().code, "documents.invalid");
  EXPECT_EQ(read("loomquill.Autosave"), "documents.invalid");
}

TEST_F(RecoveryTest, AWriteOvertakenBeforeItsSecondPhaseIsDropped) {
  const auto generation = recovery_.begin(storage_);
  // Both writes pass the first phase before either is stored. Finishing 8 before 7 then shows that
  // the second phase checks again; otherwise the older text would overwrite the newer.
  auto seven = recovery_.accept_write(kAutosave, generation.token, 7);
  auto eight = recovery_.accept_write(kAutosave, generation.token, 8);
  ASSERT_TRUE(seven.ok() && *seven && eight.ok() && *eight);
  EXPECT_EQ(recovery_.finish_write(storage_, **eight, "eight").value(), true);
  EXPECT_EQ(recovery_.finish_write(storage_, **seven, "seven").value(), false);
  EXPECT_EQ(read(kAutosave), "eight");

  auto nine = recovery_.accept_write(kAutosave, generation.token, 9);
  // The new generation begins between the phases of revision 9, so its finish must answer false.
  // The slot still reads "eight", as begin() leaves stored texts alone.
  recovery_.begin(storage_);
  EXPECT_EQ(recovery_.finish_write(storage_, **nine, "nine").value(), false);
  EXPECT_EQ(read(kAutosave), "eight");
}

TEST_F(RecoveryTest, EmptiesSlotsAndReadsThemBack) {
  const auto generation = recovery_.begin(storage_);
  EXPECT_EQ(read(kAutosave), "");  // never written
  ASSERT_TRUE(write(kAutosave, generation.token, 1, "text").value());
  // Writing nullopt removes the slot's file, while writing an empty string further down keeps a
  // file. Both read back as "", so only the checks on the file tell them apart.
  EXPECT_EQ(write(kAutosave, generation.token, 2, std::nullopt).value(), true);
  EXPECT_FALSE(fs::exists(folder() / "loomquill.autosave.protected"));
  EXPECT_EQ(read(kAutosave), "");
  EXPECT_EQ(write(kAutosave, generation.token, 3, std::nullopt).value(), true);  // already empty
  EXPECT_EQ(write(kAutosave, generation.token, 4, "").value(), true);
  EXPECT_EQ(read(kAutosave), "");
  EXPECT_TRUE(fs::exists(folder() / "loomquill.autosave.protected"));

  // The folder comes back when something deleted it.
  fs::remove_all(folder());
  EXPECT_EQ(write(kAutosave, generation.token, 5, "again").value(), true);
  EXPECT_EQ(read(kAutosave), "again");
}

TEST_F(RecoveryTest, RefusesForeignAndOversizedSlotFiles) {
  // Seals with the storage's own keyring and writes to the stitch slot's path, so that the kind is
  // the only thing wrong with the file.
  const auto seal = [&](Kind kind) {
    auto sealed = document_codec::seal(storage_.keyring(), kind, view("{}"), std::nullopt);
    return util::atomic_bytes(*path(storage_, kStitches), *sealed);
  };
  ASSERT_TRUE(seal(Kind::projectSession).ok());
  EXPECT_EQ(read(kStitches), "documents.invalid");
  write_text(*path(storage_, kStitches), "not sealed at all, but long enough to have a header of fifty bytes");
  EXPECT_EQ(read(kStitches), "documents.invalid");
  // The file grows to 536,871,168 bytes but still starts with the unsealed text. Getting
  // documents.tooLarge and not documents.invalid shows that the size is judged before the content.
  fs::resize_file(*path(storage_, kStitches), (std::uint64_t{1} << 29) + 256);
  EXPECT_EQ(read(kStitches), "documents.tooLarge");

  // The data path is cleared in a copy, which leaves the fixture's storage usable.
  Storage no_data = storage_;
  no_data.data.clear();
  EXPECT_EQ(read_slot(no_data, kAutosave).error().code, "documents.io");
  EXPECT_EQ(slot_kind("loomquill:recent").value(), Kind::recent);
  EXPECT_EQ(slot_kind(kStitches).value(), Kind::stitchSession);
}

TEST_F(RecoveryTest, ArchivesOneFilePerText) {
  // The file name carries the SHA-256 of the text, so archiving "first" twice lands on one name
  // and three calls leave two files.
  ASSERT_TRUE(archive(storage_, "loomquill:recent", "first").ok());  // no generation needed
  ASSERT_TRUE(archive(storage_, "loomquill:recent", "first").ok());
  ASSERT_TRUE(archive(storage_, "loomquill:recent", "second").ok());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
  // Directory order is unspecified and hashes do not sort like their texts, so both lists are
  // sorted before they are compared.
  std::sort(names.begin(), names.end());
  const auto name_of = [](const std::string& text) {
    return "legacy-loomquill-recent-" + util::sha256_hex(view(text)) + ".protected";
  };
  std::vector<std::string> expected = {name_of("first"), name_of("second")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(archive(storage_, "recent", "x").error().code, "documents.invalid");
}

TEST_F(RecoveryTest, FindsTabsOfTheSession) {
  // A slot never written is an error here, although read_slot() answers an empty text for it.
  EXPECT_EQ(contains_tab(storage_, kAutosave, "t1").error().code, "handoff.storage");
  const auto generation = recovery_.begin(storage_);
  // Only an object whose "id" is a string counts as a tab: the number 2 does not match "2", and
  // the bare string "t3" is no object.
  ASSERT_TRUE(write(kAutosave, generation.token, 1, R"({"tabs":[{"id":"t1"},{"id":2},"t3"]})").value());
  EXPECT_EQ(contains_tab(storage_, kAutosave, "t1").value(), true);
  EXPECT_EQ(contains_tab(storage_, kAutosave, "2").value(), false);
  EXPECT_EQ(contains_tab(storage_, kAutosave, "t3").value(), false);
  // JSON without a "tabs" member simply holds no tab, whereas text that is not JSON is an error.
  ASSERT_TRUE(write(kAutosave, generation.token, 2, R"({"open":[]})").value());
  EXPECT_EQ(contains_tab(storage_, kAutosave, "t1").value(), false);
  ASSERT_TRUE(write(kAutosave, generation.token, 3, "not json").value());
  EXPECT_EQ(contains_tab(storage_, kAutosave, "t1").error().code, "handoff.storage");
}

// A reader racing the writers sees one whole text or another, never a mix.
TEST_F(RecoveryTest, ReadsRacingWritesSeeWholeTexts) {
  const auto generation = recovery_.begin(storage_);
  // The texts differ in letter and length, 300,000 against 200,003 characters, so a cut or mixed
  // read equals neither.
  const std::string texts[] = {std::string(300'000, 'a'), std::string(200'000, 'b') + "end"};
  std::atomic<bool> done{false};
  // Only this thread uses recovery_; the reading loop needs nothing but the storage.
  std::thread writer([&] {
    for (std::uint64_t revision = 1; revision <= 60; ++revision) {
      EXPECT_TRUE(write(kAutosave, generation.token, revision, texts[revision % 2]).value());
    }
    done = true;
  });
  int reads = 0;
  while (!done) {
    const std::string text = read(kAutosave);
    // An empty text is allowed because the reader may get there before the first write.
    EXPECT_TRUE(text.empty() || text == texts[0] || text == texts[1]) << text.size() << " bytes";
    ++reads;
  }
  writer.join();
  // Without at least one read during the writes the test would pass without having checked
  // anything.
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace document_recovery
