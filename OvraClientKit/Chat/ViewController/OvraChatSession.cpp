#include "OvraClientKit/Chat/ViewController/OvraChatSession.h"

#include <utility>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

std::string sessionRecordJson(const OvraSessionInfoModel& model) {
  return OvraSessionInfoModel::fields().encode(model).dump();
}

platform::Json connectParams() {
  return kitUtils::dictionaryWithJsonString(
             OnlineDataSave::shareOnlineDataSave().getConnectAdParams())
      .value_or(platform::Json());
}

bool kitConnected() { return OvraClientKit::sharedOvraKit().mqttConnected(); }

}  // namespace

OvraChatSession::OvraChatSession(OvraChatScreenParts& screen)
    : screen_(screen), state_([this] { retry(); }) {}

OvraChatSession::~OvraChatSession() {
  if (richTextIdsWrite_.isActive()) writeRichTextIds();
}

void OvraChatSession::start(bool connected) {
  if (connected) {
    if (state_.connected()) screen_.openSession();
    return;
  }
  // Opened without a connection: when it comes, the history brings what was missed.
  connectionLost_ = true;
}

void OvraChatSession::retry() {
  if (kitConnected()) screen_.openSession();
}

void OvraChatSession::open() {
  state_.opening();
  // The answer is for this screen whenever it comes, so it keeps the screen until then.
  auto s = screen_.keepScreen();
  OnlineRequestManager::sharedCustomerManager().visitorReadyWithDict(
      connectParams(),
      [s, this](std::shared_ptr<OvraSessionInfoModel> model) {
        if (model) {
          OnlineDataSave::shareOnlineDataSave().saveMainUniqueModel(sessionRecordJson(*model));
        }
        state_.opened();
        s->loadData();
        announceIfDue();
      },
      [s, this](std::int64_t code, const std::string& text) {
        KitFailureLog::write("opening the session", code, text);
        // Tried again while connected, each time a little later; a new connection tries at once.
        state_.openFailed(kitConnected());
      });
}

void OvraChatSession::setupBanner() {
  auto* banner = screen_.chatCloseView();
  const double h = screen_.hasQuickEntries() ? 87 : 50;
  auto label = std::make_unique<platform::Label>(QRectF(0, 0, 160, h));
  label->setFont(platform::FontAliases::shared().systemFont(16));
  label->setTextAlignment(platform::TextAlignment::Right);
  label->setTextColor(Qt::black);
  label->setBackgroundColor(Qt::transparent);
  label->setText(QStringLiteral("对话已结束，您可以"));
  bannerLabel_ = banner->addSubview(std::move(label));
  auto button = std::make_unique<platform::Button>(QRectF(0, 0, 70, h));
  button->setTitle(QStringLiteral("继续咨询"));
  button->setTitleColor(QColor(24, 144, 255));
  button->setTitleFont(platform::FontAliases::shared().systemFont(16));
  button->setBackgroundColor(Qt::transparent);
  button->setAccessibilityIdentifier("chat.reopen");
  std::weak_ptr<OvraChatScreenParts> weak = screen_.keepScreen();
  button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto s = weak.lock()) s->openAction();
  });
  bannerButton_ = banner->addSubview(std::move(button));
  centreBanner();
  banner->setHidden(true);
}

void OvraChatSession::centreBanner() {
  const double width = screen_.chatCloseView()->bounds().width();
  const auto moveTo = [](platform::View* view, double x) {
    if (view) view->setFrame(view->frame().translated(x - view->frame().x(), 0));
  };
  moveTo(bannerLabel_, (width - 230) * 0.5);
  moveTo(bannerButton_, (width - 210) * 0.5 + 160);
}

void OvraChatSession::showClosed(bool resignTwice) {
  auto* box = screen_.chatBoxVC();
  box->view()->setHidden(true);
  screen_.chatCloseView()->setHidden(false);
  box->textView()->resignFirstResponder();
  box->textView()->setText(QString());
  OnlineDataSave::shareOnlineDataSave().saveUserInputText("");
  box->switchTextEditing();
  if (resignTwice) box->textView()->resignFirstResponder();
  auto* table = screen_.tableView();
  QRectF f = table->frame();
  f.setHeight(screen_.chatCloseView()->frame().y());
  table->setFrame(f);
  closedScroll_ = platform::MainQueue::current().after(OvraCustomerChatVC::kClosedScrollDelay,
                                                       [this] { screen_.scrollToBottom(); });
}

void OvraChatSession::reopen() {
  auto s = screen_.keepScreen();
  OnlineRequestManager::sharedCustomerManager().visitorReadyWithDict(
      connectParams(),
      [s, this](std::shared_ptr<OvraSessionInfoModel>) {
        s->chatCloseView()->setHidden(true);
        s->chatBoxVC()->view()->setHidden(false);
        announceIfDue();
      },
      [](std::int64_t code, const std::string& text) {
        // The banner stays: its button tries again.
        KitFailureLog::write("re-opening the session", code, text);
        kit::showerror::kox_showMBErrorView(OvraCustomerChatVC::kReopenFailedText);
      });
}

void OvraChatSession::prepare() {
  // The welcome marks of the last session's rich-text rows go, so those rows load again.
  const auto ids = NoxWelcomeMarkStore::readRichTextIds();
  if (!ids.empty()) NoxWelcomeMarkStore::shared().removeMarks(ids);
  auto header = std::make_unique<platform::RefreshControl>();
  std::weak_ptr<OvraChatScreenParts> weak = screen_.keepScreen();
  header->addTarget(platform::kControlEventValueChanged, [weak](platform::Control&) {
    if (auto s = weak.lock()) s->loadMore();
  });
  screen_.tableView()->setRefreshControl(std::move(header));
  needDelMessageFrames_.emplace().reserve(3);
  needUpdateMessageFrames_.emplace().reserve(3);
  richTextIds_.emplace();
  screen_.cellIds().clear();
}

void OvraChatSession::connectStatusChanged(const platform::Notification& notification) {
  bool connected = false;
  if (const auto* json = notification.object.get<platform::Json>()) {
    const auto it = json->find("connectStatus");
    if (it != json->end() && it->is_boolean()) connected = it->get<bool>();
    if (it != json->end() && it->is_number()) connected = it->get<double>() != 0;
  } else if (const auto* flag = notification.object.get<bool>()) {
    connected = *flag;
  }
  if (!connected) {
    connectionLost_ = true;
    return;
  }
  if (state_.connected()) {
    screen_.openSession();
  } else if (state_.isOpen()) {
    announceIfDue();
  }
  // What the service sent while this screen could not hear it comes from the history.
  if (std::exchange(connectionLost_, false)) screen_.historyPager().catchUp();
}

void OvraChatSession::close() {
  state_.closing();
  auto s = screen_.keepScreen();
  OnlineEventSendManager::sharedOnlineEventSendManager().chatCloseEventWithSuccess(
      [s, this] {
        state_.closed();
        auto& save = OnlineDataSave::shareOnlineDataSave();
        save.saveMainUniqueModel(sessionRecordJson(OvraSessionInfoModel()));
        save.saveMainUniqueIdRunningStatus(save.getMainUniqueId(), "ClosedStatus");
      },
      [s, this](std::int64_t code, const std::string& text) {
        // The conversation goes on as it was: the visitor is told and may end it again, and a
        // session that was not open yet is opened as before.
        KitFailureLog::write("closing the session", code, text);
        kit::showerror::kox_showMBErrorView(OvraCustomerChatVC::kCloseFailedText);
        if (state_.closeFailed(kitConnected())) s->openSession();
      });
}

void OvraChatSession::recordRichTextId(const std::string& messageId) {
  // Before the first open there is no list: such an id is not kept.
  if (!richTextIds_) return;
  auto& ids = *richTextIds_;
  ids.push_back(messageId);
  // Far more than a session's welcome rows; under a flood the oldest go, a batch at a time.
  constexpr std::size_t kept = OvraCustomerChatVC::kRichTextIdsKept;
  if (ids.size() > kept + kept / 4) {
    ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(kept));
  }
  // Written once for all the ids of a moment, not whole per message.
  if (richTextIdsWrite_.isActive()) return;
  richTextIdsWrite_ = platform::MainQueue::current().after(
      OvraCustomerChatVC::kRichTextIdsWriteDelay, [this] { writeRichTextIds(); });
}

void OvraChatSession::announcing() { announcement_ = Announcement::Out; }

void OvraChatSession::announced(bool sent) {
  announcement_ = sent ? Announcement::Sent : Announcement::Failed;
}

void OvraChatSession::announceIfDue() {
  if (announcement_ != Announcement::Failed || screenClosed_) return;
  announcement_ = Announcement::Out;
  // After the open's answer has run its course: the library stores the session it opened
  // once the screen heard of it, and the announcement names that session.
  std::weak_ptr<OvraChatScreenParts> weak = screen_.keepScreen();
  platform::MainQueue::current().post([weak] {
    if (auto s = weak.lock()) s->sendChatOnline();
  });
}

void OvraChatSession::writeRichTextIds() {
  richTextIdsWrite_.cancel();
  if (!richTextIds_) return;
  const auto written = NoxWelcomeMarkStore::writeRichTextIds(*richTextIds_);
  if (!written) KitFailureLog::write("writing the rich-text id list", written.error().message);
}

}  // namespace ovra
