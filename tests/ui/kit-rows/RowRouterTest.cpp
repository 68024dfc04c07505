// The kit's router events through the real responder chain: from a view inside a table cell
// up to the controller that handles them, with the kit's names and keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::AnyMap;

// Sends router events from views and checks who recorded them: ChatLikeController keeps each name
// with its map, while AppEnd, set as the application's delegate, keeps names only. iconInCell()
// builds the screen: a root controller, a table in its view and one cell from OneRow, whose inner
// view is the sender. A test must call it before using controller or table, which are null until
// then. The last test does without it and sends from views with no such controller above them.
struct Received {
  std::string name;
  AnyMap userInfo;
};

// Ends the chain for every event, as the chat screen does.
class ChatLikeController : public platform::ViewController {
 public:
  // Does not call the base class, which is what stops the event here. Name and map are copied, so
  // a test can read them after the call has returned.
  void routerEvent(const std::string& name, const AnyMap& userInfo) override {
    received.push_back({name, userInfo});
  }
  std::vector<Received> received;
};

class AppEnd : public platform::Responder {
 public:
  void routerEvent(const std::string& name, const AnyMap&) override { names.push_back(name); }
  std::vector<std::string> names;
};

class OneRow : public platform::TableViewDataSource {
 public:
  int numberOfRowsInSection(platform::TableView&, int) override { return 1; }
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& table, const platform::IndexPath& path) override {
    auto cell = table.dequeueReusableCell<platform::TableViewCell>("HuvVoice", path);
    // A dequeued cell may be a reused one that still holds its view; adding only to an empty cell
    // keeps a single subview, the one iconInCell() takes with front().
    if (cell->contentView().subviews().empty()) {
      cell->contentView().addSubview(std::make_unique<platform::View>(QRectF(10, 5, 40, 30)));
    }
    return cell;
  }
};

class RowRouterTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Application::shared().setDelegate(&end); }
  void TearDown() override {
    // The table is set only in tests that called iconInCell(). Members are destroyed in reverse
    // order, rows and end before ui, so both raw pointers are withdrawn while their targets still
    // live.
    if (table) table->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
    platform::Application::shared().setDelegate(nullptr);
  }
  platform::View* iconInCell() {
    controller = std::make_shared<ChatLikeController>();
    ui.setRootViewController(controller);
    table = controller->view()->addSubview(
        std::make_unique<platform::TableView>(QRectF(0, 0, 375, 600)));
    table->registerClass<platform::TableViewCell>(QStringLiteral("HuvVoice"));
    table->setDataSource(&rows);
    table->reloadData();
    ui.layout();
    return table->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0))
        ->contentView()
        .subviews()
        .front();
  }
  test::UiTestDriver ui;
  AppEnd end;
  OneRow rows;
  std::shared_ptr<ChatLikeController> controller;
  platform::TableView* table = nullptr;
};

TEST_F(RowRouterTest, ACellsEventReachesTheOverridingControllerAndStopsThere) {
  platform::View* icon = iconInCell();
  ASSERT_NE(icon, nullptr);
  auto frame = std::make_shared<KoxMessageFrame>();
  icon->routerEvent(std::string(HuvRouterEventVoiceTapEventName),
                    AnyMap{{std::string(MessageKey), frame},
                           {std::string(VoiceIcon), icon},
                           {std::string(RedView), static_cast<platform::View*>(nullptr)}});
  ASSERT_EQ(controller->received.size(), 1u);
  const Received& got = controller->received[0];
  // Written out as a literal, like the keys below, so a changed value of a kit constant fails
  // here; comparing with the constant would not notice.
  EXPECT_EQ(got.name, "HuvRouterEventVoiceTapEventName");
  EXPECT_EQ(got.userInfo.at("HuvMessageKey").getShared<KoxMessageFrame>(), frame);
  // icon is known to be non-null, so the nullptr fallback cannot make this pass.
  EXPECT_EQ(got.userInfo.at("HuvVoiceIcon").valueOr<platform::View*>(nullptr), icon);
  EXPECT_TRUE(end.names.empty()) << "the controller does not pass events on";

  // The robot voice element sends a URL string under the same key: not a frame.
  icon->routerEvent(std::string(HuvRouterEventCombinationVoiceTapEventName),
                    AnyMap{{std::string(MessageKey), std::string("https://h/v.amr")}});
  const AnyMap& voice = controller->received.back().userInfo;
  // Asking for the wrong type yields null instead of failing, so a receiver can tell the two
  // payloads apart under one key.
  EXPECT_EQ(voice.at("HuvMessageKey").getShared<KoxMessageFrame>(), nullptr);
  EXPECT_EQ(voice.at("HuvMessageKey").valueOr<std::string>(""), "https://h/v.amr");
}

TEST_F(RowRouterTest, AnEventWithoutUserInfoArrivesEmpty) {
  platform::View* icon = iconInCell();
  icon->routerEvent(std::string(HuvRouterEventVideoRecordExit), {});
  ASSERT_EQ(controller->received.size(), 1u);
  EXPECT_EQ(controller->received[0].name, HuvRouterEventVideoRecordExit);
  EXPECT_TRUE(controller->received[0].userInfo.empty());
}

TEST_F(RowRouterTest, AnUnhandledEventIsDroppedSilently) {
  // Takes back what SetUp() set, leaving no delegate at the end of the chain.
  platform::Application::shared().setDelegate(nullptr);
  platform::View loose(QRectF(0, 0, 10, 10));
  auto* child = loose.addSubview(std::make_unique<platform::View>(QRectF(0, 0, 5, 5)));
  child->routerEvent(std::string(HuvRouterEventShareTapEvent), {});  // no window, no handler
  auto* bare = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, 5, 5)));
  bare->routerEvent(std::string(HuvRouterEventURLSkip), AnyMap{{"url", std::string("x")}});
  EXPECT_TRUE(end.names.empty());
}

}  // namespace
}  // namespace ovra
