/*
 * Runs the customer chat screen: the conversation is kept in dataSource_ in display order, top row
 * first, and shown in a table above an input bar. Sending, receiving, paging, playback and layout
 * are passed to helper objects that are made on first use, most of them reaching the screen
 * through parts(). Events arrive as notifications or delegate calls; rows enter through addObject
 * or modifyObject, and their sending state changes through sendStates_, which decides whether a
 * row is drawn again. viewDidLoad fixes the starting order: the time-line state is reset, views
 * are built, observers are registered, history is requested, failed texts are restored and the
 * visitor is announced. Asynchronous callbacks made here hold the screen weakly, so an answer that
 * comes late finds nothing and does nothing.
 */
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"
#include "OvraClientKit/Chat/ViewController/OvraChatIncoming.h"
#include "OvraClientKit/Chat/ViewController/OvraChatInputAreaLayout.h"
#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"
#include "OvraClientKit/Chat/ViewController/OvraChatMediaSender.h"
#include "OvraClientKit/Chat/ViewController/OvraChatRowActions.h"
#include "OvraClientKit/Chat/ViewController/OvraChatRowCells.h"
#include "OvraClientKit/Chat/ViewController/OvraChatSession.h"
#include "OvraClientKit/Chat/ViewController/OvraChatTextSender.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoiceHud.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoicePlayer.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "OvraClientKit/Src/OvraSendMultiMedia.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

// Time of the last time line in seconds, with zero meaning that none has been shown yet. The value
// is static, so it is shared by each chat screen in the process and outlives them; viewDidLoad
// sets it back to zero so that a new screen does not measure its first gap from an old
// conversation.
double& lastDateIntervalRef() {
  static double value = 0;
  return value;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

OvraCustomerChatVC::OvraCustomerChatVC() = default;

OvraCustomerChatVC::~OvraCustomerChatVC() {
  // The members are read directly in this destructor instead of through the lazy getters. A getter
  // could create a helper for a screen that is going away, and those that call shared_from_this()
  // can't work once the last owner has gone.
  kitUtils::customLogWithFunction(__func__, __LINE__, "退出ChatView");
  if (chatBoxVC_ && chatBoxVC_->textView()) {
    // The draft is stored as plain text, with the emoticon pictures turned back into text first.
    // viewDidLoad of the next screen reads the same stored text and puts it into the input bar
    // again.
    OnlineDataSave::shareOnlineDataSave().saveUserInputText(
        chatBoxVC_->chatBox()
            ->transalteEmoticonAttributedString(chatBoxVC_->textView()->attributedText())
            .toStdString());
  }
  // Voice playback ends with the screen, and the robot voice clips it kept go with it.
  NoxRecordManager::shareManager().pause();
  OSRobotVoiceClips::shared().clear();
  if (isFirstResponder()) resignFirstResponder();
  observers_.clear();
}

// The screen must already be owned by a shared_ptr, so this can't be called from the constructor
// or the destructor. Callers mostly turn the result into a weak_ptr before they capture it in a
// callback.
std::shared_ptr<OvraCustomerChatVC> OvraCustomerChatVC::self() {
  return std::static_pointer_cast<OvraCustomerChatVC>(shared_from_this());
}

// The pointer returned points at the OvraChatScreenParts base but shares the owner count of the
// whole screen. Whoever holds it keeps the screen alive, so it should be held only as long as the
// work needs it.
std::shared_ptr<OvraChatScreenParts> OvraCustomerChatVC::keepScreen() {
  return std::shared_ptr<OvraChatScreenParts>(shared_from_this(),
                                              static_cast<OvraChatScreenParts*>(this));
}

// The first text view offered is kept and later ones are ignored, so textView_ does not change
// once it is set here.
void OvraCustomerChatVC::adoptTextView(platform::TextView* textView) {
  if (!textView_) textView_ = textView;
}

// Without a session the status reads as 0, so callers need no null check of their own.
std::int32_t OvraCustomerChatVC::sessionMessageStatus() const {
  return session ? static_cast<std::int32_t>(session->messageStatus) : 0;
}

std::shared_ptr<NoxChatMessageCommodityCardDetailsCellDelegate>
OvraCustomerChatVC::cardDetailsDelegate() {
  // The cast is checked at run time, so the result is null when the concrete screen does not
  // implement this delegate.
  return std::dynamic_pointer_cast<NoxChatMessageCommodityCardDetailsCellDelegate>(
      shared_from_this());
}

std::shared_ptr<BaseCellDelegate> OvraCustomerChatVC::cellDelegate() {
  return std::shared_ptr<BaseCellDelegate>(shared_from_this(),
                                           static_cast<BaseCellDelegate*>(this));
}

double OvraCustomerChatVC::lastDateInterval() { return lastDateIntervalRef(); }

// --- Screen -----------------------------------------------------------------------------------

void OvraCustomerChatVC::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  // The input bar's typing hints reach the service through the screen's sender.
  NoxChatBox::setInputHintSender([](const std::string& text) {
    // Success needs no reaction, and a failure is only logged: a lost typing hint changes nothing
    // in the conversation.
    OnlineEventSendManager::sharedOnlineEventSendManager().inputHintEventWithText(
        text, [] {}, KitFailureLog::onError("sending a typing hint"));
  });
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  OnlineRequestManager::sharedCustomerManager().getInvestigationInfoSuccess(
      [weak] {
        // The reload is posted to the main queue instead of running inside the answer. The weak
        // pointer is locked only when the posted block runs, because the screen can close between
        // the answer and that moment.
        platform::MainQueue::current().post([weak] {
          if (auto s = weak.lock()) s->reloadTable();
        });
      },
      KitFailureLog::onError("reading the survey settings"));
  chatStatusChanged(0);
  chatSession().start(OvraClientKit::sharedOvraKit().mqttConnected());
  pageIndex = 0;
  // Must come before the first history page is requested: p_needShowTime compares against this
  // value, and zero makes the first message it is asked about get a time line.
  lastDateIntervalRef() = 0;
  view()->setBackgroundColor(Qt::white);
  const std::string title = titleName.value_or("");
  setTitle(qs(title));
  OnlineDataSave::shareOnlineDataSave().saveCustomTitle(title);
  // updateOldMessageId fills oldMessageId_ only while it is blank, so it has to be emptied here
  // before the first send can record its id.
  oldMessageId_.clear();
  lastSendedMessageId_.clear();
  createTime_ = 0;
  setupUI();
  setupChatCloseView();
  registerCell();
  // Observing begins before the history request goes out, so a message that arrives while the page
  // is on its way still reaches the screen.
  observe();
  firstGetHistoryMessage();
  // Texts whose send failed before the chat was closed are back, below the history.
  textSender().restoreFailed();
  sendChatOnline();
  // Comes after setupUI, which creates the input bar. The stored draft passes through the emoticon
  // translation, the reverse of what the destructor did when it saved the text.
  transalteStringEmoticonAttributedWithString(
      *chatBoxVC()->textView(), qs(OnlineDataSave::shareOnlineDataSave().getUserInputText()));
}

void OvraCustomerChatVC::observe() {
  // Emptying the list first keeps a second call from piling up registrations, which would handle
  // one notification twice.
  observers_.clear();
  auto& nc = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  // Registers one handler and keeps its registration in observers_. Handlers capture nothing and
  // get the screen as an argument, so no strong reference hides in the list; the locked pointer
  // keeps the screen alive only while the handler runs.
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
       // A notification that carries no string gives an empty text, which leaves the input bar
       // empty.
       s.recalledMessageAgainEditNotification(n.object.valueOr<std::string>(""));
     });
  on(kKoxUpdateConnectStatusNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) { s.updateConnectStatus(n); });
  on(kBackInvestigationNotification, [](OvraCustomerChatVC& s, const platform::Notification& n) {
    s.backInvestigationAction(n.object.getShared<InvestigationModel>());
  });
  on(KKoxSendMultiMediaImageNotification,
     [](OvraCustomerChatVC& s, const platform::Notification& n) {
       // The object is used only when it really is a map; with any other content the pointer is
       // null and nothing is sent.
       if (const auto* info = n.object.get<platform::AnyMap>()) s.sendMultiMediaImage(*info);
     });
  on(kSendFileMessageNotification, [](OvraCustomerChatVC& s, const platform::Notification& n) {
    s.sendFileMessageAction(n.object.getShared<WynCacheFileModel>());
  });
  on(OSLeaveQueueNotification,
     [](OvraCustomerChatVC& s, const platform::Notification&) { s.leaveQueueAction(); });
}

OvraChatInputAreaLayout& OvraCustomerChatVC::inputAreaLayout() {
  if (!inputAreaLayout_) inputAreaLayout_ = std::make_unique<OvraChatInputAreaLayout>(parts());
  return *inputAreaLayout_;
}

void OvraCustomerChatVC::viewDidLayoutSubviews() {
  OvraBaseViewController::viewDidLayoutSubviews();
  // The host's view decides the screen's size: what was laid out follows it.
  inputAreaLayout().followBounds();
}

void OvraCustomerChatVC::setupUI() {
  const QColor background(240, 237, 237);
  view()->setBackgroundColor(background);
  // The getter has to run before chatBoxVC_ is handed to addChildViewController below, because the
  // getter is what creates that member.
  auto* box = chatBoxVC();
  box->isCurChatGroup = false;
  addChildViewController(chatBoxVC_);
  auto* boxView = box->view();
  view()->addSubview(boxView);
  auto* table = tableView();
  table->setBackgroundColor(background);
  // The table starts at the top and is as high as the bar's resting position, so the two meet
  // without overlapping. With a restingTop of 600 the table covers 0 to 600 and the bar begins at
  // 600.
  table->setFrame(QRectF(0, 0, inputAreaLayout().viewWidth(), inputAreaLayout().restingTop()));
  // The background view was made while the table still had an empty frame, so it takes the table's
  // real size only here.
  if (auto* b = table->backgroundView()) b->setFrame(table->bounds());
}

// Builds the table on the first call and adds it to the screen's view. The view owns it from then
// on, and tableView_ is a plain pointer to it, valid as long as the view keeps the table.
OvraBaseTableView* OvraCustomerChatVC::tableView() {
  if (tableView_) return tableView_;
  auto table = std::make_unique<OvraBaseTableView>(QRectF(), platform::TableViewStyle::Plain);
  // The screen is both data source and delegate, so row counts, cells, heights and taps come back
  // to the table methods further down and are answered from dataSource_.
  table->setDataSource(this);
  table->setDelegate(this);
  auto background = std::make_unique<platform::View>(table->frame());
  // A background colour set by the host wins; the light grey is used only when none is set.
  background->setBackgroundColor(
      OvraKitCustomInfo::shareCustomInfo()->chat_backGround.value_or(QColor(243, 244, 246)));
  table->setBackgroundView(std::move(background));
  table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  // Section headers of this table only start at its top; other tables keep their padding.
  table->setSectionHeaderHeight(0);
  table->setSectionFooterHeight(0);
  table->setAccessibilityIdentifier("chat.table");
  // A conversation read at its end stays there as rows grow (a picture's real size, a profile).
  table->setKeepsEndInView(true);
  tableView_ = view()->addSubview(std::move(table));
  return tableView_;
}

KoxChatBoxViewController* OvraCustomerChatVC::chatBoxVC() {
  if (!chatBoxVC_) {
    chatBoxVC_ = std::make_shared<KoxChatBoxViewController>();
    // quickEntryAllItems is read once, when the bar is created. A host has to set it before the
    // first call of this getter, which happens in setupUI at the latest.
    chatBoxVC_->setBarItemArray(quickEntryAllItems);
    // As high as the screen, so that a board below the bar is never cut.
    auto& layout = inputAreaLayout();
    chatBoxVC_->view()->setFrame(QRectF(0, layout.restingTop(), layout.viewWidth(),
                                        platform::ScreenProfile::main().size().height()));
    chatBoxVC_->setDelegate(this);
  }
  return chatBoxVC_.get();
}

platform::View* OvraCustomerChatVC::chatCloseView() {
  if (chatCloseView_) return chatCloseView_;
  // The banner has the same top as the input bar at rest, so it lies over the bar's place when it
  // is shown. Its height is 50 plus the quick-entry strip: a strip of 40 gives 90, and no strip
  // gives 50.
  auto& layout = inputAreaLayout();
  auto banner = std::make_unique<platform::View>(
      QRectF(0, layout.restingTop(), layout.viewWidth(), 50 + layout.quickEntry()));
  banner->setBackgroundColor(QColor(200, 203, 206));
  banner->setAccessibilityIdentifier("chat.closeView");
  // The view takes ownership and the member keeps a plain pointer. retrySend reads the banner's
  // hidden flag to tell whether the conversation is open.
  chatCloseView_ = view()->addSubview(std::move(banner));
  return chatCloseView_;
}

void OvraCustomerChatVC::setupChatCloseView() { chatSession().setupBanner(); }
void OvraCustomerChatVC::centreBannerContents() { chatSession().centreBanner(); }

void OvraCustomerChatVC::registerCell() { rowCells().registerCells(*tableView()); }

OvraChatSession& OvraCustomerChatVC::chatSession() {
  if (!chatSession_) chatSession_ = std::make_unique<OvraChatSession>(parts());
  return *chatSession_;
}

// Asks the member instead of the getter, so a mere question does not create the session helper; no
// helper yet counts as not open. The other const readers in this file follow the same pattern.
bool OvraCustomerChatVC::isOpenSession() const {
  return chatSession_ && chatSession_->state().isOpen();
}

const std::optional<std::vector<std::string>>& OvraCustomerChatVC::needDelRichTextIds() const {
  // A static empty value gives the returned reference something to refer to while there is no
  // session helper. It lives as long as the process, so the reference can't dangle.
  static const std::optional<std::vector<std::string>> kNone;
  return chatSession_ ? chatSession_->richTextIds() : kNone;
}

void OvraCustomerChatVC::openSession() { chatSession().open(); }
void OvraCustomerChatVC::openAction() { chatSession().reopen(); }
void OvraCustomerChatVC::loadData() { chatSession().prepare(); }

// --- History ----------------------------------------------------------------------------------

OvraChatHistoryPager& OvraCustomerChatVC::historyPager() {
  if (!historyPager_) historyPager_ = std::make_unique<OvraChatHistoryPager>(parts());
  return *historyPager_;
}

void OvraCustomerChatVC::firstGetHistoryMessage() { historyPager().firstPage(); }
// The time the pager has reached serves as the cursor, so the request is for the page before it.
// getChatRecrodListWithLastTime does the same with a cursor chosen by the caller, or with none.
void OvraCustomerChatVC::loadMore() { historyPager().pageBefore(historyPager().lastTime()); }
void OvraCustomerChatVC::getChatRecrodListWithLastTime(std::optional<std::string> cursor) {
  historyPager().pageBefore(std::move(cursor));
}
void OvraCustomerChatVC::addCommodityCardMessage() { historyPager().addCommodityCardMessage(); }
const std::string& OvraCustomerChatVC::lastTime() const {
  static const std::string kNone;
  return historyPager_ ? historyPager_->lastTime() : kNone;
}

void OvraCustomerChatVC::analysisHistoryWithModel(
    const std::shared_ptr<OnlineChatRecordModel>& record, bool) {
  // A null record is skipped, and the flag in the second parameter has no effect.
  if (record) historyPager().addRecord(*record);
}

void OvraCustomerChatVC::viewDidAppear(bool animated) {
  OvraBaseViewController::viewDidAppear(animated);
  // Paired with removeNotification in viewWillDisappear, so the input bar listens only while this
  // screen is showing and does not react to events meant for a screen on top of it.
  chatBoxVC()->addNotification();
  // Undoes the closed mark that viewDidDisappear may have set, in case the same screen object is
  // shown again.
  chatSession().screenClosed(false);
  // Text editing is switched on only at the first appearance. Coming back from a picture or a file
  // picker leaves the input bar in the mode the user left it in.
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
  // Posted at each disappearance, also when another screen merely covers this one. Presentations
  // that should not touch the unread count must avoid this path, as showLargeVideoWithPath does.
  platform::NotificationCenter::defaultCenter().post(kKoxMessageClearUnReadCountNotification);
}

void OvraCustomerChatVC::viewDidDisappear(bool animated) {
  OvraBaseViewController::viewDidDisappear(animated);
  // Covered by another screen it stays; an answer that still keeps it finds it closed.
  if (!parentViewController()) chatSession().screenClosed(true);
}

void OvraCustomerChatVC::didReceiveMemoryWarning() {
  OvraBaseViewController::didReceiveMemoryWarning();
  mediaDownloads().clear();
}

// --- Media of picture and voice rows ---------------------------------------------------------

OvraChatMediaDownloads& OvraCustomerChatVC::mediaDownloads() {
  if (!mediaDownloads_) {
    std::weak_ptr<OvraCustomerChatVC> weak = self();
    mediaDownloads_ = std::make_shared<OvraChatMediaDownloads>(
        [weak](const std::string& id) {
          auto s = weak.lock();
          if (!s) return;
          const int at = s->rowOfMessageId(id);
          // The message may have left the list since the download began; then there is no row to
          // draw.
          if (at < 0) return;
          // The download told the row its picture's size or its voice's length: lay it out again.
          // The table keeps a conversation read at its end there as the row grows.
          const auto row = s->dataSource_[static_cast<std::size_t>(at)];
          // The row there now may be another one of the message than the one that asked.
          (void)s->mediaDownloads().applyStored(row);
          // Setting the row's own model again is what lays it out anew. It has to happen before
          // reloadRow, or the table would ask for the height and still get the old one.
          row->setModel(row->model());
          s->reloadRow(row);
        },
        [weak] {
          auto s = weak.lock();
          return s ? s->messageIdsOnScreen() : std::vector<std::string>();
        });
  }
  return *mediaDownloads_;
}

std::vector<std::string> OvraCustomerChatVC::messageIdsOnScreen() {
  std::vector<std::string> ids;
  for (const auto& path : tableView()->indexPathsForVisibleRows()) {
    const auto at = static_cast<std::size_t>(path.row);
    // The table can still list rows from before its last reload, so a path beyond the end of
    // dataSource_ is left out.
    if (at < dataSource_.size()) ids.push_back(dataSource_[at]->model()->message->messageId);
  }
  return ids;
}

int OvraCustomerChatVC::rowOfMessageId(const std::string& messageId) const {
  // Searches from the end, so when two rows carry the same id the lower one is found, and recent
  // messages are found quickly. An empty list starts at -1, skips the loop and gives -1, the
  // answer for not found.
  for (int i = static_cast<int>(dataSource_.size()) - 1; i >= 0; --i) {
    if (dataSource_[static_cast<std::size_t>(i)]->model()->message->messageId == messageId)
      return i;
  }
  return -1;
}

void OvraCustomerChatVC::downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row,
                                               const platform::IndexPath&) {
  // The index path is dropped on purpose: the row itself is enough, and its position is looked up
  // by message id when the download reports back.
  downloadMediaIfNeeded(row);
}

void OvraCustomerChatVC::downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row) {
  mediaDownloads().downloadIfNeeded(row);
}

bool OvraCustomerChatVC::hasDownloadOperation(const std::string& messageId) const {
  // With no download helper yet, nothing can have been started, so the answer is false without
  // creating one.
  return mediaDownloads_ && mediaDownloads_->hasOperation(messageId);
}

bool OvraCustomerChatVC::hasDownloadFileData(const std::string& messageId) const {
  return mediaDownloads_ && mediaDownloads_->hasFileData(messageId);
}

// --- Router events and row actions ------------------------------------------------------------

OvraChatRowActions& OvraCustomerChatVC::rowActions() {
  if (!rowActions_) rowActions_ = std::make_unique<OvraChatRowActions>(parts());
  return *rowActions_;
}

void OvraCustomerChatVC::routerEvent(const std::string& name, const platform::AnyMap& userInfo) {
  rowActions().routerEvent(name, userInfo);
}

const std::optional<platform::IndexPath>& OvraCustomerChatVC::longPressIndexPath() const {
  static const std::optional<platform::IndexPath> kNone;
  return rowActions_ ? rowActions_->longPressIndexPath() : kNone;
}

QRectF OvraCustomerChatVC::videoSourceRect() const {
  return rowActions_ ? rowActions_->videoSourceRect() : QRectF();
}

void OvraCustomerChatVC::openImageViewer(const std::string& messageId,
                                         const std::string& originImageUrl,
                                         const std::string& webUrl) {
  presentViewController(
      NoxPhotoBrowserController::make(platform::Image(), messageId, originImageUrl, webUrl), true);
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
    // The pointer given to the player refers to the screen's NoxRecordManagerDelegate base and
    // shares the screen's owner count. The playback callbacks received by the screen are forwarded
    // to the same player.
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
  rowActions().longPress(recognizer);
}

void OvraCustomerChatVC::showMenuViewController(platform::View* bubbleView,
                                                const platform::IndexPath&,
                                                const std::shared_ptr<KoxMessageModel>& model) {
  rowActions().showMenu(bubbleView, model);
}

platform::Window* OvraCustomerChatVC::responderWindow() const { return viewWindow(); }

std::string OvraCustomerChatVC::copyTextOfMessage(const KoxNoxMessage& message) {
  return OvraChatRowActions::copyTextOfMessage(message);
}

void OvraCustomerChatVC::copyMessage() { rowActions().copyMessage(); }

void OvraCustomerChatVC::getRecallMessage(const std::shared_ptr<OvraMessage>& message,
                                          const std::string& msgId) {
  rowActions().getRecallMessage(message, msgId);
}

void OvraCustomerChatVC::updateConnectStatus(const platform::Notification& notification) {
  chatSession().connectStatusChanged(notification);
}

void OvraCustomerChatVC::leaveQueueAction() {
  // Nothing on the screen changes here on success, and a failure is only written to the log.
  OnlineEventSendManager::sharedOnlineEventSendManager().leaveQueueEventWithSuccess(
      [] {}, KitFailureLog::onError("leaving the queue"));
}

void OvraCustomerChatVC::closeChatActon() { chatSession().close(); }

void OvraCustomerChatVC::backInvestigationAction(const std::shared_ptr<InvestigationModel>& model) {
  if (model) rowActions().surveyPageClosed(*model);
}

bool OvraCustomerChatVC::isGroupSession() const {
  // rfind with position 0 can match only at the very start, so this is a prefix test: "g-12" is a
  // group, while "ag-12" and an empty id are not.
  return OnlineDataSave::shareOnlineDataSave().getEndpointId().rfind("g-", 0) == 0;
}

// Current time in milliseconds, cut to whole seconds by the integer division: 5678 becomes 5 and
// then 5000.
std::int64_t OvraCustomerChatVC::getNowTimestamp() { return platform::nowMillis() / 1000 * 1000; }

void OvraCustomerChatVC::updateOldMessageId(const std::string& messageId) {
  // Keeps the first id it is given and ignores later ones. A blank id leaves the member blank, so
  // the next call can still fill it.
  if (kitUtils::isBlankString(oldMessageId_)) oldMessageId_ = messageId;
}

// --- Incoming messages ----------------------------------------------------------------------

OvraChatIncoming& OvraCustomerChatVC::incoming() {
  // Messages reported by the receive notification go to this helper, which works on the screen
  // through parts().
  if (!incoming_) incoming_ = std::make_unique<OvraChatIncoming>(parts());
  return *incoming_;
}

void OvraCustomerChatVC::messageReceivedNotification(const std::shared_ptr<OvraMessage>& message) {
  incoming().messageReceived(message);
}

void OvraCustomerChatVC::recordRichTextId(const std::string& messageId) {
  chatSession().recordRichTextId(messageId);
}

void OvraCustomerChatVC::getVideoPreViewImage(const std::string& url,
                                              std::function<void(const platform::Image&)> done) {
  mediaDownloads().previewImage(url, std::move(done));
}

// The bar is refreshed only when this screen is on top of the navigation stack. Otherwise the bar
// belongs to another screen, and only this screen's stored title changes.
void OvraCustomerChatVC::showTitle(const std::string& title) {
  setTitle(qs(title));
  // The bar shows the item as it was when pushed; a later title is put on it here.
  if (auto* nav = navigationController(); nav && nav->topViewController() == this) {
    nav->updateNavigationBar();
  }
}

void OvraCustomerChatVC::enterClosedState(bool resignTwice) {
  chatSession().showClosed(resignTwice);
}

// --- Rows ---------------------------------------------------------------------------------

void OvraCustomerChatVC::addObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender,
                                   bool isHeaderInsert) {
  // Rows without a model or a message never get into the list through addObject. Other methods,
  // such as rowOfMessageId and messageIdsOnScreen, rely on that and read model()->message without
  // checking it.
  if (!row || !row->model() || !row->model()->message) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    "(void)addObject:(KoxMessageFrame *)messageF messageF == nil");
    return;
  }
  // The tracker learns of the row before it enters the list, so that later changes of its sending
  // state can be followed.
  sendStates_.shown(row);
  fitToTable(*row);
  if (isHeaderInsert) {
    dataSource_.insert(dataSource_.begin(), row);
  } else {
    dataSource_.push_back(row);
  }
  // In these states the row is stored but the table is not told. It catches up at the next full
  // reload; until then its row count is behind dataSource_, which reloadRow and
  // innerScrollToBottom both check for.
  if (firstHasGetHistoryListFinish != 0 || pageIndex == 1) return;
  // A row put in at the top moves each existing row down by one, so the whole table is reloaded. A
  // row at the end moves nothing and can be appended alone.
  if (isHeaderInsert) {
    reloadTable();
  } else {
    rowCells().append();
  }
  // Scrolls down for the user's own message or while the keyboard is open. Otherwise no scroll is
  // asked for, so someone reading further up is not pulled away by an incoming message.
  if (!isHeaderInsert && (isSender || isKeyBoardAppear)) scrollToBottom();
}

void OvraCustomerChatVC::addObject(const std::shared_ptr<KoxMessageFrame>& row, bool) {
  // This form puts the row at the top and leaves the table alone, which suits adding many rows in
  // turn. The caller has to reload the table afterwards, and because each row goes in front of the
  // one before, a batch must be passed newest first.
  if (!row || !row->model() || !row->model()->message) return;
  sendStates_.shown(row);
  fitToTable(*row);
  dataSource_.insert(dataSource_.begin(), row);
}

void OvraCustomerChatVC::fitToTable(KoxMessageFrame& row) {
  // A row made for another width (by a host, or before the window changed) is laid out again.
  const double width = tableView()->bounds().width();
  // A width of 0 means the table has not been laid out yet, and the row then keeps the layout it
  // has. Rows that already have the right width are skipped, which saves laying them out a second
  // time.
  if (width > 0 && row.layoutWidth() != width) row.layoutForWidth(width);
}

// Replaces the row at index and redraws the table. An index that is negative or past the end
// replaces nothing, though the reload and the possible scroll still happen. The new row needs a
// model with a message, since only a null row is turned away here.
void OvraCustomerChatVC::modifyObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender,
                                      bool isHeaderInsert, std::int64_t index) {
  if (!row) {
    kitUtils::customLogWithFunction(__func__, __LINE__,
                                    "(void)addObject:(KoxMessageFrame *)messageF messageF == nil");
    return;
  }
  fitToTable(*row);
  if (index >= 0 && static_cast<std::size_t>(index) < dataSource_.size()) {
    auto& slot = dataSource_[static_cast<std::size_t>(index)];
    // Has to come before the assignment: slot refers to the place in the list, so afterwards it
    // would name the new row and the tracker would keep the old one.
    sendStates_.forget(slot);
    slot = row;
  }
  reloadTable();
  if (!isHeaderInsert && (isSender || isKeyBoardAppear)) scrollToBottom();
}

void OvraCustomerChatVC::reloadTable() {
  tableView()->reloadData();
  // The cells are back before anything is drawn: a reload never shows an empty table.
  tableView()->layoutIfNeeded();
}

void OvraCustomerChatVC::scrollToBottom() {
  // The new timer replaces (and so cancels) the one before: one scroll after a burst, and
  // one at least every kScrollLongestWait while it goes on (pictures 0.4 s apart).
  auto& queue = platform::MainQueue::current();
  // Remembers when a burst of requests began. While a timer is pending the time stays as it is, so
  // that repeated requests can't put off the scroll without end.
  if (!scrollTimer_.isActive()) firstScrollRequest_ = queue.now();
  // Time left until the longest wait is used up. Early in a burst it is large and the clamp cuts
  // it to the debounce time; with 0.1 s left it limits the wait to 0.1 s if the debounce is
  // longer; past the limit it is negative and becomes zero, so the scroll runs as soon as the
  // queue allows.
  const platform::Duration left = firstScrollRequest_ + kScrollLongestWait - queue.now();
  const platform::Duration wait =
      std::clamp(left, platform::Duration::zero(), platform::Duration(kScrollDebounce));
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  scrollTimer_ = queue.after(wait, [weak] {
    if (auto s = weak.lock()) s->innerScrollToBottom();
  });
}

void OvraCustomerChatVC::innerScrollToBottom() {
  auto* t = tableView();
  // The reload comes first so that the table knows of rows that were stored without telling it;
  // the target row below may be one of them.
  reloadTable();
  if (dataSource_.empty()) return;
  // Scrolling to a row the table does not have would be out of range, so the scroll is dropped
  // when the table still counts fewer rows. With 5 rows stored, the target is row 4 and the table
  // must report at least 5.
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
  // The gap is measured from the last time line, not from the previous message: last moves only
  // when true is returned. Many messages in quick succession therefore still get a new line once
  // enough time has passed in total. The absolute difference also counts for older messages, whose
  // times lie before last.
  if (last == 0 || std::fabs(t - last) > kTimeLineGapSeconds) {
    last = t;
    return true;
  }
  return false;
}

// Takes a time in milliseconds and drops any fraction of one. Like p_needShowTime it moves the
// shared time when it answers true, so asking twice about the same message can give true and then
// false.
bool OvraCustomerChatVC::p_needShowTimeStamp(double milliseconds) {
  return p_needShowTime(
      kitUtils::getDateTimeFromMilliSeconds(static_cast<std::int64_t>(milliseconds)));
}

// --- Sending --------------------------------------------------------------------------------

void OvraCustomerChatVC::chatBoxViewControllerSendTextMessage(KoxChatBoxViewController&,
                                                              const std::string& text) {
  sendTextMessagewithText(text);
}

OvraChatTextSender& OvraCustomerChatVC::textSender() {
  if (!textSender_) textSender_ = std::make_unique<OvraChatTextSender>(parts());
  return *textSender_;
}

void OvraCustomerChatVC::sendTextMessagewithText(const std::string& text) {
  textSender().send(text);
}

void OvraCustomerChatVC::sendInputHintEvent() {
  // Sends the hint with an empty text, where the sender set in viewDidLoad passes on what the user
  // has typed.
  OnlineEventSendManager::sharedOnlineEventSendManager().inputHintEventWithText(
      std::string(), [] {}, KitFailureLog::onError("sending a typing hint"));
}

void OvraCustomerChatVC::sendChatOnline() {
  // The session is told before the request goes out, so it already knows of the attempt when an
  // answer arrives, however quickly that happens.
  chatSession().announcing();
  // Its outcome is for this screen only: a closed screen announces nothing more.
  std::weak_ptr<OvraCustomerChatVC> weak = self();
  OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
      [weak] {
        if (auto s = weak.lock()) s->chatSession().announced(true);
      },
      [weak](std::int64_t code, const std::string& text) {
        // The log is written before the screen is looked up, so a failure is recorded even when
        // the screen has closed meanwhile.
        KitFailureLog::write("announcing the visitor", code, text);
        if (auto s = weak.lock()) s->chatSession().announced(false);
      });
}

// Every state change goes through the tracker, which names the row to draw again.
void OvraCustomerChatVC::messageSending(const std::shared_ptr<KoxMessageFrame>& row) {
  // The tracker answers true only when the row needs drawing again, which avoids a reload for a
  // change that makes no difference.
  if (sendStates_.sending(row)) reloadRow(row);
}

void OvraCustomerChatVC::messageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) {
  // Also while the first history page is pending: the row would spin for ever otherwise.
  if (sendStates_.succeeded(row)) reloadRow(row);
}

void OvraCustomerChatVC::messageSendSucced(const std::shared_ptr<KoxMessageFrame>& row,
                                           const std::string& messageId) {
  // When the tracker does not accept the change, the id is not recorded in oldMessageId_ either,
  // and nothing is redrawn.
  if (!sendStates_.succeeded(row, messageId)) return;
  if (!messageId.empty()) updateOldMessageId(messageId);
  reloadRow(row);
}

void OvraCustomerChatVC::messageSendFailed(const std::shared_ptr<KoxMessageFrame>& row) {
  if (sendStates_.failed(row)) reloadRow(row);
}

// This form and newMessageSendFailed change the state without redrawing. A caller that wants the
// change to show must reload the row or the table itself.
void OvraCustomerChatVC::newMessageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) {
  sendStates_.succeeded(row);
}

void OvraCustomerChatVC::newMessageSendFailed(const std::shared_ptr<KoxMessageFrame>& row) {
  sendStates_.failed(row);
}

void OvraCustomerChatVC::reloadRow(const std::shared_ptr<KoxMessageFrame>& row) {
  // Compares pointers, not message ids, so only this very row object is found. The search runs
  // from the end, where a row that is being sent usually is, and a row no longer in the list is
  // ignored.
  const auto it = std::find(dataSource_.rbegin(), dataSource_.rend(), row);
  if (it == dataSource_.rend()) return;
  auto* table = tableView();
  // A table that missed other changes is reloaded whole.
  if (table->numberOfRowsInSection(0) != static_cast<int>(dataSource_.size())) {
    return reloadTable();
  }
  // Turns the reverse iterator into a row number. With 3 rows, a match on the last one gives a
  // distance of 3 and so row 2; a match on the first gives a distance of 1 and so row 0.
  const int at = static_cast<int>(dataSource_.rend() - it) - 1;
  table->reloadRows({platform::IndexPath::forRow(at, 0)}, platform::TableViewRowAnimation::None);
}

bool OvraCustomerChatVC::implementsReSendMessage() const { return true; }

void OvraCustomerChatVC::reSendMessage(NoxChatMessageBaseCell& cell) {
  retrySend(cell.modelFrame());
}

void OvraCustomerChatVC::retrySend(const std::shared_ptr<KoxMessageFrame>& row) {
  // The tracker decides first whether the row is in a state that allows another try, so repeated
  // taps on one retry mark depend on its answer and not on what the cell shows.
  if (!sendStates_.canRetry(row)) return;
  // Nothing is sent into a closed conversation; the retry mark stays until it is re-opened.
  if (!chatCloseView()->isHidden()) return;
  // The row must still be in the conversation: a cell can hand over a row that modifyObject has
  // since replaced, and that one is not sent again.
  if (std::find(dataSource_.begin(), dataSource_.end(), row) == dataSource_.end()) return;
  // Text goes back through the text sender, and each other type through the media sender, matching
  // the helpers that send them the first time.
  if (row->model()->message->type == TypeText) return textSender().resend(row);
  mediaSender().resend(row);
}

void OvraCustomerChatVC::messageSendedUpdateUIFromLibNotification(
    const std::shared_ptr<OvraMessage>& message) {
  // Sending reports take two paths: those from the library confirm a text through acknowledged,
  // while those from the host go to hostSent below. A notification without a message is ignored in
  // both.
  if (message) textSender().acknowledged(*message);
}

void OvraCustomerChatVC::messageSendedUpdateUINotification(
    const std::shared_ptr<OvraMessage>& message) {
  if (message) textSender().hostSent(*message);
}

void OvraCustomerChatVC::recalledMessageAgainEditNotification(const std::string& text) {
  // The bar returns to text mode first, since it may be on voice or a board. The old content is
  // then cleared, so the recalled text replaces an unfinished draft instead of being added to it.
  chatBoxVC()->switchTextEditing();
  chatBoxVC()->textView()->setText(QString());
  // Through the bar's change handling, so the placeholder leaves and codes show as pictures.
  transalteStringEmoticonAttributedWithString(*chatBoxVC()->textView(), qs(text));
}

void OvraCustomerChatVC::sendTextMessageWithContent(
    const std::string& type, const std::string& originalType, const std::string& from,
    const std::string& to, const std::string& fileKey, const std::string& msgId,
    std::int64_t sendTime, const std::string& content, const std::string& extra) {
  textSender().addSentRow(type, originalType, from, to, fileKey, msgId, sendTime, content, extra);
}

// --- Table ----------------------------------------------------------------------------------

int OvraCustomerChatVC::numberOfRowsInSection(platform::TableView&, int) {
  // The count is read from dataSource_ whenever the table asks. What the table itself reports can
  // be older than this, and that difference is how missed updates are noticed elsewhere.
  return static_cast<int>(dataSource_.size());
}

OvraChatRowCells& OvraCustomerChatVC::rowCells() {
  if (!rowCells_) rowCells_ = std::make_unique<OvraChatRowCells>(parts());
  return *rowCells_;
}

std::unique_ptr<platform::TableViewCell> OvraCustomerChatVC::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  return rowCells().cellFor(tableView, indexPath);
}

void OvraCustomerChatVC::didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell,
                                              const platform::IndexPath&) {
  // A video must not go on playing in a cell that has scrolled out of view. Other kinds of cell
  // fail the cast and are left as they are.
  if (auto* video = dynamic_cast<NoxChatMessageVideoCell*>(&cell)) video->stopVideo();
}

double OvraCustomerChatVC::heightForRowAtIndexPath(platform::TableView&,
                                                   const platform::IndexPath& indexPath) {
  const auto i = static_cast<std::size_t>(indexPath.row);
  // The table may ask about a row that is no longer in the list; it gets a height of 0 instead of
  // a read past the end.
  if (i >= dataSource_.size()) return 0;
  const double h = dataSource_[i]->cellHight;
  // Gives a negative height as 0, and also one that is not a number, because the comparison is
  // false for it.
  return h > 0 ? h : 0;
}

std::string OvraCustomerChatVC::signedFileUrl(const std::string& content) {
  // Content that can't be parsed becomes an empty JSON value, in which no key is found, so both
  // texts below come out empty and no error is raised.
  const platform::Json json =
      kitUtils::dictionaryWithJsonString(content).value_or(platform::Json());
  // Reads one key as text. A missing key and a value of another type both give an empty string:
  // with {"fileKey": 7} neither the key nor the name is filled.
  const auto text = [&](const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return OnlineSignedUrl::signedFileUrl(text("fileKey"), text("fileName"),
                                        OnlineSignedUrl::nowSeconds());
}

void OvraCustomerChatVC::didSelectRowAtIndexPath(platform::TableView&,
                                                 const platform::IndexPath& indexPath) {
  rowActions().rowTapped(indexPath);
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

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxFaceTextViewHeight(
    KoxChatBoxViewController&, double barBottom, double faceHeight) {
  inputAreaLayout().faceTextViewHeight(barBottom, faceHeight);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxTextViewHeight(
    KoxChatBoxViewController&, double height) {
  inputAreaLayout().textViewHeight(height);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxHeight(KoxChatBoxViewController&,
                                                                     double height) {
  inputAreaLayout().chatBoxHeight(height);
}

void OvraCustomerChatVC::chatBoxViewControllerDidChangeChatBoxKBToVoiceHeight(
    KoxChatBoxViewController& chatBox, double height) {
  // Takes the normal path for a changed bar height first, so the layout is settled before the
  // table is reloaded in full.
  chatBoxViewControllerDidChangeChatBoxHeight(chatBox, height);
  reloadTable();
}

void OvraCustomerChatVC::chatBoxDidClickBarItemViewController(KoxChatBoxViewController&,
                                                              std::int64_t index) {
  quickEntryItemDidTouchIndex(index);
}

void OvraCustomerChatVC::chatBoxViewControllerZhuanRenGong(KoxChatBoxViewController&,
                                                           std::int64_t) {
  // Asking for a human agent is an ordinary text message with fixed wording, so it takes the same
  // way as typed text.
  sendTextMessagewithText("转人工");
}

void OvraCustomerChatVC::chatBoxViewControllerCloseChat(KoxChatBoxViewController&, std::int64_t) {
  NoxChatBox* bar = chatBoxVC()->chatBox();
  bar->textView()->resignFirstResponder();
  // The text is cleared both in the bar and in the store. Clearing only the store would not be
  // enough, because the destructor saves whatever the bar still holds and the draft would return
  // with the next chat.
  bar->textView()->setText(QString());
  OnlineDataSave::shareOnlineDataSave().saveUserInputText("");
  bar->switchTextEditing();
  closeChatActon();
}

void OvraCustomerChatVC::chatBoxViewControllerItem(KoxChatBoxViewController&,
                                                   NoxChatBoxMoreViewItem& item) {
  // Copies the tapped item into a plain model, so the hook called at the end gets the item's data
  // without depending on the view object.
  auto model = std::make_shared<OvraKitExtendBoardItemModel>();
  model->title = item.title().toStdString();
  model->image = item.imageName().toStdString();
  model->index = item.index();
  // The item's own kind, not the graphics item's type.
  model->type = item.itemType();
  didVaskCustomExtendBoardItemAction(model);
}

void OvraCustomerChatVC::chatBoxViewControllerDidVideoViewAppeared(KoxChatBoxViewController&,
                                                                   platform::View*) {
  // The short-video view is never shown by this kit.
}

OvraChatVoiceHud& OvraCustomerChatVC::recordingHud() {
  // The HUD is tied to the screen's view, so the view has to exist before the first recording
  // event. meterRunning asks the member directly and does not create a HUD.
  if (!recordingHud_) recordingHud_ = std::make_shared<OvraChatVoiceHud>(*view());
  return *recordingHud_;
}

NoxVoiceHud* OvraCustomerChatVC::voiceHud() { return recordingHud().hud(); }
void OvraCustomerChatVC::timerInvalue() { recordingHud().stop(true); }
void OvraCustomerChatVC::progressChange() { recordingHud().progressChange(); }
bool OvraCustomerChatVC::meterRunning() const {
  return recordingHud_ && recordingHud_->meterRunning();
}
// A recording that has started ends in one of three ways: cancelled, too short, or finished. The
// first two are handled here by the HUD alone; the third arrives in
// chatBoxViewControllerSendVoiceMessage, which also sends the file.
void OvraCustomerChatVC::voiceDidStartRecording() { recordingHud().recordingStarted(); }
void OvraCustomerChatVC::voiceDidCancelRecording() { recordingHud().recordingCancelled(); }
void OvraCustomerChatVC::voiceRecordSoShort() { recordingHud().recordingTooShort(); }
void OvraCustomerChatVC::voiceWillDragout(bool inside) { recordingHud().dragged(inside); }

void OvraCustomerChatVC::chatBoxViewControllerSendVoiceMessage(KoxChatBoxViewController&,
                                                               const std::string& path) {
  kitUtils::customLogWithFunction(__func__, __LINE__, "sendVoiceMessage");
  // An earlier recording can finish writing after the next one has started: that one keeps
  // its HUD and meter.
  if (!NoxRecordManager::shareManager().isRecordingNow()) recordingHud().stop();
  mediaSender().sendVoice(path);
}

// --- Media and file sends ------------------------------------------------------------------

OvraChatMediaSender& OvraCustomerChatVC::mediaSender() {
  if (!mediaSender_) mediaSender_ = std::make_unique<OvraChatMediaSender>(parts());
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
  // Without a navigation controller the picker is not shown. A chosen file does not come back
  // through this call: it reaches sendFileMessageAction by way of kSendFileMessageNotification.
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
  auto viewer = NoxVideoBrowserController::make(fromRect, messageId, path);
  // Over the conversation, which stays loaded: it does not go and come back around every
  // video (its notifications and the unread count stay as they are).
  viewer->setModalPresentationStyle(platform::ModalPresentationStyle::Custom);
  presentViewController(std::move(viewer), true);
}

std::string OvraCustomerChatVC::deleteATSymbolsWithString(const std::string& text) {
  // Works on a QString because U+2005, a narrow space, is one QChar there but three bytes in the
  // UTF-8 text. Only the two marker characters go and the name stays: "@desk", U+2005 and "hi"
  // become "deskhi".
  QString out = QString::fromStdString(text);
  out.remove(QChar('@'));
  out.remove(QChar(0x2005));
  return out.toStdString();
}

}  // namespace ovra
