// The chat screen's history: the first page of 20 records with the screen (the newest ones,
// whatever this device's clock says), an older page on each pull of the table's header, each
// record turned into its row above those shown, and, after the first page, the host's
// commodity card offered once per session. A message shows once, whether its live delivery
// comes before or after the page that holds it. One page is asked for at a time. An empty or
// failed page leaves the cursor, so a later pull asks for the same page again: after a
// failure at once, after an empty answer only once the rows have changed (the end of the
// history is not asked for on every pull). After a reconnection it catches up: what the
// service stored while the screen could not hear it joins the bottom of the table, each
// record once. Owned by the screen; a request's answer keeps the screen until it comes.
//
//   pager.firstPage();       pager.pageBefore(pager.lastTime());
//   pager.catchUp();         // the connection is back
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovra {

class KoxMessageFrame;
class OnlineChatRecordModel;
class OvraChatScreenParts;

class OvraChatHistoryPager {
 public:
  static constexpr const char* kPageSize = "20";
  static constexpr std::size_t kPageRecords = 20;
  // The first page's and the catch-up's cursor is this far ahead of now: the newest records
  // whatever this device's clock says.
  static constexpr std::chrono::seconds kCursorAhead{86400};

  explicit OvraChatHistoryPager(OvraChatScreenParts& screen);

  void firstPage();
  // One page before the cursor (nullopt: now, in whole seconds).
  void pageBefore(std::optional<std::string> cursor);
  // The cursor of the next page: the oldest record's createTime as the service sent it.
  const std::string& lastTime() const { return lastTime_; }
  // The next page ends at cursor: the screen left its rows before it to the history.
  void continueBefore(std::string cursor) { lastTime_ = std::move(cursor); }
  void addCommodityCardMessage();
  void addRecord(const OnlineChatRecordModel& record);

  // Pages of the newest records (up to kCatchUpPages) back to the newest row the service gave
  // this screen; every record newer than that row which no row shows yet is added at the
  // bottom, in order. The visitor's own records are never added again (their rows are here):
  // a text of theirs whose acknowledgement is still out is marked sent by it instead. While
  // the first page is on its way, the catch-up follows it.
  void catchUp();
  static constexpr int kCatchUpPages = 10;
  // True for the id of a message a page or a recent catch-up added (a blank id never is).
  bool caughtUp(const std::string& messageId) const {
    return !messageId.empty() && caughtUpIds_.count(messageId) > 0;
  }

 private:
  void arrived(const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records);
  // An empty or failed first page: the next pull asks for what came before the screen asked.
  void noFirstPage();
  void empty();
  // The rows as a pull sees them: their count and their first and last row.
  struct RowsSeen {
    std::size_t count = 0;
    std::weak_ptr<KoxMessageFrame> first;
    std::weak_ptr<KoxMessageFrame> last;
  };
  RowsSeen rowsSeen() const;
  // True when cursor answered empty and the rows are as they were then.
  bool knownEmpty(const std::string& cursor) const;
  void endRefreshing();
  void firstPageDone();
  void catchUpPage(const std::string& cursor, int pagesLeft);
  void addNewer();
  void catchUpDone();
  void remember(const std::string& uniqueId);
  static constexpr std::size_t kCaughtUpKept = 1000;
  // The newest time of a row the service sent (received rows and the first page's records,
  // on the service's clock); when the first page was asked for when there is none.
  std::int64_t newestServiceMillis() const;

  OvraChatScreenParts& screen_;
  std::string lastTime_;
  bool pageAsked_ = false;       // a page's answer is still to come
  bool firstPageAsked_ = false;  // the first page's
  std::optional<std::string> emptyCursor_;
  RowsSeen emptyRows_;
  std::int64_t firstPageMillis_ = 0;
  bool catchingUp_ = false;
  bool catchUpAgain_ = false;
  std::int64_t since_ = 0;
  // Records newer than since_, newest first, gathered over the catch-up's pages.
  std::vector<std::shared_ptr<OnlineChatRecordModel>> newer_;
  std::set<std::string> caughtUpIds_;
  std::deque<std::string> caughtUpOrder_;  // the same ids, oldest first
};

}  // namespace ovra
