#include "engine/compile/run_caches.h"

#include <gtest/gtest.h>

#include <map>

namespace engine::compile {
namespace {

// A budget that records what the caches tell it.
class RecordingBudget : public CacheBudget {
 public:
  std::map<std::string, double> entries;
  void remember(const std::string& name, double bytes) override { entries[name] = bytes; }
  void forget(const std::string& name) override { entries.erase(name); }
};

TEST(RunCaches, EntriesRegisterWithTheBudgetAndLeaveWhenItDropsThem) {
  RecordingBudget budget;
  setCacheBudget(&budget);
  RunCache<Polylines> cache(2);
  cache.put("a", {{{0, 0}, {1, 0}}});
  ASSERT_EQ(budget.entries.size(), 1u);
  const std::string name = budget.entries.begin()->first;
  EXPECT_EQ(name, "runs:" + std::to_string(cache.serial()) + ":1");
  // A list of one list of two points: 24 + 8 + (24 + 2 x (8 + 96)), plus 2 per key character.
  EXPECT_EQ(budget.entries.begin()->second, 24 + 8 + 24 + 2 * 104 + 2);
  budget.entries.erase(name);  // the budget drops it, then disposes of it
  EXPECT_TRUE(dropCacheEntry(name));
  EXPECT_EQ(cache.get("a"), nullptr);
  EXPECT_FALSE(dropCacheEntry(name));

  // The cache's own limit drops the oldest entry and tells the budget.
  cache.put("b", {});
  cache.put("c", {});
  cache.get("b");  // b is now the most recent
  cache.put("d", {});
  EXPECT_EQ(cache.get("c"), nullptr);
  EXPECT_NE(cache.get("b"), nullptr);
  EXPECT_EQ(budget.entries.size(), 2u);
  setCacheBudget(nullptr);
}

TEST(RunCaches, CollectorsHoldWhatTheJobWrote) {
  RunCache<Polylines> cache(10);
  cache.put("a", {});
  cache.resetCollector();
  cache.put("b", {});
  cache.store("c", {});  // a seed entry is not collected again
  const auto collected = cache.collected();
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].first, "b");
  EXPECT_EQ(cache.size(), 3u);
}

TEST(LruCache, AValueHeavierThanTheLimitIsNotStored) {
  LruCache<int> cache(10, 100);
  cache.put("light", 1, 60);
  auto dropped = cache.put("heavy", 2, 101);
  EXPECT_FALSE(cache.contains("heavy"));
  ASSERT_EQ(dropped.size(), 1u);
  cache.put("second", 3, 60);  // over the weight: the oldest goes
  EXPECT_FALSE(cache.contains("light"));
  EXPECT_TRUE(cache.contains("second"));
}

}  // namespace
}  // namespace engine::compile
