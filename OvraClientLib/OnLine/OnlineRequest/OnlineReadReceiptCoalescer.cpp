/*
 * An entry in sessions_ marks a receipt in flight: request() adds it through send(), and ended()
 * removes it or sends again with the time gathered meanwhile.
 */
#include "OvraClientLib/OnLine/OnlineRequest/OnlineReadReceiptCoalescer.h"

#include <algorithm>
#include <utility>

namespace ovra {

void OnlineReadReceiptCoalescer::request(const std::string& mainUniqueId, std::int64_t readTime) {
  const platform::TimePoint now = platform::MainQueue::current().now();
  auto it = sessions_.find(mainUniqueId);
  if (it != sessions_.end() && now - it->second.sentAt > kStaleAfter) {
    sessions_.erase(it);
    it = sessions_.end();
  }
  if (it == sessions_.end()) {
    send(mainUniqueId, readTime);
    return;
  }
  it->second.waiting = true;
  // Keeps the highest time, not the last: with one receipt in flight, requests for 120 and then
  // 110 lead to one more carrying 120.
  it->second.latestReadTime = std::max(it->second.latestReadTime, readTime);
}

void OnlineReadReceiptCoalescer::send(const std::string& mainUniqueId, std::int64_t readTime) {
  // Each send has its own generation: a late end of a stale receipt frees nothing.
  const std::uint64_t generation = ++lastGeneration_;
  // Recorded before sender_ runs, because done may be called inside that call and ended() must
  // then find this generation.
  sessions_[mainUniqueId] = Session{platform::MainQueue::current().now(), false, 0, generation};
  sender_(mainUniqueId, readTime,
          [this, mainUniqueId, generation] { ended(mainUniqueId, generation); });
}

void OnlineReadReceiptCoalescer::ended(const std::string& mainUniqueId, std::uint64_t generation) {
  auto it = sessions_.find(mainUniqueId);
  if (it == sessions_.end() || it->second.generation != generation) return;
  if (!it->second.waiting) {
    sessions_.erase(it);
    return;
  }
  send(mainUniqueId, it->second.latestReadTime);
}

}  // namespace ovra
