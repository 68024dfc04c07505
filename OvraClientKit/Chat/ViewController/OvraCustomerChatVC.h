// The visitor's chat screen, created plainly by the host and pushed. It opens the service
// session once the connection is up, shows the conversation as one table of rows built by
// the frame factory (older history pages go in above on pull-down), sends what the visitor
// types (row first, then the request), follows the service through robot, queue, agent and
// closed, and re-opens from the closed banner. Each time it goes away it asks the facade to
// reset the unread count; it ends the router chain for the events of its cells and acts on
// them (viewers, voice, copy menu). Main queue only.
//
//   auto chat = std::make_shared<OvraCustomerChatVC>();
//   chat->titleName = "在线客服";
//   navigation->pushViewController(chat, true);
#pragma once

#include <QPointer>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "OvraClientKit/Category/KitDate.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra::platform {
class Image;
class ImageView;
class Label;
class TextView;
class Window;
class View;
namespace media {
class FrameJob;
}
}  // namespace ovra::platform

namespace ovra {

// Posted by the satisfaction page as it goes, with its InvestigationModel.
inline constexpr std::string_view kBackInvestigationNotification = "kBackInvestigationNotification";

class KoxChatBoxViewController;
class KoxMessageFrame;
class KoxNoxMessage;
class KoxSession;
class OnlineChatRecordModel;
class OvraBaseTableView;
class OvraClientKitCommodityCardOption;
struct InvestigationModel;
class OvraMessage;
class NoxChatBoxMoreViewItem;
class NoxVoiceHud;
class OvraChatMediaDownloads;
class OvraChatHistoryPager;
class OvraChatIncoming;
class OvraChatInputAreaLayout;
class OvraChatRowCells;
class OvraChatSession;
class OvraChatTextSender;
class OvraChatMediaSender;
class OvraChatRowActions;
class OvraChatVoiceHud;
class OvraChatVoicePlayer;
class WynCacheFileModel;
class OvraKitExtendBoardItemModel;

class OvraCustomerChatVC : public OvraBaseViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public BaseCellDelegate,
                           public KoxChatBoxViewControllerDelegate,
                           public NoxRecordManagerDelegate,
                           private OvraChatScreenParts {
 public:
  static constexpr double kBarHeight = 56;
  static constexpr double kQuickEntryHeight = 37;
  static constexpr std::int64_t kTimeLineGapSeconds = 180;
  static constexpr platform::Duration kScrollDebounce = std::chrono::milliseconds(500);
  // A burst of requests that goes on scrolls at least this often, so the end follows it.
  static constexpr platform::Duration kScrollLongestWait = std::chrono::seconds(1);
  static constexpr platform::Duration kHintDebounce = std::chrono::milliseconds(500);
  static constexpr platform::Duration kClosedScrollDelay = std::chrono::milliseconds(500);
  // Rows the table keeps as messages arrive: far more than a visitor scrolls back through,
  // and a flood costs a bounded table. Past them, the oldest go in batches (so the table
  // is not reshaped per message) and stay in the history, which a pull pages back in.
  static constexpr std::size_t kRowsKept = 2000;
  static constexpr std::size_t kRowsLeftAtOnce = 500;
  // Told when the closed banner's button or the visitor's own close did not go through.
  static constexpr const char* kReopenFailedText = "继续咨询失败，请重试";
  static constexpr const char* kCloseFailedText = "结束会话失败，请重试";
  // The rich-text ids of the session kept for its welcome marks, and how soon after an id
  // the list is written (once for all that came meanwhile).
  static constexpr std::size_t kRichTextIdsKept = 1000;
  static constexpr platform::Duration kRichTextIdsWriteDelay = std::chrono::seconds(1);

  OvraCustomerChatVC();
  ~OvraCustomerChatVC() override;

  // --- Set by the host before the push ----------------------------------------------------
  std::shared_ptr<OvraClientKitCommodityCardOption> commodityCardOption;
  std::shared_ptr<KoxSession> session;
  std::string welcomsString;
  std::optional<std::string> titleName;
  std::string appName;
  std::vector<std::string> quickEntryAllItems;

  // --- Hooks for host subclasses ------------------------------------------------------------
  // 0 at start, 1 when the robot takes the conversation, 2 when an agent does.
  void chatStatusChanged(std::int64_t status) override {}
  virtual void quickEntryItemDidTouchIndex(std::int64_t index) {}
  // A more-board item of the host's own type.
  virtual void didVaskCustomExtendBoardItemAction(
      const std::shared_ptr<OvraKitExtendBoardItemModel>& item) {}
  // A tap on a link (0), an order number (1), a phone number (2) or a commodity card (3),
  // with the row's userInfo ("content") unchanged.
  void lumvo_textMessageClickAction(std::int64_t kind, const platform::AnyMap& userInfo) override {}

  // --- Screen -----------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Taken off its stack it has closed: the session announces nothing more.
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void didReceiveMemoryWarning() override;
  // Handled here; never passed on.
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo) override;

  // The session itself, and whether to open it, are OvraChatSession's.
  void openSession() override;
  void openAction() override;
  void loadData() override;
  // --- History --------------------------------------------------------------------------
  // Asks for the page before now; the rows that come are inserted above what is shown.
  void firstGetHistoryMessage();
  // Pulled by the table's refresh header: the page before the oldest record so far.
  void loadMore() override;
  // One page of 20 records before the cursor (nullopt: now, in whole seconds).
  void getChatRecrodListWithLastTime(std::optional<std::string> cursor);
  // The host's commodity card as a row to send, once per session while it is "StartStatus".
  void addCommodityCardMessage();
  // One history record as a row at the top of the table (no reload).
  void analysisHistoryWithModel(const std::shared_ptr<OnlineChatRecordModel>& record,
                                bool withItemReload);
  // The cursor of the next page: the oldest record's createTime as the service sent it.
  const std::string& lastTime() const;
  // Opens the session once connected; after a lost connection comes back, catches up with the
  // history (the back-off of the reconnection is the messaging client's).
  void updateConnectStatus(const platform::Notification& notification);
  void leaveQueueAction();
  void closeChatActon();
  // The satisfaction page went: the first row of that survey learns its state.
  void backInvestigationAction(const std::shared_ptr<InvestigationModel>& model);
  bool isGroupSession() const override;
  static std::int64_t getNowTimestamp();
  // The signed address of a file card's file, made afresh (it changes every second).
  static std::string signedFileUrl(const std::string& content);
  void updateOldMessageId(const std::string& messageId);

  // --- Incoming messages --------------------------------------------------------------------
  void messageReceivedNotification(const std::shared_ptr<OvraMessage>& message);

  // --- Rows ---------------------------------------------------------------------------------
  void addObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender,
                 bool isHeaderInsert) override;
  // History form: sent, inserted at the top, no reload and no scrolling.
  void addObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender) override;
  void modifyObject(const std::shared_ptr<KoxMessageFrame>& row, bool isSender, bool isHeaderInsert,
                    std::int64_t index) override;
  void scrollToBottom() override;
  virtual void innerScrollToBottom();
  void messageReceiveSucced(const std::shared_ptr<KoxMessageFrame>& row) override;
  bool p_needShowTime(kit::Date date) override;
  bool p_needShowTimeStamp(double milliseconds) override;
  // The time-line rule's reference, shared by every screen (seconds since 1970; 0: none).
  static double lastDateInterval();
  // The first frame of a video (time 0, turned as the track shows it), read off the main
  // queue; done gets it on the main queue, a null picture when it cannot be read (a remote
  // address is never opened). The screen keeps the job until it goes.
  void getVideoPreViewImage(const std::string& url,
                            std::function<void(const platform::Image&)> done) override;

  // --- Media of picture and voice rows ---------------------------------------------------
  // Fetches a row's picture or voice once per message id, one download at a time.
  void downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row,
                             const platform::IndexPath& indexPath);
  bool hasDownloadOperation(const std::string& messageId) const;
  bool hasDownloadFileData(const std::string& messageId) const;

  // --- Sending ------------------------------------------------------------------------------
  void chatBoxViewControllerSendTextMessage(KoxChatBoxViewController& chatBox,
                                            const std::string& text) override;
  void sendTextMessagewithText(const std::string& text) override;
  void sendInputHintEvent() override;
  // Announces the visitor; one that could not go out goes again with the next open.
  void sendChatOnline() override;
  void messageSending(const std::shared_ptr<KoxMessageFrame>& row) override;
  void messageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) override;
  // The same, with the id the service gave the message (kept as the row's message id and,
  // while none is, as the screen's oldMessageId).
  void messageSendSucced(const std::shared_ptr<KoxMessageFrame>& row,
                         const std::string& messageId) override;
  void messageSendFailed(const std::shared_ptr<KoxMessageFrame>& row) override;
  void newMessageSendSucced(const std::shared_ptr<KoxMessageFrame>& row) override;
  void newMessageSendFailed(const std::shared_ptr<KoxMessageFrame>& row);
  // The retry mark of a failed row this screen sent: the same row sends its message again
  // (a text, or media whose file is still there) and goes through sending to sent or failed.
  void retrySend(const std::shared_ptr<KoxMessageFrame>& row);
  // Where every row's delivery state is kept and changed.
  const KoxSendStateTracker& sendStates() const { return sendStates_; }
  void messageSendedUpdateUIFromLibNotification(const std::shared_ptr<OvraMessage>& message);
  void messageSendedUpdateUINotification(const std::shared_ptr<OvraMessage>& message);
  void recalledMessageAgainEditNotification(const std::string& text);
  void sendTextMessageWithContent(const std::string& type, const std::string& originalType,
                                  const std::string& from, const std::string& to,
                                  const std::string& fileKey, const std::string& msgId,
                                  std::int64_t sendTime, const std::string& content,
                                  const std::string& extra = "");

  // --- Input area -------------------------------------------------------------------------
  void chatBoxViewControllerDidChangeChatBoxFaceTextViewHeight(KoxChatBoxViewController& chatBox,
                                                               double barBottom,
                                                               double faceHeight) override;
  void chatBoxDidClickBarItemViewController(KoxChatBoxViewController& chatBox,
                                            std::int64_t index) override;
  void chatBoxViewControllerDidChangeChatBoxKBToVoiceHeight(KoxChatBoxViewController& chatBox,
                                                            double height) override;
  void chatBoxViewControllerDidChangeChatBoxTextViewHeight(KoxChatBoxViewController& chatBox,
                                                           double height) override;
  void chatBoxViewControllerDidChangeChatBoxHeight(KoxChatBoxViewController& chatBox,
                                                   double height) override;
  void chatBoxViewControllerZhuanRenGong(KoxChatBoxViewController& chatBox,
                                         std::int64_t index) override;
  void chatBoxViewControllerCloseChat(KoxChatBoxViewController& chatBox,
                                      std::int64_t index) override;
  void chatBoxViewControllerItem(KoxChatBoxViewController& chatBox,
                                 NoxChatBoxMoreViewItem& item) override;
  // Stops the meter and hides the HUD, then uploads the recording.
  void chatBoxViewControllerSendVoiceMessage(KoxChatBoxViewController& chatBox,
                                             const std::string& path) override;
  // --- Media and file sends ---------------------------------------------------------------
  void chatBoxViewControllerSendImageMessage(KoxChatBoxViewController& chatBox,
                                             const platform::Image& image,
                                             const std::string& imagePath) override;
  void chatBoxViewControllerSendVideoMessage(KoxChatBoxViewController& chatBox,
                                             const std::string& videoPath, double duration,
                                             const std::string& thumbnailImagePath) override;
  // Pushes the local file picker; the pick comes back as kSendFileMessageNotification.
  void chatBoxViewControllerSenderFile(KoxChatBoxViewController& chatBox,
                                       std::int64_t index) override;
  void sendFileMessageAction(const std::shared_ptr<WynCacheFileModel>& model);
  // An animated picture goes through the messaging client by its path, not as an upload.
  void chatBoxViewControllerSendGifImageMessage(KoxChatBoxViewController& chatBox,
                                                const platform::Image& image,
                                                const std::string& imagePath) override;
  // A picture the host sent through the kit's one-call image send: its row, by outcome.
  void sendMultiMediaImage(const platform::AnyMap& info);
  // A host's document picker handed over what the visitor picked (file addresses or paths):
  // the first local file is sent as a file row, within the upload limit.
  void documentPickerDidPickDocumentsAtURLs(const std::vector<std::string>& urls);
  // A document's bytes sent as a file row named fileName; fileURL is where it was picked.
  void onlineSendFilemessage(const std::string& data, const std::string& fileName,
                             const std::string& fileURL);
  void voiceDidStartRecording() override;
  void voiceRecordSoShort() override;
  void voiceWillDragout(bool inside) override;
  void voiceDidCancelRecording() override;
  void chatBoxViewControllerDidVideoViewAppeared(KoxChatBoxViewController& chatBox,
                                                 platform::View* videoView) override;
  void chatBoxViewControllerInputATSymbol(KoxChatBoxViewController& chatBox,
                                          const std::string& text,
                                          platform::TextRange range) override {}
  void chatBoxViewControllerDeleteATSymbol(KoxChatBoxViewController& chatBox,
                                           const std::string& text,
                                           platform::TextRange range) override {}
  NoxVoiceHud* voiceHud();
  void timerInvalue();
  void progressChange();
  bool meterRunning() const;
  platform::TextView* inputTextView() const { return textView_; }
  static std::string deleteATSymbolsWithString(const std::string& text);

  // --- Row actions ------------------------------------------------------------------------
  // Replaces the row of a message the service withdrew by a recall notice.
  void getRecallMessage(const std::shared_ptr<OvraMessage>& message,
                        const std::string& msgId) override;
  void chatVoiceTaped(const std::shared_ptr<KoxMessageFrame>& frame, platform::View* voiceIcon,
                      platform::View* redView) override;
  // Caches/Chat/File/<key>.wav for a voice row's media path ("" for a key that is no safe
  // file name).
  static std::string mediaPath(const std::string& path);
  void voiceDidPlayFinished() override;
  // The voice could not be played: its row stops at once and the visitor is told.
  void voiceDidPlayFailed(const std::string& reason) override;
  void showMenuViewController(platform::View* bubbleView, const platform::IndexPath& indexPath,
                              const std::shared_ptr<KoxMessageModel>& model);
  void copyMessage() override;
  // What the copy item puts on the pasteboard for a row ("" for kinds that copy nothing).
  static std::string copyTextOfMessage(const KoxNoxMessage& message);
  // The row menu takes the focus from the input box: the screen answers in its view's window.
  bool canBecomeFirstResponder() const override { return true; }
  platform::Window* responderWindow() const override;
  // Screens of other parts of the kit, opened from row taps.
  // Presents the picture viewer for a local original or a web address; webUrl is fetched
  // should the local original not decode.
  void openImageViewer(const std::string& messageId, const std::string& originImageUrl,
                       const std::string& webUrl) override;
  // Presents the video viewer, animated.
  void showLargeVideoWithPath(const std::string& path, const std::string& messageId,
                              const QRectF& fromRect) override;
  // Presents the satisfaction web screen over this one, without animation.
  void openSatisfactionScreen(const std::string& urlString, const std::string& messageTypeString,
                              const std::shared_ptr<InvestigationModel>& model) override;
  const std::string& voicePath() const;
  platform::ImageView* currentVoiceIcon() const;
  const std::optional<platform::IndexPath>& longPressIndexPath() const;
  QRectF videoSourceRect() const;

  // --- Cell delegate ----------------------------------------------------------------------
  void longPress(platform::GestureRecognizer& recognizer) override;
  void sendCombinaMessage(const std::string& title) override { sendTextMessagewithText(title); }
  void downFileMessage(const std::string& url) override {}
  bool implementsHeadImageClicked() const override { return true; }
  void headImageClicked(const std::shared_ptr<KoxMessageModel>& model) override {}
  bool implementsReSendMessage() const override;
  void reSendMessage(NoxChatMessageBaseCell& cell) override;

  // --- Table ------------------------------------------------------------------------------
  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;
  // A video row leaving the screen stops its in-row preview.
  void didEndDisplayingCell(platform::TableView& tableView, platform::TableViewCell& cell,
                            const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView,
                               const platform::IndexPath& indexPath) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  // --- State (read by tests and subclasses) -------------------------------------------------
  const std::vector<std::shared_ptr<KoxMessageFrame>>& dataSource() const { return dataSource_; }
  OvraBaseTableView* tableView() override;
  KoxChatBoxViewController* chatBoxVC() override;
  platform::View* chatCloseView() override;
  bool isOpenSession() const;
  bool isKeyBoardAppear = false;
  std::int32_t firstHasGetHistoryListFinish = 0;
  std::int64_t pageIndex = 0;
  const std::string& oldMessageId() const { return oldMessageId_; }
  const std::vector<std::string>& cellIdList() const { return cellIdList_; }
  // Rich-text ids of this session; absent until the first successful open.
  const std::optional<std::vector<std::string>>& needDelRichTextIds() const;

 private:
  // --- What the screen's collaborators ask of it (OvraChatScreenParts) ------------------
  // What the collaborators are made with.
  OvraChatScreenParts& parts() { return *this; }
  std::shared_ptr<OvraChatScreenParts> keepScreen() override;
  std::vector<std::shared_ptr<KoxMessageFrame>>& rows() override { return dataSource_; }
  KoxSendStateTracker& sendStateTracker() override { return sendStates_; }
  std::vector<std::string>& cellIds() override { return cellIdList_; }
  std::int32_t& historyFirstPageFlag() override { return firstHasGetHistoryListFinish; }
  std::int64_t& historyPageIndex() override { return pageIndex; }
  platform::View* screenView() override { return view(); }
  platform::NavigationController* screenNavigation() override { return navigationController(); }
  std::shared_ptr<platform::ViewController> screenController() override {
    return shared_from_this();
  }
  bool& keyboardRaised() override { return isKeyBoardAppear; }
  void adoptTextView(platform::TextView* textView) override;
  OvraChatVoiceHud* recordingHudIfMade() override { return recordingHud_.get(); }
  void takeFocus() override { becomeFirstResponder(); }
  bool hasQuickEntries() const override { return !quickEntryAllItems.empty(); }
  std::optional<std::string> hostTitle() const override { return titleName; }
  std::shared_ptr<OvraClientKitCommodityCardOption> hostCommodityCard() const override {
    return commodityCardOption;
  }
  std::int32_t sessionMessageStatus() const override;
  std::shared_ptr<NoxChatMessageCommodityCardDetailsCellDelegate> cardDetailsDelegate() override;
  void downloadMediaIfNeeded(const std::shared_ptr<KoxMessageFrame>& row) override;

  OvraChatMediaSender& mediaSender();
  void setupUI();
  void setupChatCloseView();
  void registerCell();
  void observe();
  OvraChatInputAreaLayout& inputAreaLayout();
  OvraChatVoiceHud& recordingHud();
  void fitToTable(KoxMessageFrame& row);
  // Reloads the table and puts its cells back at once.
  void reloadTable() override;
  // Draws the cell of row again (the whole table when it missed other changes).
  void reloadRow(const std::shared_ptr<KoxMessageFrame>& row) override;
  // The banner's text and button stay centred in its width.
  void centreBannerContents() override;
  std::shared_ptr<OvraCustomerChatVC> self();
  std::shared_ptr<BaseCellDelegate> cellDelegate() override;
  OvraChatHistoryPager& historyPager() override;
  OvraChatRowCells& rowCells();
  OvraChatIncoming& incoming() override;
  OvraChatTextSender& textSender();
  OvraChatVoicePlayer& voicePlayer() override;
  OvraChatRowActions& rowActions();
  void recordRichTextId(const std::string& messageId) override;
  OvraChatSession& chatSession();
  void enterClosedState(bool resignTwice) override;
  void showTitle(const std::string& title) override;

  OvraChatMediaDownloads& mediaDownloads() override;
  // The rows on screen, whose media is fetched first.
  std::vector<std::string> messageIdsOnScreen();
  int rowOfMessageId(const std::string& messageId) const override;

  std::shared_ptr<OvraChatMediaDownloads> mediaDownloads_;
  std::unique_ptr<OvraChatMediaSender> mediaSender_;
  bool firstViewDidAppear_ = false;
  std::string oldMessageId_;
  std::string lastSendedMessageId_;
  std::int64_t createTime_ = 0;
  std::vector<std::string> cellIdList_;
  std::vector<std::shared_ptr<KoxMessageFrame>> dataSource_;
  KoxSendStateTracker sendStates_;
  OvraBaseTableView* tableView_ = nullptr;
  std::shared_ptr<KoxChatBoxViewController> chatBoxVC_;
  platform::View* chatCloseView_ = nullptr;
  platform::Timer scrollTimer_;
  platform::TimePoint firstScrollRequest_{};  // of the burst the pending scroll serves
  std::vector<platform::ObserverToken> observers_;
  // Input area.
  platform::TextView* textView_ = nullptr;
  std::unique_ptr<OvraChatInputAreaLayout> inputAreaLayout_;
  std::shared_ptr<OvraChatVoiceHud> recordingHud_;
  std::unique_ptr<OvraChatHistoryPager> historyPager_;
  std::unique_ptr<OvraChatSession> chatSession_;
  std::unique_ptr<OvraChatIncoming> incoming_;
  std::unique_ptr<OvraChatTextSender> textSender_;
  std::unique_ptr<OvraChatRowCells> rowCells_;
  std::shared_ptr<OvraChatVoicePlayer> voicePlayer_;
  std::unique_ptr<OvraChatRowActions> rowActions_;
};

}  // namespace ovra
