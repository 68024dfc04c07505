/*
 * Follows each visitor message through its send and writes the matching delivery state into the
 * row's record, which the cells draw from. Entries are keyed by the row's address but hold the row
 * weakly, so tracking keeps no row alive and each lookup must prove the address still belongs to
 * the same row. Outcomes matched by UUID or by text search these entries and end in succeeded, the
 * one place that sets Taken.
 */
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"

#include <algorithm>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"

namespace ovra {
namespace {

// The record belongs to the row's model, so the pointer is good only while the row keeps that
// model.
KoxNoxMessage* recordOf(const KoxSendStateTracker::Row& row) {
  if (!row || !row->model() || !row->model()->message) return nullptr;
  return row->model()->message.get();
}

bool visitorRow(const KoxSendStateTracker::Row& row) {
  return recordOf(row) && row->model()->isSender;
}

}  // namespace

DeliveryState KoxSendStateTracker::initialState(bool isSender, bool receivedSenderByYourself,
                                                std::string_view type) {
  if (!isSender || receivedSenderByYourself) return DeliveryState::Sent;
  if (type == TypeRevoke || type == TypeUnsupport) return DeliveryState::Sent;
  return DeliveryState::Sending;
}

void KoxSendStateTracker::show(const Row& row, Phase phase) {
  KoxNoxMessage* record = recordOf(row);
  if (!record) return;
  switch (phase) {
    // Both phases draw as sent, so whether the service has the message can be told only from the
    // entry, not from the record.
    case Phase::Shown:
    case Phase::Taken:
      record->deliveryState = DeliveryState::Sent;
      break;
    case Phase::Sending:
      record->deliveryState = DeliveryState::Sending;
      break;
    case Phase::Failed:
      record->deliveryState = DeliveryState::Failed;
      break;
  }
}

KoxSendStateTracker::Entry* KoxSendStateTracker::entryOf(const Row& row) {
  const auto it = entries_.find(row.get());
  // A freed row's address can be handed out again; comparing the locked row keeps a new row from
  // inheriting the old one's phase.
  if (it == entries_.end() || it->second.row.lock() != row) return nullptr;
  return &it->second;
}

const KoxSendStateTracker::Entry* KoxSendStateTracker::entryOf(const Row& row) const {
  const auto it = entries_.find(row.get());
  if (it == entries_.end() || it->second.row.lock() != row) return nullptr;
  return &it->second;
}

KoxSendStateTracker::Entry& KoxSendStateTracker::track(const Row& row) {
  if (Entry* known = entryOf(row)) return *known;
  sweep();
  // A stale entry under the same address belonged to a row that is gone.
  Entry& entry = entries_[row.get()];
  // The order is given once, at first tracking, so a row sent again keeps its place among rows of
  // the same text.
  entry = Entry{row, Phase::Shown, false, nextOrder_++};
  return entry;
}

void KoxSendStateTracker::sweep() {
  if (entries_.size() < sweepAt_) return;
  std::erase_if(entries_, [](const auto& item) { return item.second.row.expired(); });
  // If 54 live rows remain, the next sweep waits for 108 entries, so a long chat is not scanned
  // for each new row.
  sweepAt_ = std::max<std::size_t>(64, entries_.size() * 2);
}

void KoxSendStateTracker::shown(const Row& row) {
  if (!recordOf(row)) return;
  show(row, Phase::Shown);
  // Only the visitor's rows have a send to follow.
  if (visitorRow(row)) track(row).phase = Phase::Shown;
}

void KoxSendStateTracker::startedHere(const Row& row) {
  if (visitorRow(row)) track(row).startedHere = true;
}

bool KoxSendStateTracker::sending(const Row& row) {
  if (!recordOf(row)) return false;
  Entry& entry = track(row);
  if (entry.phase == Phase::Taken) return false;
  entry.phase = Phase::Sending;
  show(row, entry.phase);
  return true;
}

bool KoxSendStateTracker::succeeded(const Row& row, const std::string& messageId) {
  KoxNoxMessage* record = recordOf(row);
  if (!record) return false;
  if (!messageId.empty()) record->messageId = messageId;
  Entry& entry = track(row);
  entry.phase = Phase::Taken;
  show(row, entry.phase);
  return true;
}

bool KoxSendStateTracker::failed(const Row& row) {
  if (!recordOf(row)) return false;
  Entry& entry = track(row);
  if (entry.phase == Phase::Taken) return false;
  entry.phase = Phase::Failed;
  show(row, entry.phase);
  return true;
}

KoxSendStateTracker::Row KoxSendStateTracker::acknowledged(std::string_view messageUUID,
                                                           const std::string& msgId) {
  if (messageUUID.empty()) return nullptr;
  for (auto& [key, entry] : entries_) {
    Row row = entry.row.lock();
    const KoxNoxMessage* record = recordOf(row);
    if (!record || record->fileKey != messageUUID) continue;
    // The row is already tracked under this key, so succeeded neither inserts nor sweeps while the
    // map is being walked.
    succeeded(row, msgId);
    return row;
  }
  return nullptr;
}

KoxSendStateTracker::Row KoxSendStateTracker::historyArrived(const std::string& uniqueId,
                                                             const std::string& text) {
  Row oldest;
  std::uint64_t oldestOrder = 0;
  for (auto& [key, entry] : entries_) {
    if (entry.phase != Phase::Sending) continue;
    Row row = entry.row.lock();
    const KoxNoxMessage* record = recordOf(row);
    if (!record || record->type != TypeText || record->contentText() != text) continue;
    // The map has no order of its own, so the lowest number wins: of two equal texts with orders 3
    // and 7, 3 is taken. It then leaves Sending, and the next arrival of that text finds 7.
    if (oldest && entry.order >= oldestOrder) continue;
    oldest = row;
    oldestOrder = entry.order;
  }
  if (oldest) succeeded(oldest, uniqueId);
  return oldest;
}

void KoxSendStateTracker::forget(const Row& row) {
  const auto it = entries_.find(row.get());
  if (it != entries_.end()) entries_.erase(it);
}

KoxSendStateTracker::Phase KoxSendStateTracker::phaseOf(const Row& row) const {
  const Entry* entry = entryOf(row);
  return entry ? entry->phase : Phase::Shown;
}

bool KoxSendStateTracker::canRetry(const Row& row) const {
  const Entry* entry = entryOf(row);
  // A failure of a row never marked startedHere still draws as failed but cannot be retried from
  // here.
  return entry && entry->startedHere && entry->phase == Phase::Failed;
}

}  // namespace ovra
