#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"

#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRevokeCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/OSEventQueueCell.h"
#include "OvraClientKit/Chat/View/cell/OSRobotWelcomeCell.h"
#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotSelectCombinationCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatLeaveVC.h"
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "OvraClientKit/Src/OvraSendMultiMedia.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeadingWordsMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLocationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatQueueMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxMessagePushOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/Paths.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Hud.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

double& lastDateIntervalRef() {
  static double value = 0;
  return value;
}

bool isTallPhone() {
  const QSizeF s = platform::ScreenProfile::main().size();
  return std::max(s.width(), s.height()) >= 780;
}
double topBar() { return isTallPhone() ? 88 : 64; }
double bottomInset() { return isTallPhone() ? 34 : 0; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string sessionJson(const OvraSessionInfoModel& model) {
  return OvraSessionInfoModel::fields().encode(model).dump();
}

bool isOne(const std::string& type, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (type == n) return true;
  }
  return false;
}

}  // namespace

OvraCustomerChatVC::OvraCustomerChatVC() = default;

OvraCustomerChatVC::~OvraCustomerChatVC() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "退出ChatView");
  scrollTimer_.cancel();
  hintTimer_.cancel();
  closedScrollTimer_.cancel();
  for (const auto& job : previewJobs_) job->cancel();
  if (chatBoxVC_ && chatBoxVC_->textView()) {
    OnlineDataSave::shareOnlineDataSave().saveUserInputText(
        chatBoxVC_->chatBox()
            ->transalteEmoticonAttributedString(chatBoxVC_->textView()->attributedText())
            .toStdString());
  }
  // Voice playback ends with the screen.
  NoxRecordManager::shareManager().pause();
  if (isFirstResponder()) resignFirstResponder();
  observers_.clear();
}

std::shared_ptr<OvraCustomerChatVC> OvraCustomerChatVC::self() {
  return std::static_pointer_cast<OvraCustomerChatVC>(shared_from_this());
}

std::shared_ptr<BaseCellDelegate> OvraCustomerChatVC::cellDelegate() {
  return std::shared_ptr<BaseCellDelegate>(shared_from_this(),
                                           static_cast<BaseCellDelegate*>(this));
}

double OvraCustomerChatVC::lastDateInterval() { return lastDateIntervalRef(); }

// --- Screen -----------------------------------------------------------------------------------

void OvraCustomerChatVC::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  OnlineRequestManager::sharedCustomerManager().getInvestigationInfoSuccess(
      [weak] {
        platform::MainQueue::current().post([weak] {
          if (auto s = weak.lock()) s->tableView()->reloadData();
        });
      },
      [](std::int64_t, const std::string&) {});
  isOpenSession_ = false;
  chatStatusChanged(0);
  if (OvraClientKit::sharedOvraKit().mqttConnected()) openSession();
  pageIndex = 0;
  lastDateIntervalRef() = 0;
  view()->setBackgroundColor(Qt::white);
  const std::string title = titleName.value_or("");
  setTitle(qs(title));
  OnlineDataSave::shareOnlineDataSave().saveCustomTitle(title);
  oldMessageId_.clear();
  lastSendedMessageId_.clear();
  createTime_ = 0;
  setupUI();
  setupChatCloseView();
  registerCell();
  observe();
  firstGetHistoryMessage();
  sendChatOnline();
  transalteStringEmoticonAttributedWithString(
      *chatBoxVC()->textView(), qs(OnlineDataSave::shareOnlineDataSave().getUserInputText()));
}

void OvraCustomerChatVC::observe() {
  observers_.clear();
  auto& nc = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  auto on = [&](std::string_view name, auto handler) {
    observers_.push_back(nc.observe(name, [weak, handler](const platform::Notification& n) {
      if (auto s = weak.lock()) handler(*s, n);
    }));
  };
  on(kKoxMessageReceivedNotification, [](OvraCustomerChatVC& s, const platform::Notification& n) {
    s.messageReceivedNotification(n.object.getShared<OvraMessage>());
  });
  on(kKoxMessageRecalledNotification, [](OvraCustomerChatVC&, const platform::Notification&) {});
  on(kKoxMessageUpdateChatUINotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) {
       s.messageSendedUpdateUINotification(n.object.getShared<OvraMessage>());
     });
  on(KoxMessageUpdateChatUIFromLibNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) {
       s.messageSendedUpdateUIFromLibNotification(n.object.getShared<OvraMessage>());
     });
  on(kKoxRecalledMessageAgainEditNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) {
       s.recalledMessageAgainEditNotification(n.object.valueOr<std::string>(""));
     });
  on(kKoxUpdateConnectStatusNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) { s.updateConnectStatus(n); });
  on(kBackInvestigationNotification, [](OvraCustomerChatVC& s, const platform::Notification& n) {
    s.backInvestigationAction(n.object.getShared<InvestigationModel>());
  });
  on(KKoxSendMultiMediaImageNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) {
       if (const auto* info = n.object.get<platform::AnyMap>()) s.sendMultiMediaImage(*info);
     });
  on(kSendFileMessageNotification, [](OvraCustomerChatVC& s, const platform::Notification& n) {
    s.sendFileMessageAction(n.object.getShared<WynCacheFileModel>());
  });
  on(OSLeaveQueueNotification,
     [](OvraCustomerChatVC& s, const platform::Notification&) { s.leaveQueueAction(); });
}

double OvraCustomerChatVC::tableHeight() const {
  const double q = quickEntryAllItems.empty() ? 0 : kQuickEntryHeight;
  return platform::ScreenProfile::main().size().height() - kBarHeight - topBar() - bottomInset() -
         q;
}

double OvraCustomerChatVC::closeViewTop() const { return tableHeight(); }

void OvraCustomerChatVC::setupUI() {
  const QColor background(240, 237, 237);
  view()->setBackgroundColor(background);
  auto* box = chatBoxVC();
  box->isCurChatGroup = false;
  addChildViewController(chatBoxVC_);
  auto* boxView = box->view();
  view()->addSubview(boxView);
  const double w = view()->bounds().width();
  auto* table = tableView();
  table->setBackgroundColor(background);
  table->setFrame(QRectF(0, 0, w, tableHeight()));
  if (auto* b = table->backgroundView()) b->setFrame(table->bounds());
}

OvraBaseTableView* OvraCustomerChatVC::tableView() {
  if (tableView_) return tableView_;
  auto table = std::make_unique<OvraBaseTableView>(QRectF(), platform::TableViewStyle::Plain);
  table->setDataSource(this);
  table->setDelegate(this);
  auto background = std::make_unique<platform::View>(table->frame());
  background->setBackgroundColor(
      OvraKitCustomInfo::shareCustomInfo()->chat_backGround.value_or(QColor(243, 244, 246)));
  table->setBackgroundView(std::move(background));
  table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  // Section headers of this table only start at its top; other tables keep their padding.
  table->setSectionHeaderHeight(0);
  table->setSectionFooterHeight(0);
  table->setAccessibilityIdentifier("chat.table");
  tableView_ = view()->addSubview(std::move(table));
  return tableView_;
}

KoxChatBoxViewController* OvraCustomerChatVC::chatBoxVC() {
  if (!chatBoxVC_) {
    chatBoxVC_ = std::make_shared<KoxChatBoxViewController>();
    chatBoxVC_->setBarItemArray(quickEntryAllItems);
    const QSizeF screen = platform::ScreenProfile::main().size();
    const double q = quickEntryAllItems.empty() ? 0 : kQuickEntryHeight;
    chatBoxVC_->view()->setFrame(QRectF(0,
                                        screen.height() - kBarHeight - topBar() - bottomInset() - q,
                                        screen.width(), screen.height()));
    chatBoxVC_->setDelegate(this);
  }
  return chatBoxVC_.get();
}

platform::View* OvraCustomerChatVC::chatCloseView() {
  if (chatCloseView_) return chatCloseView_;
  const double q = quickEntryAllItems.empty() ? 0 : kQuickEntryHeight;
  const double w = platform::ScreenProfile::main().size().width();
  auto banner = std::make_unique<platform::View>(QRectF(0, closeViewTop(), w, 50 + q));
  banner->setBackgroundColor(QColor(200, 203, 206));
  banner->setAccessibilityIdentifier("chat.closeView");
  chatCloseView_ = view()->addSubview(std::move(banner));
  return chatCloseView_;
}

void OvraCustomerChatVC::setupChatCloseView() {
  auto* banner = chatCloseView();
  const double rootW = view()->bounds().width();
  const double h = quickEntryAllItems.empty() ? 50 : 87;
  auto label = std::make_unique<platform::Label>(QRectF((rootW - 230) * 0.5, 0, 160, h));
  label->setFont(platform::FontAliases::shared().systemFont(16));
  label->setTextAlignment(platform::TextAlignment::Right);
  label->setTextColor(Qt::black);
  label->setBackgroundColor(Qt::transparent);
  label->setText(QStringLiteral("对话已结束，您可以"));
  banner->addSubview(std::move(label));
  auto button = std::make_unique<platform::Button>(QRectF((rootW - 210) * 0.5 + 160, 0, 70, h));
  button->setTitle(QStringLiteral("继续咨询"));
  button->setTitleColor(QColor(24, 144, 255));
  button->setTitleFont(platform::FontAliases::shared().systemFont(16));
  button->setBackgroundColor(Qt::transparent);
  button->setAccessibilityIdentifier("chat.reopen");
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto s = weak.lock()) s->openAction();
  });
  banner->addSubview(std::move(button));
  banner->setHidden(true);
}

void OvraCustomerChatVC::registerCell() {
  auto* t = tableView();
  t->registerClass<NoxChatMessageTextCell>(qs(std::string(TypeText)));
  t->registerClass<NoxChatMessageImageCell>(qs(std::string(TypePic)));
  t->registerClass<NoxChatMessageVoiceCell>(qs(std::string(TypeVoice)));
  t->registerClass<NoxChatMessageVideoCell>(qs(std::string(TypeVideo)));
  t->registerClass<OSEventSatisfactionCell>(qs(std::string(TypeInvestigation)));
  t->registerClass<NoxChatMessageRichCell>(qs(std::string(HuvRichText)));
  t->registerClass<NoxChatMessageRevokeCell>(qs(std::string(TypeRevoke)));
  t->registerClass<NoxChatMessageUnsupportCell>(qs(std::string(TypeUnsupport)));
  t->registerClass<OSRobotWelcomeCell>(qs(std::string(TypeRobotWelcome)));
  t->registerClass<OSSystomWelcomCell>(qs(std::string(TySystomCombination)));
  t->registerClass<OSEventQueueCell>(qs(std::string(TypeEventQueue)));
  t->registerClass<NoxChatSystemCell>(qs(std::string(TypeSystem)));
  t->registerClass<NoxChatMessageTextTagCell>(qs(std::string(TypeTextTag)));
  t->registerClass<NoxChatMessageCustomFileCell>(qs(std::string(TypeCustomFile)));
  t->registerClass<NoxChatMessageCustomDeafultCell>(qs(std::string(TypeCustom)));
  t->registerClass<OSRobotCombinationCell>(qs(std::string(TypeRobotCombination)));
  t->registerClass<OSRobotCombinationCell>(qs(std::string(TypeRobotCombinationList)));
  t->registerClass<OSRobotSelectCombinationCell>(qs(std::string(TypeRobotSelectCombination)));
  t->registerClass<NoxChatMessageCommodityCardCell>(
      QStringLiteral("NoxChatMessageCommodityCardCell"));
  t->registerClass<NoxChatMessageCommodityCardDetailsCell>(
      QStringLiteral("NoxChatMessageCommodityCardDetailsCell"));
}

void OvraCustomerChatVC::openSession() {
  const auto params = kitUtils::dictionaryWithJsonString(
      OnlineDataSave::shareOnlineDataSave().getConnectAdParams());
  auto s = self();
  OnlineRequestManager::sharedCustomerManager().visitorReadyWithDict(
      params.value_or(platform::Json()),
      [s](std::shared_ptr<OvraSessionInfoModel> model) {
        if (model) OnlineDataSave::shareOnlineDataSave().saveMainUniqueModel(sessionJson(*model));
        s->isOpenSession_ = true;
        s->loadData();
      },
      [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::openAction() {
  const auto params = kitUtils::dictionaryWithJsonString(
      OnlineDataSave::shareOnlineDataSave().getConnectAdParams());
  auto s = self();
  OnlineRequestManager::sharedCustomerManager().visitorReadyWithDict(
      params.value_or(platform::Json()),
      [s](std::shared_ptr<OvraSessionInfoModel>) {
        s->chatCloseView()->setHidden(true);
        s->chatBoxVC()->view()->setHidden(false);
      },
      [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::loadData() {
  // The welcome marks of the last session's rich-text rows go, so those rows load again.
  const auto ids = NoxWelcomeMarkStore::readRichTextIds();
  if (!ids.empty()) NoxWelcomeMarkStore::shared().removeMarks(ids);
  auto header = std::make_unique<platform::RefreshControl>();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  header->addTarget(platform::kControlEventValueChanged, [weak](platform::Control&) {
    if (auto s = weak.lock()) s->loadMore();
  });
  tableView()->setRefreshControl(std::move(header));
  needDelMessageFrames_.emplace().reserve(3);
  needUpdateMessageFrames_.emplace().reserve(3);
  needDelRichTextIds_.emplace();
  cellIdList_.clear();
}

// --- History ----------------------------------------------------------------------------------

namespace {

constexpr const char* kHistoryPageSize = "20";

// "null" for a blank value, else the value percent-escaped as UTF-8 (as in the signed address).
std::string escapedOrNull(const std::string& value) {
  if (kitUtils::isBlankString(value)) return "null";
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

std::string recordFileUrl(const OnlineChatRecordModel& r) {
  return OvraCustomerChatVC::signedFileUrl(
      platform::Json{{"fileKey", r.fileKey}, {"fileName", r.fileName}}.dump());
}

std::string withoutExtension(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

// "a\nb:c" from {"a":..} style leave-message fields: one "key:value" line per key.
std::string leaveMessageText(const std::string& content) {
  const auto json = platform::parseJsonOptional(content);
  if (!json || !json->is_object() || json->empty()) return std::string();
  std::string text;
  for (const auto& [key, value] : json->items()) {
    text += "\n" + key + ":" + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  return text.substr(1);
}

}  // namespace

void OvraCustomerChatVC::firstGetHistoryMessage() {
  firstHasGetHistoryListFinish = 1;
  lastTime_ = kitUtils::getNowTimestampWithSec();
  getChatRecrodListWithLastTime(lastTime_);
}

void OvraCustomerChatVC::loadMore() { getChatRecrodListWithLastTime(lastTime_); }

void OvraCustomerChatVC::getChatRecrodListWithLastTime(std::optional<std::string> cursor) {
  if (!cursor) {
    cursor = kitUtils::getNowTimestampWithSec();
    lastTime_ = *cursor;
  }
  // The answer is for this screen whenever it comes, so it keeps the screen until then.
  auto s = self();
  OnlineRequestManager::sharedCustomerManager().getChatRecordListLastTime(
      *cursor, kHistoryPageSize,
      [s](std::vector<std::shared_ptr<OnlineChatRecordModel>> records) {
        if (records.empty()) {
          s->historyPageEmpty();
        } else {
          s->historyPageArrived(records);
        }
      },
      [s](std::int64_t, const std::string&) { s->historyPageEmpty(); });
}

void OvraCustomerChatVC::historyPageArrived(
    const std::vector<std::shared_ptr<OnlineChatRecordModel>>& records) {
  pageIndex += 1;
  if (records.front()) lastTime_ = records.front()->createTime;
  // Each row goes to the top, so the newest goes first and the page keeps its own order.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (*it) analysisHistoryWithModel(*it, false);
  }
  tableView()->reloadData();
  if (firstHasGetHistoryListFinish == 1) {
    addCommodityCardMessage();
    if (!dataSource_.empty() &&
        tableView()->numberOfRowsInSection(0) >= static_cast<int>(dataSource_.size())) {
      scrollToBottom();
    }
    firstHasGetHistoryListFinish = 0;
  }
  endRefreshing();
  pageIndex = 0;
}

void OvraCustomerChatVC::historyPageEmpty() {
  // An empty or failed page leaves the cursor, so the next pull asks for the same page.
  addCommodityCardMessage();
  if (firstHasGetHistoryListFinish == 1) {
    scrollToBottom();
    firstHasGetHistoryListFinish = 0;
  }
  tableView()->reloadData();
  endRefreshing();
}

void OvraCustomerChatVC::endRefreshing() {
  if (auto* header = tableView()->refreshControl()) header->endRefreshing();
}

void OvraCustomerChatVC::addCommodityCardMessage() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string id = save.getMainUniqueId();
  if (!commodityCardOption || save.getMainUniqueIdRunningStatus(id) != "StartStatus") return;
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(TypeCommodityCard);
  a.originalType = "text";
  a.content = commodityCardOption;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = save.getVisitorId();
  a.to = save.getEndpointId();
  a.msgId = kitUtils::getMsgUUID();
  a.sendTime = static_cast<double>(getNowTimestamp());
  a.showTime = p_needShowTime(kit::now());
  a.isSender = true;
  a.status = 1;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, true, false);
  messageSendSucced(row);
  scrollToBottom();
  tableView()->reloadData();
  // Offered once per session.
  save.saveMainUniqueIdRunningStatus(id, "RunningStatus");
}

platform::Image OvraCustomerChatVC::storedVideoThumbnail(const std::string& messageId) {
  const std::string cached = NoxMediaManager::sharedManager().smallImgPath(messageId);
  if (cached.empty() || !platform::isRegularFile(cached)) return platform::Image();
  // Stored thumbnails are drawn at the screen's scale; read back through the capped decoder.
  auto bytes = platform::readFile(cached);
  if (!bytes) return platform::Image();
  auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes),
                                                          platform::ScreenProfile::main().scale());
  return decoded ? decoded->firstFrame() : platform::Image();
}

void OvraCustomerChatVC::requestVideoThumbnail(const std::shared_ptr<KoxMessageFrame>& row,
                                               const std::string& url,
                                               const std::string& messageId) {
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  getVideoPreViewImage(url, [weak, row, messageId](const platform::Image& preview) {
    if (preview.isNull()) return;
    const platform::Image badge = platform::Image::named("OvraClient.bundle/video_play_btn_bg");
    const platform::Image made = kit::imageext::addImage2(badge, preview);
    if (made.isNull()) return;
    // The store is written whether or not the row is still shown.
    NoxMediaManager::sharedManager().saveImage(made, messageId, "jpg");
    if (auto s = weak.lock())
      s->videoThumbnailArrived(row, made.size().width(), made.size().height());
  });
}

namespace {

NoxMessageHelper::FrameArgs historyArgs(OvraCustomerChatVC& screen, const OnlineChatRecordModel& r,
                                        std::string_view type) {
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(type);
  a.originalType = "text";
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = r.sender;
  a.to = r.visitorId;
  a.fileKey = r.fileKey;
  a.msgId = r.uniqueId;
  a.sendTime = platform::loose::doubleValue(r.createTime);
  a.showTime = screen.p_needShowTimeStamp(a.sendTime);
  a.status = 1;
  return a;
}

}  // namespace

void OvraCustomerChatVC::historyVideoRow(const OnlineChatRecordModel& r, const std::string& url,
                                         bool isSender) {
  const platform::Image thumbnail = storedVideoThumbnail(r.uniqueId);
  auto a = historyArgs(*this, r, TypeVideo);
  a.originalType = "video";
  a.content = std::string("[视频]");
  a.path = url;
  a.urlPath = url;
  a.picSize = thumbnail.isNull() ? QSizeF(0, 0) : thumbnail.size();
  a.picType = "jpg";
  a.isSender = isSender;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, isSender);
  if (thumbnail.isNull()) requestVideoThumbnail(row, url, r.uniqueId);
}

void OvraCustomerChatVC::analysisHistoryWithModel(
    const std::shared_ptr<OnlineChatRecordModel>& record, bool) {
  if (!record) return;
  const OnlineChatRecordModel& r = *record;
  const bool v = r.senderType == "2";
  const std::int64_t code = platform::loose::intValue(r.messageType);
  auto add = [this](const NoxMessageHelper::FrameArgs& a) {
    addObject(NoxMessageHelper::createMessageFrame(a), a.isSender);
  };
  const std::string escapedName = escapedOrNull(r.fileName);
  switch (code) {
    case 1: {
      if (r.content.empty()) return;
      const bool notice = !v && (r.senderType == "3" || r.senderType == "5");
      auto a = historyArgs(*this, r, notice ? TypeSystem : TypeText);
      a.content = r.content;
      a.isSender = v;
      add(a);
      return;
    }
    case 2: {
      const std::string thumb =
          NoxMediaManager::sharedManager().smallImgPath(withoutExtension(r.fileKey));
      auto a = historyArgs(*this, r, TypePic);
      a.originalType = "image";
      a.content = std::string("[图片]");
      a.path = thumb;
      a.urlPath = recordFileUrl(r);
      a.picSize = QSizeF(100, 100);
      if (!thumb.empty() && platform::isRegularFile(thumb)) {
        if (auto bytes = platform::readFile(thumb)) {
          if (auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes))) {
            const platform::Image image = decoded->firstFrame();
            downloadFileDatas_[r.uniqueId] = image;
            a.picSize = image.size();
          }
        }
      }
      a.isSender = v;
      add(a);
      return;
    }
    case 3: {
      const std::string url = recordFileUrl(r);
      if (escapedName.find("mp4") != std::string::npos) {
        historyVideoRow(r, url, v);
        return;
      }
      auto a = historyArgs(*this, r, TypeCustomFile);
      a.originalType = "file";
      a.content = platform::Json{{"fileName", r.fileName}}.dump(4);
      a.path = url;
      a.urlPath = url;
      a.isSender = v;
      add(a);
      return;
    }
    case 4:
      if (escapedName.find("mp4") != std::string::npos ||
          escapedName.find("MP4") != std::string::npos) {
        historyVideoRow(r, recordFileUrl(r), v);
      }
      return;
    case 5: {
      recordRichTextId(r.uniqueId);
      const auto rich = RichTextMessage::initMessageWithContent(r.content);
      auto a = historyArgs(*this, r, HuvRichText);
      if (rich) a.content = rich->elements;
      if (r.repliedMessage) a.extra = r.repliedMessage;
      add(a);
      return;
    }
    case 7: {
      const std::string url = recordFileUrl(r);
      auto a = historyArgs(*this, r, TypeVoice);
      a.originalType = "voice";
      a.content = std::string("[语音]");
      a.path = url;
      a.urlPath = url;
      a.voiceDuration = 1;
      a.isSender = v;
      add(a);
      return;
    }
    case 10: {
      const auto card = KoxCommodityCardMessage::cardWithJsonText(r.content);
      const bool mine = card && card->senderType == "2";
      auto a = historyArgs(*this, r, TypeCommodityCardDetails);
      a.originalType = r.type;
      if (card) a.content = card;
      a.fileKey = r.mainUniqueId;
      a.sendTime = static_cast<double>(platform::loose::integerValue(r.createTime));
      a.isSender = mine;
      add(a);
      return;
    }
    case 12: {
      if (r.content.empty()) return;
      auto a = historyArgs(*this, r, TypeText);
      a.content = leaveMessageText(r.content);
      a.isSender = v;
      add(a);
      return;
    }
    case 6:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 14: {
      auto a = historyArgs(*this, r, TypeRobotCombination);
      const auto answers =
          CombinationMessage::answersWithContent(platform::Json(r.content), r.robotProvider);
      if (answers) a.content = *answers;
      a.fileKey = std::string();
      a.isSender = v;
      add(a);
      return;
    }
    case 27: {
      if (r.content.empty()) return;
      auto a = historyArgs(*this, r, TypeInvestigation);
      a.originalType = r.type;
      a.content = OnlineDataSave::shareOnlineDataSave().getAppSetting();
      a.extra = KoxLibUtils::convertToJsonDataWithDic(platform::Json{
          {"alreadyInvestigation", r.alreadyInvestigation}, {"uniqueId", r.uniqueId}});
      add(a);
      return;
    }
    case 30: {
      auto a = historyArgs(*this, r, TypeTextTag);
      a.originalType = r.type;
      if (auto model = OvraMessageTextTagModel::modelWithContent(platform::Json(r.content)))
        a.content = model;
      add(a);
      return;
    }
    default:
      return;
  }
}

void OvraCustomerChatVC::viewDidAppear(bool animated) {
  OvraBaseViewController::viewDidAppear(animated);
  chatBoxVC()->addNotification();
  if (!firstViewDidAppear_) {
    chatBoxVC()->switchTextEditing();
    firstViewDidAppear_ = true;
  }
}

void OvraCustomerChatVC::viewWillDisappear(bool animated) {
  OvraBaseViewController::viewWillDisappear(animated);
  // The window must not keep a screen that has gone as its first responder.
  if (isFirstResponder()) resignFirstResponder();
  chatBoxVC()->removeNotification();
  platform::NotificationCenter::defaultCenter().post(kKoxMessageClearUnReadCountNotification);
}

void OvraCustomerChatVC::didReceiveMemoryWarning() {
  OvraBaseViewController::didReceiveMemoryWarning();
  downloadQueue_.clear();
  if (downloading_) {
    const auto id = *downloading_;
    downloading_.reset();
    platform::HttpClient::shared().cancel(id);
  }
  downloadOperations_.clear();
  downloadFileDatas_.clear();
}

// --- Media of picture and voice rows ---------------------------------------------------------

namespace {

// A voice shorter than a second still shows as one second.
std::int64_t voiceMillis(const std::string& path) {
  const auto measured = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
  return measured >= 1001 ? measured : 1000;
}

bool isWebUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

}  // namespace

int OvraCustomerChatVC::rowOfMessageId(const std::string& messageId) const {
  for (int i = static_cast<int>(dataSource_.size()) - 1; i >= 0; --i) {
    if (dataSource_[static_cast<std::size_t>(i)]->model()->message->messageId == messageId)
      return i;
  }
  return -1;
}

void OvraCustomerChatVC::downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row,
                                               const platform::IndexPath&) {
  auto& model = *row->model();
  const std::string id = model.message->messageId;
  if (kitUtils::isBlankString(id) || downloadFileDatas_.count(id)) return;
  // A message id becomes a file name: one that is not a safe name is never fetched.
  if (!platform::safePathComponent(id)) return;
  const bool voice = model.message->type == TypeVoice;
  if (voice) {
    const auto stored = NoxFileTool::filePathWithName(id, "voice", "wav");
    if (stored && NoxFileTool::fileExistsAtPath(*stored)) {
      model.message->voiceDuration = voiceMillis(*stored);
      model.mediaPath = *stored;
      downloadFileDatas_[id] = *stored;
      return;
    }
  }
  if (downloadOperations_.count(id)) return;
  downloadOperations_[id] = true;
  downloadQueue_.push_back({id, row, voice});
  startNextDownload();
}

void OvraCustomerChatVC::startNextDownload() {
  while (!downloading_ && !downloadQueue_.empty()) {
    const Download job = downloadQueue_.front();
    downloadQueue_.erase(downloadQueue_.begin());
    const std::string url = job.row->model()->urlPath;
    // Only web addresses are fetched; the entry stays, so the row is not tried again.
    if (!isWebUrl(url)) continue;
    kitUtils::customLogWithFunction(__func__, __LINE__, "下载媒体 " + platform::redactUrl(url));
    trackedGet(&OvraCustomerChatVC::downloading_, url,
               [job](OvraCustomerChatVC& s, const platform::HttpResponse& response) {
                 s.finishDownload(job, response);
                 s.startNextDownload();
               });
  }
}

void OvraCustomerChatVC::trackedGet(
    std::optional<platform::HttpRequestId> OvraCustomerChatVC::*slot, const std::string& url,
    std::function<void(OvraCustomerChatVC&, const platform::HttpResponse&)> done) {
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = url;
  request.timeout = std::chrono::seconds(30);
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  auto holder = std::make_shared<platform::HttpRequestId>(0);
  // 0 until send returns, so an answer delivered from inside send still counts.
  this->*slot = 0;
  const auto id = platform::HttpClient::shared().send(
      std::move(request),
      [weak, holder, slot, done = std::move(done)](const platform::HttpResponse& response) {
        auto s = weak.lock();
        if (!s || !(s.get()->*slot) || *(s.get()->*slot) != *holder) return;
        (s.get()->*slot).reset();
        done(*s, response);
      });
  *holder = id;
  if (this->*slot) this->*slot = id;
}

void OvraCustomerChatVC::finishDownload(const Download& job,
                                        const platform::HttpResponse& response) {
  // An error page or an empty reply is no data: the row stays as it was and is not retried
  // until a memory warning empties the tables.
  if (!response.ok() || response.body.empty()) return;
  auto& model = *job.row->model();
  auto& store = NoxMediaManager::sharedManager();
  std::string path;
  if (job.voice) {
    path = NoxFileTool::writeDataToFile(job.messageId, "voice", "wav", response.body);
    if (path.empty()) return;
    model.message->voiceDuration = voiceMillis(path);
    downloadFileDatas_[job.messageId] = path;
  } else {
    // Downloaded bytes go through the capped decoders: a crafted picture fails, it does not
    // allocate what its header claims.
    auto decoded = platform::media::AnimatedImage::fromData(response.body);
    platform::Image image =
        decoded ? decoded->firstFrame() : NoxChatMessageBaseCell::bundleImage("loadImage");
    path = store.saveImage(image, job.messageId, "jpg");
    if (kit::imageext::typeForImageData(response.body) == "gif") {
      path = store.saveGifImage(response.body, job.messageId, "gif");
    }
    model.picWidth = static_cast<std::int32_t>(image.size().width());
    model.picHeight = static_cast<std::int32_t>(image.size().height());
    downloadFileDatas_[job.messageId] = image;
  }
  model.mediaPath = path;
  downloadOperations_.erase(job.messageId);
  const int at = rowOfMessageId(job.messageId);
  if (at < 0) return;
  tableView()->reloadRows({platform::IndexPath::forRow(at, 0)},
                          platform::TableViewRowAnimation::None);
}

// --- Router events and row actions ------------------------------------------------------------

namespace {

template <class T>
T infoValue(const platform::AnyMap& info, std::string_view key, T fallback) {
  const auto it = info.find(std::string(key));
  return it == info.end() ? std::move(fallback) : it->second.valueOr<T>(std::move(fallback));
}

bool hasInfo(const platform::AnyMap& info, std::string_view key) {
  const auto it = info.find(std::string(key));
  return it != info.end() && it->second.hasValue();
}

std::shared_ptr<KoxMessageFrame> infoFrame(const platform::AnyMap& info) {
  const auto it = info.find(std::string(MessageKey));
  return it == info.end() ? nullptr : it->second.getShared<KoxMessageFrame>();
}

platform::View* infoView(const platform::AnyMap& info, std::string_view key) {
  if (auto* view = infoValue<platform::View*>(info, key, nullptr)) return view;
  return infoValue<platform::ImageView*>(info, key, nullptr);
}

// The element rule of the copy item: "[图片]" and "[视频]" for media, else the text.
std::string elementsText(const std::vector<std::shared_ptr<RichTextMessage>>& elements) {
  std::string text;
  for (const auto& e : elements) {
    if (!e) continue;
    const std::string piece = e->type == "img"     ? "[图片]"
                              : e->type == "video" ? "[视频]"
                                                   : e->content;
    text = text.empty() ? piece : text + "\n" + piece;
  }
  return text;
}

std::string cardPiece(const CombinationMessage& card) {
  if (isOne(card.type, {"15", "16", "17", "18", "19", "20"})) return "[猜你想问]";
  if (card.type == "2") return "[图片]";
  if (card.type == "3") return "[文件]";
  if (card.type == "4") return "[视频]";
  if (card.type == "7") return "[语音]";
  return card.richTextMessage ? elementsText(card.richTextMessage->elements) : std::string();
}

}  // namespace

void OvraCustomerChatVC::routerEvent(const std::string& name, const platform::AnyMap& userInfo) {
  const auto frame = infoFrame(userInfo);
  if (name == HuvRouterEventTextUrlTapEventName) {
  } else if (name == HuvHotIssueSendMessageEventName) {
    sendTextMessagewithText(
        infoValue<std::string>(userInfo, RouterEventGetSendTextMessage, std::string()));
  } else if (name == HuvRobotCombinationHotIssueCellRefreshEventName) {
    if (!frame || !frame->model() || !frame->model()->message) return;
    const std::string id = frame->model()->message->messageId;
    for (std::size_t i = 0; i < dataSource_.size(); ++i) {
      if (dataSource_[i]->model()->message->messageId != id) continue;
      tableView()->reloadRows({platform::IndexPath::forRow(static_cast<int>(i), 0)},
                              platform::TableViewRowAnimation::None);
      return;
    }
  } else if (name == HuvRouterEventVideoTapEventName) {
    videoTapped(frame, userInfo);
  } else if (name == HuvRouterEventCombinationFileTapEventName) {
    auto web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString(infoValue<std::string>(userInfo, kUrlPathKey, std::string()));
    if (auto* nav = navigationController()) nav->pushViewController(web, true);
  } else if (name == HuvRouterEventImageTapEventName) {
    imageTapped(frame, userInfo);
  } else if (name == HuvRouterEventImageApprovedTapEventName) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "点击通过审核");
  } else if (name == HuvRouterEventImageRejectedTapEventName) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "点击审核不合格");
  } else if (name == HuvRouterEventVoiceTapEventName) {
    chatVoiceTaped(frame, infoView(userInfo, VoiceIcon), infoView(userInfo, RedView));
  } else if (name == HuvRouterEventCombinationVoiceTapEventName) {
    robotVoiceTaped(infoValue<std::string>(userInfo, MessageKey, std::string()),
                    infoView(userInfo, VoiceIcon));
  } else if (name == LumvoRouterClickEventUrl) {
    lumvo_textMessageClickAction(0, userInfo);
  } else if (name == LumvoRouterClickEventOrderNumber) {
    lumvo_textMessageClickAction(1, userInfo);
  } else if (name == LumvoRouterClickEventPhone) {
    lumvo_textMessageClickAction(2, userInfo);
  } else if (name == LumvoRouterSenderCommodityCardEventUrl) {
    sendPendingCommodityCard();
  } else if (name == LumvoRouterClickCommodityCardEvent) {
    lumvo_textMessageClickAction(3, userInfo);
  } else if (name == HuvRouterEventInvestigationTapEventName) {
    openSurveyPage(frame);
  }
}

void OvraCustomerChatVC::imageTapped(const std::shared_ptr<KoxMessageFrame>& frame,
                                     const platform::AnyMap& info) {
  std::string source = frame && frame->model() ? frame->model()->mediaPath : std::string();
  if (hasInfo(info, kUrlPathKey)) source = infoValue<std::string>(info, kUrlPathKey, source);
  const std::string messageId = frame && frame->model() && frame->model()->message
                                    ? frame->model()->message->messageId
                                    : std::string();
  // Robot and rich-text pictures come with a fresh row and open on their address.
  if (!messageId.empty()) {
    auto& store = NoxMediaManager::sharedManager();
    const bool gif = QFileInfo(QString::fromStdString(source)).suffix() == "gif";
    const std::string local = gif ? store.originGifImgPath(*frame) : store.originImgPath(*frame);
    if (!local.empty() && NoxFileTool::fileExistsAtPath(local)) {
      frame->model()->mediaPath = local;
      openImageViewer(messageId, local);
      return;
    }
  }
  openImageViewer(messageId, source);
}

void OvraCustomerChatVC::videoTapped(const std::shared_ptr<KoxMessageFrame>& frame,
                                     const platform::AnyMap& info) {
  std::string path = frame && frame->model() ? frame->model()->mediaPath : std::string();
  std::string messageId = frame && frame->model() && frame->model()->message
                              ? frame->model()->message->messageId
                              : std::string();
  if (hasInfo(info, kUrlPathKey)) {
    path = infoValue<std::string>(info, kUrlPathKey, std::string());
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    messageId = last.substr(0, last.find('.'));
  }
  videoSourceRect_ = infoValue<QRectF>(info, kBtnViewKey, QRectF());
  showLargeVideoWithPath(path, messageId, videoSourceRect_);
}

void OvraCustomerChatVC::sendPendingCommodityCard() {
  // Only while the conversation is open.
  if (!chatCloseView()->isHidden()) return;
  const auto offer = std::find_if(dataSource_.begin(), dataSource_.end(), [](const auto& row) {
    return row->model()->message->type == TypeCommodityCard;
  });
  if (offer != dataSource_.end()) dataSource_.erase(offer);
  platform::Json card = platform::Json::object();
  if (commodityCardOption) {
    const auto& o = *commodityCardOption;
    card = platform::Json{{"subTitle", o.subTitle},
                          {"description", o.descriptions},
                          {"price", o.price},
                          {"time", o.time},
                          {"img", o.img},
                          {"status", o.status},
                          {"extraInfo", o.extraInfo},
                          {"senderType", "2"}};
  } else {
    card["senderType"] = "2";
  }
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendCommodityCardMessageWithMessageStr(
      card, [](std::shared_ptr<OvraMessage>) {}, [](std::int64_t, const std::string&) {});
  tableView()->reloadData();
}

void OvraCustomerChatVC::openSurveyPage(const std::shared_ptr<KoxMessageFrame>& frame) {
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  OnlineRequestManager::sharedCustomerManager().getInvestigationUrlSuccess(
      [weak, frame](const std::string& url) {
        auto s = weak.lock();
        if (!s) return;
        std::string uniqueId;
        if (frame && frame->model() && frame->model()->message) {
          const auto extra =
              KoxLibUtils::dictionaryWithJsonString(frame->model()->message->extraText());
          if (extra && extra->is_object()) {
            const auto it = extra->find("uniqueId");
            if (it != extra->end() && it->is_string()) uniqueId = it->get<std::string>();
          }
        }
        auto& save = OnlineDataSave::shareOnlineDataSave();
        auto model = std::make_shared<InvestigationModel>();
        model->accessId = save.getAccessId();
        model->mainUniqueId = save.getMainUniqueId();
        model->uniqueId = uniqueId;
        s->openSatisfactionScreen(url + "&uniqueId=" + uniqueId, "ChatInvestigationMessage", model);
      },
      [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::openImageViewer(const std::string& messageId,
                                         const std::string& originImageUrl) {
  presentViewController(
      NoxPhotoBrowserController::make(platform::Image(), messageId, originImageUrl), true);
}

void OvraCustomerChatVC::openSatisfactionScreen(const std::string& urlString,
                                                const std::string& messageTypeString,
                                                const std::shared_ptr<InvestigationModel>& model) {
  auto screen = std::make_shared<KoxSatisfactionViewController>();
  screen->urlString = urlString;
  screen->messageTypeString = messageTypeString;
  screen->model = model;
  // The page fills the lower two thirds; the conversation stays visible above it.
  screen->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
  presentViewController(std::move(screen), false);
}

std::string OvraCustomerChatVC::mediaPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = last.find_last_of('.');
  const std::string key = dot == std::string::npos ? last : last.substr(0, dot);
  // The key comes from the row's media path: only a safe file name becomes a path.
  if (key.empty() || !platform::safePathComponent(key + ".wav")) return std::string();
  const auto folder = NoxFileTool::fileMainPath();
  if (!folder) return std::string();
  return *folder + "/" + key + ".wav";
}

platform::ImageView* OvraCustomerChatVC::currentVoiceIcon() const {
  return currentVoiceIcon_.data();
}

void OvraCustomerChatVC::stopCurrentVoiceIcon() {
  if (currentVoiceIcon_) currentVoiceIcon_->stopAnimating();
  currentVoiceIcon_.clear();
}

void OvraCustomerChatVC::chatVoiceTaped(const std::shared_ptr<KoxMessageFrame>& frame,
                                        platform::View* voiceIcon, platform::View* redView) {
  auto& player = NoxRecordManager::shareManager();
  player.setPlayDelegate(std::shared_ptr<NoxRecordManagerDelegate>(
      shared_from_this(), static_cast<NoxRecordManagerDelegate*>(this)));
  const std::string wav =
      frame && frame->model() ? mediaPath(frame->model()->mediaPath) : std::string();
  auto* icon = dynamic_cast<platform::ImageView*>(voiceIcon);
  if (frame && frame->model() && frame->model()->message) {
    auto& message = *frame->model()->message;
    if (message.status == 0) {
      message.status = 1;
      kitUtils::saveNSUserDefaults(platform::Json{{"msgId", message.messageId},
                                                  {"from", message.from},
                                                  {"to", message.to},
                                                  {"read", "true"}});
      if (redView) redView->setHidden(true);
    }
  }
  if (!voicePath_.empty() && voicePath_ == wav) {
    voicePath_.clear();
    player.stopPlayRecorder();
    if (icon) icon->stopAnimating();
    currentVoiceIcon_.clear();
    return;
  }
  stopCurrentVoiceIcon();
  voicePath_ = wav;
  currentVoiceIcon_ = icon;
  if (icon) icon->startAnimating();
  if (wav.empty()) return;
  // A voice kept as AMR is turned into its WAV first; without one the WAV plays as it is.
  const std::string amr = wav.substr(0, wav.size() - 3) + "amr";
  if (!NoxFileTool::fileExistsAtPath(amr)) {
    player.startPlayRecorder(wav);
    return;
  }
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  NoxRecordManager::ConvertAmrToWav(amr, wav, [weak, wav](bool) {
    auto s = weak.lock();
    if (s && s->voicePath_ == wav) NoxRecordManager::shareManager().startPlayRecorder(wav);
  });
}

void OvraCustomerChatVC::robotVoiceTaped(const std::string& url, platform::View* voiceIcon) {
  auto& player = NoxRecordManager::shareManager();
  player.setPlayDelegate(std::shared_ptr<NoxRecordManagerDelegate>(
      shared_from_this(), static_cast<NoxRecordManagerDelegate*>(this)));
  auto* icon = dynamic_cast<platform::ImageView*>(voiceIcon);
  if (robotVoiceRequest_) {
    platform::HttpClient::shared().cancel(*robotVoiceRequest_);
    robotVoiceRequest_.reset();
  }
  if (!voicePath_.empty() && voicePath_ == url) {
    voicePath_.clear();
    player.stopPlayRecorder();
    if (icon) icon->stopAnimating();
    currentVoiceIcon_.clear();
    return;
  }
  stopCurrentVoiceIcon();
  voicePath_ = url;
  currentVoiceIcon_ = icon;
  if (icon) icon->startAnimating();
  // The clip is fetched without holding up the main queue; it plays if it is still wanted.
  if (!isWebUrl(url)) return;
  kitUtils::customLogWithFunction(__func__, __LINE__, "机器人语音 " + platform::redactUrl(url));
  trackedGet(&OvraCustomerChatVC::robotVoiceRequest_, url,
             [url](OvraCustomerChatVC& s, const platform::HttpResponse& response) {
               if (!response.ok() || response.body.empty() || s.voicePath_ != url) return;
               NoxRecordManager::shareManager().startPlayRecorderWithData(response.body);
             });
}

void OvraCustomerChatVC::voiceDidPlayFinished() {
  voicePath_.clear();
  auto& player = NoxRecordManager::shareManager();
  if (player.playDelegate().get() == static_cast<NoxRecordManagerDelegate*>(this))
    player.setPlayDelegate({});
  stopCurrentVoiceIcon();
}

void OvraCustomerChatVC::longPress(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != platform::GestureState::Began) return;
  auto* table = tableView();
  const auto indexPath = table->indexPathForRowAtPoint(recognizer.locationInView(table));
  longPressIndexPath_ = indexPath;
  if (!indexPath || indexPath->row < 0 ||
      static_cast<std::size_t>(indexPath->row) >= dataSource_.size())
    return;
  const auto& row = dataSource_[static_cast<std::size_t>(indexPath->row)];
  auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(table->cellForRowAtIndexPath(*indexPath));
  if (indexPath->row < table->numberOfRowsInSection(0)) {
    showMenuViewController(cell ? cell->bubbleView() : nullptr, *indexPath, row->model());
  }
}

void OvraCustomerChatVC::showMenuViewController(platform::View* bubbleView,
                                                const platform::IndexPath&,
                                                const std::shared_ptr<KoxMessageModel>& model) {
  // Taking the focus from the input box, for every row kind.
  becomeFirstResponder();
  if (!model || !model->message) return;
  const std::string& type = model->message->type;
  if (type != TypeText && type != HuvRichText && type != TypeRobotCombination) return;
  if (!bubbleView || !bubbleView->superview()) return;
  auto& menu = platform::EditMenu::shared();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  menu.setMenuItems({{QStringLiteral("复制"), [weak] {
                        if (auto s = weak.lock()) s->copyMessage();
                      }}});
  menu.showMenu(*bubbleView->superview(), bubbleView->frame(), true);
}

platform::Window* OvraCustomerChatVC::responderWindow() const { return viewWindow(); }

std::string OvraCustomerChatVC::copyTextOfMessage(const KoxNoxMessage& message) {
  if (message.type == TypeText) return message.contentText();
  if (message.type == HuvRichText) {
    const auto* elements = message.contentListOf<RichTextMessage>();
    return elements ? elementsText(*elements) : std::string();
  }
  if (message.type == TypeRobotCombination) {
    const auto* cards = message.contentListOf<CombinationMessage>();
    if (!cards) return std::string();
    std::string text;
    for (const auto& card : *cards) {
      if (!card) continue;
      const std::string piece = cardPiece(*card);
      text = text.empty() ? piece : text + "\n" + piece;
    }
    return text;
  }
  return std::string();
}

void OvraCustomerChatVC::copyMessage() {
  if (!longPressIndexPath_ || longPressIndexPath_->row < 0 ||
      static_cast<std::size_t>(longPressIndexPath_->row) >= dataSource_.size())
    return;
  const auto& message =
      *dataSource_[static_cast<std::size_t>(longPressIndexPath_->row)]->model()->message;
  if (message.type != TypeText && message.type != HuvRichText &&
      message.type != TypeRobotCombination)
    return;
  platform::Pasteboard::general().setString(QString::fromStdString(copyTextOfMessage(message)));
}

void OvraCustomerChatVC::getRecallMessage(const std::shared_ptr<OvraMessage>& message,
                                          const std::string& msgId) {
  if (!message) return;
  std::optional<std::size_t> index;
  bool showTime = false;
  double sendTime = 0;
  for (std::size_t i = 0; i < dataSource_.size(); ++i) {
    const auto& m = *dataSource_[i]->model()->message;
    if (m.messageId != msgId) continue;
    index = i;
    sendTime = static_cast<double>(kit::millisOf(m.msgDate));
    if (m.showTime) {
      showTime = true;
      break;
    }
  }
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(TypeRevoke);
  a.originalType = message->type;
  if (const auto* content = std::get_if<std::shared_ptr<KoxMessageContent>>(&message->content))
    a.content = *content;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = OnlineDataSave::shareOnlineDataSave().getVisitorId();
  a.to = message->receiverId;
  a.fileKey = message->messageUUID;
  a.msgId = msgId;
  a.sendTime = sendTime;
  a.showTime = showTime;
  a.isSender = true;
  a.status = 1;
  auto row = NoxMessageHelper::createMessageFrame(a);
  row->model()->message->status = 2;
  if (index) modifyObject(row, true, false, static_cast<std::int64_t>(*index));
  messageSendSucced(row);
}

void OvraCustomerChatVC::updateConnectStatus(const platform::Notification& notification) {
  bool connected = false;
  if (const auto* json = notification.object.get<platform::Json>()) {
    const auto it = json->find("connectStatus");
    if (it != json->end() && it->is_boolean()) connected = it->get<bool>();
    if (it != json->end() && it->is_number()) connected = it->get<double>() != 0;
  } else if (const auto* flag = notification.object.get<bool>()) {
    connected = *flag;
  }
  if (connected && !isOpenSession_) openSession();
}

void OvraCustomerChatVC::leaveQueueAction() {
  OnlineEventSendManager::sharedOnlineEventSendManager().leaveQueueEventWithSuccess(
      [] {}, [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::closeChatActon() {
  isOpenSession_ = false;
  OnlineEventSendManager::sharedOnlineEventSendManager().chatCloseEventWithSuccess(
      [] {
        auto& save = OnlineDataSave::shareOnlineDataSave();
        save.saveMainUniqueModel(sessionJson(OvraSessionInfoModel()));
        save.saveMainUniqueIdRunningStatus(save.getMainUniqueId(), "ClosedStatus");
      },
      [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::backInvestigationAction(const std::shared_ptr<InvestigationModel>& model) {
  if (!model) return;
  const std::string uniqueId = model->uniqueId;
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  OnlineRequestManager::sharedCustomerManager().getInvestigationStateWithMainUniqueId(
      model->mainUniqueId, uniqueId,
      [weak, uniqueId](std::shared_ptr<OnlineChatRecordModel> record) {
        auto s = weak.lock();
        if (!s || !record) return;
        for (std::size_t i = 0; i < s->dataSource_.size(); ++i) {
          auto& message = *s->dataSource_[i]->model()->message;
          auto extra = KoxLibUtils::dictionaryWithJsonString(message.extraText());
          if (!extra || !extra->is_object()) continue;
          const auto it = extra->find("uniqueId");
          if (it == extra->end() || !it->is_string() || it->get<std::string>() != uniqueId)
            continue;
          (*extra)["alreadyInvestigation"] = record->alreadyInvestigation;
          message.extra = KoxLibUtils::convertToJsonDataWithDic(*extra);
          s->tableView()->reloadRows({platform::IndexPath::forRow(static_cast<int>(i), 0)},
                                     platform::TableViewRowAnimation::None);
          return;
        }
      },
      [](std::int64_t, const std::string&) {});
}

bool OvraCustomerChatVC::isGroupSession() const {
  return OnlineDataSave::shareOnlineDataSave().getEndpointId().rfind("g-", 0) == 0;
}

std::int64_t OvraCustomerChatVC::getNowTimestamp() { return platform::nowMillis() / 1000 * 1000; }

void OvraCustomerChatVC::updateOldMessageId(const std::string& messageId) {
  if (kitUtils::isBlankString(oldMessageId_)) oldMessageId_ = messageId;
}

// --- Incoming messages ----------------------------------------------------------------------

namespace {

// What every received row starts from; asks the time-line rule once.
NoxMessageHelper::FrameArgs receivedArgs(OvraCustomerChatVC& screen, const OvraMessage& m,
                                         std::string_view type) {
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(type);
  a.originalType = m.type;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = m.senderId;
  a.to = m.receiverId;
  a.fileKey = m.messageUUID;
  a.msgId = m.msg_id;
  a.sendTime = m.timestamp;
  a.showTime = screen.p_needShowTimeStamp(m.timestamp);
  a.status = 1;
  return a;
}

// No agent can take the visitor: the form goes on top, and half a second later this screen
// leaves the stack, so going back from the form skips the ended conversation.
void openLeaveForm(OvraCustomerChatVC& screen, const OvraMessage& m) {
  platform::NavigationController* nav = screen.navigationController();
  if (!nav) return;
  auto form = std::make_shared<KoxChatLeaveVC>();
  if (const auto c = m.contentAs<ChatLeaveMessage>()) {
    form->welcomContent = c->welcomContent;
    form->leaveTip = c->leaveTip;
    form->leaveMessageFields = c->leaveMessageFields;
  }
  nav->pushViewController(form, false);
  std::shared_ptr<platform::ViewController> self = screen.shared_from_this();
  std::weak_ptr<platform::ViewController> weakNav = nav->shared_from_this();
  platform::MainQueue::current().after(std::chrono::milliseconds(500), [self, weakNav] {
    auto navigation = std::static_pointer_cast<platform::NavigationController>(weakNav.lock());
    if (!navigation) return;
    auto list = navigation->viewControllers();
    const auto it = std::find(list.begin(), list.end(), self);
    if (it == list.end()) return;
    list.erase(it);
    navigation->setViewControllers(list, false);
  });
}

}  // namespace

std::shared_ptr<KoxMessageFrame> OvraCustomerChatVC::receivedRow(const OvraMessage& m,
                                                                 const std::string& type,
                                                                 const std::string& content) {
  auto a = receivedArgs(*this, m, type);
  a.content = content;
  return NoxMessageHelper::createMessageFrame(a);
}

void OvraCustomerChatVC::addReceived(const std::shared_ptr<KoxMessageFrame>& row) {
  addObject(row, false, false);
  messageReceiveSucced(row);
}

void OvraCustomerChatVC::messageReceivedNotification(const std::shared_ptr<OvraMessage>& message) {
  if (!message) return;
  const OvraMessage& m = *message;
  auto& save = OnlineDataSave::shareOnlineDataSave();
  if (m.senderId == save.getVisitorId()) return;
  OnlineRequestManager::sharedCustomerManager().sessionInfoReadWithMainUniqueId(
      save.getMainUniqueId());
  const std::string& t = m.type;
  if (t == "ChatLeadingWordsMessage") {
    const auto c = m.contentAs<ChatLeadingWordsMessage>();
    addReceived(receivedRow(m, std::string(TypeSystem), c ? c->textContent : ""));
  } else if (t == "KoxCommodityCardMessage") {
    commodityCardReceived(m);
  } else if (t == "ChatInvestigationMessage") {
    investigationReceived(m);
  } else if (t == "SystemMessage" || t == "TextMessage") {
    const auto c = m.contentAs<TextMessage>();
    const std::string kind(t == "SystemMessage" ? TypeSystem : TypeText);
    addReceived(receivedRow(m, kind, c ? c->textContent : ""));
  } else if (t == "RichTextMessage") {
    richTextReceived(m);
  } else if (t == "ImageMessage") {
    imageReceived(m);
  } else if (t == "VideoMessage") {
    videoReceived(m);
  } else if (t == "FileMessage") {
    fileReceived(m);
  } else if (t == "VoiceMessage") {
    voiceReceived(m);
  } else if (t == "RobotRichMessage" || t == "RobotRichMessage14") {
    auto row = receivedRow(m, std::string(TypeRobotCombination), "");
    NoxMessageHelper::FrameArgs a;
    if (const auto* list = std::get_if<OvraRobotAnswerList>(&m.content)) {
      a = NoxMessageHelper::FrameArgs();
      a.type = std::string(TypeRobotCombination);
      a.originalType = "text";
      a.content = *list;
      a.from = m.senderId;
      a.to = m.receiverId;
      a.fileKey = m.messageUUID;
      a.msgId = m.msg_id;
      a.sendTime = m.timestamp;
      a.showTime = row->model()->message->showTime;
      a.status = 1;
      row = NoxMessageHelper::createMessageFrame(a);
    }
    addReceived(row);
  } else if (t == "RobotBridgeMessage") {
    robotTakesOver(m);
  } else if (t == "ChatOpenMessage") {
  } else if (t == "ChatBridgeMessage") {
    agentTakesOver(m);
  } else if (t == "ChatCloseMessage") {
    const auto c = m.contentAs<ChatCloseMessage>();
    if (c && !kitUtils::isBlankString(c->endMessage)) {
      auto row = receivedRow(m, std::string(TypeSystem), c->endMessage);
      row->model()->message->type = std::string(TypeSystem);
      addReceived(row);
    }
    enterClosedState(true);
  } else if (t == "ChatQueueMessage") {
    const auto c = m.contentAs<ChatQueueMessage>();
    queueRow(m, c ? c->locationstr : "");
  } else if (t == "ChatLocationMessage") {
    const auto c = m.contentAs<ChatLocationMessage>();
    queueRow(m, c ? c->locationstr : "");
  } else if (isOne(t, {"ChatLeaveQueueMessage", "ChatOfflineMessage", "ChatOnlineMessage"})) {
  } else if (t == "WithdrawMessage") {
    getRecallMessage(message, m.msg_id);
  } else if (t == "ChatLeaveMessage") {
    openLeaveForm(*this, m);
  } else if (t == "ChatLeaveReceiveMessage") {
    leaveReceiptReceived(m);
  } else if (t == "MessageTextTag") {
    textTagReceived(m);
  }
  scrollToBottom();
}

void OvraCustomerChatVC::commodityCardReceived(const OvraMessage& m) {
  const auto c = m.contentAs<KoxCommodityCardMessage>();
  // senderType "2": the visitor sent the card, so it shows on the visitor's side.
  const bool mine = c && c->senderType == "2";
  auto a = receivedArgs(*this, m, TypeCommodityCardDetails);
  if (c) a.content = c;
  a.isSender = mine;
  if (mine) std::swap(a.from, a.to);
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, mine, false);
  messageReceiveSucced(row);
}

void OvraCustomerChatVC::investigationReceived(const OvraMessage& m) {
  const auto c = m.contentAs<ChatInvestigationMessage>();
  auto a = receivedArgs(*this, m, TypeInvestigation);
  a.content = OnlineDataSave::shareOnlineDataSave().getAppSetting();
  a.extra = KoxLibUtils::convertToJsonDataWithDic(
      platform::Json{{"alreadyInvestigation", "0"}, {"uniqueId", m.msg_id}});
  addReceived(NoxMessageHelper::createMessageFrame(a));
  if (!c || !c->isClose) return;
  addReceived(receivedRow(m, std::string(TypeText), c->endMessage));
  enterClosedState(false);
}

void OvraCustomerChatVC::recordRichTextId(const std::string& messageId) {
  // Before the first open there is no list: such an id is not kept.
  if (!needDelRichTextIds_) return;
  needDelRichTextIds_->push_back(messageId);
  const auto written = NoxWelcomeMarkStore::writeRichTextIds(*needDelRichTextIds_);
  if (!written) {
    platform::Log::warning("OvraDebug",
                           "rich-text id list not written: " + written.error().message);
  }
}

void OvraCustomerChatVC::richTextReceived(const OvraMessage& m) {
  recordRichTextId(m.msg_id);
  const auto c = m.contentAs<RichTextMessage>();
  auto a = receivedArgs(*this, m, HuvRichText);
  a.originalType = "text";
  if (c) {
    a.content = c->elements;
    if (c->repliedMessage) a.extra = c->repliedMessage;
  }
  addReceived(NoxMessageHelper::createMessageFrame(a));
}

void OvraCustomerChatVC::imageReceived(const OvraMessage& m) {
  const auto c = m.contentAs<ImageMessage>();
  auto a = receivedArgs(*this, m, TypePic);
  a.originalType = "image";
  a.content = std::string("[图片]");
  a.path = std::string();
  a.urlPath = c ? c->imgUrlPath : std::string();
  a.picSize = QSizeF(100, 100);
  addReceived(NoxMessageHelper::createMessageFrame(a));
}

void OvraCustomerChatVC::videoReceived(const OvraMessage& m) {
  const auto c = m.contentAs<VideoMessage>();
  const std::string url = c ? c->videoUrlPath : std::string();
  const platform::Image thumbnail = storedVideoThumbnail(m.msg_id);
  auto a = receivedArgs(*this, m, TypeVideo);
  a.originalType = "video";
  a.content = std::string("[视频]");
  a.path = url;
  a.urlPath = url;
  a.picSize = thumbnail.isNull() ? QSizeF(0, 0) : thumbnail.size();
  a.picType = "jpg";
  auto row = NoxMessageHelper::createMessageFrame(a);
  addReceived(row);
  if (thumbnail.isNull()) requestVideoThumbnail(row, url, m.msg_id);
}

void OvraCustomerChatVC::videoThumbnailArrived(const std::shared_ptr<KoxMessageFrame>& row,
                                               double width, double height) {
  const auto it = std::find(dataSource_.begin(), dataSource_.end(), row);
  if (it == dataSource_.end()) return;
  auto model = row->model();
  model->picWidth = static_cast<std::int32_t>(width);
  model->picHeight = static_cast<std::int32_t>(height);
  // Assigning the model again lays the row out for its new size.
  row->setModel(model);
  if (firstHasGetHistoryListFinish != 0 || pageIndex == 1) return;
  tableView()->reloadRows(
      {platform::IndexPath::forRow(static_cast<int>(it - dataSource_.begin()), 0)},
      platform::TableViewRowAnimation::None);
}

void OvraCustomerChatVC::getVideoPreViewImage(const std::string& url,
                                              std::function<void(const platform::Image&)> done) {
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  if (url.empty() || !source) {
    if (done) done(platform::Image());
    return;
  }
  std::erase_if(previewJobs_, [](const auto& job) { return job->isFinished(); });
  platform::media::FrameOptions options;
  options.applyTransform = true;
  auto still = std::make_shared<platform::Image>();
  previewJobs_.push_back(platform::media::VideoFrameReader::generateFrames(
      *source, {0.0}, options,
      [still](double, platform::media::MediaExpected<platform::media::VideoFrame> frame) {
        if (frame && !frame->image.isNull()) *still = platform::Image(frame->image);
      },
      [still, done = std::move(done)] {
        if (done) done(*still);
      }));
}

void OvraCustomerChatVC::fileReceived(const OvraMessage& m) {
  const auto c = m.contentAs<FileMessage>();
  const std::string url = c ? c->fileUrlPath : std::string();
  // A file whose key names an .mp4 shows as a video.
  if (c && c->type == TypeVideo) {
    auto a = receivedArgs(*this, m, TypeVideo);
    a.originalType = "video";
    a.content = std::string("[视频]");
    a.path = url;
    a.urlPath = url;
    a.picSize = QSizeF(84.375, 150);
    a.picType = "jpg";
    addReceived(NoxMessageHelper::createMessageFrame(a));
    return;
  }
  auto a = receivedArgs(*this, m, TypeCustomFile);
  a.originalType = "file";
  if (c) a.content = c->content;
  a.path = url;
  a.urlPath = url;
  addReceived(NoxMessageHelper::createMessageFrame(a));
}

void OvraCustomerChatVC::voiceReceived(const OvraMessage& m) {
  const auto c = m.contentAs<VoiceMessage>();
  const std::string url = c ? c->voiceUrlPath : std::string();
  auto a = receivedArgs(*this, m, TypeVoice);
  a.originalType = "voice";
  a.content = std::string("[语音]");
  a.path = url;
  a.urlPath = url;
  // Only a local file has a measurable length; a remote address shows one second.
  a.voiceDuration = voiceMillis(url);
  addReceived(NoxMessageHelper::createMessageFrame(a));
}

void OvraCustomerChatVC::leaveReceiptReceived(const OvraMessage& m) {
  const auto c = m.contentAs<ChatLeaveReceiveMessage>();
  auto a = receivedArgs(*this, m, TypeText);
  a.content = c ? c->textContent : std::string();
  a.receivedSenderByYourself = true;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, true, false);
  messageReceiveSucced(row);
}

void OvraCustomerChatVC::textTagReceived(const OvraMessage& m) {
  const auto c = m.contentAs<OvraMessageTextTagModel>();
  auto a = receivedArgs(*this, m, TypeTextTag);
  if (c) a.content = c;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, false, false);
  newMessageSendSucced(row);
}

void OvraCustomerChatVC::queueRow(const OvraMessage& m, const std::string& position) {
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(TypeEventQueue);
  a.originalType = m.type;
  a.content = position;
  a.from = OnlineDataSave::shareOnlineDataSave().getVisitorId();
  a.to = m.receiverId;
  a.fileKey = m.messageUUID;
  a.msgId = m.msg_id;
  a.sendTime = m.timestamp;
  a.showTime = p_needShowTimeStamp(m.timestamp);
  a.isSender = true;
  a.status = 1;
  addReceived(NoxMessageHelper::createMessageFrame(a));
}

void OvraCustomerChatVC::robotTakesOver(const OvraMessage& m) {
  chatStatusChanged(1);
  const auto c = m.contentAs<RobotBridgeMessage>();
  if (!c) return;
  if (kitUtils::isBlankString(titleName)) showTitle(c->robotNickName);
  const std::string robotId = c->robotId;
  OnlineRequestManager::sharedCustomerManager().getClientInfoWithSender(
      robotId, "4",
      [robotId](std::shared_ptr<OnlineClientInfoModel> info) {
        auto& store = NoxMediaManager::sharedManager();
        store.savaHeadImgUrl(
            info && !info->avatar.empty() ? info->avatar : "customer_service_default_avatar",
            robotId);
        store.savaHeadName(info && !info->nickName.empty() ? info->nickName : "机器人", robotId);
      },
      [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::agentTakesOver(const OvraMessage& m) {
  chatStatusChanged(2);
  if (kitUtils::isBlankString(titleName)) {
    showTitle(OnlineDataSave::shareOnlineDataSave().getCustomTitle());
  }
  const auto c = m.contentAs<ChatBridgeMessage>();
  if (!c) return;
  const std::string sender = c->sender;
  OnlineRequestManager::sharedCustomerManager().getClientInfoWithSender(
      sender, "1",
      [sender](std::shared_ptr<OnlineClientInfoModel> info) {
        auto& store = NoxMediaManager::sharedManager();
        store.savaHeadImgUrl(info && !info->avatar.empty() ? info->avatar : "default_avatar",
                             sender);
        store.savaHeadName(info && !info->nickName.empty() ? info->nickName : "客服", sender);
      },
      [](std::int64_t, const std::string&) {});
  for (const std::string* text : {&c->welcomStr, &c->clientIntroduce}) {
    if (text->empty()) continue;
    const auto rich = RichTextMessage::initMessageWithContent(*text);
    NoxMessageHelper::FrameArgs a;
    a.type = std::string(HuvRichText);
    a.originalType = "text";
    if (rich) a.content = rich->elements;
    a.extra = std::string();
    a.from = sender;
    a.to = m.receiverId;
    a.fileKey = m.messageUUID;
    a.msgId = m.msg_id;
    a.sendTime = m.timestamp;
    a.showTime = p_needShowTimeStamp(m.timestamp);
    a.status = 1;
    addReceived(NoxMessageHelper::createMessageFrame(a));
  }
}

void OvraCustomerChatVC::showTitle(const std::string& title) {
  setTitle(qs(title));
  // The bar shows the item as it was when pushed; a later title is put on it here.
  if (auto* nav = navigationController(); nav && nav->topViewController() == this) {
    nav->updateNavigationBar();
  }
}

void OvraCustomerChatVC::enterClosedState(bool resignTwice) {
  auto* box = chatBoxVC();
  box->view()->setHidden(true);
  chatCloseView()->setHidden(false);
  box->textView()->resignFirstResponder();
  box->textView()->setText(QString());
  OnlineDataSave::shareOnlineDataSave().saveUserInputText("");
  box->switchTextEditing();
  if (resignTwice) box->textView()->resignFirstResponder();
  QRectF f = tableView()->frame();
  f.setHeight(chatCloseView()->frame().y());
  tableView()->setFrame(f);
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  closedScrollTimer_ = platform::MainQueue::current().after(kClosedScrollDelay, [weak] {
    if (auto s = weak.lock()) s->scrollToBottom();
  });
}

// --- Rows ---------------------------------------------------------------------------------

void OvraCustomerChatVC::addObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender,
                                   bool isHeaderInsert) {
  if (!row || !row->model() || !row->model()->message) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    "(void)addObject:(KoxMessageFrame *)messageF messageF == nil");
    return;
  }
  row->model()->message->deliveryState = DeliveryState::Sent;
  if (isHeaderInsert) {
    dataSource_.insert(dataSource_.begin(), row);
  } else {
    dataSource_.push_back(row);
  }
  if (firstHasGetHistoryListFinish != 0 || pageIndex == 1) return;
  tableView()->reloadData();
  if (!isHeaderInsert && (isSender || isKeyBoardAppear)) scrollToBottom();
}

void OvraCustomerChatVC::addObject(const std::shared_ptr<KoxMessageFrame>& row, bool) {
  if (!row || !row->model() || !row->model()->message) return;
  row->model()->message->deliveryState = DeliveryState::Sent;
  dataSource_.insert(dataSource_.begin(), row);
}

void OvraCustomerChatVC::modifyObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender,
                                      bool isHeaderInsert, std::int64_t index) {
  if (!row) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    "(void)addObject:(KoxMessageFrame *)messageF messageF == nil");
    return;
  }
  if (index >= 0 && static_cast<std::size_t>(index) < dataSource_.size()) {
    dataSource_[static_cast<std::size_t>(index)] = row;
  }
  tableView()->reloadData();
  if (!isHeaderInsert && (isSender || isKeyBoardAppear)) scrollToBottom();
}

void OvraCustomerChatVC::scrollToBottom() {
  scrollTimer_.cancel();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  scrollTimer_ = platform::MainQueue::current().after(kScrollDebounce, [weak] {
    if (auto s = weak.lock()) s->innerScrollToBottom();
  });
}

void OvraCustomerChatVC::innerScrollToBottom() {
  auto* t = tableView();
  t->reloadData();
  if (dataSource_.empty()) return;
  if (t->numberOfRowsInSection(0) < static_cast<int>(dataSource_.size())) return;
  t->scrollToRowAtIndexPath(
      platform::IndexPath::forRow(static_cast<int>(dataSource_.size()) - 1, 0),
      platform::TableViewScrollPosition::Bottom, true);
}

void OvraCustomerChatVC::messageReceiveSucced(const std::shared_ptr<KoxMessageFrame>&) {
  scrollToBottom();
}

bool OvraCustomerChatVC::p_needShowTime(kit::Date date) {
  const double t = static_cast<double>(kit::millisOf(date) / 1000);
  double& last = lastDateIntervalRef();
  if (last == 0 || std::fabs(t - last) > kTimeLineGapSeconds) {
    last = t;
    return true;
  }
  return false;
}

bool OvraCustomerChatVC::p_needShowTimeStamp(double milliseconds) {
  return p_needShowTime(
      kitUtils::getDateTimeFromMilliSeconds(static_cast<std::int64_t>(milliseconds)));
}

// --- Sending --------------------------------------------------------------------------------

namespace {

// Payload size as the input area measures it: bytes / 1000 / 1024, single precision.
float inputAreaMegabytes(std::size_t bytes) {
  return static_cast<float>(bytes) / 1000.0f / 1024.0f;
}

// A visitor row of a media kind, before its upload starts.
NoxMessageHelper::FrameArgs visitorMediaArgs(std::string_view type, const std::string& originalType,
                                             const std::string& content, const std::string& path) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(type);
  a.originalType = originalType;
  a.content = content;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.path = path;
  a.from = save.getVisitorId();
  a.to = save.getEndpointId();
  a.fileKey = kitUtils::getMsgUUID();
  a.msgId = std::to_string(platform::nowMillis());
  a.sendTime = static_cast<double>(OnlineMessageSendManager::getNowTimestamp());
  a.isSender = true;
  a.status = 0;
  return a;
}

}  // namespace

void OvraCustomerChatVC::chatBoxViewControllerSendTextMessage(KoxChatBoxViewController&,
                                                              const std::string& text) {
  sendTextMessagewithText(text);
}

void OvraCustomerChatVC::sendTextMessagewithText(const std::string& text) {
  if (chatCloseView_ && !chatCloseView_->isHidden()) return;
  if (QString::fromStdString(text).trimmed().isEmpty()) {
    chatBoxVC()->textView()->resignFirstResponder();
    kit::showerror::kox_showMBErrorView("不能发送空白消息");
    return;
  }
  auto& save = OnlineDataSave::shareOnlineDataSave();
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(TypeText);
  a.originalType = "text";
  a.content = text;
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = save.getVisitorId();
  a.to = save.getEndpointId();
  a.fileKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  a.msgId = std::to_string(platform::nowMillis());
  a.sendTime = static_cast<double>(getNowTimestamp());
  a.showTime = p_needShowTime(kit::now());
  a.isSender = true;
  a.status = 0;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, true, false);
  messageSending(row);
  hintTimer_.cancel();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  hintTimer_ = platform::MainQueue::current().after(kHintDebounce, [weak] {
    if (auto s = weak.lock()) s->sendInputHintEvent();
  });
  auto s = self();
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      text,
      [s, row](std::shared_ptr<OvraMessage> acked) {
        if (acked) {
          row->model()->message->messageId = acked->msg_id;
          s->updateOldMessageId(acked->msg_id);
        }
        s->messageSendSucced(row);
      },
      [s, row](std::int64_t, const std::string&) { s->messageSendFailed(row); });
}

void OvraCustomerChatVC::sendInputHintEvent() {
  OnlineEventSendManager::sharedOnlineEventSendManager().inputHintEventWithText(
      std::string(), [] {}, [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::sendChatOnline() {
  OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
      [] {}, [](std::int64_t, const std::string&) {});
}

void OvraCustomerChatVC::messageSending(const std::shared_ptr<KoxMessageFrame>& row) {
  row->model()->message->deliveryState = DeliveryState::Sending;
  tableView()->reloadData();
}

void OvraCustomerChatVC::messageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) {
  // Also while the first history page is pending: the row would spin for ever otherwise.
  row->model()->message->deliveryState = DeliveryState::Sent;
  tableView()->reloadData();
}

void OvraCustomerChatVC::messageSendFailed(const std::shared_ptr<KoxMessageFrame>& row) {
  row->model()->message->deliveryState = DeliveryState::Failed;
  tableView()->reloadData();
}

void OvraCustomerChatVC::newMessageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) {
  if (firstHasGetHistoryListFinish != 1) row->model()->message->deliveryState = DeliveryState::Sent;
}

void OvraCustomerChatVC::newMessageSendFailed(const std::shared_ptr<KoxMessageFrame>& row) {
  row->model()->message->deliveryState = DeliveryState::Failed;
}

void OvraCustomerChatVC::messageSendedUpdateUIFromLibNotification(
    const std::shared_ptr<OvraMessage>& message) {
  if (!message || kitUtils::isBlankString(message->messageUUID)) return;
  for (const auto& row : dataSource_) {
    if (row->model()->message->fileKey != message->messageUUID) continue;
    row->model()->message->messageId = message->msg_id;
    messageSendSucced(row);
  }
}

void OvraCustomerChatVC::messageSendedUpdateUINotification(
    const std::shared_ptr<OvraMessage>& message) {
  if (!message) return;
  const OvraMessage& m = *message;
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string visitor = save.getVisitorId();
  if (m.msg_from == 3) {
    if (isGroupSession() || m.senderId != visitor || m.receiverId == visitor) return;
  } else {
    if (!isGroupSession() || m.receiverId != save.getEndpointId() || m.senderId != visitor) return;
  }
  if (m.type != "text") return;
  const auto c = m.contentAs<KoxTextMessage>();
  // A host send that failed shows as failed; its outcome is the envelope's status.
  sendTextMessageWithContent(std::string(TypeText), m.type, m.senderId, m.receiverId, m.messageUUID,
                             m.msg_id, static_cast<std::int64_t>(m.timestamp), c ? c->content : "",
                             c ? c->extra : "");
  if (m.status != 2 && !dataSource_.empty()) messageSendFailed(dataSource_.back());
  scrollToBottom();
}

void OvraCustomerChatVC::recalledMessageAgainEditNotification(const std::string& text) {
  chatBoxVC()->switchTextEditing();
  chatBoxVC()->textView()->setText(QString());
  // Through the bar's change handling, so the placeholder leaves and codes show as pictures.
  transalteStringEmoticonAttributedWithString(*chatBoxVC()->textView(), qs(text));
}

void OvraCustomerChatVC::sendTextMessageWithContent(
    const std::string& type, const std::string& originalType, const std::string& from,
    const std::string& to, const std::string& fileKey, const std::string& msgId,
    std::int64_t sendTime, const std::string& content, const std::string& extra) {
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
  a.showTime = p_needShowTimeStamp(static_cast<double>(sendTime));
  a.isSender = true;
  a.status = 1;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, true, false);
  messageSendSucced(row);
}

// --- Table ----------------------------------------------------------------------------------

int OvraCustomerChatVC::numberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(dataSource_.size());
}

template <class Cell>
std::unique_ptr<Cell> OvraCustomerChatVC::onceConfiguredCell(
    platform::TableView& tableView, const QString& identifier,
    const std::shared_ptr<KoxMessageFrame>& row, bool setDelegate) {
  auto cell = tableView.dequeueReusableCell<Cell>(identifier);
  if (!cell) cell = std::make_unique<Cell>(platform::TableViewCellStyle::Value1, identifier);
  const std::string key = identifier.toStdString();
  if (std::find(cellIdList_.begin(), cellIdList_.end(), key) == cellIdList_.end()) {
    cellIdList_.push_back(key);
  }
  // The pool is bounded: a cell is kept as it is only while it still shows this row.
  if (cell->modelFrame() != row) {
    cell->setModelFrame(row);
    if (setDelegate) cell->setLongPressDelegate(cellDelegate());
  }
  return cell;
}

std::unique_ptr<platform::TableViewCell> OvraCustomerChatVC::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const auto& row = dataSource_.at(static_cast<std::size_t>(indexPath.row));
  const std::string& kind = row->model()->message->type;
  const auto perRow = [&](const char* format) {
    return QString::asprintf(format, static_cast<long>(indexPath.section),
                             static_cast<long>(indexPath.row));
  };
  if (kind == TypeSystem) {
    auto cell = NoxChatSystemCell::cellWithTableView(tableView, qs(kind));
    cell->setMessageF(row);
    return cell;
  }
  if (kind == TypeRobotSelectCombination) {
    return onceConfiguredCell<OSRobotSelectCombinationCell>(tableView, perRow("SelectCell%ld%ld"),
                                                            row, true);
  }
  if (kind == TypeText) {
    const QString id = perRow("TextCell%ld%ld");
    auto cell = tableView.dequeueReusableCell<NoxChatMessageTextCell>(id);
    if (!cell) {
      cell = std::make_unique<NoxChatMessageTextCell>(platform::TableViewCellStyle::Value1, id);
    }
    cell->setModelFrame(row);
    cell->setLongPressDelegate(cellDelegate());
    return cell;
  }
  if (kind == TypeEventQueue) {
    return onceConfiguredCell<OSEventQueueCell>(tableView, perRow("TypeEventQueueCell%ld%ld"), row,
                                                false);
  }
  QString id = qs(kind);
  if (kind == TypeCommodityCard) id = QStringLiteral("NoxChatMessageCommodityCardCell");
  if (kind == TypeCommodityCardDetails)
    id = QStringLiteral("NoxChatMessageCommodityCardDetailsCell");
  auto cell = tableView.dequeueReusableCell<NoxChatMessageBaseCell>(id, indexPath);
  if (!cell)
    cell =
        std::make_unique<NoxChatMessagePlaceholderCell>(platform::TableViewCellStyle::Default, id);
  if (kind == TypeVideo) {
    if (auto* video = dynamic_cast<NoxChatMessageVideoCell*>(cell.get())) video->stopVideo();
  }
  if (kind == TypePic || kind == TypeVoice) downloadMediaIfNeeded(row, indexPath);
  if (kind != TypeCommodityCard && kind != TypeCommodityCardDetails) {
    cell->setLongPressDelegate(cellDelegate());
  }
  cell->setModelFrame(row);
  if (auto* details = dynamic_cast<NoxChatMessageCommodityCardDetailsCell*>(cell.get())) {
    details->setCurrentIndexPath(indexPath);
    details->setDelegate(
        std::dynamic_pointer_cast<NoxChatMessageCommodityCardDetailsCellDelegate>(self()));
  }
  return cell;
}

void OvraCustomerChatVC::didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell,
                                              const platform::IndexPath&) {
  if (auto* video = dynamic_cast<NoxChatMessageVideoCell*>(&cell)) video->stopVideo();
}

double OvraCustomerChatVC::heightForRowAtIndexPath(platform::TableView&,
                                                   const platform::IndexPath& indexPath) {
  const auto i = static_cast<std::size_t>(indexPath.row);
  if (i >= dataSource_.size()) return 0;
  const double h = dataSource_[i]->cellHight;
  return h > 0 ? h : 0;
}

namespace {

// "null" for a blank value, else the value percent-escaped as UTF-8.
std::string queryValue(const platform::Json& content, const char* key) {
  const auto it = content.find(key);
  const std::string value = it != content.end() && it->is_string() ? it->get<std::string>() : "";
  if (kitUtils::isBlankString(value)) return "null";
  return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
}

}  // namespace

std::string OvraCustomerChatVC::signedFileUrl(const std::string& content) {
  const platform::Json json =
      kitUtils::dictionaryWithJsonString(content).value_or(platform::Json());
  const platform::Json object = json.is_object() ? json : platform::Json::object();
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string timestamp = kitUtils::getNowTimestampWithSec();
  const std::string sign = kitUtils::md5StringFromString(
      save.getEnterpriseId() + save.getAccessId() + timestamp + save.getAccessSecret());
  const std::string base = save.getOnlineUrl() + "/api/app/message/file";
  return base + "?fileKey=" + queryValue(object, "fileKey") +
         "&fileName=" + queryValue(object, "fileName") + "&accessId=" + save.getAccessId() +
         "&timestamp=" + timestamp + "&enterpriseId=" + save.getEnterpriseId() + "&sign=" + sign;
}

void OvraCustomerChatVC::didSelectRowAtIndexPath(platform::TableView&,
                                                 const platform::IndexPath& indexPath) {
  const auto i = static_cast<std::size_t>(indexPath.row);
  if (i < dataSource_.size()) {
    const auto& model = *dataSource_[i]->model();
    const auto& message = *model.message;
    const bool custom = message.type == TypeCustom || message.type == TypeCustomFile;
    if (custom && message.content.hasValue()) {
      auto web = std::make_shared<BrakBaseWebViewController>();
      if (!model.urlPath.empty() && model.urlPath.find("bot_media") != std::string::npos) {
        web->setUrlString(model.urlPath);
      } else {
        web->setUrlString(signedFileUrl(message.contentText()));
      }
      if (auto* nav = navigationController()) nav->pushViewController(web, true);
    }
  }
  chatBoxVC()->resignFirstResponder();
}

void OvraCustomerChatVC::scrollViewWillBeginDragging(platform::ScrollView&) {
  chatBoxVC()->resignFirstResponder();
}

void OvraCustomerChatVC::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  if (&scrollView != tableView_) return;
  if (scrollView.isTracking() || scrollView.isDragging() || scrollView.isDecelerating()) return;
  if (scrollView.contentSize().height() - scrollView.contentOffset().y() > 10) return;
  if (dataSource_.empty()) return;
  p_needShowTime(dataSource_.back()->model()->message->msgDate);
}

// --- Input area -------------------------------------------------------------------------------

void OvraCustomerChatVC::placeInputArea(double top, double tableHeight) {
  platform::View* area = chatBoxVC()->view();
  QRectF f = area->frame();
  f.moveTop(top);
  area->setFrame(f);
  QRectF t = tableView()->frame();
  t.setHeight(tableHeight);
  tableView()->setFrame(t);
}

// What follows every height report: t is the reported height, whole points.
void OvraCustomerChatVC::inputAreaEnding(double t, bool fromHeightMethod) {
  NoxChatBox* bar = chatBoxVC()->chatBox();
  const double textViewHeight = bar->textView()->frame().height();
  const double textBar = std::trunc(textViewHeight + kBarHeight - 40);
  const bool keyboardUp = chatBoxVC()->keyboardFrame().height() > 0;
  const NoxChatBoxStatus status = bar->status();
  if (t == textBar) {
    if (!fromHeightMethod) {
      if (status != NoxChatBoxStatusKeyboard || keyboardUp) {
        scrollToBottom();
        isKeyBoardAppear = false;
      }
    } else if (status == NoxChatBoxStatusKeyboard || status == NoxChatBoxStatusVoice) {
      if (keyboardUp) isKeyBoardAppear = false;
    } else {
      isKeyBoardAppear = false;
    }
  } else if (t == std::trunc(textViewHeight + kBarHeight - 40 + HEIGHT_CHATBOXVIEW)) {
    scrollToBottom();
  } else {
    platform::Window* window = view()->window();
    if (window && window->safeAreaInsets().bottom > 0) {
      const double inset = bottomInset();
      platform::View* area = chatBoxVC()->view();
      placeInputArea(area->frame().y() + inset, tableView()->frame().height() + inset);
    }
    scrollToBottom();
    isKeyBoardAppear = true;
  }
  if (!textView_) textView_ = bar->textView();
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxFaceTextViewHeight(
    KoxChatBoxViewController&, double barBottom, double faceHeight) {
  const double y = view()->frame().bottom() - barBottom - faceHeight - topBar() - bottomInset();
  placeInputArea(y, y);
  inputAreaEnding(std::trunc(barBottom), false);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxTextViewHeight(
    KoxChatBoxViewController&, double height) {
  const double y = view()->frame().bottom() - height - topBar() - bottomInset();
  placeInputArea(y, y);
  inputAreaEnding(std::trunc(height), false);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxHeight(KoxChatBoxViewController&,
                                                                     double height) {
  const double q = quickEntryAllItems.empty() ? 0 : kQuickEntryHeight;
  const double y = view()->frame().bottom() - height - topBar() - bottomInset() - q;
  NoxChatBox* bar = chatBoxVC()->chatBox();
  const double textBar = std::trunc(bar->textView()->frame().height() + kBarHeight - 40);
  const double moved = y - chatBoxVC()->view()->frame().y();
  if (moved >= 5 && height == textBar && bar->status() == NoxChatBoxStatusKeyboard &&
      chatBoxVC()->keyboardFrame().height() <= 0) {
    scrollToBottom();
  }
  const double screenHeight = platform::ScreenProfile::main().size().height();
  placeInputArea(y, screenHeight - height - topBar() - bottomInset() - q);
  inputAreaEnding(std::trunc(height), true);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxKBToVoiceHeight(
    KoxChatBoxViewController& chatBox, double height) {
  chatBoxViewControllerDidChangeChatBoxHeight(chatBox, height);
  tableView()->reloadData();
}

void OvraCustomerChatVC::chatBoxDidClickBarItemViewController(KoxChatBoxViewController&,
                                                              std::int64_t index) {
  quickEntryItemDidTouchIndex(index);
}

void OvraCustomerChatVC::chatBoxViewControllerZhuanRenGong(KoxChatBoxViewController&,
                                                           std::int64_t) {
  sendTextMessagewithText("转人工");
}

void OvraCustomerChatVC::chatBoxViewControllerCloseChat(KoxChatBoxViewController&, std::int64_t) {
  NoxChatBox* bar = chatBoxVC()->chatBox();
  bar->textView()->resignFirstResponder();
  bar->textView()->setText(QString());
  OnlineDataSave::shareOnlineDataSave().saveUserInputText("");
  bar->switchTextEditing();
  closeChatActon();
}

void OvraCustomerChatVC::chatBoxViewControllerItem(KoxChatBoxViewController&,
                                                   NoxChatBoxMoreViewItem& item) {
  auto model = std::make_shared<OvraKitExtendBoardItemModel>();
  model->title = item.title().toStdString();
  model->image = item.imageName().toStdString();
  model->index = item.index();
  model->type = item.type();
  didVaskCustomExtendBoardItemAction(model);
}

void OvraCustomerChatVC::chatBoxViewControllerDidVideoViewAppeared(KoxChatBoxViewController&,
                                                                   platform::View*) {
  // The short-video view is never shown by this kit.
}

NoxVoiceHud* OvraCustomerChatVC::voiceHud() {
  if (voiceHud_) return voiceHud_;
  auto hud = std::make_unique<NoxVoiceHud>(QRectF(0, 0, 155, 155));
  hud->setHidden(true);
  hud->setAccessibilityIdentifier("chat.voiceHud");
  const QSizeF screen = platform::ScreenProfile::main().size();
  hud->setCenter(QPointF(screen.width() / 2, screen.height() / 2));
  voiceHud_ = view()->addSubview(std::move(hud));
  return voiceHud_;
}

void OvraCustomerChatVC::startMeter() {
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  const auto interval = std::chrono::duration_cast<platform::Duration>(
      std::chrono::duration<double>(static_cast<double>(0.3f)));
  meterTimer_ = platform::MainQueue::current().every(interval, [weak] {
    if (auto s = weak.lock()) s->progressChange();
  });
}

void OvraCustomerChatVC::timerInvalue() {
  meterTimer_.cancel();
  meterTimer_ = platform::Timer();
  meterPaused_ = false;
}

void OvraCustomerChatVC::progressChange() {
  platform::media::AudioRecorder* recorder = NoxRecordManager::shareManager().recorder();
  if (!recorder) return;
  recorder->updateMeters();
  const double power = recorder->averagePower(0);
  voiceHud()->setProgress((power + 160) * 0.00625);
}

void OvraCustomerChatVC::voiceDidStartRecording() {
  ++recordingGeneration_;
  timerInvalue();
  voiceHud()->setHidden(false);
  voiceHud()->setImage(platform::Image::named("OvraClient.bundle/voice_1"));
  startMeter();
}

void OvraCustomerChatVC::voiceDidCancelRecording() {
  timerInvalue();
  voiceHud()->setHidden(true);
}

void OvraCustomerChatVC::voiceRecordSoShort() {
  timerInvalue();
  NoxVoiceHud* hud = voiceHud();
  hud->setAnimationImages({});
  hud->stopAnimating();
  hud->setImage(platform::Image::named("OvraClient.bundle/voiceShort"));
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  const std::uint64_t generation = recordingGeneration_;
  platform::MainQueue::current().after(std::chrono::seconds(1), [weak, generation] {
    auto s = weak.lock();
    // A recording started since keeps its HUD.
    if (!s || s->recordingGeneration_ != generation) return;
    s->voiceHud()->setHidden(true);
  });
}

void OvraCustomerChatVC::voiceWillDragout(bool inside) {
  NoxVoiceHud* hud = voiceHud();
  if (inside) {
    if (meterPaused_) {
      meterPaused_ = false;
      startMeter();
      progressChange();
    }
    hud->setImage(platform::Image::named("OvraClient.bundle/voice_1"));
    return;
  }
  if (meterTimer_.isActive()) {
    meterTimer_.cancel();
    meterPaused_ = true;
  }
  hud->setAnimationImages({});
  hud->stopAnimating();
  hud->setImage(platform::Image::named("OvraClient.bundle/cancelVoice"));
}

void OvraCustomerChatVC::chatBoxViewControllerSendVoiceMessage(KoxChatBoxViewController&,
                                                               const std::string& path) {
  kitUtils::customLogWithFunction(__func__, __LINE__, "sendVoiceMessage");
  // An earlier recording can finish writing after the next one has started: that one keeps
  // its HUD and meter.
  if (!NoxRecordManager::shareManager().isRecordingNow()) {
    timerInvalue();
    voiceHud()->setHidden(true);
  }
  if (path.empty()) return;
  const auto duration = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
  auto data = platform::readFile(path);
  if (!data || data->empty()) return;
  if (inputAreaMegabytes(data->size()) > 50.0f) return;
  auto a = visitorMediaArgs(TypeVoice, "voice", "[语音]", path);
  a.voiceDuration = duration >= 1001 ? duration : 1000;
  auto row = addMediaRowIfConnected(std::move(a));
  if (!row) return;
  auto s = self();
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendVoiceMessageWithVoiceData(
      *data, [s, row](const std::string& id) { s->uploadSucceeded(row, id); },
      [s, row](std::int64_t, const std::string&) { s->messageSendFailed(row); });
}

// --- Media and file sends ------------------------------------------------------------------

std::int64_t OvraCustomerChatVC::uploadLimitMB() {
  return OnlineDataSave::shareOnlineDataSave().getAppSettingFileSize() / 1048576;
}

QString OvraCustomerChatVC::uploadLimitText(std::int64_t limitMB) {
  return QStringLiteral("请发送小于%1M文件").arg(limitMB);
}

void OvraCustomerChatVC::showUploadToast(const QString& text) {
  kit::toast::show(text, nullptr, kUploadToastDuration);
}

std::shared_ptr<KoxMessageFrame> OvraCustomerChatVC::addMediaRowIfConnected(
    NoxMessageHelper::FrameArgs args) {
  args.showTime = p_needShowTime(kit::now());
  auto row = NoxMessageHelper::createMessageFrame(args);
  addObject(row, true, false);
  if (!OvraClientKit::sharedOvraKit().mqttConnected()) {
    messageSendFailed(row);
    return nullptr;
  }
  messageSending(row);
  return row;
}

void OvraCustomerChatVC::uploadSucceeded(const std::shared_ptr<KoxMessageFrame>& row,
                                         const std::string& messageId) {
  row->model()->message->messageId = messageId;
  updateOldMessageId(messageId);
  messageSendSucced(row);
}

void OvraCustomerChatVC::uploadFailedWithToast(const std::shared_ptr<KoxMessageFrame>& row,
                                               const std::string& text) {
  messageSendFailed(row);
  showUploadToast(text.empty() ? QStringLiteral("文件过大，请发送小于%1M文件").arg(uploadLimitMB())
                               : QString::fromStdString(text));
}

void OvraCustomerChatVC::chatBoxViewControllerSendImageMessage(KoxChatBoxViewController&,
                                                               const platform::Image& image,
                                                               const std::string& imagePath) {
  const std::string name = std::filesystem::path(imagePath).stem().string();
  kitUtils::customLogWithFunction(
      __func__, __LINE__, "发送图片 path:" + platform::redactUrl(imagePath) + " last:" + name);
  if (image.isNull()) return;
  auto data = platform::media::ImageEncoder::jpeg(image, 0.5);
  if (!data || data->empty()) return;
  if (inputAreaMegabytes(data->size()) > 50.0f) return;
  auto a = visitorMediaArgs(TypePic, "image", "[图片]", imagePath);
  a.picSize = image.size();
  auto row = addMediaRowIfConnected(std::move(a));
  if (!row) return;
  auto s = self();
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendImageMessageWithImageData(
      *data,
      [s, row, image](const std::string& id, const std::string& fileKey) {
        // Kept under the server's key so the picture is found by it later.
        const std::string key = std::filesystem::path(fileKey).stem().string();
        if (!key.empty() && platform::safePathComponent(key + ".jpg")) {
          NoxMediaManager::sharedManager().saveImage(image, key, "jpg");
        }
        s->uploadSucceeded(row, id);
      },
      [s, row](std::int64_t, const std::string&) { s->messageSendFailed(row); });
}

void OvraCustomerChatVC::chatBoxViewControllerSendVideoMessage(
    KoxChatBoxViewController&, const std::string& videoPath, double,
    const std::string& thumbnailImagePath) {
  if (videoPath.empty() || thumbnailImagePath.empty()) return;
  platform::Image thumbnail;
  if (auto bytes = platform::readFile(thumbnailImagePath)) {
    thumbnail = platform::Image::fromData(QByteArray::fromStdString(*bytes));
  }
  std::string file = videoPath;
  if (file.rfind("file://", 0) == 0) file = file.substr(7);
  auto data = platform::readFile(file);
  if (!data) return;
  const std::string name = std::filesystem::path(file).stem().string();
  if (!thumbnail.isNull() && !name.empty() && platform::safePathComponent(name + ".jpg")) {
    NoxMediaManager::sharedManager().saveVideoImage(thumbnail, name + ".jpg");
  }
  const std::int64_t limit = uploadLimitMB();
  if (inputAreaMegabytes(data->size()) > static_cast<float>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  auto a = visitorMediaArgs(TypeVideo, "video", "[视频]", videoPath);
  a.picSize = thumbnail.size();
  auto row = addMediaRowIfConnected(std::move(a));
  if (!row) return;
  auto s = self();
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendVideoMessageWithVideoData(
      *data, [s, row](const std::string& id) { s->uploadSucceeded(row, id); },
      [s, row](std::int64_t, const std::string& text) { s->uploadFailedWithToast(row, text); });
}

void OvraCustomerChatVC::chatBoxViewControllerSenderFile(KoxChatBoxViewController&, std::int64_t) {
  WynCacheFileManager::shareManager().showImageShuffling = true;
  auto picker = std::make_shared<WynCacheFileViewController>();
  picker->setShowType(WynCacheFileViewController::kShowList);
  if (auto* nav = navigationController()) nav->pushViewController(picker, true);
}

void OvraCustomerChatVC::sendFileMessageAction(const std::shared_ptr<WynCacheFileModel>& model) {
  if (!model || model->filePath.empty()) return;
  const std::int64_t limit = uploadLimitMB();
  if (model->originalFileSize() / 1024 / 1024 > static_cast<double>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  const std::string& path = model->filePath;
  const std::string name = std::filesystem::path(path).stem().string();
  auto data = platform::readFile(path);
  if (!data) return;
  auto& sender = OnlineMessageSendManager::sharedOnlineMessageSendManager();
  auto s = self();
  std::shared_ptr<KoxMessageFrame> row;
  switch (model->fileType()) {
    case WynCacheFileManager::kKindImage: {
      const auto image = platform::Image::fromData(QByteArray::fromStdString(*data));
      if (image.isNull()) return;
      auto jpeg = platform::media::ImageEncoder::jpeg(image, 0.5);
      if (!jpeg) return;
      auto a = visitorMediaArgs(TypePic, "image", "[图片]", path);
      a.showTime = p_needShowTime(kit::now());
      a.picSize = image.size();
      row = NoxMessageHelper::createMessageFrame(a);
      addObject(row, true, false);
      messageSending(row);
      sender.sendImageMessageWithImageData(
          *jpeg,
          [s, row](const std::string& id, const std::string&) { s->uploadSucceeded(row, id); },
          [s, row](std::int64_t, const std::string&) { s->messageSendFailed(row); });
      return;
    }
    case WynCacheFileManager::kKindAudio: {
      const auto duration = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
      auto a = visitorMediaArgs(TypeVoice, "voice", "[语音]", path);
      a.showTime = p_needShowTime(kit::now());
      a.voiceDuration = duration >= 1001 ? duration : 1000;
      row = NoxMessageHelper::createMessageFrame(a);
      addObject(row, true, false);
      messageSending(row);
      sender.sendVoiceMessageWithVoiceData(
          *data, [s, row](const std::string& id) { s->uploadSucceeded(row, id); },
          [s, row](std::int64_t, const std::string&) { s->messageSendFailed(row); });
      return;
    }
    case WynCacheFileManager::kKindVideo: {
      const auto preview = kit::imageext::videoFramerateWithPath(path);
      if (!preview.isNull() && !name.empty() && platform::safePathComponent(name + ".jpg")) {
        NoxMediaManager::sharedManager().saveVideoImage(preview, name + ".jpg");
      }
      auto a = visitorMediaArgs(TypeVideo, "video", "[视频]", path);
      a.showTime = p_needShowTime(kit::now());
      a.picSize = preview.size();
      row = NoxMessageHelper::createMessageFrame(a);
      addObject(row, true, false);
      messageSending(row);
      sender.sendVideoMessageWithVideoData(
          *data, [s, row](const std::string& id) { s->uploadSucceeded(row, id); },
          [s, row](std::int64_t, const std::string& text) { s->uploadFailedWithToast(row, text); });
      return;
    }
    default: {
      const std::string mime = kitUtils::mimeTypeForFileAtPath(path);
      const auto card = kitUtils::DataTOjsonString(
          platform::Json{{"fileTypeDesc", "文件"}, {"fileType", mime}, {"fileName", name}});
      auto a = visitorMediaArgs(TypeCustomFile, "file", card.value_or(std::string()), path);
      a.showTime = p_needShowTime(kit::now());
      a.picSize = QSizeF(150, 60);
      row = NoxMessageHelper::createMessageFrame(a);
      addObject(row, true, false);
      messageSending(row);
      sender.sendFileMessageWithFileData(
          *data, mime, [s, row](const std::string& id) { s->uploadSucceeded(row, id); },
          [s, row](std::int64_t, const std::string& text) { s->uploadFailedWithToast(row, text); });
      return;
    }
  }
}

void OvraCustomerChatVC::chatBoxViewControllerSendGifImageMessage(KoxChatBoxViewController&,
                                                                  const platform::Image& image,
                                                                  const std::string& imagePath) {
  if (image.isNull() || imagePath.empty()) return;
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string endpoint = save.getEndpointId();
  const std::string uuid = kitUtils::getMsgUUID();
  auto content = KoxImageMessage::initMessageWithImageURI(imagePath, "");
  auto message = std::make_shared<OvraMessage>(uuid, "", "image", save.getVisitorId(), endpoint,
                                               content, isGroupSession() ? 2 : 3, 0, 0);
  auto push = std::make_shared<KoxMessagePushOption>(true, "", "[图片]", platform::Json());
  KoxMessageSendOption option(endpoint, message, push);
  if (auto jpeg = platform::media::ImageEncoder::jpeg(image, 1.0)) {
    NoxMediaManager::sharedManager().saveImage(image, uuid, kit::imageext::typeForImageData(*jpeg));
  }
  auto a = visitorMediaArgs(TypePic, "image", "[图片]", imagePath);
  a.showTime = p_needShowTime(kit::now());
  a.fileKey = uuid;
  a.msgId = message->msg_id;
  a.picSize = image.size();
  a.picType = "gif";
  a.status = message->status;
  auto row = NoxMessageHelper::createMessageFrame(a);
  // No spinner on this path: the row keeps its sent look until the outcome.
  addObject(row, true, false);
  auto s = self();
  KoxClient::sharedKoxClient().sendMessage(
      option,
      [](float progress) {
        kitUtils::customLogWithFunction(__func__, __LINE__,
                                        "send gif image progress = " + std::to_string(progress));
      },
      [s, row](std::shared_ptr<OvraMessage> sent) {
        kitUtils::customLogWithFunction(__func__, __LINE__, "send gif image success");
        if (sent) {
          row->model()->message->messageId = sent->msg_id;
          s->updateOldMessageId(sent->msg_id);
        }
        s->messageSendSucced(row);
      },
      [s, row](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& text) {
        kitUtils::customLogWithFunction(__func__, __LINE__,
                                        "send gif image fail " + std::to_string(code));
        kit::showerror::kox_showMBErrorView(text);
        s->messageSendFailed(row);
      });
}

void OvraCustomerChatVC::sendMultiMediaImage(const platform::AnyMap& info) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  if (infoValue<std::string>(info, "receiveId", std::string()) != save.getEndpointId()) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "会话目标不匹配");
    return;
  }
  const std::string path = infoValue<std::string>(info, "imagePath", std::string());
  const std::string name = std::filesystem::path(path).stem().string();
  if (path.empty()) return;
  const platform::Image image = platform::Image::fromFile(QString::fromStdString(path));
  if (image.isNull()) return;
  auto a = visitorMediaArgs(TypePic, "image", "[图片]", path);
  a.showTime = p_needShowTime(kit::now());
  a.fileKey = name;
  a.msgId = std::string();
  a.picSize = image.size();
  a.status = session ? session->messageStatus : 0;
  auto row = NoxMessageHelper::createMessageFrame(a);
  addObject(row, true, false);
  const auto it = info.find("koxMessage");
  const auto sent = it == info.end() ? nullptr : it->second.getShared<OvraMessage>();
  if (infoValue<bool>(info, "sendSuccess", false)) {
    const std::string id = sent ? sent->msg_id : std::string();
    row->model()->message->messageId = id;
    updateOldMessageId(id);
    messageSendSucced(row);
  } else {
    messageSendFailed(row);
  }
}

void OvraCustomerChatVC::showLargeVideoWithPath(const std::string& path,
                                                const std::string& messageId,
                                                const QRectF& fromRect) {
  presentViewController(NoxVideoBrowserController::make(fromRect, messageId, path), true);
}

std::string OvraCustomerChatVC::deleteATSymbolsWithString(const std::string& text) {
  QString out = QString::fromStdString(text);
  out.remove(QChar('@'));
  out.remove(QChar(0x2005));
  return out.toStdString();
}

}  // namespace ovra
