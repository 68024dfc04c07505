#include "OvraClientKit/Chat/ViewController/OvraChatIncoming.h"

#include <algorithm>
#include <chrono>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/ViewController/KoxChatLeaveVC.h"
#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

// A stored picture, read through the capped decoder; a null picture when there is none.
platform::Image storedPicture(const std::string& path, double scale) {
  if (path.empty() || !platform::isRegularFile(path)) return platform::Image();
  auto bytes = platform::readFile(path);
  if (!bytes) return platform::Image();
  auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes), scale);
  return decoded ? decoded->firstFrame() : platform::Image();
}

}  // namespace

OvraChatIncoming::OvraChatIncoming(OvraChatScreenParts& screen) : screen_(screen) {}

platform::Image OvraChatIncoming::storedVideoThumbnail(const std::string& messageId) {
  // Stored stills are drawn at the screen's scale.
  return storedPicture(NoxRowMediaFiles::picture(messageId),
                       platform::ScreenProfile::main().scale());
}

NoxMessageRowMapper OvraChatIncoming::rowMapper() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  NoxMessageRowMapper::Context c;
  c.visitorId = save.getVisitorId();
  c.appSetting = save.getAppSetting();
  c.customTitle = save.getCustomTitle();
  c.mainUniqueId = save.getMainUniqueId();
  c.layoutWidth = screen_.tableView()->bounds().width();
  // The mapper lives for one mapping inside the screen's call.
  c.showTime = [this](double millis) { return screen_.p_needShowTimeStamp(millis); };
  c.signFileUrl = [](const std::string& key, const std::string& name) {
    return OvraCustomerChatVC::signedFileUrl(
        platform::Json{{"fileKey", key}, {"fileName", name}}.dump());
  };
  c.storedStillSize = [](const std::string& id) -> std::optional<QSizeF> {
    const platform::Image still = storedVideoThumbnail(id);
    if (still.isNull()) return std::nullopt;
    return still.size();
  };
  return NoxMessageRowMapper(std::move(c));
}

void OvraChatIncoming::takeRowMedia(const NoxMessageRowMapper::Row& row) {
  const auto& message = *row.frame->model()->message;
  if (row.stillSource) requestVideoThumbnail(row.frame, *row.stillSource, message.messageId);
}

void OvraChatIncoming::messageReceived(const std::shared_ptr<OvraMessage>& message) {
  if (!message) return;
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // The visitor's own messages come back from the service: they are shown already.
  if (message->senderId == save.getVisitorId()) return;
  OnlineRequestManager::sharedCustomerManager().sessionInfoReadWithMainUniqueId(
      save.getMainUniqueId());
  const auto mapped = rowMapper().mapMessage(*message);
  const auto& effects = mapped.effects;
  auto& s = screen_;
  if (effects.chatStatus) s.chatStatusChanged(*effects.chatStatus);
  // The host's title stands for the whole conversation.
  if (effects.title && s.hostTitle().value_or("").empty()) s.showTitle(*effects.title);
  if (effects.clientInfo) {
    if (effects.clientInfo->senderType == "4") knowRobot(*effects.clientInfo, effects.title);
    lookUpClientInfo(*effects.clientInfo);
  }
  if (effects.richTextId) s.recordRichTextId(*effects.richTextId);
  // A message the history brought (a page on its way as it was stored, or the catch-up after
  // a reconnection), delivered live too, is not shown twice.
  const bool caughtUp = !effects.recalledId && s.historyPager().caughtUp(message->msg_id);
  for (const auto& row : mapped.rows) {
    if (caughtUp) break;
    s.addObject(row.frame, row.isSender, false);
    takeRowMedia(row);
    if (row.markSentOnly) {
      s.newMessageSendSucced(row.frame);
    } else {
      s.messageReceiveSucced(row.frame);
    }
  }
  if (effects.closing != NoxMessageRowMapper::Closing::None) {
    s.enterClosedState(effects.closing == NoxMessageRowMapper::Closing::Closed);
  }
  if (effects.recalledId) s.getRecallMessage(message, *effects.recalledId);
  if (effects.leaveForm) openLeaveForm(*effects.leaveForm);
  s.scrollToBottom();
}

void OvraChatIncoming::knowRobot(const NoxMessageRowMapper::ClientInfoLookup& lookup,
                                 const std::optional<std::string>& robotName) {
  // The robot's rows ask for no profile of their own (a row asks as for an agent, and that
  // answer, coming after the robot's, named the robot's rows after the agent): they show the
  // name the robot came with, and the robot's profile when it answers.
  auto& store = NoxMediaManager::sharedManager();
  const std::string name = robotName && !robotName->empty() ? *robotName : lookup.fallbackName;
  store.savaHeadName(name, lookup.userId);
  if (store.getHeadImgUrlWithUserId(lookup.userId).empty()) {
    store.savaHeadImgUrl(lookup.fallbackAvatar, lookup.userId);
  }
}

void OvraChatIncoming::lookUpClientInfo(const NoxMessageRowMapper::ClientInfoLookup& lookup) {
  // One lookup per sender at a time: a burst of an agent's messages asks once, not per message.
  if (!asking_->insert(lookup.userId).second) return;
  std::weak_ptr<OvraChatScreenParts> weak = screen_.keepScreen();
  OnlineRequestManager::sharedCustomerManager().getClientInfoWithSender(
      lookup.userId, lookup.senderType,
      [lookup, asking = asking_, weak](std::shared_ptr<OnlineClientInfoModel> info) {
        asking->erase(lookup.userId);
        auto& store = NoxMediaManager::sharedManager();
        store.savaHeadImgUrl(info && !info->avatar.empty() ? info->avatar : lookup.fallbackAvatar,
                             lookup.userId);
        store.savaHeadName(info && !info->nickName.empty() ? info->nickName : lookup.fallbackName,
                           lookup.userId);
        // The sender's rows shown meanwhile take the profile now.
        auto s = weak.lock();
        if (!s) return;
        for (const auto& row : s->rows()) {
          if (row->model()->message->from != lookup.userId) continue;
          s->reloadTable();
          return;
        }
      },
      [userId = lookup.userId, asking = asking_](std::int64_t code, const std::string& text) {
        // The row keeps its default avatar and any cached name; the next message asks again.
        KitFailureLog::write("looking up a sender's profile", code, text);
        asking->erase(userId);
      });
}

// No agent can take the visitor: the form goes on top, and half a second later this screen
// leaves the stack, so going back from the form skips the ended conversation.
void OvraChatIncoming::openLeaveForm(const ChatLeaveMessage& c) {
  platform::NavigationController* nav = screen_.screenNavigation();
  if (!nav) return;
  auto form = std::make_shared<KoxChatLeaveVC>();
  form->welcomContent = c.welcomContent;
  form->leaveTip = c.leaveTip;
  form->leaveMessageFields = c.leaveMessageFields;
  nav->pushViewController(form, false);
  // Both weak: a screen that left the stack meanwhile has nothing left to remove.
  std::weak_ptr<platform::ViewController> weakSelf = screen_.screenController();
  std::weak_ptr<platform::ViewController> weakNav = nav->shared_from_this();
  platform::MainQueue::current().postAfter(std::chrono::milliseconds(500), [weakSelf, weakNav] {
    auto navigation = std::static_pointer_cast<platform::NavigationController>(weakNav.lock());
    auto self = weakSelf.lock();
    if (!navigation || !self) return;
    auto list = navigation->viewControllers();
    const auto it = std::find(list.begin(), list.end(), self);
    if (it == list.end()) return;
    list.erase(it);
    navigation->setViewControllers(list, false);
  });
}

void OvraChatIncoming::requestVideoThumbnail(const std::shared_ptr<KoxMessageFrame>& row,
                                             const std::string& url, const std::string& messageId) {
  std::weak_ptr<OvraChatScreenParts> weak = screen_.keepScreen();
  screen_.getVideoPreViewImage(url, [weak, row, messageId](const platform::Image& preview) {
    if (preview.isNull()) return;
    const platform::Image badge = platform::Image::named("OvraClient.bundle/video_play_btn_bg");
    const platform::Image made = kit::imageext::addImage2(badge, preview);
    if (made.isNull()) return;
    // The store is written whether or not the row is still shown, under the name every row
    // of this message looks for (NoxRowMediaFiles::picture).
    NoxMediaManager::sharedManager().saveImage(made, messageId, "jpg");
    if (auto s = weak.lock()) s->incoming().stillArrived(row, made.size());
  });
}

void OvraChatIncoming::stillArrived(const std::shared_ptr<KoxMessageFrame>& row,
                                    const QSizeF& size) {
  const auto& rows = screen_.rows();
  const auto it = std::find(rows.begin(), rows.end(), row);
  if (it == rows.end()) return;
  auto model = row->model();
  model->picWidth = static_cast<std::int32_t>(size.width());
  model->picHeight = static_cast<std::int32_t>(size.height());
  // Assigning the model again lays the row out for its new size.
  row->setModel(model);
  if (screen_.historyFirstPageFlag() != 0 || screen_.historyPageIndex() == 1) return;
  screen_.tableView()->reloadRows(
      {platform::IndexPath::forRow(static_cast<int>(it - rows.begin()), 0)},
      platform::TableViewRowAnimation::None);
}

}  // namespace ovra
