// The messaging client's pending-send list: every published message (and recall) waiting for
// its "[MESSAGE ACK]", in send order, with when it was published. Owned by KoxClient, which
// publishes an entry again or gives it up by those times; main queue only.
//
//   pending.add({message, progress, success, error, payload});   // published now
//   if (auto done = pending.settle(uuid)) done->successBlock(...);
//   for (auto& lost : pending.takeFirstPublishedBy(cutoff)) lost.errorBlock(...);
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxClientBlocks.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxPendingSends {
 public:
  // One send waiting for its acknowledgement.
  struct PendingSend {
    std::shared_ptr<OvraMessage> message;
    KoxProgressBlock progressBlock;
    KoxSendSuccessBlock successBlock;
    KoxSendErrorBlock errorBlock;
    // What was published; sent again after a reconnection, since an acknowledgement the
    // broker had for the old connection is lost with it (the service acks a UUID once more).
    std::string payload;
    // When it was first published, and last (again while waiting, or with a reconnection).
    platform::TimePoint firstPublished{};
    platform::TimePoint lastPublished{};
  };

  KoxPendingSends();

  // Keeps an entry published now (the main queue's clock).
  void add(PendingSend entry);
  // Removes and returns the first complete entry (message and all three callbacks) whose
  // message has this UUID; nullopt when none matches.
  [[nodiscard]] std::optional<PendingSend> settle(const std::string& messageUUID);
  // Removes and returns, in send order, the entries first published at or before cutoff.
  [[nodiscard]] std::vector<PendingSend> takeFirstPublishedBy(platform::TimePoint cutoff);
  // The earliest moment an entry is due to be published again (repeatAfter after its last
  // publish) or given up (giveUpAfter after its first); nullopt when the list is empty.
  std::optional<platform::TimePoint> nextDue(platform::Duration repeatAfter,
                                             platform::Duration giveUpAfter) const;

  const std::vector<PendingSend>& entries() const { return entries_; }
  // For publishing entries again and stamping them; the list itself stays as it is.
  std::vector<PendingSend>& entriesToPublish() { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<PendingSend> entries_;
};

}  // namespace ovra
