/*
 * Checks the figures for total and free memory, where -1 stands for unreadable. The reader is one
 * shared object that tests can pin to fixed figures, so a test that needs real ones resets it
 * first.
 */
#include "platform/foundation/MemoryReader.h"

#include <gtest/gtest.h>

#include <limits>

namespace ovra::platform {
namespace {

TEST(MemoryReader, ReadsTheMachinesMemory) {
  MemoryReader& reader = MemoryReader::shared();
  reader.resetForTesting();
  const std::int64_t total = reader.totalBytes();
  const std::int64_t free = reader.freeBytes();
  // Linux answers both; free memory never exceeds what the machine has.
  ASSERT_GT(total, 0);
  ASSERT_GE(free, 0);
  EXPECT_LE(free, total);
}

TEST(MemoryReader, PagesTimesPageSizeIsMinusOneWhenEitherIsUnreadable) {
  struct Case {
    long long pages;
    long long pageSize;
    std::int64_t bytes;
  };
  const long long big = std::numeric_limits<long long>::max();
  // Zero pages is a valid reading and gives 0, not -1. The last product would overflow 64 bits, so
  // it too counts as unreadable.
  for (const Case& c : {Case{1000, 4096, 4096000}, Case{0, 4096, 0}, Case{-1, 4096, -1},
                        Case{1000, -1, -1}, Case{big, 4096, -1}}) {
    EXPECT_EQ(MemoryReader::bytesOfPages(c.pages, c.pageSize), c.bytes)
        << c.pages << " x " << c.pageSize;
  }
}

TEST(MemoryReader, PinnedFiguresStandInUntilReset) {
  MemoryReader& reader = MemoryReader::shared();
  // The pinned -1 is handed back as it is, which lets a test play an unreadable machine.
  reader.pinForTesting(-1, 123);
  EXPECT_EQ(reader.totalBytes(), -1);
  EXPECT_EQ(reader.freeBytes(), 123);
  reader.resetForTesting();
  EXPECT_GT(reader.totalBytes(), 0);
}

}  // namespace
}  // namespace ovra::platform
