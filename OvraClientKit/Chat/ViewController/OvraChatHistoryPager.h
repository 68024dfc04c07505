// The chat screen's history: the first page of 20 records with the screen, an older page on
// each pull of the table's header, each record turned into its row above those shown, and,
// after the first page, the host's commodity card offered once per session. An empty or
// failed page leaves the cursor, so the next pull asks for the same page again. Owned by the
// screen; a request's answer keeps the screen until it comes.
//
//   pager.firstPage();       pager.pageBefore(pager.lastTime());
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class OnlineChatRecordModel;
class OvraCustomerChatVC;

class OvraChatHistoryPager {
 public:
  static constexpr const char* kPageSize = "20";

  explicit OvraChatHistoryPager(OvraCustomerChatVC& screen);

  void firstPage();
  // One page before the cursor (nullopt: now, in whole seconds).
  void pageBefore(std::optional<std::string> cursor);
  // The cursor of the next page: the oldest record's createTime as the service sent it.
  const std::string& lastTime() const { return lastTime_; }
  // The next page ends at cursor: the screen left its rows before it to the history.
  void continueBefore(std::string cursor) { lastTime_ = std::move(cursor); }
  void addCommodityCardMessage();
  void addRecord(const OnlineChatRecordModel& record);

 private:
  void arrived(const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records);
  void empty();
  void endRefreshing();

  OvraCustomerChatVC& screen_;
  std::string lastTime_;
};

}  // namespace ovra
