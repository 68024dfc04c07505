// The chat screen's service session: visitor-ready when a connection is there (retried while
// it fails), the session's preparation once it opened (the pull-down header, its lists), the
// visitor's own close, the closed conversation's banner and its re-open, and the rich-text ids
// seen meanwhile. Whether to open is asked of its KoxSessionStateTracker only. After a lost
// connection comes back it has the history catch up. The visitor's announcement that could
// not go out (entered offline) goes with the open that follows, once. Owned by the screen; a
// request's answer keeps the screen.
//
//   session.start(kit.mqttConnected());     // viewDidLoad
//   session.connectStatusChanged(up);       // kKoxUpdateConnectStatusNotification
//   session.close();                        // 结束会话
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxSessionStateTracker.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace ovra::platform {
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;
class OvraChatScreenParts;

class OvraChatSession {
 public:
  explicit OvraChatSession(OvraChatScreenParts& screen);
  // Ids still waiting for their write are kept for the next session's open.
  ~OvraChatSession();
  OvraChatSession(const OvraChatSession&) = delete;
  OvraChatSession& operator=(const OvraChatSession&) = delete;

  // The screen loaded: opens now when connected, else once a connection comes.
  void start(bool connected);
  // Sends visitor-ready; its success opens and prepares the session.
  void open();
  // The closed banner's text and button ("继续咨询"), hidden until the conversation closes.
  void setupBanner();
  // They stay centred in the banner's width.
  void centreBanner();
  // The service closed the conversation: the input area gives way to the banner.
  void showClosed(bool resignTwice);
  // The closed banner's button: visitor-ready again; its success hides the banner.
  void reopen();
  // Per-session preparation after an open (the screen's loadData).
  void prepare();
  // A connection status (its object's connectStatus, or a bare flag): opens what is not open
  // yet; after a gap, the history catches up.
  void connectStatusChanged(const platform::Notification& notification);
  // The visitor ends the chat.
  void close();
  // A rich-text message of this session: its id joins the list written for the next open.
  void recordRichTextId(const std::string& messageId);
  // The announcement went out, and its outcome: one that could not go out goes again with the
  // next open (or, while open, with the next connection), so that it goes once.
  void announcing();
  void announced(bool sent);
  // The screen left its stack (closed), or is shown again: a closed screen announces nothing,
  // whatever answer still keeps it.
  void screenClosed(bool closed) { screenClosed_ = closed; }

  const KoxSessionStateTracker& state() const { return state_; }
  // Rich-text ids of this session; absent until the first successful open.
  const std::optional<std::vector<std::string>>& richTextIds() const { return richTextIds_; }

 private:
  void retry();
  void writeRichTextIds();
  // The announcement that could not go out goes now.
  void announceIfDue();

  OvraChatScreenParts& screen_;
  KoxSessionStateTracker state_;
  // The connection went (or was not there) since the screen last caught up with the history.
  bool connectionLost_ = false;
  enum class Announcement { NotYet, Out, Failed, Sent };
  Announcement announcement_ = Announcement::NotYet;
  bool screenClosed_ = false;
  using FrameList = std::vector<std::shared_ptr<KoxMessageFrame>>;
  std::optional<FrameList> needDelMessageFrames_;
  std::optional<FrameList> needUpdateMessageFrames_;
  std::optional<std::vector<std::string>> richTextIds_;
  platform::Timer richTextIdsWrite_;
  platform::View* bannerLabel_ = nullptr;
  platform::View* bannerButton_ = nullptr;
  platform::Timer closedScroll_;
};

}  // namespace ovra
