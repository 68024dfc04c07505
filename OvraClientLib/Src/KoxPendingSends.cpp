#include "OvraClientLib/Src/KoxPendingSends.h"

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
  entries_.push_back(std::move(entry));
}

std::optional<KoxPendingSends::PendingSend> KoxPendingSends::settle(
    const std::string& messageUUID) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PendingSend& entry = entries_[i];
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
