/*
 * Tests the argument filter, the queue with its event, the command that drains it, and the INF
 * companion rule through the real read_opened_file(). Queue and hand-over marks are shared by the
 * whole process, so tests that look at the queue empty it first, and paths once handed over stay
 * readable for the tests that follow.
 */
#include "app/opened_files/opened_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "app/known_paths/known_paths.h"
#include "app/opened_files/commands.h"

namespace opened_files {
namespace {

// Keeps each event with its payload in order of arrival, so a test can check both how many were
// sent and what they carried.
struct RecordedEvents final : events::EventSink {
  void emit(std::string_view event, const nlohmann::json& payload) override {
    sent.push_back({{"event", event}, {"payload", payload}});
  }
  std::vector<nlohmann::json> sent;
};

using Texts = std::vector<std::string>;

TEST(OpenedPaths, FiltersTheArgumentList) {
  EXPECT_EQ(opened_paths({"/usr/bin/tessaline"}), Texts{});
  EXPECT_EQ(opened_paths({}), Texts{});
  // "-x.dst" is dropped for its dash although the extension fits, and "missing/dir.svg" is kept
  // because the filter never looks at the disk.
  EXPECT_EQ(opened_paths({"prog", "--open=a.kiv", "-x.dst", "Design.KIV", "photo.JPEG", "/tmp/a.b.dst", "notes.txt",
                          "README", "archive.kiv.bak", "rel/b.dst", "missing/dir.svg"}),
            (Texts{"Design.KIV", "photo.JPEG", "/tmp/a.b.dst", "rel/b.dst", "missing/dir.svg"}));
  // The first argument is the program even when it looks like a design.
  EXPECT_EQ(opened_paths({"a.kiv", "b.kiv"}), Texts{"b.kiv"});
}

TEST(OpenedFilesQueue, QueuesOnceAnnouncesEveryHandOver) {
  (void)take_opened_files();
  RecordedEvents events;
  hand_over_files(events, {});
  EXPECT_TRUE(events.sent.empty());

  hand_over_files(events, {"/a.kiv", "/b.dst"});
  hand_over_files(events, {"/b.dst", "/a/./c.kiv", "/a/c.kiv"});
  ASSERT_EQ(events.sent.size(), 2u);
  EXPECT_EQ(events.sent[1]["event"], "open-files");
  // The payload repeats "/b.dst" although it was already waiting: the event carries the list as
  // handed over, not just what was new in the queue.
  EXPECT_EQ(events.sent[1]["payload"], nlohmann::json({"/b.dst", "/a/./c.kiv", "/a/c.kiv"}));
  // "/a/./c.kiv" and "/a/c.kiv" both wait, because the queue compares bytes.
  EXPECT_EQ(take_opened_files(), (Texts{"/a.kiv", "/b.dst", "/a/./c.kiv", "/a/c.kiv"}));
  EXPECT_EQ(take_opened_files(), Texts{});

  // After a drain the same path is queued and opened again.
  hand_over_files(events, {"/a.kiv"});
  EXPECT_EQ(take_opened_files(), Texts{"/a.kiv"});
  EXPECT_TRUE(was_handed_over("/a.kiv"));
  // This spelling was never handed over; it matches since the set compares path keys, unlike the
  // queue.
  EXPECT_TRUE(was_handed_over("/a//c.kiv"));
  EXPECT_FALSE(was_handed_over("/never.kiv"));
}

TEST(OpenedFilesCommand, DrainsTheQueue) {
  (void)take_opened_files();
  RecordedEvents events;
  hand_over_files(events, {"/x.svg", "/y.png"});
  commands::Registry registry;
  register_commands(registry);
  commands::Call call;
  call.name = "opened_files";
  auto reply = (*registry.find("opened_files"))(call);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->json(), nlohmann::json({"/x.svg", "/y.png"}));
  // An empty queue must answer an empty array, not null.
  EXPECT_EQ((*registry.find("opened_files"))(call)->json(), nlohmann::json::array());
}

// The INF beside a DST or EXP opened by path was refused as neither
// chosen nor openable, so its thread colours were silently lost.
TEST(InfCompanion, ReadsOnlyTheSameStemInfBesideAGivenDstOrExp) {
  namespace fs = std::filesystem;
  // A random folder name keeps the files and the lasting hand-over marks of different runs and
  // tests apart.
  const fs::path dir = fs::temp_directory_path() / ("inf-companion-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  auto write = [&](const char* name) {
    std::ofstream(dir / name) << "0123456789abcdef";
    return dir / name;
  };
  RecordedEvents events;
  // The PES is handed over too, to show that its INF stays refused: only DST and EXP have a
  // companion.
  hand_over_files(events, {write("rose.DST").string(), write("tulip.pes").string()});
  // These files exist, so their refusals come from the rules and not from a missing file.
  for (const char* name : {"rose.INF", "tulip.inf", "other.inf", "rose.txt", "rose.Inf"}) write(name);
  (void)take_opened_files();

  struct Case {
    const char* name;
    bool readable;
  };
  // "rose.INF" passes because "rose.DST" is among the spellings tried. "rose.inf" has an accepted
  // ending but was not written, so where letter case matters its canonical path fails; "rose.Inf"
  // exists, but mixed case is not an accepted ending.
  for (const Case& c : {Case{"rose.INF", true}, Case{"rose.inf", false}, Case{"rose.Inf", false},
                        Case{"tulip.inf", false}, Case{"other.inf", false}, Case{"rose.txt", false}}) {
    SCOPED_TRACE(c.name);
    auto read = known_paths::read_opened_file((dir / c.name).string());
    EXPECT_EQ(static_cast<bool>(read), c.readable);
    if (read) EXPECT_EQ(read->size(), 16u);
  }
  // Read, but not made known: it opens nothing by itself later.
  EXPECT_FALSE(known_paths::is_known_path(fs::canonical(dir / "rose.INF")));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace opened_files
