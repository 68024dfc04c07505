// The one home of a chat row's delivery state: the spinner, nothing, or the retry mark beside
// a visitor's bubble (KoxNoxMessage::deliveryState, which the cells read). Every change of it
// goes through here, and each change answers the row whose cell must be drawn again, so the
// screen only asks and reloads that row. Owned by the chat screen; main queue only.
//
//   tracker.shown(row);                     // joined the table: sent-looking, no outcome yet
//   tracker.startedHere(row);               // this screen sends it: a failure may be retried
//   tracker.sending(row);                   // spinner
//   if (auto r = tracker.acknowledged(uuid, msgId)) screen.reloadRow(r);
//   tracker.failed(row);                    // retry mark, unless the service took it already
//
// A send ends in one outcome: once the service took a row's message (an acknowledgement, a
// success, or the history holding it) a later failure changes nothing; a success always wins,
// since the message is there. Rows that leave the table are forgotten, so a late outcome for
// them names no row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"

namespace ovra {

class KoxMessageFrame;

class KoxSendStateTracker {
 public:
  using Row = std::shared_ptr<KoxMessageFrame>;

  // Where a visitor row's send stands.
  enum class Phase : std::int32_t {
    Shown,    // in the table, no outcome yet: drawn as sent (the factory's rows, host rows)
    Sending,  // its request is out: the spinner
    Taken,    // the service has it: drawn as sent, a late failure is ignored
    Failed,   // not sent: the retry mark
  };

  // The state the frame factory gives a row it makes: the visitor's own rows start sending,
  // received rows, rows the visitor sent elsewhere and notices start sent.
  static DeliveryState initialState(bool isSender, bool receivedSenderByYourself,
                                    std::string_view type);

  // A row joined the table: drawn as sent until its send says otherwise.
  void shown(const Row& row);
  // This screen sends the row's message: when it fails, the retry mark may send it again.
  void startedHere(const Row& row);
  // Its request started (again): the spinner. False when the service has it already.
  bool sending(const Row& row);
  // The service took it; messageId (when not blank) becomes the row's message id. Always
  // true for a tracked row: a success after a failure wins.
  bool succeeded(const Row& row, const std::string& messageId = {});
  // The send failed: the retry mark, unless the service took the message already (false then).
  bool failed(const Row& row);
  // The messaging client acknowledged messageUUID: the shown row given that UUID as its file
  // key is sent with msgId as its message id; that row, or nullptr when none is shown.
  Row acknowledged(std::string_view messageUUID, const std::string& msgId);
  // The history holds a text the visitor sent, under uniqueId: the oldest visitor row of that
  // text whose request is still out is sent with that id; that row, or nullptr.
  Row historyArrived(const std::string& uniqueId, const std::string& text);
  // The row left the table (trimmed to the history, or replaced): late outcomes skip it.
  void forget(const Row& row);

  Phase phaseOf(const Row& row) const;
  // A failed row this screen sent: its retry mark sends it again.
  bool canRetry(const Row& row) const;
  std::size_t trackedCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<KoxMessageFrame> row;
    Phase phase = Phase::Shown;
    bool startedHere = false;
    std::uint64_t order = 0;  // when the row was first tracked: rows of one second keep theirs
  };
  Entry* entryOf(const Row& row);
  const Entry* entryOf(const Row& row) const;
  Entry& track(const Row& row);
  static void show(const Row& row, Phase phase);
  // Drops entries of rows nobody holds any more, once the table has grown past the last sweep.
  void sweep();

  std::unordered_map<const KoxMessageFrame*, Entry> entries_;
  std::size_t sweepAt_ = 64;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace ovra
