// Two devices of one account in this process, each with its own service,
// folders and node on loopback: A sends, B receives.
#include "app/handoff/transfers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/commands/registrations.h"
#include "app/document_recovery/document_recovery.h"
#include "app/handoff/enrolment.h"
#include "app/handoff/store.h"
#include "app/handoff/test_support.h"
#include "app/protected_documents/prepared_documents.h"

namespace handoff {
namespace {

using nlohmann::json;
using testing::Device;
using testing::kProject;

// Differs from kProject in content but is just as valid, so a refused resend can only come from
// the bytes not matching the first attempt.
const std::string kOtherProject = R"({"kind":"tessaline-project","project":{"designName":"Other","objects":[]}})";

// Folds a result into one string so that success and failure compare in a single EXPECT_EQ. A
// string result gives its own value, so status() can be compared with "pending" or "opened"
// directly; other types give "ok", and a failure gives its code.
template <typename T>
std::string code(const Result<T>& r) {
  if (r) {
    if constexpr (std::is_same_v<T, std::string>) return *r;
    else return "ok";
  }
  return r.error().code;
}

class TransfersTest : public ::testing::Test {
 protected:
  TransfersTest() : a_(issuer_, "a", testing::kDeviceKeyIdA), b_(issuer_, "b", testing::kDeviceKeyIdB) {}

  // Each test starts with both services configured and A already seeing B. Both must be on before
  // find can succeed, and a failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(configure(a_.service, true).ok());
    ASSERT_TRUE(configure(b_.service, true).ok());
    ASSERT_TRUE(a_.find(b_)) << "A does not see B";
  }

  // Prepares in A's storage, so the id answered is meant for sends from a_.service. The result is
  // used unchecked, which makes a document that can be prepared a precondition.
  std::string prepare(const std::string& json) {
    auto prepared = protected_documents::document_prepare(a_.service.host.storage, document_codec::Kind::project, json,
                                                          std::nullopt);
    return prepared->document_id;
  }
  // Saves the received tab into B's recovery slot, as the page does.
  void save_tab_on_b(const std::string& tab_id) {
    document_recovery::Recovery recovery;
    const auto& storage = b_.service.host.storage;
    // A slot write takes three steps in this order: begin yields the generation token,
    // accept_write admits the write under that token, and finish_write stores the session text.
    auto generation = recovery.begin(storage);
    auto write = recovery.accept_write(kProjectSlot, generation.token, 1);
    // The tab carries the id that pending() announced, which is how ack can recognise the transfer
    // in the slot.
    const json session = {{"version", 2}, {"tabs", {{{"id", tab_id}, {"project", kProject}}}}, {"activeId", tab_id}};
    ASSERT_TRUE(recovery.finish_write(storage, **write, session.dump()).value());
  }
  bool outbound(const std::string& id) { return fs::exists(a_.folder() / (id + ".outbound")); }
  bool on_b(const std::string& id, const char* extension) { return fs::exists(b_.folder() / (id + "." + extension)); }

  // Declared before the devices because both are constructed from it; members are built in this
  // order and destroyed in reverse, so it outlives them.
  testing::Issuer issuer_;
  Device a_;
  Device b_;
};

// The cases run in order on one device and each builds on the state the previous one left, so they
// cannot be reordered or run singly.
TEST_F(TransfersTest, CommandsFollowTheServiceState) {
  testing::Device fresh(issuer_, "fresh", testing::kDeviceKeyIdA);
  struct Case {
    const char* name;
    std::function<void()> enter;
    const char* code;
  } cases[] = {
      {"never configured", [] {}, codes::authentication},
      {"running", [&] { ASSERT_TRUE(configure(fresh.service, true).ok()); }, "ok"},
      {"receiver inactive", [&] { fresh.account->enabled = false; }, codes::account},
      {"suspended",
       [&] {
         // The account is enabled again first; otherwise the account code from the previous case
         // could hide the suspension.
         fresh.account->enabled = true;
         fresh.service.state->suspend();
       },
       codes::unavailable},
      {"membership expired while the node runs",
       [&] {
         // A stored membership that lives two seconds: configure takes it
         // as it is, and the case waits on the clock until it has passed.
         testing::store_membership(*fresh.account, issuer_, lan_transfer::now(), 2);
         auto on = configure(fresh.service, true);
         ASSERT_TRUE(on.ok()) << on.error().code;
         // Shows that the membership still counts before the wait, so the failure afterwards comes
         // from the clock passing expiresAt and not from configure.
         ASSERT_TRUE(fresh.service.state->current().ok());
         const auto expires_at = (*on)["expiresAt"].get<std::uint64_t>();
         while (lan_transfer::now() < expires_at) std::this_thread::sleep_for(std::chrono::milliseconds(20));
       },
       codes::authentication},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.enter();
    EXPECT_EQ(code(peers(fresh.service)), c.code);
    EXPECT_EQ(code(pending(fresh.service)), c.code);
    // Reading a random id separates two answers: with the service running the id is simply not
    // pending, so the document code comes back, while in the other states the state's own code
    // comes first. The std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(code(read(fresh.service, util::random_uuid())), c.code == std::string("ok") ? codes::document : c.code);
  }
}

TEST_F(TransfersTest, AtMostFourSendsAndNoIdTwice) {
  State& state = *a_.service.state;
  std::vector<std::string> ids;
  // Takes all four places directly on the state, without real transfers, so they stay taken until
  // finish_send.
  for (int i = 0; i < 4; ++i) {
    ids.push_back(util::random_uuid());
    ASSERT_TRUE(state.start_send(ids.back()).ok());
  }
  EXPECT_EQ(state.start_send(util::random_uuid()).error().code, codes::busy);
  // Frees one place, leaving three sends running. The busy answer on the next line is therefore
  // due to ids[0] still running and not to the limit.
  state.finish_send(ids[3]);
  EXPECT_EQ(code(send(a_.service, b_.id(), prepare(kProject), ids[0])), codes::busy);
  // An id can be started again once its earlier send has finished; the flag handed out here is the
  // one that cancel must raise.
  auto flag = state.start_send(ids[3]);
  ASSERT_TRUE(flag.ok());
  cancel(a_.service, ids[3]);
  cancel(a_.service, util::random_uuid());  // an unknown id is no error
  EXPECT_TRUE((*flag)->load());
}

TEST_F(TransfersTest, SendOpenAcknowledge) {
  const std::string id = util::random_uuid();
  auto sent = send(a_.service, b_.id(), prepare(kProject), id);
  ASSERT_TRUE(sent.ok()) << sent.error().code;
  EXPECT_EQ((*sent)["status"], "pending");
  EXPECT_EQ((*sent)["transfer"]["encoding"], "json-v1");
  // The size counts the bytes of the JSON text as it was prepared.
  EXPECT_EQ((*sent)["transfer"]["size"], kProject.size());
  EXPECT_TRUE(outbound(id)) << "kept while pending";
  auto listed = peers(a_.service);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["name"], "Linux \u00B7 Devic");
  EXPECT_EQ((*listed)[0]["documentTransport"], 2);

  auto waiting = pending(b_.service);
  ASSERT_TRUE(waiting.ok());
  // The tab id is computed from B's scope and the transfer id, so the test can work out on its own
  // what pending() should list.
  const std::string tab = tab_id(b_.service.state->current()->scope, id);
  EXPECT_EQ(*waiting, json::parse(R"([{"id":")" + id + R"(","kind":"project","tabId":")" + tab + R"("}])"));
  auto body = read(b_.service, id);
  ASSERT_TRUE(body.ok()) << body.error().code;
  EXPECT_EQ(std::string(body->begin(), body->end()), kProject);

  // Before the page saved the tab, nothing changes.
  EXPECT_EQ(code(ack(b_.service, id)), codes::storage);
  // The refused ack must leave both files, or the document would be lost before the page has
  // stored it.
  EXPECT_TRUE(on_b(id, kPendingExtension) && on_b(id, kDocumentExtension));
  EXPECT_EQ(code(status(a_.service, b_.id(), id)), "pending");
  save_tab_on_b(tab);
  EXPECT_EQ(code(ack(b_.service, id)), "ok");
  EXPECT_EQ(code(ack(b_.service, id)), "ok") << "again while the tab is in the slot";
  EXPECT_FALSE(on_b(id, kPendingExtension) || on_b(id, kDocumentExtension));
  // The receipt outlives the marker and the document. Its opened status is what remains to answer
  // A's later status query and a resend under the same id.
  EXPECT_EQ((*Store::open(b_.service.host.storage, b_.service.state->current()->scope)->read_receipt(id))->status,
            kOpened);
  EXPECT_EQ(code(read(b_.service, id)), codes::document);
  EXPECT_EQ(pending(b_.service)->size(), 0u);

  // This query also has an effect on A: learning "opened" is what removes the outbound copy
  // checked next.
  EXPECT_EQ(code(status(a_.service, b_.id(), id)), "opened");
  EXPECT_FALSE(outbound(id)) << "gone once opened";

  // Sent again under the same id, the peer answers "opened" at once.
  auto resent = send(a_.service, b_.id(), prepare(kProject), id);
  ASSERT_TRUE(resent.ok()) << resent.error().code;
  EXPECT_EQ((*resent)["status"], "opened");
  EXPECT_FALSE(outbound(id)) << "a send answered \"opened\" keeps no copy";
}

TEST_F(TransfersTest, ARetryMustSendTheFirstAttemptsDocument) {
  const std::string id = util::random_uuid();
  ASSERT_EQ((*send(a_.service, b_.id(), prepare(kProject), id))["status"], "pending");
  // The same document prepared again: the receiver recognises the resend.
  auto again = send(a_.service, b_.id(), prepare(kProject), id);
  // Preparing again is a separate prepare call, so the match rests on the content and not on
  // reusing the first prepared document.
  ASSERT_TRUE(again.ok()) << again.error().code;
  EXPECT_EQ((*again)["status"], "pending");
  EXPECT_EQ(code(send(a_.service, b_.id(), prepare(kOtherProject), id)), codes::protocol);
  // Another transfer id is a new copy.
  EXPECT_EQ((*send(a_.service, b_.id(), prepare(kOtherProject), util::random_uuid()))["status"], "pending");
  // Three sends were accepted but only two transfers wait: the resend under the first id added
  // none, and neither did the refused document.
  EXPECT_EQ(pending(b_.service)->size(), 2u);
}

TEST_F(TransfersTest, PendingListsThirtyTwoAndDropsStaleMarkers) {
  // Opened on B's own storage and scope, so files written here are the ones pending(b_.service)
  // looks at.
  Store store = *Store::open(b_.service.host.storage, b_.service.state->current()->scope);
  std::vector<std::string> ids;
  // One more than kMaxPendingListed. Only a receipt and a marker are written for each id, so the
  // listing is shown to work without the document itself.
  for (int i = 0; i < 33; ++i) {
    ids.push_back(util::random_uuid());
    ASSERT_TRUE(store.write_receipt({{ids.back(), "stitch", 10, std::string(64, 'a'), "json-v1"}, "x", kPending, 1}));
    ASSERT_TRUE(store.write(ids.back(), kPendingExtension, {}));
  }
  EXPECT_EQ(pending(b_.service)->size(), kMaxPendingListed);

  // Clears all markers so that the second half starts from an empty listing; the receipts stay.
  for (const auto& id : ids) store.remove(id, kPendingExtension);
  const std::string opened = ids[0];
  // An opened receipt beside a marker is the stale state: the transfer was acknowledged but its
  // marker is still there.
  ASSERT_TRUE(store.write_receipt({{opened, "stitch", 10, std::string(64, 'a'), "json-v1"}, "x", kOpened, 1}));
  ASSERT_TRUE(store.write(opened, kPendingExtension, {}));
  // The stem is no transfer id. Such a marker is not listed and ends up in the damaged folder,
  // whereas the stale one is deleted and keeps its receipt.
  std::ofstream(b_.folder() / "not-a-transfer.pending") << "";
  EXPECT_EQ(pending(b_.service)->size(), 0u);
  EXPECT_FALSE(on_b(opened, kPendingExtension));
  EXPECT_TRUE(on_b(opened, kReceiptExtension));
  EXPECT_TRUE(fs::exists(b_.folder() / kDamagedFolder / "not-a-transfer.pending"));
}

// make bench: a 100 MiB project from the send on A to "pending" on B (target
// under 2 s). The test suites skip it: it moves 200 MiB through two nodes.
TEST_F(TransfersTest, BenchHundredMebibytesToPending) {
  // Only the variable's presence counts, so any value runs the benchmark, even "0".
  if (!std::getenv("TESSALINE_BENCH")) GTEST_SKIP() << "a benchmark: TESSALINE_BENCH=1 runs it";
  const std::string big = testing::dense_project(100u << 20);
  // Prepared once, outside the timed part; each run then sends it under a new transfer id so that
  // none is treated as a resend.
  const std::string document = prepare(big);

  std::vector<double> took;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    auto sent = send(a_.service, b_.id(), document, util::random_uuid());
    took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ASSERT_TRUE(sent.ok()) << sent.error().code;
    ASSERT_EQ((*sent)["status"], "pending");
  }
  // After sorting three runs, index 0 is the fastest, 1 the median and 2 the slowest; the fixed
  // indexes below depend on there being three.
  std::ranges::sort(took);
  std::printf("hand-off of %.1f MiB to pending: median %.2f s (fastest %.2f, slowest %.2f)\n",
              static_cast<double>(big.size()) / (1 << 20), took[1], took[0], took[2]);
  RecordProperty("median_s", std::to_string(took[1]));
}

TEST(HandoffCommands, OnlyTheMainWindowConfigures) {
  const commands::Registry registry = commands::register_all_commands();
  const std::string body = R"({"enabled":true,"visible":true})";
  // The body is a valid request and only the caller differs, "help" instead of "main", so the
  // refusal comes from the window and not from the arguments.
  commands::Call call{"handoff_configure", "help", "application/json", {}, {body.begin(), body.end()}};
  auto reply = (*registry.find("handoff_configure"))(call);
  EXPECT_EQ(reply.error().code, codes::unavailable);
}

}  // namespace
}  // namespace handoff
