/*
 * Keeps sends in a vector in the order they were added, with both publish times stamped on entry.
 * An entry leaves through settle, matched by UUID, or through takeFirstPublishedBy, by age. Both
 * move it out to the caller, and no callback is called here, so the caller must report the
 * outcome.
 */
#include "OvraClientLib/Src/KoxPendingSends.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"

namespace ovra {

namespace {
constexpr std::size_t kReserve = 3;
}  // namespace

KoxPendingSends::KoxPendingSends() { entries_.reserve(kReserve); }

void KoxPendingSends::add(PendingSend entry) {
  KOX_DEBUG("addObjectAtIndex mutableSendingDictionary objectMessageUUID=",
            entry.message ? entry.message->messageUUID : std::string(), " count=", entries_.size());
  entry.firstPublished = entry.lastPublished = platform::MainQueue::current().now();
  entries_.push_back(std::move(entry));
}

std::vector<KoxPendingSends::PendingSend> KoxPendingSends::takeFirstPublishedBy(
    platform::TimePoint cutoff) {
  std::vector<PendingSend> taken;
  // Entries to keep go to the front and expired ones to the back, each group in its old order.
  // With cutoff 10, first-publish times 5, 12, 10 leave 12 and hand back 5 and 10.
  auto kept = std::stable_partition(entries_.begin(), entries_.end(),
                                    [cutoff](const auto& e) { return e.firstPublished > cutoff; });
  std::move(kept, entries_.end(), std::back_inserter(taken));
  entries_.erase(kept, entries_.end());
  return taken;
}

std::optional<platform::TimePoint> KoxPendingSends::nextDue(platform::Duration repeatAfter,
                                                            platform::Duration giveUpAfter) const {
  std::optional<platform::TimePoint> next;
  for (const PendingSend& e : entries_) {
    // First published at 0 and last at 25, with repeatAfter 10 and giveUpAfter 30, an entry is due
    // at 30, not 35.
    const platform::TimePoint due =
        std::min(e.lastPublished + repeatAfter, e.firstPublished + giveUpAfter);
    if (!next || due < *next) next = due;
  }
  return next;
}

std::optional<KoxPendingSends::PendingSend> KoxPendingSends::settle(
    const std::string& messageUUID) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PendingSend& entry = entries_[i];
    // An entry without a message or with an empty callback is passed over, but can still leave by
    // age.
    if (!entry.message || !entry.progressBlock || !entry.successBlock || !entry.errorBlock) {
      continue;
    }
    if (entry.message->messageUUID != messageUUID) continue;
    PendingSend done = std::move(entries_[i]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // A burst of sends leaves no large buffer behind once every one is settled.
    if (entries_.empty() && entries_.capacity() > kReserve) {
      std::vector<PendingSend>().swap(entries_);
      entries_.reserve(kReserve);
    }
    KOX_DEBUG("removeObjectAtIndex mutableSendingDictionary index = ", i,
              " objectMessageUUID=", messageUUID);
    return done;
  }
  return std::nullopt;
}

}  // namespace ovra
