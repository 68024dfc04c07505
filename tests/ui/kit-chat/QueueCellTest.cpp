// The queue row and the system-event row: the grey pill and the leave button placed from the
// layout model, a real tap on "放弃排队" (hidden button, centred pill, one notification), and
// how the conversation screen hands out queue, system, recall and welcome cells: a queue
// cell keeps its left state while it shows its row and is configured when it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRevokeCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/OSEventQueueCell.h"
#include "OvraClientKit/Chat/View/cell/OSEventSystemMessageCell.h"
#include "OvraClientKit/Chat/View/cell/OSRobotWelcomeCell.h"
#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using test::SilentHttp;

// The cells' parent, and a collector of the row models the leave-queue taps post.
class LeaveRecorder : public platform::View {
 public:
  // The callback captures this and writes to left, so the observer token is kept as a member
  // beside it. Members are destroyed in reverse order, so the token goes before the vector it
  // feeds.
  explicit LeaveRecorder(const QRectF& frame)
      : View(frame),
        token_(platform::NotificationCenter::defaultCenter().observe(
            OSLeaveQueueNotification,
            [this](const platform::Notification& n) { left.push_back(n.object); })) {}
  // Holds the posted objects in arrival order, so its size counts the posts and a second tap that
  // got through would show up as a second entry.
  std::vector<platform::Any> left;

 private:
  platform::ObserverToken token_;
};

// Tests take one of two routes: they build a cell directly and configure it by hand, or call
// push() to get a whole conversation screen and ask it for cells. The members that push() fills
// stay null in the first route.
class QueueCellTest : public test::ChatCellTest {
 protected:
  // The root view owns the recorder; the fixture keeps a plain pointer that is good while ui
  // lives.
  void SetUp() override {
    ChatCellTest::SetUp();
    recorder = ui.root().addSubview(std::make_unique<LeaveRecorder>(ui.root().bounds()));
  }
  // The screen is let go first, then the queue is drained so that work it left pending runs while
  // the fixture still exists. The shared client and the web view factory point at the members http
  // and webViews, so both are reset before those members are destroyed.
  void TearDown() override {
    // Null in the tests that never call push().
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    ChatCellTest::TearDown();
    platform::HttpClient::setShared(nullptr);
    platform::WebView::setFactoryForTesting({});
  }
  // A queue row as the screen builds it: the visitor's side, sent.
  static std::shared_ptr<KoxMessageFrame> queueRow(const std::string& text) {
    auto frame = test::row(test::rowArgs(TypeEventQueue, text, true));
    // A visitor's row from the fixtures starts as Sending, which the first test asserts, so the
    // sent state has to be set by hand.
    frame->model()->message->deliveryState = DeliveryState::Sent;
    return frame;
  }
  // The recorder owns the cell, and the pointer stays usable for the rest of the test. The cell
  // has a real place in the window, which a tap by coordinates needs.
  OSEventQueueCell* queueCell() {
    auto* c = recorder->addSubview(std::make_unique<OSEventQueueCell>());
    c->setFrame(QRectF(0, 60, test::screenWidth(), 60));
    return c;
  }
  // The fake client and the web view factory go in before the screen is created, so that nothing
  // it does while being built or laid out reaches the real ones.
  void push() {
    platform::HttpClient::setShared(&http);
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webViews));
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    ui.layout();
  }
  // Asks the screen directly instead of going through the table, so the caller owns the result and
  // the table's visible cells are not replaced by it.
  std::unique_ptr<platform::TableViewCell> cellAt(int row) {
    return chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(row, 0));
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  SilentHttp http;
  std::vector<platform::RecordingWebView*> webViews;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  LeaveRecorder* recorder = nullptr;
};

TEST_F(QueueCellTest, PillAndButtonComeFromTheLayoutModel) {
  auto* cell = queueCell();
  // Even a row still marked as sending shows no spinner: a notice has no send state.
  auto frame = test::row(test::rowArgs(TypeEventQueue, std::string("您前面还有 2 位"), true));
  // Guards the premise: if the fixture's default state changed, the spinner checks below would
  // pass without proving anything.
  ASSERT_EQ(frame->model()->message->deliveryState, DeliveryState::Sending);
  cell->setModelFrame(frame);
  ui.drain();
  // The pill and the button take their frames from the row's layout as they are, chatLabelF for
  // the pill and custTitleF for the button.
  EXPECT_EQ(cell->titleLbl()->frame(), frame->chatLabelF);
  EXPECT_EQ(cell->titleLbl()->text(), QStringLiteral("您前面还有 2 位"));
  EXPECT_EQ(cell->titleLbl()->numberOfLines(), 1);
  EXPECT_EQ(cell->titleLbl()->backgroundColor(), QColor(200, 203, 206));
  EXPECT_EQ(cell->titleLbl()->textColor(), QColor(Qt::white));
  EXPECT_EQ(cell->leaveQueueBtn()->frame(), frame->custTitleF);
  EXPECT_FALSE(cell->leaveQueueBtn()->isHidden());
  EXPECT_EQ(cell->leaveQueueBtn()->titleForState(platform::kControlStateNormal),
            QStringLiteral("放弃排队"));
  EXPECT_EQ(cell->leaveQueueBtn()->titleColorForState(platform::kControlStateNormal),
            QColor(24, 144, 255));
  // Pill and button sit side by side inside the row, centred as a pair.
  EXPECT_LE(frame->chatLabelF.right(), frame->custTitleF.left());
  EXPECT_GE(frame->chatLabelF.left(), 0);
  EXPECT_LE(frame->custTitleF.right(), test::screenWidth());
  for (auto* hidden : std::vector<const platform::View*>{cell->bubbleView(), cell->headImageView(),
                                                         cell->nameLabel(), cell->activityView(),
                                                         cell->retryButton()}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->debugDescription();
  }
  // Checked apart from isHidden, since a hidden indicator could still be running its animation.
  EXPECT_FALSE(cell->activityView()->isAnimating());
}

TEST_F(QueueCellTest, LeavingHidesTheButtonCentresThePillAndPostsOncePerTap) {
  auto* cell = queueCell();
  auto frame = queueRow("您前面还有 2 位");
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  // Worked out in root coordinates once, while the button is showing, and used again for the
  // second tap at the same spot.
  const QPointF button =
      cell->leaveQueueBtn()->convertPointTo(cell->leaveQueueBtn()->bounds().center(), &ui.root());
  ui.tap(button);
  ui.drain();
  // A reference, not a copy, so the later size check sees anything posted after this point.
  const auto& left = recorder->left;
  ASSERT_EQ(left.size(), 1u);
  // The notification carries the row's own model object, compared by pointer, so a listener can
  // tell which row was left.
  EXPECT_EQ(left[0].getShared<KoxMessageModel>(), frame->model());
  EXPECT_TRUE(cell->leaveQueueBtn()->isHidden());
  const QRectF pill = cell->titleLbl()->frame();
  const QRectF laid = frame->chatLabelF;
  // The screen width is truncated before the pill's width is taken off. On a screen 375 wide, a
  // pill 121 wide lands at (375 - 121) / 2 = 127. Only x moves; y and size stay as laid out.
  EXPECT_DOUBLE_EQ(pill.x(), (std::trunc(test::screenWidth()) - laid.width()) / 2);
  EXPECT_EQ(pill.y(), laid.y());
  EXPECT_EQ(pill.size(), laid.size());
  // The hidden button takes no more taps.
  ui.advance(std::chrono::milliseconds(500));
  ui.tap(button);
  ui.drain();
  EXPECT_EQ(left.size(), 1u);
  // Configured again, the button is back.
  cell->setModelFrame(frame);
  EXPECT_FALSE(cell->leaveQueueBtn()->isHidden());
  // Setting the row again also undoes the centring, so a reused cell carries nothing over from the
  // row that was left.
  EXPECT_EQ(cell->titleLbl()->frame(), laid);
}

TEST_F(QueueCellTest, ALongQueueTextStaysOnOneLine) {
  auto* cell = queueCell();
  const std::string text(200, 'x');
  auto frame = queueRow(text);
  cell->setModelFrame(frame);
  EXPECT_EQ(cell->titleLbl()->numberOfLines(), 1);
  EXPECT_EQ(cell->titleLbl()->frame().height(), 22);
  // The width is capped, not the text: on a screen 375 wide the pill may take at most 285.
  EXPECT_LE(cell->titleLbl()->frame().width(), test::screenWidth() - 90);
}

TEST_F(QueueCellTest, SystemEventRowIsThePillAlone) {
  auto* cell = ui.root().addSubview(std::make_unique<OSEventSystemMessageCell>());
  // The row is of the queue kind, so chatLabelF is the pill's place as laid out for a queue row,
  // and the cell uses it unchanged.
  auto frame = queueRow("客服已离开");
  cell->setModelFrame(frame);
  ui.drain();
  EXPECT_EQ(cell->titleLbl()->frame(), frame->chatLabelF);
  EXPECT_EQ(cell->titleLbl()->text(), QStringLiteral("客服已离开"));
  EXPECT_EQ(cell->titleLbl()->backgroundColor(), QColor(200, 203, 206));
  EXPECT_TRUE(cell->bubbleView()->isHidden());
  EXPECT_TRUE(cell->headImageView()->isHidden());
}

TEST_F(QueueCellTest, TheScreenKeepsALeftQueueCellWhileItShowsItsRow) {
  push();
  chat->addObject(queueRow("您前面还有 2 位"), false, false);
  ui.drain();
  ui.layout();
  // Searches what the table shows now, so calling it again after a reload tells whether the cell
  // on screen is still the same object.
  const auto visibleQueueCell = [&]() -> OSEventQueueCell* {
    for (auto* c : chat->tableView()->visibleCells()) {
      if (auto* q = dynamic_cast<OSEventQueueCell*>(c)) return q;
    }
    return nullptr;
  };
  auto* queue = visibleQueueCell();
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->reuseIdentifier(), QStringLiteral("TypeEventQueueCell00"));
  // Unlike the recall and welcome cells in the next test, a queue cell gets no long-press
  // delegate.
  EXPECT_EQ(queue->longPressDelegate(), nullptr);
  // Runs the button's action without a tap; the tap itself is covered by an earlier test.
  queue->leavaAction();
  ASSERT_TRUE(queue->leaveQueueBtn()->isHidden());
  // Reloading hands the same cell back for the row, left as it was.
  chat->tableView()->reloadData();
  ui.layout();
  EXPECT_EQ(visibleQueueCell(), queue);
  EXPECT_TRUE(queue->leaveQueueBtn()->isHidden());
  // The identifier is listed once, although the row has been through a reload by now.
  EXPECT_EQ(chat->cellIdList(), std::vector<std::string>{"TypeEventQueueCell00"});
  // A new cell for the row (none free in the pool) is configured, not blank.
  auto fresh = cellAt(0);
  auto* freshQueue = dynamic_cast<OSEventQueueCell*>(fresh.get());
  ASSERT_TRUE(freshQueue);
  EXPECT_NE(freshQueue, queue);
  EXPECT_EQ(freshQueue->modelFrame(), chat->dataSource()[0]);
  // The left state lives in the cell and not in the row's model, so another cell for the same row
  // shows the button again. That is why the screen must not configure the visible cell anew.
  EXPECT_FALSE(freshQueue->leaveQueueBtn()->isHidden());
}

TEST_F(QueueCellTest, TheScreenPicksTheNoticeAndWelcomeCells) {
  push();
  auto system = test::row(test::rowArgs(TypeSystem, std::string("会话已结束"), false));
  auto revoke = test::row(test::rowArgs(TypeRevoke, std::string(), false));
  auto unsupported = test::row(test::rowArgs(TypeUnsupport, std::string(), false));
  auto robotWelcome = test::row(test::rowArgs(TypeRobotWelcome, std::string("<p>a</p>"), false));
  auto systemWelcome =
      test::row(test::rowArgs(TySystomCombination, std::string("<p>b</p>"), false));
  // The order here fixes the row numbers used below: system is row 0, recall 1, unsupported 2,
  // robot welcome 3 and system welcome 4.
  for (const auto& r : {system, revoke, unsupported, robotWelcome, systemWelcome}) {
    chat->addObject(r, false, false);
  }
  auto first = cellAt(0);
  auto* systemCell = dynamic_cast<NoxChatSystemCell*>(first.get());
  ASSERT_TRUE(systemCell);
  // This cell exposes its row as messageF, not modelFrame, so it is checked here and not in the
  // loop of cases.
  EXPECT_EQ(systemCell->messageF(), system);
  EXPECT_EQ(systemCell->reuseIdentifier(), QStringLiteral("HuvSystem"));
  // The first cell is still held, so a new one cannot land at the same address and the comparison
  // is reliable.
  auto second = cellAt(0);
  EXPECT_NE(second.get(), first.get()) << "a system row gets a new cell on every pass";

  struct Case {
    int row;
    std::function<bool(platform::TableViewCell*)> isCell;
  };
  const Case cases[] = {
      {1, [](auto* c) { return dynamic_cast<NoxChatMessageRevokeCell*>(c) != nullptr; }},
      {2, [](auto* c) { return dynamic_cast<NoxChatMessageUnsupportCell*>(c) != nullptr; }},
      {3, [](auto* c) { return dynamic_cast<OSRobotWelcomeCell*>(c) != nullptr; }},
      {4, [](auto* c) { return dynamic_cast<OSSystomWelcomCell*>(c) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto cell = cellAt(c.row);
    EXPECT_TRUE(c.isCell(cell.get()));
    auto* base = dynamic_cast<NoxChatMessageBaseCell*>(cell.get());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->modelFrame(), chat->dataSource()[static_cast<std::size_t>(c.row)]);
    EXPECT_NE(base->longPressDelegate(), nullptr);
  }
}

TEST_F(QueueCellTest, Screenshots) {
  // A separate driver with its own root, so the picture holds just the cells added here and not
  // the fixture's recorder view.
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  std::vector<OSEventQueueCell*> cells;
  for (const std::string& text : {std::string("2"), std::string("您前面还有 3 位，请耐心等待"),
                                  std::string("您前面还有 1 位")}) {
    auto frame = queueRow(text);
    auto* c = shot.root().addSubview(std::make_unique<OSEventQueueCell>());
    // Heights come from each row's layout and y grows by the same amount plus a gap of 10, so the
    // rows stack without overlapping.
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    cells.push_back(c);
    y += frame->cellHight + 10;
  }
  // No row kind uses the system-event cell: lay its row out as a centred notice.
  auto event = queueRow("客服已离开，稍后为您转接");
  event->model()->message->type = std::string(TypeRevoke);
  // Setting the same model again makes the frame lay itself out for the changed type; it has to
  // happen before cellHight is read below.
  event->setModel(event->model());
  auto* e = shot.root().addSubview(std::make_unique<OSEventSystemMessageCell>());
  e->setFrame(QRectF(0, y, test::screenWidth(), event->cellHight));
  e->setModelFrame(event);
  shot.drain();
  // The last queue row was left: its pill is centred and its button gone.
  cells.back()->leavaAction();
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "queue"));
}

}  // namespace
}  // namespace ovra
