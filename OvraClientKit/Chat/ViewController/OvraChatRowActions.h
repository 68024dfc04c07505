// What the chat screen does when the visitor touches a row: the router events its cells raise
// (viewers, voices, links for the host, the pending commodity card, the survey page), a tap on
// a row (a file card opens its stored file once downloaded, else its signed address; either
// way as a file, without scripts), the long-press menu with its copy, and a recall turning a
// row into its notice. Owned by the screen, which ends the router chain and hands the events
// here; the viewers and the host hooks stay the screen's own (a host subclass overrides them).
//
//   actions.routerEvent(name, userInfo);     // from OvraCustomerChatVC::routerEvent
#pragma once

#include <QRectF>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Any.h"
#include "platform/ui/IndexPath.h"

namespace ovra::platform {
class GestureRecognizer;
class View;
}  // namespace ovra::platform

namespace ovra {

struct InvestigationModel;
class KoxMessageFrame;
class KoxMessageModel;
class KoxNoxMessage;
class OvraChatScreenParts;
class OvraMessage;

class OvraChatRowActions {
 public:
  explicit OvraChatRowActions(OvraChatScreenParts& screen);

  // Told when the survey page's address could not be had.
  static constexpr const char* kSurveyFailedText = "评价页面打开失败，请重试";

  // Dispatches an event of the screen's table; names it does not know are dropped.
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo);
  void rowTapped(const platform::IndexPath& indexPath);
  void longPress(platform::GestureRecognizer& recognizer);
  void showMenu(platform::View* bubbleView, const std::shared_ptr<KoxMessageModel>& model);
  void copyMessage();
  void getRecallMessage(const std::shared_ptr<OvraMessage>& message, const std::string& msgId);
  // The satisfaction page went: the first row of that survey learns its state.
  void surveyPageClosed(const InvestigationModel& model);

  // What the copy item puts on the pasteboard for a row ("" for kinds that copy nothing).
  static std::string copyTextOfMessage(const KoxNoxMessage& message);
  // The stored copy of a file card's file (Documents/File/<name>), or "" while none.
  static std::string storedFileOf(const KoxNoxMessage& message);

  const std::optional<platform::IndexPath>& longPressIndexPath() const {
    return longPressIndexPath_;
  }
  QRectF videoSourceRect() const { return videoSourceRect_; }

 private:
  std::shared_ptr<OvraChatScreenParts> screen() const;
  void imageTapped(const std::shared_ptr<KoxMessageFrame>& frame, const platform::AnyMap& info);
  void videoTapped(const std::shared_ptr<KoxMessageFrame>& frame, const platform::AnyMap& info);
  void reloadRowOf(const std::shared_ptr<KoxMessageFrame>& frame);
  void sendPendingCommodityCard();
  void openSurveyPage(const std::shared_ptr<KoxMessageFrame>& frame);
  // The web page screen for a file, at its address or stored: never a link page.
  void openFilePage(const std::string& url, const std::string& localFile = {});

  OvraChatScreenParts& screen_;
  std::optional<platform::IndexPath> longPressIndexPath_;
  QRectF videoSourceRect_;
};

}  // namespace ovra
