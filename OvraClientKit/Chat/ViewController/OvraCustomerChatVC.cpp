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
#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"
#include "OvraClientKit/Chat/ViewController/OvraChatMediaSender.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoicePlayer.h"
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

void OvraCustomerChatVC::analysisHistoryWithModel(
    const std::shared_ptr<OnlineChatRecordModel>& record, bool) {
  if (!record) return;
  const auto mapped = rowMapper().mapRecord(*record);
  if (mapped.effects.richTextId) recordRichTextId(*mapped.effects.richTextId);
  for (const auto& row : mapped.rows) {
    addObject(row.frame, row.isSender);
    takeRowMedia(row);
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
  mediaDownloads().clear();
}

// --- Media of picture and voice rows ---------------------------------------------------------

OvraChatMediaDownloads& OvraCustomerChatVC::mediaDownloads() {
  if (!mediaDownloads_) {
    std::weak_ptr<OvraCustomerChatVC> weak = self();
    mediaDownloads_ = std::make_shared<OvraChatMediaDownloads>([weak](const std::string& id) {
      auto s = weak.lock();
      if (!s) return;
      const int at = s->rowOfMessageId(id);
      if (at < 0) return;
      s->tableView()->reloadRows({platform::IndexPath::forRow(at, 0)},
                                 platform::TableViewRowAnimation::None);
    });
  }
  return *mediaDownloads_;
}

int OvraCustomerChatVC::rowOfMessageId(const std::string& messageId) const {
  for (int i = static_cast<int>(dataSource_.size()) - 1; i >= 0; --i) {
    if (dataSource_[static_cast<std::size_t>(i)]->model()->message->messageId == messageId)
      return i;
  }
  return -1;
}

void OvraCustomerChatVC::downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row,
                                               const platform::IndexPath&) {
  mediaDownloads().downloadIfNeeded(row);
}

bool OvraCustomerChatVC::hasDownloadOperation(const std::string& messageId) const {
  return mediaDownloads_ && mediaDownloads_->hasOperation(messageId);
}

bool OvraCustomerChatVC::hasDownloadFileData(const std::string& messageId) const {
  return mediaDownloads_ && mediaDownloads_->hasFileData(messageId);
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
    voicePlayer().playRobotVoice(infoValue<std::string>(userInfo, MessageKey, std::string()),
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

OvraChatVoicePlayer& OvraCustomerChatVC::voicePlayer() {
  if (!voicePlayer_) {
    voicePlayer_ = std::make_shared<OvraChatVoicePlayer>(std::shared_ptr<NoxRecordManagerDelegate>(
        shared_from_this(), static_cast<NoxRecordManagerDelegate*>(this)));
  }
  return *voicePlayer_;
}

std::string OvraCustomerChatVC::mediaPath(const std::string& path) {
  return OvraChatVoicePlayer::mediaPath(path);
}

const std::string& OvraCustomerChatVC::voicePath() const {
  static const std::string kNone;
  return voicePlayer_ ? voicePlayer_->voicePath() : kNone;
}

platform::ImageView* OvraCustomerChatVC::currentVoiceIcon() const {
  return voicePlayer_ ? voicePlayer_->currentVoiceIcon() : nullptr;
}

void OvraCustomerChatVC::chatVoiceTaped(const std::shared_ptr<KoxMessageFrame>& frame,
                                        platform::View* voiceIcon, platform::View* redView) {
  voicePlayer().playRow(frame, voiceIcon, redView);
}

void OvraCustomerChatVC::voiceDidPlayFinished() { voicePlayer().didFinish(); }

void OvraCustomerChatVC::voiceDidPlayFailed(const std::string& reason) {
  voicePlayer().didFail(reason);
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

// No agent can take the visitor: the form goes on top, and half a second later this screen
// leaves the stack, so going back from the form skips the ended conversation.
void openLeaveForm(OvraCustomerChatVC& screen, const ChatLeaveMessage& c) {
  platform::NavigationController* nav = screen.navigationController();
  if (!nav) return;
  auto form = std::make_shared<KoxChatLeaveVC>();
  form->welcomContent = c.welcomContent;
  form->leaveTip = c.leaveTip;
  form->leaveMessageFields = c.leaveMessageFields;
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

// A stored picture, read through the capped decoder; a null picture when there is none.
platform::Image storedPicture(const std::string& path, double scale) {
  if (path.empty() || !platform::isRegularFile(path)) return platform::Image();
  auto bytes = platform::readFile(path);
  if (!bytes) return platform::Image();
  auto decoded = platform::media::AnimatedImage::fromData(std::move(*bytes), scale);
  return decoded ? decoded->firstFrame() : platform::Image();
}

}  // namespace

platform::Image OvraCustomerChatVC::storedVideoThumbnail(const std::string& messageId) {
  // Stored thumbnails are drawn at the screen's scale.
  return storedPicture(NoxMediaManager::sharedManager().smallImgPath(messageId),
                       platform::ScreenProfile::main().scale());
}

NoxMessageRowMapper OvraCustomerChatVC::rowMapper() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  NoxMessageRowMapper::Context c;
  c.visitorId = save.getVisitorId();
  c.appSetting = save.getAppSetting();
  c.customTitle = save.getCustomTitle();
  c.layoutWidth = tableView()->bounds().width();
  // The mapper lives for one mapping inside this screen's call.
  c.showTime = [this](double millis) { return p_needShowTimeStamp(millis); };
  c.signFileUrl = [](const std::string& key, const std::string& name) {
    return signedFileUrl(platform::Json{{"fileKey", key}, {"fileName", name}}.dump());
  };
  c.storedPicture = [](const std::string& path) { return storedPicture(path, 1); };
  c.storedStillSize = [](const std::string& id) -> std::optional<QSizeF> {
    const platform::Image still = storedVideoThumbnail(id);
    if (still.isNull()) return std::nullopt;
    return still.size();
  };
  return NoxMessageRowMapper(std::move(c));
}

void OvraCustomerChatVC::takeRowMedia(const NoxMessageRowMapper::Row& row) {
  const auto& message = *row.frame->model()->message;
  if (row.cachedPicture) mediaDownloads().keepFileData(message.messageId, *row.cachedPicture);
  if (row.stillSource) requestVideoThumbnail(row.frame, *row.stillSource, message.messageId);
}

void OvraCustomerChatVC::messageReceivedNotification(const std::shared_ptr<OvraMessage>& message) {
  if (!message) return;
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // The visitor's own messages come back from the service: they are shown already.
  if (message->senderId == save.getVisitorId()) return;
  OnlineRequestManager::sharedCustomerManager().sessionInfoReadWithMainUniqueId(
      save.getMainUniqueId());
  const auto mapped = rowMapper().mapMessage(*message);
  const auto& effects = mapped.effects;
  if (effects.chatStatus) chatStatusChanged(*effects.chatStatus);
  if (effects.title && titleName.value_or("").empty()) showTitle(*effects.title);
  if (effects.clientInfo) lookUpClientInfo(*effects.clientInfo);
  if (effects.richTextId) recordRichTextId(*effects.richTextId);
  for (const auto& row : mapped.rows) {
    addObject(row.frame, row.isSender, false);
    takeRowMedia(row);
    if (row.markSentOnly) {
      newMessageSendSucced(row.frame);
    } else {
      messageReceiveSucced(row.frame);
    }
  }
  if (effects.closing != NoxMessageRowMapper::Closing::None) {
    enterClosedState(effects.closing == NoxMessageRowMapper::Closing::Closed);
  }
  if (effects.recalledId) getRecallMessage(message, *effects.recalledId);
  if (effects.leaveForm) openLeaveForm(*this, *effects.leaveForm);
  scrollToBottom();
}

void OvraCustomerChatVC::lookUpClientInfo(const NoxMessageRowMapper::ClientInfoLookup& lookup) {
  OnlineRequestManager::sharedCustomerManager().getClientInfoWithSender(
      lookup.userId, lookup.senderType,
      [lookup](std::shared_ptr<OnlineClientInfoModel> info) {
        auto& store = NoxMediaManager::sharedManager();
        store.savaHeadImgUrl(info && !info->avatar.empty() ? info->avatar : lookup.fallbackAvatar,
                             lookup.userId);
        store.savaHeadName(info && !info->nickName.empty() ? info->nickName : lookup.fallbackName,
                           lookup.userId);
      },
      [](std::int64_t, const std::string&) {});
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
  mediaDownloads().previewImage(url, std::move(done));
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
  // Seconds with their fraction: 180.5 s after the last time line is past the gap.
  const double t = static_cast<double>(kit::millisOf(date)) / 1000.0;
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
  a.layoutWidth = tableView()->bounds().width();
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
  const auto mapped = rowMapper().mapHostSend(m);
  for (const auto& row : mapped.rows) {
    addObject(row.frame, true, false);
    messageSendSucced(row.frame);
    // A host send that failed shows as failed; its outcome is the envelope's status.
    if (m.status != 2) messageSendFailed(row.frame);
  }
  if (!mapped.rows.empty()) scrollToBottom();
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
  mediaSender().sendVoice(path);
}

// --- Media and file sends ------------------------------------------------------------------

OvraChatMediaSender& OvraCustomerChatVC::mediaSender() {
  if (!mediaSender_) mediaSender_ = std::make_unique<OvraChatMediaSender>(*this);
  return *mediaSender_;
}

void OvraCustomerChatVC::chatBoxViewControllerSendImageMessage(KoxChatBoxViewController&,
                                                               const platform::Image& image,
                                                               const std::string& imagePath) {
  mediaSender().sendPicture(image, imagePath);
}

void OvraCustomerChatVC::chatBoxViewControllerSendVideoMessage(
    KoxChatBoxViewController&, const std::string& videoPath, double,
    const std::string& thumbnailImagePath) {
  mediaSender().sendVideo(videoPath, thumbnailImagePath);
}

void OvraCustomerChatVC::chatBoxViewControllerSenderFile(KoxChatBoxViewController&, std::int64_t) {
  WynCacheFileManager::shareManager().showImageShuffling = true;
  auto picker = std::make_shared<WynCacheFileViewController>();
  picker->setShowType(WynCacheFileViewController::kShowList);
  if (auto* nav = navigationController()) nav->pushViewController(picker, true);
}

void OvraCustomerChatVC::sendFileMessageAction(const std::shared_ptr<WynCacheFileModel>& model) {
  if (model) mediaSender().sendPickedFile(*model);
}

void OvraCustomerChatVC::documentPickerDidPickDocumentsAtURLs(
    const std::vector<std::string>& urls) {
  mediaSender().documentsPicked(urls);
}

void OvraCustomerChatVC::onlineSendFilemessage(const std::string& data, const std::string& fileName,
                                               const std::string& fileURL) {
  mediaSender().sendDocument(data, fileName, fileURL);
}

void OvraCustomerChatVC::chatBoxViewControllerSendGifImageMessage(KoxChatBoxViewController&,
                                                                  const platform::Image& image,
                                                                  const std::string& imagePath) {
  mediaSender().sendGif(image, imagePath);
}

void OvraCustomerChatVC::sendMultiMediaImage(const platform::AnyMap& info) {
  mediaSender().sendMultiMediaImage(info);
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
