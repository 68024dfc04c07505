#include "OvraClientKit/Chat/ViewController/OvraChatTextSender.h"

#include <QString>
#include <QUuid>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatIncoming.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Loose.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ovra {

OvraChatTextSender::OvraChatTextSender(OvraChatScreenParts& screen) : screen_(screen) {}

void OvraChatTextSender::send(const std::string& text) {
  auto& s = screen_;
  if (!s.chatCloseView()->isHidden()) return;
  if (QString::fromStdString(text).trimmed().isEmpty()) {
    s.chatBoxVC()->textView()->resignFirstResponder();
    kit::showerror::kox_showMBErrorView("不能发送空白消息");
    return;
  }
  auto a = NoxMessageHelper::visitorRowArgs(TypeText, "text", text);
  a.fileKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  // A text row is stamped with its time at once; media rows wait for their upload's id.
  a.msgId = std::to_string(platform::nowMillis());
  a.showTime = s.p_needShowTime(kit::now());
  a.status = 0;
  a.layoutWidth = s.tableView()->bounds().width();
  auto row = NoxMessageHelper::createMessageFrame(a);
  s.addObject(row, true, false);
  s.sendStateTracker().startedHere(row);
  // One empty typing hint half a second after the last send (a new timer replaces the last).
  std::weak_ptr<OvraChatScreenParts> weak = s.keepScreen();
  hintTimer_ = platform::MainQueue::current().after(OvraCustomerChatVC::kHintDebounce, [weak] {
    if (auto screen = weak.lock()) screen->sendInputHintEvent();
  });
  request(row, text);
}

void OvraChatTextSender::resend(const std::shared_ptr<KoxMessageFrame>& row) {
  request(row, row->model()->message->contentText());
}

KoxFailedTextStore& OvraChatTextSender::failedTexts() {
  if (!failedTexts_) {
    const auto& save = OnlineDataSave::shareOnlineDataSave();
    // Long enough for every text the input box can send.
    failedTexts_.emplace(
        KoxFailedTextStore::fileForSession(save.getAccessId(), save.getVisitorId()),
        NoxChatBox::longestSentText());
  }
  return *failedTexts_;
}

void OvraChatTextSender::restoreFailed() {
  auto& s = screen_;
  for (const auto& kept : failedTexts().texts()) {
    auto a = NoxMessageHelper::visitorRowArgs(TypeText, "text", kept.text);
    a.fileKey = kept.messageUUID;
    a.msgId = std::to_string(kept.sentAtMs);
    // Shown to the whole second, as a row sent now.
    const std::int64_t wholeSecondsMs = kept.sentAtMs / 1000 * 1000;
    a.sendTime = static_cast<double>(wholeSecondsMs);
    a.showTime = s.p_needShowTimeStamp(a.sendTime);
    a.status = 0;
    a.layoutWidth = s.tableView()->bounds().width();
    auto row = NoxMessageHelper::createMessageFrame(a);
    s.addObject(row, true, false);
    s.sendStateTracker().startedHere(row);
    s.messageSendFailed(row);
  }
}

void OvraChatTextSender::settleKept(const std::shared_ptr<KoxMessageFrame>& row) {
  const auto& message = *row->model()->message;
  const auto phase = screen_.sendStateTracker().phaseOf(row);
  if (phase == KoxSendStateTracker::Phase::Failed) {
    // A text not kept (one from a host's call over what the box sends, a store that could
    // not write) keeps its retry mark for this screen only, and that is written down.
    const auto kept = failedTexts().add(
        {message.fileKey, message.contentText(), platform::loose::integerValue(message.messageId)});
    if (!kept) KitFailureLog::write("keeping a failed text", kept.error().message);
  } else if (phase == KoxSendStateTracker::Phase::Taken) {
    (void)failedTexts().remove(message.fileKey);
  }
}

void OvraChatTextSender::request(const std::shared_ptr<KoxMessageFrame>& row,
                                 const std::string& text) {
  auto keep = screen_.keepScreen();
  keep->messageSending(row);
  // The library answers once: acknowledged, or failed at once when it could not publish
  // (not connected: 4004), which is what the retry mark is for.
  // Under the row's first UUID: the service keeps one message however often it is retried.
  // The screen is kept until the outcome so that the failed-text store hears of it.
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      text, row->model()->message->fileKey,
      [keep, this, row](std::shared_ptr<OvraMessage> acked) {
        keep->messageSendSucced(row, acked ? acked->msg_id : std::string());
        settleKept(row);
      },
      [keep, this, row](std::int64_t code, const std::string& reason) {
        KitFailureLog::write("sending a text", code, reason);
        keep->messageSendFailed(row);
        settleKept(row);
      });
}

void OvraChatTextSender::acknowledged(const OvraMessage& message) {
  if (kitUtils::isBlankString(message.messageUUID)) return;
  (void)failedTexts().remove(message.messageUUID);
  if (auto row = screen_.sendStateTracker().acknowledged(message.messageUUID, message.msg_id)) {
    screen_.reloadRow(row);
  }
}

void OvraChatTextSender::hostSent(const OvraMessage& m) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string visitor = save.getVisitorId();
  const bool group = screen_.isGroupSession();
  if (m.msg_from == 3) {
    if (group || m.senderId != visitor || m.receiverId == visitor) return;
  } else {
    if (!group || m.receiverId != save.getEndpointId() || m.senderId != visitor) return;
  }
  const auto mapped = screen_.incoming().rowMapper().mapHostSend(m);
  for (const auto& row : mapped.rows) {
    screen_.addObject(row.frame, true, false);
    // Its one outcome is the envelope's status: a host send that failed shows as failed.
    if (m.status == 2) {
      screen_.messageSendSucced(row.frame);
    } else {
      screen_.messageSendFailed(row.frame);
    }
  }
  if (!mapped.rows.empty()) screen_.scrollToBottom();
}

void OvraChatTextSender::addSentRow(const std::string& type, const std::string& originalType,
                                    const std::string& from, const std::string& to,
                                    const std::string& fileKey, const std::string& msgId,
                                    std::int64_t sendTime, const std::string& content,
                                    const std::string& extra) {
  NoxMessageHelper::FrameArgs a;
  a.type = type;
  a.originalType = originalType;
  a.content = content;
  a.extra = extra;
  a.from = from;
  a.to = to;
  a.fileKey = fileKey;
  a.msgId = msgId;
  a.sendTime = static_cast<double>(sendTime);
  a.showTime = screen_.p_needShowTimeStamp(static_cast<double>(sendTime));
  a.isSender = true;
  a.status = 1;
  a.layoutWidth = screen_.tableView()->bounds().width();
  auto row = NoxMessageHelper::createMessageFrame(a);
  screen_.addObject(row, true, false);
  screen_.messageSendSucced(row);
}

}  // namespace ovra
