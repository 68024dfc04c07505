// Shared pieces of the chat row and screen tests: row hooks that reach no server, the base
// fixtures, a delegate that records what rows report, a parent view that records router events.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra::test {

// The customer-service calls a chat screen makes when it opens.
inline const std::string kReadyPath = "/api/app/visitor/visitor_ready";
inline const std::string kHistoryPath = "/api/app/chat_record/list";
// A record time (ms since the epoch) in December 2025.
inline constexpr double kRecordTime = 1765800000000.0;

// How many pixels of a render inside rect (in points; scale pixels per point) are a neutral
// grey: artwork left grey where it sits on a coloured bubble.
inline int greyPixels(const QImage& image, const QRectF& rect, double scale) {
  const QRect area = QRectF(rect.topLeft() * scale, rect.size() * scale).toRect() & image.rect();
  int grey = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      grey += c.alpha() > 200 && c.hsvSaturation() < 40 && c.value() > 60 && c.value() < 220;
    }
  }
  return grey;
}

// A PNG of one colour, as a server would send a picture.
inline std::string pngBytes(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return fixtures::png(image);
}

// Rows ask no server for profiles and show the placeholder as the avatar.
inline void quietCellHooks() {
  NoxChatMessageBaseCell::setProfileRequestForTesting(
      [](const std::string&, const std::string&, auto, auto) {});
  NoxChatMessageBaseCell::setAvatarLoaderForTesting(
      [](platform::ImageView& v, const std::string&, const platform::Image& placeholder) {
        v.setImage(placeholder);
      });
}

// The service's answer to each profile a chat screen's rows ask for, one main-queue turn
// later, as a screen meets it: the name the media store already has for the sender, else the
// agent's "客服小欧"; no avatar (the placeholder stays).
inline void answerProfiles() {
  NoxChatMessageBaseCell::setProfileRequestForTesting(
      [](const std::string& sender, const std::string&, auto success, auto) {
        platform::MainQueue::current().post([sender, success] {
          auto info = std::make_shared<OnlineClientInfoModel>();
          const std::string known = NoxMediaManager::sharedManager().getHeadNameWithUserId(sender);
          info->nickName = known.empty() ? "客服小欧" : known;
          if (success) success(info);
        });
      });
}

// The kinds of the shown received rows whose name band is blank (a row whose profile never
// came); a shot of the screen expects none.
inline std::vector<std::string> blankNameBands(platform::TableView& table) {
  std::vector<std::string> blank;
  for (platform::TableViewCell* shown : table.visibleCells()) {
    auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(shown);
    if (!cell || !cell->modelFrame() || cell->nameLabel()->isHidden()) continue;
    const KoxMessageFrame& row = *cell->modelFrame();
    if (row.headNameF.isEmpty() || !row.model() || !row.model()->message) continue;
    if (cell->nameLabel()->text().trimmed().isEmpty()) blank.push_back(row.model()->message->type);
  }
  return blank;
}

inline void clearCellHooks() {
  NoxChatMessageBaseCell::setProfileRequestForTesting({});
  NoxChatMessageBaseCell::setAvatarLoaderForTesting({});
}

// A screen pushed without animation on a navigation controller at the window's root, as a
// host shows the chat, and its first main-queue turn run.
inline std::shared_ptr<platform::NavigationController> pushChat(
    UiTestDriver& ui, std::shared_ptr<platform::ViewController> screen) {
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(std::move(screen), false);
  ui.drain();
  return nav;
}

// The saved session a conversation screen opens on; returned for the extras a test adds.
inline OnlineDataSave& saveChatSession() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveOnlineUrl("https://cs.example.com");
  save.saveVisitorId("visitor-1");
  save.saveEndpointId("endpoint-1");
  save.saveMainUniqueId("mu-1");
  return save;
}

// A conversation screen's world before it opens: requests go to http, the media store and
// welcome marks start empty, the saved session is there, and every profile a row asks for is
// answered (answerProfiles).
inline OnlineDataSave& prepareChatScreen(platform::HttpClient& http) {
  platform::HttpClient::setShared(&http);
  NoxMediaManager::sharedManager().resetForTesting();
  NoxWelcomeMarkStore::resetForTesting();
  // Still reads an earlier test left to a fake service that never answered count for nobody.
  KoxRowStillReader::resetForTesting();
  quietCellHooks();
  answerProfiles();
  return saveChatSession();
}

// Takes the chat screen off the window and lets it go, then what prepareChatScreen set.
template <class Screen>
void closeChat(UiTestDriver& ui, std::shared_ptr<platform::NavigationController>& nav,
               std::shared_ptr<Screen>& chat) {
  nav->setViewControllers({}, false);
  chat.reset();
  nav.reset();
  ui.drain();
  clearCellHooks();
  platform::HttpClient::setShared(nullptr);
}

// Counts the heights the table asks for: a reload asks for every row, an insert for the new.
class HeightCountingChat : public OvraCustomerChatVC {
 public:
  int heightsAsked = 0;
  double heightForRowAtIndexPath(platform::TableView& table,
                                 const platform::IndexPath& path) override {
    ++heightsAsked;
    return OvraCustomerChatVC::heightForRowAtIndexPath(table, path);
  }
};

// An open conversation screen that counts heights, on an empty history, its requests held.
class HeightCountingChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareChatScreen(http);
    chat = std::make_shared<HeightCountingChat>();
    nav = pushChat(ui, chat);
    http.answer(kHistoryPath, platform::Json::array());
    ui.drain();
  }
  void TearDown() override { closeChat(ui, nav, chat); }

  HeldHttp http;
  UiTestDriver ui;
  ScopedSandbox sandbox;
  std::shared_ptr<HeightCountingChat> chat;
  std::shared_ptr<platform::NavigationController> nav;
};

// A row test starts on an empty media cache, with the visitor id saved and quiet row hooks.
class ChatCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("visitor-1");
    quietCellHooks();
  }
  void TearDown() override { clearCellHooks(); }
};

// Keeps every request; answers the oldest open call to a path when a test says so.
class PagedHttp : public platform::HttpClient {
 public:
  struct Call {
    platform::HttpRequest request;
    platform::HttpCompletion completion;
    bool answered = false;
  };
  std::vector<Call> calls;
  platform::HttpRequestId send(platform::HttpRequest request,
                               platform::HttpCompletion completion) override {
    calls.push_back({std::move(request), std::move(completion)});
    return calls.size();
  }
  void cancel(platform::HttpRequestId) override {}
  std::vector<Call*> pending(const std::string& path) {
    std::vector<Call*> out;
    for (auto& c : calls) {
      if (!c.answered && c.request.url.find(path) != std::string::npos) out.push_back(&c);
    }
    return out;
  }
  std::string param(const Call& c, const std::string& key) const {
    for (const auto& [k, v] : c.request.query) {
      if (k == key) return v;
    }
    return "<none>";
  }
  // Answers the oldest unanswered call to path.
  void answer(const std::string& path, const platform::Json& result, int status = 200) {
    auto open = pending(path);
    ASSERT_FALSE(open.empty()) << "no call to " << path;
    open.front()->answered = true;
    platform::HttpResponse r;
    r.status = 200;
    r.body = platform::Json{{"status", status}, {"message", "ok"}, {"result", result}}.dump();
    auto done = open.front()->completion;
    done(r);
  }
};

class RecordingCellDelegate : public BaseCellDelegate {
 public:
  bool answersOptional = true;
  int longPresses = 0;
  std::vector<std::shared_ptr<KoxMessageModel>> headClicks;
  int resends = 0;

  void longPress(platform::GestureRecognizer&) override { ++longPresses; }
  void sendCombinaMessage(const std::string&) override {}
  void downFileMessage(const std::string&) override {}
  bool implementsHeadImageClicked() const override { return answersOptional; }
  void headImageClicked(const std::shared_ptr<KoxMessageModel>& m) override {
    headClicks.push_back(m);
  }
  bool implementsReSendMessage() const override { return answersOptional; }
  void reSendMessage(NoxChatMessageBaseCell&) override { ++resends; }
};

// A parent view that keeps every router event it hears, with its user info.
class EventRecorder : public platform::View {
 public:
  using View::View;
  std::vector<std::pair<std::string, platform::AnyMap>> events;
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    events.emplace_back(name, info);
  }
};

class RouterRecorder : public platform::View {
 public:
  using View::View;
  std::vector<std::pair<std::string, std::string>> events;  // name, "content"
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    auto it = info.find("content");
    events.emplace_back(name,
                        it == info.end() ? std::string() : it->second.valueOr<std::string>(""));
  }
};

// The visitor's finger on the retry mark of the chat's row at index, scrolled into view first;
// false when the row shows no mark.
inline bool tapRetryMark(OvraCustomerChatVC& chat, UiTestDriver& ui, int index) {
  auto* table = chat.tableView();
  table->scrollToRowAtIndexPath(platform::IndexPath::forRow(index, 0),
                                platform::TableViewScrollPosition::Bottom, false);
  // The cell places its marks on the main queue's next turn.
  ui.drain();
  ui.layout();
  auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(
      table->cellForRowAtIndexPath(platform::IndexPath::forRow(index, 0)));
  if (!cell || cell->retryButton()->isHidden()) return false;
  ui.tap(centreInWindow(cell->retryButton()));
  ui.drain();
  return true;
}

}  // namespace ovra::test
