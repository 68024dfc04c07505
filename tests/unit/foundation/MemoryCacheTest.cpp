/*
 * Pins down a keyed cache bounded by entry count and by total cost, which drops the entries unused
 * for longest. Both writes and reads count as use, and limits are applied at once, whether an
 * insert or a lowered limit breaks them. The remaining tests cover emptying on a memory warning
 * and use from several threads.
 */
#include "platform/foundation/MemoryCache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/AppLifecycle.h"

namespace ovra::platform {
namespace {

TEST(MemoryCache, CountLimitEvictsTheLeastRecentlyUsed) {
  MemoryCache<std::string, int> cache;
  cache.setCountLimit(2);
  cache.setObject("a", 1);
  cache.setObject("b", 2);
  ASSERT_TRUE(cache.objectForKey("a"));  // "b" is now the oldest use
  cache.setObject("c", 3);
  EXPECT_TRUE(cache.objectForKey("a"));
  EXPECT_FALSE(cache.objectForKey("b"));
  EXPECT_EQ(cache.objectForKey("c").value_or(0), 3);
  EXPECT_EQ(cache.count(), 2u);
}

TEST(MemoryCache, CostLimitEvictsUntilTheTotalFitsAndRefusesAnOversizeEntry) {
  MemoryCache<std::string, int> cache;
  cache.setTotalCostLimit(10);
  cache.setObject("a", 1, 4);
  cache.setObject("b", 2, 4);
  cache.setObject("c", 3, 4);  // 12 > 10: "a" goes
  EXPECT_FALSE(cache.objectForKey("a"));
  EXPECT_EQ(cache.totalCost(), 8u);
  // The total climbs from 8 to 19. Dropping "b" leaves 15 and dropping "c" leaves 11, still over
  // 10, so the new entry goes as well.
  cache.setObject("huge", 4, 11);
  EXPECT_FALSE(cache.objectForKey("huge"));
  EXPECT_EQ(cache.totalCost(), 0u) << "the oversize entry pushed every other out and itself";
}

TEST(MemoryCache, ReplacingAKeyReplacesItsCostAndLoweringALimitEvictsAtOnce) {
  MemoryCache<std::string, int> cache;
  cache.setObject("a", 1, 5);
  // The old cost of 5 is taken off before 3 is added; otherwise the total would be 8.
  cache.setObject("a", 2, 3);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.totalCost(), 3u);
  EXPECT_EQ(cache.objectForKey("a").value_or(0), 2);
  cache.setObject("b", 3);
  // "a" was used before "b" was added, so "a" is the one to go.
  cache.setCountLimit(1);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_TRUE(cache.objectForKey("b"));
  cache.removeObjectForKey("b");
  EXPECT_EQ(cache.count(), 0u);
}

TEST(MemoryCache, AMemoryWarningEmptiesCachesThatAskForIt) {
  MemoryCache<int, int> emptied;
  MemoryCache<int, int> kept(MemoryCache<int, int>::OnMemoryWarning::Keep);
  emptied.setObject(1, 1, 7);
  kept.setObject(1, 1);
  AppLifecycle::shared().didBecomeActive();
  EXPECT_EQ(emptied.count(), 1u) << "other events leave it alone";
  // The counts are read right after this call, so the cache has to be emptied before it returns.
  AppLifecycle::shared().didReceiveMemoryWarning();
  EXPECT_EQ(emptied.count(), 0u);
  EXPECT_EQ(emptied.totalCost(), 0u);
  EXPECT_EQ(kept.count(), 1u);
}

TEST(MemoryCache, ConcurrentWritersAndReadersKeepTheLimits) {
  MemoryCache<int, int> cache;
  cache.setCountLimit(50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 2000; ++i) {
        // Each thread has its own key range, 10000 apart with 2000 used, so no write replaces
        // another thread's entry.
        cache.setObject(t * 10000 + i, i, 1);
        (void)cache.objectForKey(t * 10000 + i / 2);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_LE(cache.count(), 50u);
  // Every entry costs 1, so the total must equal the count; a lost update to either would part
  // them.
  EXPECT_EQ(cache.totalCost(), cache.count());
}

}  // namespace
}  // namespace ovra::platform
