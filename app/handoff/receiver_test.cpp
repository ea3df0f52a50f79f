/*
 * Runs Receiver against a real store folder with a fake account and vault. Bodies come from an
 * in-memory Reader whose hook lets a test change the world between two chunks. The fixture builds
 * a Run from the service's current generation, so a later suspension makes that run outdated.
 * Beyond codes and statuses, the tests look at the folder itself, because what a refused, repeated
 * or killed transfer leaves on disk is part of the contract.
 */
#include "app/handoff/receiver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/handoff/payload.h"
#include "app/handoff/test_support.h"
#include "app/protected_documents/file_reading.h"
#include "app/util/atomic_file.h"

namespace handoff {
namespace {

using lan_transfer::IncomingInfo;
using lan_transfer::IncomingTransfer;
using lan_transfer::Membership;
using testing::bytes_of;
using testing::kProject;
using Bytes = std::vector<std::uint8_t>;

const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A body in memory; `each` runs before every read with the reads so far.
class Reader : public lan_transfer::ByteReader {
 public:
  explicit Reader(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::function<void(std::size_t)> each;
  std::size_t reads = 0;
  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (each) each(reads);
    ++reads;
    // At the end of the body this is 0, which the receiver takes for a connection that ended
    // early.
    const std::size_t n = std::min(into.size(), bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into.begin());
    at_ += n;
    return n;
  }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

// Describes the body truthfully as a plain one; tests that need a false or unencoded announcement
// change the result afterwards.
IncomingInfo info_of(const Bytes& body, const std::string& id = kId, std::string kind = "project") {
  return IncomingInfo{id, std::move(kind), body.size(), util::sha256_hex(body), "json-v1"};
}

Membership sender(std::string key_id = "sender-a") {
  Membership m;
  m.tls_key_id = std::move(key_id);
  return m;
}

class ReceiverTest : public ::testing::Test {
 protected:
  ReceiverTest() : device_(issuer_, "receiver", testing::kDeviceKeyIdB) {}

  Receiver::Run run(std::uint64_t lifetime = 3600) {
    // The generation is read at the moment of the call, so a receiver made after a suspension is
    // current again while one made before it is not.
    return {testing::kEnvironment, testing::kAccount, *scope(testing::kEnvironment, testing::kAccount),
            device_.service.state->generation(), lan_transfer::now() + lifetime};
  }
  // Body and announcement are separate arguments so that a test can make them disagree.
  Result<std::string> receive(Receiver& r, const Bytes& body, const IncomingInfo& info,
                              const Membership& from = sender()) {
    Reader reader(body);
    IncomingTransfer transfer{info, from, reader};
    return r.receive(transfer);
  }
  Result<std::string> receive(const Bytes& body, const IncomingInfo& info) {
    // A new receiver for each call takes the present generation, which suits tests that do not
    // care about a run ending.
    Receiver r(device_.service, run());
    return receive(r, body, info);
  }
  Store store() { return *Store::open(device_.service.host.storage, run().scope); }
  bool exists(const std::string& id, const char* extension) {
    return fs::exists(device_.folder() / (id + "." + extension));
  }
  // Statuses such as pending and error codes share one string, so a table can hold either as the
  // expected answer.
  std::string code(const Result<std::string>& r) { return r ? *r : r.error().code; }

  testing::Issuer issuer_;
  testing::Device device_;
};

TEST_F(ReceiverTest, AdmitsOnlyTheAccountItWasStartedFor) {
  Receiver r(device_.service, run());
  EXPECT_TRUE(r.check());
  struct Case {
    const char* name;
    std::function<void()> change, undo;
    const char* code;
  } cases[] = {
      {"hand-off switched off", [&] { device_.account->enabled = false; }, [&] { device_.account->enabled = true; },
       codes::account},
      {"other environment", [&] { device_.account->environment = "production"; },
       [&] { device_.account->environment = testing::kEnvironment; }, codes::account},
      {"other account",
       [&] { device_.account->record["session"]["profile"]["accountId"] = "ffffffffffffffffffffffffffffffff"; },
       [&] { device_.account->record["session"]["profile"]["accountId"] = testing::kAccount; }, codes::account},
      {"vault fails", [&] { device_.account->refuse = true; }, [&] { device_.account->refuse = false; },
       codes::account},
      {"suspended", [&] { device_.service.state->suspend(); }, [] {}, codes::unavailable},
  };
  // Each case changes one thing and undoes it, so the next starts from an admitted state. The
  // suspension stands last because it has no undo: the generation has moved on for good.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(r.check().error().code, c.code);
    EXPECT_FALSE(r.active());
    c.undo();
  }
  // The new run has the current generation, so a lifetime of 0 seconds is the one reason to
  // refuse: expires_at equals now, which already counts as expired.
  EXPECT_EQ(Receiver(device_.service, run(0)).check().error().code, codes::unavailable);
}

TEST_F(ReceiverTest, StoresOnceAndAnswersResendsFromTheReceipt) {
  Receiver r(device_.service, run());
  const Bytes body = bytes_of(kProject);
  const IncomingInfo info = info_of(body);
  // Asked before the body is sent, as there is no receipt yet; unknown means that the body is
  // wanted.
  EXPECT_EQ(code(r.prior(sender(), info)), "unknown");
  EXPECT_EQ(code(receive(r, body, info)), "pending");
  for (const char* extension : {kReceiptExtension, kDocumentExtension, kPendingExtension}) {
    EXPECT_TRUE(exists(kId, extension)) << extension;
  }
  auto stored = store().read_receipt(kId);
  EXPECT_EQ((*stored)->sender, "sender-a");

  struct Case {
    const char* name;
    std::function<void(IncomingInfo&)> change;
    const char* answer;
  } cases[] = {
      {"same", [](IncomingInfo&) {}, "pending"},
      {"digest", [](IncomingInfo& i) { i.digest = std::string(64, 'b'); }, codes::protocol},
      {"size", [](IncomingInfo& i) { i.size += 1; }, codes::protocol},
      {"kind", [](IncomingInfo& i) { i.kind = "stitch"; }, codes::protocol},
      {"encoding", [](IncomingInfo& i) { i.encoding.reset(); }, codes::protocol},
  };
  // Apart from the first case, each alters one of the four compared fields of the announcement and
  // leaves the id alone, so the same receipt is found and has to refuse.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IncomingInfo again = info;
    c.change(again);
    EXPECT_EQ(code(r.prior(sender(), again)), c.answer);
  }
  // The announcement matches here, so the refusal comes from the sender alone, and it must not
  // tell the other device the status.
  EXPECT_EQ(code(r.prior(sender("sender-b"), info)), codes::authentication);
  EXPECT_EQ(code(r.status(sender("sender-b"), kId)), codes::authentication);
  EXPECT_EQ(code(r.status(sender(), "1b4e28ba-2fa1-4d2b-883f-0016d3cca427")), "unknown");

  // The whole body again: its receipt answers, nothing is written.
  const auto written = fs::last_write_time(device_.folder() / (kId + ".receipt"));
  // The unchanged file time below shows that the answer came from the receipt and that it was not
  // written again.
  EXPECT_EQ(code(receive(r, body, info)), "pending");
  EXPECT_EQ(fs::last_write_time(device_.folder() / (kId + ".receipt")), written);
  const Bytes other = bytes_of(R"({"kind":"tessaline-project","project":{"designName":"Other"}})");
  // info_of uses the same id by default, so a valid but different body meets the existing receipt
  // and is refused by its digest.
  EXPECT_EQ(code(receive(r, other, info_of(other))), codes::protocol);

  Receipt opened = **stored;
  // Stands in for the user opening the document; a resend must then report the new status, not the
  // pending one it first got.
  opened.status = kOpened;
  ASSERT_TRUE(store().write_receipt(opened));
  EXPECT_EQ(code(r.prior(sender(), info)), "opened");
  EXPECT_EQ(code(r.status(sender(), kId)), "opened");
}

TEST_F(ReceiverTest, BodiesThatFailTheirChecksLeaveNothing) {
  const Bytes project = bytes_of(kProject);
  // The byte 0xe9 starts a multi-byte sequence in UTF-8, but a quote follows it, so the text is
  // malformed although its length and digest are right.
  const Bytes latin1 = {'{', '"', 0xe9, '"', ':', '1', '}'};
  const Bytes stitch = bytes_of(R"({"kind":"loomquill-stitchdoc","name":"B","blocks":[]})");
  auto sealed_stitch =
      document_codec::seal(device_.service.host.storage.keyring(), document_codec::Kind::stitch, stitch, std::nullopt);
  struct Case {
    const char* name;
    Bytes body;
    IncomingInfo info;
    const char* code;
  } cases[] = {
      {"digest differs", project,
       [&] {
         auto i = info_of(project);
         i.digest = std::string(64, '0');
         return i;
       }(),
       codes::protocol},
      {"not UTF-8", latin1, info_of(latin1), codes::document},
      {"no project", stitch, info_of(stitch), codes::document},
      {"container of another kind", *sealed_stitch,
       [&] {
         auto i = info_of(*sealed_stitch);
         i.encoding.reset();
         return i;
       }(),
       codes::document},
      {"no UUID", project, info_of(project, "not-a-uuid"), codes::limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code(receive(c.body, c.info)), c.code);
    // Looked at after every case, so that a leftover file is reported under the case that made it.
    EXPECT_TRUE(fs::is_empty(device_.folder()));
  }
  // A sealed container sent as it is (no encoding) is kept byte for byte.
  auto sealed = document_codec::seal(device_.service.host.storage.keyring(), document_codec::Kind::project, project,
                                     std::nullopt);
  auto info = info_of(*sealed);
  // Without an encoding the receiver takes the bytes as a finished container, so size and digest
  // have to describe the container, as info_of computed them.
  info.encoding.reset();
  EXPECT_EQ(code(receive(*sealed, info)), "pending");
  EXPECT_EQ(**protected_documents::read_file(device_.folder() / (kId + ".document")), *sealed);
}

TEST_F(ReceiverTest, RefusesTheThirtyThirdPendingAndTheByteBudget) {
  Store s = store();
  std::vector<std::string> ids;
  for (int i = 0; i < 32; ++i) {
    ids.push_back(util::random_uuid());
    // The receipts are written directly, without documents, because admission counts receipts and
    // their announced sizes alone.
    ASSERT_TRUE(s.write_receipt({{ids.back(), "project", 10, std::string(64, 'a'), "json-v1"}, "x", kPending, 1}));
  }
  const Bytes body = bytes_of(kProject);
  EXPECT_EQ(code(receive(body, info_of(body))), codes::limit);
  // An opened transfer no longer counts, so 31 remain unfinished and the same body now fits.
  ASSERT_TRUE(s.write_receipt({{ids[0], "project", 10, std::string(64, 'a'), "json-v1"}, "x", kOpened, 1}));
  EXPECT_EQ(code(receive(body, info_of(body))), "pending");

  // Three unfinished 128 MiB transfers leave less than 128 MiB.
  for (std::size_t i = 1; i < ids.size(); ++i) s.remove(ids[i], kReceiptExtension);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.write_receipt(
        {{util::random_uuid(), "project", lan_transfer::kMaxDocumentBytes, std::string(64, 'a'), "json-v1"},
         "x",
         kPending,
         1}));
  }
  IncomingInfo big = info_of(body, util::random_uuid());
  // This is one byte more than the three large receipts leave, each counted with 256 bytes of
  // overhead. The size need not match the body, since admission refuses before any byte is read.
  big.size = kMaxUnfinishedBytes - kUnfinishedOverhead - 3 * (lan_transfer::kMaxDocumentBytes + 256) + 1;
  EXPECT_EQ(code(receive(body, big)), codes::limit);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t memory_field(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::uint64_t kib = 0;
  // Reads word by word until the name with its colon turns up, then takes the number behind it:
  // "VmRSS: 2048 kB" gives 2,097,152. A field that is not found gives 0.
  while (status >> key) {
    if (key == name + ":" && status >> kib) return kib * 1024;
  }
  return 0;
}

// make bench: the receiver's peak memory while it takes a 100 MiB project,
// beyond what the process held before, as a multiple of the document (target
// under 3). The test suites skip it.
TEST_F(ReceiverTest, BenchPeakMemoryOfAHundredMebibyteReceive) {
  if (!std::getenv("TESSALINE_BENCH")) GTEST_SKIP() << "a benchmark: TESSALINE_BENCH=1 runs it";
  Bytes body = bytes_of(testing::dense_project(100u << 20));
  const IncomingInfo info = info_of(body);
  // The body is moved, not copied, so the process holds it once, and that copy is already part of
  // the memory measured as before.
  Reader reader(std::move(body));
  IncomingTransfer transfer{info, sender(), reader};
  Receiver r(device_.service, run());
  // Resets the peak to what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::uint64_t before = memory_field("VmRSS");
  ASSERT_EQ(code(r.receive(transfer)), "pending");
  // Only the growth counts: a peak 200 MiB above the start for a 100 MiB document gives 2.0.
  const double ratio = static_cast<double>(memory_field("VmHWM") - before) / static_cast<double>(info.size);
  std::printf("hand-off receive of %.1f MiB: peak memory %.2f times the document\n",
              static_cast<double>(info.size) / (1 << 20), ratio);
  RecordProperty("peak_ratio", std::to_string(ratio));
  EXPECT_LT(ratio, 3.0);
}

TEST_F(ReceiverTest, StopsAtTheNextChunkWhenTheServiceMovesOn) {
  // In chunks of 64 KiB this makes 1,600 reads. The digest is false, so a receiver that read to
  // the end would answer with the protocol code instead of the expected ones.
  constexpr std::size_t kSize = 100u << 20;
  Bytes body(kSize, 'x');
  IncomingInfo info{kId, "project", kSize, std::string(64, 'a'), "json-v1"};
  {
    SCOPED_TRACE("generation bump");
    Receiver r(device_.service, run());
    Reader reader(body);
    reader.each = [&](std::size_t reads) {
      // The hook runs before the read, so 9 reads are done when the service is suspended. The
      // tenth still completes, and the generation test ahead of the eleventh stops the loop, hence
      // 10 reads.
      if (reads == 9) device_.service.state->suspend();
    };
    IncomingTransfer transfer{info, sender(), reader};
    EXPECT_EQ(code(r.receive(transfer)), codes::cancelled);
    EXPECT_EQ(reader.reads, 10u);
  }
  struct Case {
    const char* name;
    std::uint64_t lifetime;
    std::function<void()> change;
    const char* code;
  } cases[] = {
      {"vault switched off", 3600, [&] { device_.account->enabled = false; }, codes::account},
      {"membership expires", 1, [] {}, codes::unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Receiver r(device_.service, run(c.lifetime));
    Reader reader(body);
    auto changed = std::chrono::steady_clock::now();
    reader.each = [&](std::size_t reads) {
      // At 2 ms or more a read the whole body takes over 3 seconds, so the recheck after one
      // second falls in the middle of it.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (reads == 100) {
        c.change();
        changed = std::chrono::steady_clock::now();
      }
    };
    IncomingTransfer transfer{info, sender(), reader};
    EXPECT_EQ(code(r.receive(transfer)), c.code);
    // A change in the vault is noticed at the next recheck, about a second later at most, plus
    // some slack. Expiry has the wider bound because it is counted in whole seconds and then also
    // waits for a recheck.
    EXPECT_LT(std::chrono::steady_clock::now() - changed, std::chrono::milliseconds(c.lifetime == 1 ? 2500 : 1200));
    EXPECT_TRUE(fs::is_empty(device_.folder()));
    // Undoes the vault case so that the expiry case starts with hand-off on.
    device_.account->enabled = true;
  }
}

// The nth step of atomic writes kills the process, as kill -9 would.
std::atomic<int> g_steps_left{0};
util::Fault kill_at_step(util::WriteStep) {
  // The counter is lowered before it is compared, so a start value of 5 lets four steps pass and
  // kills at the fifth.
  if (--g_steps_left == 0) std::raise(SIGKILL);
  return util::Fault::none;
}

TEST_F(ReceiverTest, ACrashBetweenWritesIsMendedByTheStartUpPurge) {
  // The fast style forks at the statement itself, so the child writes into this fixture's folder
  // and the parent can look at what it left.
  GTEST_FLAG_SET(death_test_style, "fast");
  const Bytes body = bytes_of(kProject);
  const std::string second = "1b4e28ba-2fa1-4d2b-883f-0016d3cca427";
  // Each atomic write has four steps: the receipt's create is step 5, the
  // marker's step 9.
  for (auto [id, step] : {std::pair{kId, 5}, std::pair{second, 9}}) {
    // Steps 1 to 4 write the document, 5 to 8 the receipt and 9 to 12 the marker. The hook is set
    // inside the child, so the parent's own writes further down are not hit.
    EXPECT_EXIT(
        {
          g_steps_left = step;
          util::set_fault_hook(kill_at_step);
          (void)receive(body, info_of(body, id));
        },
        ::testing::KilledBySignal(SIGKILL), "");
  }
  EXPECT_TRUE(exists(kId, kDocumentExtension));
  EXPECT_FALSE(exists(kId, kReceiptExtension));
  EXPECT_TRUE(exists(second, kReceiptExtension));
  EXPECT_FALSE(exists(second, kPendingExtension));

  // The first purge removes the temporary files and restores the missing marker, but leaves the
  // document without a receipt, which is still fresh.
  ASSERT_TRUE(store().start_up_purge());
  for (const auto& entry : fs::directory_iterator(device_.folder())) {
    EXPECT_FALSE(util::is_temporary_name(entry.path().filename().string())) << "the killed writer's file is gone";
  }
  EXPECT_TRUE(exists(kId, kDocumentExtension)) << "a fresh orphan may still be written";
  EXPECT_TRUE(exists(second, kPendingExtension));
  // Setting the file time back 25 hours makes the orphan old enough to go, without waiting. The
  // second document stays because it has a receipt.
  fs::last_write_time(device_.folder() / (kId + ".document"),
                      fs::file_time_type::clock::now() - std::chrono::hours(25));
  ASSERT_TRUE(store().start_up_purge());
  EXPECT_FALSE(exists(kId, kDocumentExtension));
  EXPECT_TRUE(exists(second, kDocumentExtension));
}

TEST_F(ReceiverTest, ADamagedReceiptDoesNotStopTheNextTransfer) {
  // Called for the effect of opening the store, as std::ofstream creates no folder for the files
  // below.
  store();
  std::ofstream(device_.folder() / "1b4e28ba-2fa1-4d2b-883f-0016d3cca427.receipt") << "damaged";
  std::ofstream(device_.folder() / "1b4e28ba-2fa1-4d2b-883f-0016d3cca427.pending") << "";
  const Bytes body = bytes_of(kProject);
  // Listing the receipts meets the damaged one during admission. It has to be set aside together
  // with its marker, and the new transfer goes on as if it were not there.
  EXPECT_EQ(code(receive(body, info_of(body))), "pending");
  EXPECT_TRUE(fs::exists(device_.folder() / kDamagedFolder / "1b4e28ba-2fa1-4d2b-883f-0016d3cca427.receipt"));
  EXPECT_TRUE(fs::exists(device_.folder() / kDamagedFolder / "1b4e28ba-2fa1-4d2b-883f-0016d3cca427.pending"));
}

}  // namespace
}  // namespace handoff
