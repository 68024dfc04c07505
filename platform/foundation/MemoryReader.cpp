/*
 * Computes memory sizes from sysconf page counts, unless a pinned pair is set, which both readers
 * look for first under the mutex.
 */
#include "platform/foundation/MemoryReader.h"

#include <unistd.h>

#include <limits>

namespace ovra::platform {

MemoryReader& MemoryReader::shared() {
  static MemoryReader instance;
  return instance;
}

std::int64_t MemoryReader::bytesOfPages(long long pages, long long pageSize) {
  // sysconf signals failure with -1, so a failed read of either factor ends here.
  if (pages < 0 || pageSize < 0) return -1;
  // Dividing the limit keeps the check itself from overflowing: with 4096-byte pages, 2^51 pages
  // or more give -1.
  if (pageSize != 0 && pages > std::numeric_limits<std::int64_t>::max() / pageSize) return -1;
  return static_cast<std::int64_t>(pages) * pageSize;
}

std::int64_t MemoryReader::totalBytes() const {
  {
    std::lock_guard lock(mutex_);
    if (pinned_) return pinned_->total;
  }
  return bytesOfPages(sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE));
}

std::int64_t MemoryReader::freeBytes() const {
  {
    std::lock_guard lock(mutex_);
    if (pinned_) return pinned_->free;
  }
  return bytesOfPages(sysconf(_SC_AVPHYS_PAGES), sysconf(_SC_PAGESIZE));
}

void MemoryReader::pinForTesting(std::int64_t totalBytes, std::int64_t freeBytes) {
  std::lock_guard lock(mutex_);
  pinned_ = Pinned{totalBytes, freeBytes};
}

void MemoryReader::resetForTesting() {
  std::lock_guard lock(mutex_);
  pinned_.reset();
}

}  // namespace ovra::platform
