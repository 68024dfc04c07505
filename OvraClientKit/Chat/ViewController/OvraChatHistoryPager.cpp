#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraChatIncoming.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Loose.h"
#include "platform/ui/RefreshControl.h"

namespace ovra {

OvraChatHistoryPager::OvraChatHistoryPager(OvraChatScreenParts& screen) : screen_(screen) {}

void OvraChatHistoryPager::firstPage() {
  screen_.historyFirstPageFlag() = 1;
  firstPageMillis_ = platform::nowMillis();
  // The newest records whatever this device's clock says: a message stored in the moment
  // before the screen opened (the same second, or ahead of a clock running behind the
  // service's) is on the first page.
  lastTime_ = std::to_string(firstPageMillis_ / 1000 + kCursorAhead.count());
  firstPageAsked_ = true;
  pageBefore(lastTime_);
}

void OvraChatHistoryPager::pageBefore(std::optional<std::string> cursor) {
  // The page asked for already ends the header when it comes.
  if (pageAsked_) return;
  if (cursor && knownEmpty(*cursor)) return endRefreshing();
  if (!cursor) {
    cursor = kitUtils::getNowTimestampWithSec();
    lastTime_ = *cursor;
  }
  pageAsked_ = true;
  // The answer is for this screen whenever it comes, so it keeps the screen until then.
  auto s = screen_.keepScreen();
  OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
      *cursor, kPageSize,
      [s, this,
       asked = *cursor](const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records) {
        pageAsked_ = false;
        const bool first = std::exchange(firstPageAsked_, false);
        if (!records.empty()) return arrived(records);
        if (first) noFirstPage();
        // Asked again only once the rows have changed.
        emptyCursor_ = first ? lastTime_ : asked;
        emptyRows_ = rowsSeen();
        empty();
      },
      [s, this](std::int64_t, const std::string&) {
        pageAsked_ = false;
        if (std::exchange(firstPageAsked_, false)) noFirstPage();
        empty();
      });
}

OvraChatHistoryPager::RowsSeen OvraChatHistoryPager::rowsSeen() const {
  const auto& rows = screen_.rows();
  if (rows.empty()) return {};
  return {rows.size(), rows.front(), rows.back()};
}

bool OvraChatHistoryPager::knownEmpty(const std::string& cursor) const {
  if (emptyCursor_ != cursor) return false;
  const auto& rows = screen_.rows();
  if (rows.size() != emptyRows_.count) return false;
  if (rows.empty()) return true;
  return emptyRows_.first.lock() == rows.front() && emptyRows_.last.lock() == rows.back();
}

void OvraChatHistoryPager::noFirstPage() {
  // What the next pull pages in ends where the rows that come from now on begin.
  lastTime_ = std::to_string(firstPageMillis_);
}

void OvraChatHistoryPager::arrived(
    const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records) {
  auto& s = screen_;
  s.historyPageIndex() += 1;
  if (records.front()) lastTime_ = records.front()->createTime;
  // Each row goes to the top, so the newest goes first and the page keeps its own order.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!*it) continue;
    const OnlineChatRecordModel& record = **it;
    // A message delivered while the page was on its way shows once; one delivered after the
    // page is known by its id then (caughtUp).
    if (!kitUtils::isBlankString(record.uniqueId) && s.rowOfMessageId(record.uniqueId) >= 0) {
      continue;
    }
    addRecord(record);
    remember(record.uniqueId);
  }
  s.reloadTable();
  const bool first = s.historyFirstPageFlag() == 1;
  if (first) {
    addCommodityCardMessage();
    const auto count = static_cast<int>(s.rows().size());
    if (count > 0 && s.tableView()->numberOfRowsInSection(0) >= count) s.scrollToBottom();
    s.historyFirstPageFlag() = 0;
  }
  endRefreshing();
  s.historyPageIndex() = 0;
  if (first) firstPageDone();
}

void OvraChatHistoryPager::empty() {
  // An empty or failed page leaves the cursor, so the next pull asks for the same page.
  addCommodityCardMessage();
  const bool first = screen_.historyFirstPageFlag() == 1;
  if (first) {
    screen_.scrollToBottom();
    screen_.historyFirstPageFlag() = 0;
    // The rows that came while the first page was on its way join the table now; a later
    // empty page changes nothing to reload.
    screen_.reloadTable();
  }
  endRefreshing();
  if (first) firstPageDone();
}

void OvraChatHistoryPager::firstPageDone() {
  if (std::exchange(catchUpAgain_, false)) catchUp();
}

void OvraChatHistoryPager::endRefreshing() {
  if (auto* header = screen_.tableView()->refreshControl()) header->endRefreshing();
}

void OvraChatHistoryPager::addCommodityCardMessage() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string id = save.getMainUniqueId();
  if (!screen_.hostCommodityCard() || save.getMainUniqueIdRunningStatus(id) != "StartStatus") {
    return;
  }
  auto a = NoxMessageHelper::visitorRowArgs(TypeCommodityCard, "text", screen_.hostCommodityCard());
  a.msgId = kitUtils::getMsgUUID();
  a.showTime = screen_.p_needShowTime(kit::now());
  a.status = 1;
  a.layoutWidth = screen_.tableView()->bounds().width();
  auto row = NoxMessageHelper::createMessageFrame(a);
  screen_.addObject(row, true, false);
  screen_.messageSendSucced(row);
  screen_.scrollToBottom();
  screen_.reloadTable();
  // Offered once per session.
  save.saveMainUniqueIdRunningStatus(id, "RunningStatus");
}

void OvraChatHistoryPager::addRecord(const OnlineChatRecordModel& record) {
  auto& incoming = screen_.incoming();
  const auto mapped = incoming.rowMapper().mapRecord(record);
  if (mapped.effects.richTextId) screen_.recordRichTextId(*mapped.effects.richTextId);
  for (const auto& row : mapped.rows) {
    screen_.addObject(row.frame, row.isSender);
    incoming.takeRowMedia(row);
  }
}

// --- Catching up after a reconnection -------------------------------------------------------

std::int64_t OvraChatHistoryPager::newestServiceMillis() const {
  std::int64_t newest = 0;
  for (const auto& row : screen_.rows()) {
    const auto& model = *row->model();
    // The visitor's own rows carry this device's clock, not the service's.
    if (model.isSender || kitUtils::isBlankString(model.message->messageId)) continue;
    newest = std::max(newest, kit::millisOf(model.message->msgDate));
  }
  return newest > 0 ? newest : firstPageMillis_;
}

void OvraChatHistoryPager::catchUp() {
  // The first page (on its way) is followed by the catch-up; one catch-up at a time, and one
  // more after it when the connection came back again meanwhile.
  if (catchingUp_ || screen_.historyFirstPageFlag() == 1) {
    catchUpAgain_ = true;
    return;
  }
  catchingUp_ = true;
  since_ = newestServiceMillis();
  newer_.clear();
  // A cursor a day ahead: the newest records whatever this device's clock says.
  catchUpPage(std::to_string(platform::nowMillis() / 1000 + kCursorAhead.count()), kCatchUpPages);
}

void OvraChatHistoryPager::catchUpPage(const std::string& cursor, int pagesLeft) {
  auto s = screen_.keepScreen();
  OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
      cursor, kPageSize,
      [s, this, pagesLeft](std::vector<std::shared_ptr<OnlineChatRecordModel>> records) {
        bool reachedShown = records.size() < kPageRecords;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
          if (!*it) continue;
          if (platform::loose::integerValue((*it)->createTime) <= since_) {
            reachedShown = true;
            break;
          }
          newer_.push_back(*it);
        }
        if (!reachedShown && pagesLeft > 1 && records.front()) {
          return catchUpPage(records.front()->createTime, pagesLeft - 1);
        }
        if (!reachedShown) {
          KitFailureLog::write("catching up with the history",
                               "more records than the catch-up reads; older ones stay paged");
        }
        addNewer();
        catchUpDone();
      },
      [s, this](std::int64_t code, const std::string& text) {
        KitFailureLog::write("catching up with the history", code, text);
        // What the pages so far brought is shown; the rest comes with the next reconnection.
        addNewer();
        catchUpDone();
      });
}

void OvraChatHistoryPager::addNewer() {
  auto& s = screen_;
  auto& incoming = s.incoming();
  bool added = false;
  for (auto it = newer_.rbegin(); it != newer_.rend(); ++it) {
    const OnlineChatRecordModel& record = **it;
    if (!kitUtils::isBlankString(record.uniqueId) && s.rowOfMessageId(record.uniqueId) >= 0) {
      continue;
    }
    if (record.senderType == "2") {
      // The visitor's rows are here already; a text still on its way is sent now.
      if (auto row = s.sendStateTracker().historyArrived(record.uniqueId, record.content)) {
        s.reloadRow(row);
      }
      continue;
    }
    const auto mapped = incoming.rowMapper().mapRecord(record);
    if (mapped.effects.richTextId) s.recordRichTextId(*mapped.effects.richTextId);
    remember(record.uniqueId);
    for (const auto& row : mapped.rows) {
      s.addObject(row.frame, row.isSender, false);
      incoming.takeRowMedia(row);
      added = true;
    }
  }
  newer_.clear();
  if (added) s.scrollToBottom();
}

void OvraChatHistoryPager::remember(const std::string& uniqueId) {
  if (kitUtils::isBlankString(uniqueId) || !caughtUpIds_.insert(uniqueId).second) return;
  caughtUpOrder_.push_back(uniqueId);
  // As many as a few catch-ups bring: a copy the broker kept comes right after its catch-up.
  while (caughtUpOrder_.size() > kCaughtUpKept) {
    caughtUpIds_.erase(caughtUpOrder_.front());
    caughtUpOrder_.pop_front();
  }
}

void OvraChatHistoryPager::catchUpDone() {
  catchingUp_ = false;
  if (std::exchange(catchUpAgain_, false)) catchUp();
}

}  // namespace ovra
