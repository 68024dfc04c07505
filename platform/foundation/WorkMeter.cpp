/*
 * Keeps one process-wide atomic counter per kind of work. The public adders all go through add(),
 * which decides whether a count is taken, and snapshot() reads the totals. Nothing resets the
 * counters, so a single snapshot means little without an earlier one to subtract.
 */
#include "platform/foundation/WorkMeter.h"

#include <atomic>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {
namespace {

std::atomic<std::int64_t> gText{0};
std::atomic<std::int64_t> gPixels{0};
std::atomic<std::int64_t> gViews{0};
std::atomic<std::int64_t> gLayouts{0};
std::atomic<std::int64_t> gScanned{0};
std::atomic<std::int64_t> gRegexTime{0};
std::atomic<std::int64_t> gLines{0};

// Drops zero and negative counts. Relaxed order is enough because the counters guard no other
// data; being atomic, they can still be read from another thread.
void add(std::atomic<std::int64_t>& counter, std::int64_t count) {
  if (count <= 0 || !MainQueue::current().isMainThread()) return;
  counter.fetch_add(count, std::memory_order_relaxed);
}

}  // namespace

void WorkMeter::addTextCharacters(std::int64_t count) { add(gText, count); }
void WorkMeter::addDecodedPixels(std::int64_t count) { add(gPixels, count); }
void WorkMeter::addViewsMade(std::int64_t count) { add(gViews, count); }
void WorkMeter::addTextLayouts(std::int64_t count) { add(gLayouts, count); }
void WorkMeter::addTextScanned(std::int64_t count) { add(gScanned, count); }
void WorkMeter::addRegexTime(std::int64_t count) { add(gRegexTime, count); }
void WorkMeter::addLinesVisited(std::int64_t count) { add(gLines, count); }

WorkMeter::Counts WorkMeter::snapshot() {
  // The order must match the fields of Counts, as the values are assigned by position. Each is
  // loaded separately, so a snapshot taken while another thread adds may mix moments.
  return {gText.load(std::memory_order_relaxed),    gPixels.load(std::memory_order_relaxed),
          gViews.load(std::memory_order_relaxed),   gLayouts.load(std::memory_order_relaxed),
          gScanned.load(std::memory_order_relaxed), gRegexTime.load(std::memory_order_relaxed),
          gLines.load(std::memory_order_relaxed)};
}

}  // namespace ovra::platform
