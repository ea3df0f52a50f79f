/*
 * Checks the store through what it answers and through the files it leaves on disk. The fixture
 * opens one store per test; a test then puts files in place through the store or writes them
 * straight into its folder, calls the store and looks at both sides. No test waits for time to
 * pass: a receipt's age is set by its `received` value, the age of other files by their
 * modification time.
 */
#include "app/handoff/store.h"

#include <fstream>

#include "app/protected_documents/test_support.h"
#include "app/util/atomic_file.h"
#include "document-codec/container.h"
#include "lan-transfer/identity.h"

namespace handoff {
namespace {

using document_codec::Kind;
using protected_documents::testing::view;

const std::string kScope = "sandbox-0123456789abcdef0123456789abcdef";
const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kDigest(64, 'a');
const std::string kProject =
    R"({"kind":"tessaline-project","version":3,"project":{"designName":"Design","objects":[]}})";

// By default a pending receipt received just now. Its size of 10 and its digest describe no real
// document: the start-up test puts a one-byte document beside such a receipt and expects it to
// stay.
Receipt receipt(const std::string& id, std::string status = kPending, std::uint64_t received = lan_transfer::now(),
                std::uint64_t size = 10) {
  return Receipt{{id, "project", size, kDigest, "json-v1"}, "sender-key-id", std::move(status), received};
}

// Moves the modification time back, which decides the age of outbound copies, orphan documents and
// damaged files. It does nothing for opened receipts, whose age counts from `received`.
void age(const fs::path& path, std::chrono::seconds by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

class StoreTest : public protected_documents::testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // Opening creates the scope folder, so the tests can write files into it directly. The store
    // sits in an optional because Store has no default constructor.
    store_.emplace(*Store::open(storage_, kScope));
  }
  // Joins the name without the UUID check of Store::path, so a test can also reach names which
  // that method refuses.
  fs::path file(const std::string& id, const char* extension) const {
    return store_->folder() / (id + "." + extension);
  }
  // Takes the container kind as an argument so that a test can make a file that opens with the
  // right keyring but is of the wrong kind. A failed assertion here returns from the helper only,
  // not from the test that called it.
  void write_sealed(const fs::path& path, Kind kind, const std::string& body) {
    auto sealed = document_codec::seal(storage_.keyring(), kind, view(body), std::nullopt);
    ASSERT_TRUE(util::atomic_bytes(path, *sealed));
  }
  std::optional<Store> store_;
};

TEST_F(StoreTest, NamesAndScopes) {
  EXPECT_EQ(store_->folder(), root_ / "data" / kTestStoreFolder / kScope);
  EXPECT_EQ(*scope("production", "0123456789abcdef0123456789abcdef"), "production-0123456789abcdef0123456789abcdef");
  // One fault in each pair: an unknown environment, upper-case hex digits, and 4 digits where 32
  // are needed.
  for (auto [environment, account] :
       {std::pair{"staging", "0123456789abcdef0123456789abcdef"},
        std::pair{"sandbox", "0123456789ABCDEF0123456789ABCDEF"}, std::pair{"sandbox", "0123"}}) {
    EXPECT_EQ(scope(environment, account).error().code, codes::account) << environment << " " << account;
  }
  EXPECT_EQ(tab_id(kScope, kId), "handoff-" + kScope + "-" + kId);
  // Without the UUID check this id would name a file in the parent of the scope folder.
  EXPECT_EQ(store_->path("../escape", kReceiptExtension).error().code, codes::protocol);
}

TEST_F(StoreTest, ReceiptsRoundTripInTheirWrittenForm) {
  const Receipt r = receipt(kId);
  // Compares the whole text, so a change in the order of members or any added space fails here,
  // even if the reader would still accept it.
  EXPECT_EQ(receipt_text(r), R"({"info":{"id":")" + kId + R"(","kind":"project","size":10,"digest":")" + kDigest +
                                 R"(","encoding":"json-v1"},"sender":"sender-key-id","status":"pending","received":)" +
                                 std::to_string(r.received) + "}");
  ASSERT_TRUE(store_->write_receipt(r));
  auto back = store_->read_receipt(kId);
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_EQ(receipt_text(**back), receipt_text(r));
  // A missing receipt is a success that holds nullopt, not an error.
  EXPECT_FALSE(store_->read_receipt("1b4e28ba-2fa1-4d2b-883f-0016d3cca427")->has_value());

  const std::string good = receipt_text(r);
  // In turn: an empty info, an unknown member, a status given twice, no info, and a status that is
  // neither pending nor opened. Cutting the last character drops the closing brace so that a
  // member can be appended. In the third text a parser that keeps the last of two equal members
  // would read "opened".
  for (const std::string& text :
       {std::string(R"({"info":{},"sender":"s","status":"pending","received":1})"),
        good.substr(0, good.size() - 1) + R"(,"extra":1})", good.substr(0, good.size() - 1) + R"(,"status":"opened"})",
        std::string(R"({"sender":"s","status":"pending","received":1})"),
        good.substr(0, good.find(R"("status")")) + R"("status":"lost","received":1})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_receipt_text(text).has_value());
  }
}

TEST_F(StoreTest, UnreadableReceiptsAreStorageErrors) {
  // The first file is one byte above kMaxReceiptFile. The second holds valid receipt text under
  // the wrong container kind. The third is sound in itself, but its id is not the one in its file
  // name, so a receipt copied to another name cannot stand for that transfer.
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"8,193 bytes", [&] { std::ofstream(file(kId, kReceiptExtension)) << std::string(8193, 'x'); }},
      {"sealed as a project",
       [&] { write_sealed(file(kId, kReceiptExtension), Kind::project, receipt_text(receipt(kId))); }},
      {"inner id differs",
       [&] {
         write_sealed(file(kId, kReceiptExtension), Kind::recent,
                      receipt_text(receipt("1b4e28ba-2fa1-4d2b-883f-0016d3cca427")));
       }},
  };
  // Every case replaces the same file, so none depends on the one before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(store_->read_receipt(kId).error().code, codes::storage);
  }
}

// A damaged receipt, or one whose name is no UUID, used to fail every
// listing: nothing more was received, purged or opened.
TEST_F(StoreTest, ListingsMoveDamagedReceiptsAsideAndGoOn) {
  const std::string other = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  // The newer receipt is written first, so the order expected below follows `received` and not the
  // order of writing.
  ASSERT_TRUE(store_->write_receipt(receipt(other, kPending, 200)));
  ASSERT_TRUE(store_->write_receipt(receipt("2c5f39cb-3fa2-4e3c-994f-1127e4ddb538", kPending, 100)));
  // Each stream is a temporary that closes at the end of its statement, so the bytes are on file
  // before the store lists the folder.
  std::ofstream(file(kId, kReceiptExtension)) << "not a container";
  std::ofstream(file(kId, kPendingExtension)) << "";
  std::ofstream(file(kId, kDocumentExtension)) << "doc";
  std::ofstream(store_->folder() / "notes.receipt") << "x";

  auto listed = store_->receipts();
  ASSERT_TRUE(listed.ok()) << listed.error().code;
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].received, 100u);  // oldest first
  EXPECT_EQ((*listed)[1].info.id, other);
  const fs::path damaged = store_->folder() / kDamagedFolder;
  // The marker and the document leave together with their receipt; a marker left behind would
  // still be found by a listing of pending transfers.
  for (const char* extension : {kReceiptExtension, kPendingExtension, kDocumentExtension}) {
    EXPECT_FALSE(fs::exists(file(kId, extension))) << extension;
    EXPECT_TRUE(fs::exists(damaged / (kId + "." + extension))) << extension;
  }
  EXPECT_TRUE(fs::exists(damaged / "notes.receipt"));
  EXPECT_FALSE(fs::exists(store_->folder() / "notes.receipt"));
}

TEST_F(StoreTest, OutboundCopiesAreStagedOnceAndComparedOnRetry) {
  // The file lies in the store folder, but its extension is not the outbound one, so it does not
  // count towards the budget checked below.
  const fs::path prepared = file("prepared", "kiv");
  write_sealed(prepared, Kind::project, kProject);
  const auto size = fs::file_size(prepared);
  ASSERT_TRUE(store_->stage_outbound(kId, prepared, size));
  const auto first = protected_documents::testing::StorageTest::text_of(file(kId, kOutboundExtension));

  // A retry with the same document sealed anew keeps the first copy.
  write_sealed(prepared, Kind::project, kProject);
  ASSERT_TRUE(store_->stage_outbound(kId, prepared, size));
  EXPECT_EQ(text_of(file(kId, kOutboundExtension)), first);

  // The copy under this id still holds the first project, so another body is refused: one transfer
  // id stands for one document.
  write_sealed(prepared, Kind::project, R"({"kind":"tessaline-project","project":{"designName":"Other"}})");
  EXPECT_EQ(store_->stage_outbound(kId, prepared, size).error().code, codes::protocol);

  // Copies older than a day go; the budget counts the live ones.
  const std::string stale = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  fs::copy_file(file(kId, kOutboundExtension), file(stale, kOutboundExtension));
  // The limit is 86,400 seconds, and 25 hours are 90,000.
  age(file(stale, kOutboundExtension), std::chrono::hours(25));
  const std::string next = "2c5f39cb-3fa2-4e3c-994f-1127e4ddb538";
  // The live copy of kId takes `size` bytes. Asking for the maximum less `size` plus 1 makes a
  // total one byte too large; one byte less, as in the last call, fills the budget exactly and is
  // accepted. The size comes from the argument, so a small file can stand for a huge one.
  EXPECT_EQ(store_->stage_outbound(next, prepared, kMaxOutboundBytes - size + 1).error().code, codes::limit);
  EXPECT_FALSE(fs::exists(file(stale, kOutboundExtension)));
  EXPECT_TRUE(store_->stage_outbound(next, prepared, kMaxOutboundBytes - size));
}

TEST_F(StoreTest, StartUpPurgeRestoresMarkersAndSweepsWhatIsOld) {
  const std::uint64_t now = lan_transfer::now();
  const std::string pending = kId;
  const std::string old_pending = "4e7b5bed-5bc4-4a5e-8b61-3349a6ffd750";
  const std::string old_opened = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  const std::string young_opened = "2c5f39cb-3fa2-4e3c-994f-1127e4ddb538";
  ASSERT_TRUE(store_->write_receipt(receipt(pending)));
  // One second past the 30 days, so it must go. The next one is 60 seconds short of them, which
  // leaves room for the time the test itself takes.
  ASSERT_TRUE(store_->write_receipt(receipt(old_opened, kOpened, now - kOpenedKept - 1)));
  ASSERT_TRUE(store_->write_receipt(receipt(young_opened, kOpened, now - kOpenedKept + 60)));
  // As old as the opened receipt that goes, but pending receipts have no age limit.
  ASSERT_TRUE(store_->write_receipt(receipt(old_pending, kPending, now - kOpenedKept - 1)));
  // A crash between the document and its receipt left these.
  const std::string orphan = "5f8c6cfe-6cd5-4b6f-9c72-445ab7aaee61";
  const std::string fresh_orphan = "6a9d7d0f-7de6-4c7a-8d83-556bc8bbff72";
  std::ofstream(file(orphan, kDocumentExtension)) << "x";
  std::ofstream(file(fresh_orphan, kDocumentExtension)) << "x";
  age(file(orphan, kDocumentExtension), std::chrono::hours(25));
  std::ofstream(file(pending, kDocumentExtension)) << "x";
  // As old as the orphan that is removed. Its receipt alone keeps it, so age is not enough to
  // delete a document.
  age(file(pending, kDocumentExtension), std::chrono::hours(25));
  fs::create_directories(store_->folder() / kDamagedFolder);
  std::ofstream(store_->folder() / kDamagedFolder / "old.receipt") << "x";
  std::ofstream(store_->folder() / kDamagedFolder / "new.receipt") << "x";
  age(store_->folder() / kDamagedFolder / "old.receipt", std::chrono::seconds(kDamagedKept + 60));

  ASSERT_TRUE(store_->start_up_purge());
  // The test wrote no marker itself; the purge has to make one for each pending receipt and none
  // for an opened one.
  EXPECT_TRUE(fs::exists(file(pending, kPendingExtension)));
  EXPECT_TRUE(fs::exists(file(old_pending, kPendingExtension)));
  EXPECT_TRUE(fs::exists(file(old_pending, kReceiptExtension)));
  EXPECT_FALSE(fs::exists(file(old_opened, kReceiptExtension)));
  EXPECT_TRUE(fs::exists(file(young_opened, kReceiptExtension)));
  EXPECT_FALSE(fs::exists(file(young_opened, kPendingExtension)));
  EXPECT_FALSE(fs::exists(file(orphan, kDocumentExtension)));
  EXPECT_TRUE(fs::exists(file(fresh_orphan, kDocumentExtension)));
  EXPECT_TRUE(fs::exists(file(pending, kDocumentExtension)));
  EXPECT_FALSE(fs::exists(store_->folder() / kDamagedFolder / "old.receipt"));
  EXPECT_TRUE(fs::exists(store_->folder() / kDamagedFolder / "new.receipt"));
}

}  // namespace
}  // namespace handoff
