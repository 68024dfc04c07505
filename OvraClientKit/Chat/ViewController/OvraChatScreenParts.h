// What the chat screen's collaborators (history pager, incoming messages, row cells, row
// actions, text and media senders, input-area layout) may ask of the screen: its rows and
// their send states, the table and its reloads, the input area, the time line, the host's
// hooks and each other. The screen implements it privately and hands itself to each of them
// as this interface, so this list is all they reach. Main queue only.
//
//   explicit OvraChatHistoryPager(OvraChatScreenParts& screen);
//   screen_.addObject(row, true, false);   screen_.reloadRow(row);
#pragma once

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitDate.h"
#include "platform/foundation/Any.h"

namespace ovra::platform {
class Image;
class NavigationController;
class TextView;
class View;
class ViewController;
}  // namespace ovra::platform

namespace ovra {

struct InvestigationModel;
class BaseCellDelegate;
class KoxChatBoxViewController;
class KoxMessageFrame;
class KoxSendStateTracker;
class NoxChatMessageCommodityCardDetailsCellDelegate;
class OvraBaseTableView;
class OvraChatHistoryPager;
class OvraChatIncoming;
class OvraChatMediaDownloads;
class OvraChatVoiceHud;
class OvraChatVoicePlayer;
class OvraClientKitCommodityCardOption;
class OvraMessage;

class OvraChatScreenParts {
 public:
  using Row = std::shared_ptr<KoxMessageFrame>;

  // --- Keeping the screen: a request's answer holds it, a deferred call only looks ---------
  virtual std::shared_ptr<OvraChatScreenParts> keepScreen() = 0;

  // --- Rows and their send states ------------------------------------------------------------
  virtual std::vector<Row>& rows() = 0;
  virtual KoxSendStateTracker& sendStateTracker() = 0;
  // The index of the last row showing messageId, or -1.
  virtual int rowOfMessageId(const std::string& messageId) const = 0;
  // A row at the bottom (or the top), scrolled to when the visitor sent it.
  virtual void addObject(const Row& row, bool isSender, bool isHeaderInsert) = 0;
  // A history row at the top, without a reload.
  virtual void addObject(const Row& row, bool isSender) = 0;
  virtual void modifyObject(const Row& row, bool isSender, bool isHeaderInsert,
                            std::int64_t index) = 0;
  virtual void messageSending(const Row& row) = 0;
  virtual void messageSendSucced(const Row& row) = 0;
  virtual void messageSendSucced(const Row& row, const std::string& messageId) = 0;
  virtual void messageSendFailed(const Row& row) = 0;
  virtual void newMessageSendSucced(const Row& row) = 0;
  virtual void messageReceiveSucced(const Row& row) = 0;
  // The identifiers of the cells configured once per row (topic and queue rows).
  virtual std::vector<std::string>& cellIds() = 0;

  // --- The table ---------------------------------------------------------------------------
  virtual OvraBaseTableView* tableView() = 0;
  virtual void reloadTable() = 0;
  virtual void reloadRow(const Row& row) = 0;
  virtual void scrollToBottom() = 0;
  virtual bool p_needShowTime(kit::Date date) = 0;
  virtual bool p_needShowTimeStamp(double milliseconds) = 0;
  // 1 while the first history page is pending (rows join the table with it), else 0.
  virtual std::int32_t& historyFirstPageFlag() = 0;
  // 1 while a history page is being inserted, else 0.
  virtual std::int64_t& historyPageIndex() = 0;

  // --- Views around the table ------------------------------------------------------------
  virtual platform::View* screenView() = 0;
  virtual platform::NavigationController* screenNavigation() = 0;
  virtual std::shared_ptr<platform::ViewController> screenController() = 0;
  virtual KoxChatBoxViewController* chatBoxVC() = 0;
  virtual platform::View* chatCloseView() = 0;
  virtual void centreBannerContents() = 0;
  // True while a keyboard or board raised the input area.
  virtual bool& keyboardRaised() = 0;
  virtual void adoptTextView(platform::TextView* textView) = 0;
  virtual OvraChatVoiceHud* recordingHudIfMade() = 0;
  // The menu of a row takes the focus from the input box.
  virtual void takeFocus() = 0;

  // --- The session ---------------------------------------------------------------------
  // The screen's own steps (a host's subclass may take them over): visitor-ready, the closed
  // banner's re-open, the session's preparation after an open, and an older history page.
  virtual void openSession() = 0;
  virtual void openAction() = 0;
  virtual void loadData() = 0;
  // The visitor's announcement ("chatOnline"); the session sends it again with the open that
  // follows one that could not go out.
  virtual void sendChatOnline() = 0;
  virtual void loadMore() = 0;
  virtual bool isGroupSession() const = 0;
  virtual bool hasQuickEntries() const = 0;
  virtual std::optional<std::string> hostTitle() const = 0;
  virtual std::shared_ptr<OvraClientKitCommodityCardOption> hostCommodityCard() const = 0;
  // The messageStatus of the host's session, 0 without one.
  virtual std::int32_t sessionMessageStatus() const = 0;
  virtual void showTitle(const std::string& title) = 0;
  virtual void enterClosedState(bool resignTwice) = 0;
  virtual void recordRichTextId(const std::string& messageId) = 0;

  // --- The other parts -----------------------------------------------------------------
  virtual OvraChatIncoming& incoming() = 0;
  virtual OvraChatHistoryPager& historyPager() = 0;
  virtual OvraChatMediaDownloads& mediaDownloads() = 0;
  virtual OvraChatVoicePlayer& voicePlayer() = 0;
  virtual std::shared_ptr<BaseCellDelegate> cellDelegate() = 0;
  // The screen as the commodity card details' delegate, when a host's subclass is one.
  virtual std::shared_ptr<NoxChatMessageCommodityCardDetailsCellDelegate> cardDetailsDelegate() = 0;
  virtual void downloadMediaIfNeeded(const Row& row) = 0;
  virtual void getVideoPreViewImage(const std::string& url,
                                    std::function<void(const platform::Image&)> done) = 0;

  // --- What the screen (or a host's subclass of it) does for a row -------------------------
  virtual void chatStatusChanged(std::int64_t status) = 0;
  virtual void lumvo_textMessageClickAction(std::int64_t kind, const platform::AnyMap& info) = 0;
  virtual void sendTextMessagewithText(const std::string& text) = 0;
  virtual void sendInputHintEvent() = 0;
  virtual void getRecallMessage(const std::shared_ptr<OvraMessage>& message,
                                const std::string& msgId) = 0;
  virtual void chatVoiceTaped(const Row& frame, platform::View* voiceIcon,
                              platform::View* redView) = 0;
  virtual void copyMessage() = 0;
  // webUrl: the picture's address, fetched should a stored copy at url not decode.
  virtual void openImageViewer(const std::string& messageId, const std::string& url,
                               const std::string& webUrl) = 0;
  virtual void showLargeVideoWithPath(const std::string& path, const std::string& messageId,
                                      const QRectF& fromRect) = 0;
  virtual void openSatisfactionScreen(const std::string& urlString,
                                      const std::string& messageTypeString,
                                      const std::shared_ptr<InvestigationModel>& model) = 0;

 protected:
  ~OvraChatScreenParts() = default;
};

}  // namespace ovra
