#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraChatIncoming.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "platform/ui/RefreshControl.h"

namespace ovra {

OvraChatHistoryPager::OvraChatHistoryPager(OvraCustomerChatVC& screen) : screen_(screen) {}

void OvraChatHistoryPager::firstPage() {
  screen_.firstHasGetHistoryListFinish = 1;
  lastTime_ = kitUtils::getNowTimestampWithSec();
  pageBefore(lastTime_);
}

void OvraChatHistoryPager::pageBefore(std::optional<std::string> cursor) {
  if (!cursor) {
    cursor = kitUtils::getNowTimestampWithSec();
    lastTime_ = *cursor;
  }
  // The answer is for this screen whenever it comes, so it keeps the screen until then.
  auto s = std::static_pointer_cast<OvraCustomerChatVC>(screen_.shared_from_this());
  OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
      *cursor, kPageSize,
      [s, this](std::vector<std::shared_ptr<OnlineChatRecordModel>> records) {
        if (records.empty()) return empty();
        arrived(records);
      },
      [s, this](std::int64_t, const std::string&) { empty(); });
}

void OvraChatHistoryPager::arrived(
    const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records) {
  auto& s = screen_;
  s.pageIndex += 1;
  if (records.front()) lastTime_ = records.front()->createTime;
  // Each row goes to the top, so the newest goes first and the page keeps its own order.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (*it) s.analysisHistoryWithModel(*it, false);
  }
  s.reloadTable();
  if (s.firstHasGetHistoryListFinish == 1) {
    addCommodityCardMessage();
    const auto count = static_cast<int>(s.dataSource().size());
    if (count > 0 && s.tableView()->numberOfRowsInSection(0) >= count) s.scrollToBottom();
    s.firstHasGetHistoryListFinish = 0;
  }
  endRefreshing();
  s.pageIndex = 0;
}

void OvraChatHistoryPager::empty() {
  // An empty or failed page leaves the cursor, so the next pull asks for the same page.
  addCommodityCardMessage();
  if (screen_.firstHasGetHistoryListFinish == 1) {
    screen_.scrollToBottom();
    screen_.firstHasGetHistoryListFinish = 0;
  }
  screen_.reloadTable();
  endRefreshing();
}

void OvraChatHistoryPager::endRefreshing() {
  if (auto* header = screen_.tableView()->refreshControl()) header->endRefreshing();
}

void OvraChatHistoryPager::addCommodityCardMessage() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string id = save.getMainUniqueId();
  if (!screen_.commodityCardOption || save.getMainUniqueIdRunningStatus(id) != "StartStatus") {
    return;
  }
  auto a = NoxMessageHelper::visitorRowArgs(TypeCommodityCard, "text", screen_.commodityCardOption);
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

}  // namespace ovra
