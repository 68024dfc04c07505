// How much physical memory the machine has and how much is free, for code that sizes its
// caches by the device (physical-memory and virtual-memory statistics).
// Values are bytes; -1 when the system does not tell. Tests pin the figures.
//
//   const std::int64_t free = MemoryReader::shared().freeBytes();
//   if (free > 0) budget = std::min(budget, free / 2);
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace ovra::platform {

class MemoryReader {
 public:
  static MemoryReader& shared();

  // Physical memory of the machine, or -1.
  std::int64_t totalBytes() const;
  // Free page count times the page size, or -1 when either cannot be read.
  std::int64_t freeBytes() const;

  // pages × pageSize, -1 when either is negative or the product would overflow.
  static std::int64_t bytesOfPages(long long pages, long long pageSize);

  // Answers these figures until resetForTesting (-1 stands for "unreadable").
  void pinForTesting(std::int64_t totalBytes, std::int64_t freeBytes);
  void resetForTesting();

 private:
  MemoryReader() = default;
  struct Pinned {
    std::int64_t total;
    std::int64_t free;
  };
  mutable std::mutex mutex_;
  std::optional<Pinned> pinned_;
};

}  // namespace ovra::platform
