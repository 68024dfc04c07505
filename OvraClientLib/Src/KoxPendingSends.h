// The messaging client's pending-send list: every published message (and recall) waiting for
// its "[MESSAGE ACK]", in send order. Owned by KoxClient; main queue only.
//
//   pending.add({message, progress, success, error, payload});
//   if (auto done = pending.settle(uuid)) done->successBlock(...);
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxClientBlocks.h"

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
  };

  KoxPendingSends();

  void add(PendingSend entry);
  // Removes and returns the first complete entry (message and all three callbacks) whose
  // message has this UUID; nullopt when none matches.
  [[nodiscard]] std::optional<PendingSend> settle(const std::string& messageUUID);

  const std::vector<PendingSend>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<PendingSend> entries_;
};

}  // namespace ovra
