#include "app/opened_files/opened_files.h"

#include <gtest/gtest.h>

#include "app/opened_files/commands.h"

namespace opened_files {
namespace {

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
  EXPECT_EQ(opened_paths({"prog", "--open=a.kiv", "-x.dst", "Design.KIV", "photo.JPEG", "/tmp/a.b.dst",
                          "notes.txt", "README", "archive.kiv.bak", "rel/b.dst", "missing/dir.svg"}),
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
  EXPECT_EQ(events.sent[1]["payload"], nlohmann::json({"/b.dst", "/a/./c.kiv", "/a/c.kiv"}));
  EXPECT_EQ(take_opened_files(), (Texts{"/a.kiv", "/b.dst", "/a/./c.kiv", "/a/c.kiv"}));
  EXPECT_EQ(take_opened_files(), Texts{});

  // After a drain the same path is queued and opened again.
  hand_over_files(events, {"/a.kiv"});
  EXPECT_EQ(take_opened_files(), Texts{"/a.kiv"});
  EXPECT_TRUE(was_handed_over("/a.kiv"));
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
  EXPECT_EQ((*registry.find("opened_files"))(call)->json(), nlohmann::json::array());
}

}  // namespace
}  // namespace opened_files
