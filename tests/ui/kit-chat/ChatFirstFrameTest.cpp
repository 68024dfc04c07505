// What the conversation screen paints in the first frame a row shows, and what showing it
// costs the text engine. A frame is painted as the host window paints: after the pending
// layout pass, before anything queued on the main queue has run. A row shows whole in it (its
// bubble where its layout model put it, in its colour, its text in the side's colour), after a
// send and while scrolling; and a cell showing a row whose texts are laid out lays out no text.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// A history of the kinds whose texts their layout models lay out: agent and visitor texts
// (links, numbers, emoji, several lines), system notices and a time line on each row.
Json history(int count) {
  Json out = Json::array();
  const char* texts[] = {
      "您好，订单 20261215 已发货[微笑]，详情见 https://example.com/o/1",
      "好的谢谢，我再看看",
      "这是一段比较长的回复，用来看看多行文字的排版是否正确。您可以在“我的订单”里查看物流信息。",
      "客服电话 0755-12345678，工作时间九点到六点",
  };
  for (int i = 0; i < count; ++i) {
    const bool system = i % 7 == 6;
    const std::string sender = system ? "3" : (i % 3 == 1 ? "2" : "1");
    out.push_back({{"uniqueId", "first-frame-" + std::to_string(i)},
                   {"messageType", "1"},
                   {"senderType", sender},
                   {"content", system ? "客服小欧已接入，很高兴为您服务" : texts[i % 4]},
                   // Four minutes apart: every row shows its time line.
                   {"createTime", std::to_string(1765800000000LL - (count - i) * 240'000LL)},
                   {"sender", sender == "2" ? "visitor-1" : "agent-7"},
                   {"visitorId", "visitor-1"}});
  }
  return out;
}

class ChatFirstFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& save = test::prepareChatScreen(http);
    save.saveAccessId("access-1");
    save.saveEnterpriseId("ent-1");
  }
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    OvraClientKit::sharedOvraKit().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  void open(const Json& records) {
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, records);
    ui.drain();
    ui.advance(std::chrono::seconds(1));  // the first page's scroll to its end
    ui.layout();
  }
  // The frame a host window paints now: its pending layout pass runs first, nothing queued.
  QImage paint() { return ui.render(nullptr, 2); }
  // A host window may paint between any two tasks of the main queue: the next `paints` tasks
  // are each followed by a frame, checked whole; shown(row) counts the frames row shows in.
  void paintBetweenTasks(int paints, std::shared_ptr<KoxMessageFrame> row = nullptr) {
    if (paints <= 0) return;
    platform::MainQueue::current().post([this, paints, row] {
      const QImage frame = paint();
      expectWholeRows(frame);
      if (row && cellOf(row) && bubbleSeen(*cellOf(row)) && framesShowingRow++ == 0) {
        firstBubbleColour = bubbleColour(frame, *cellOf(row));
        if (!shotOfFirstFrame.isEmpty()) ui.saveScreenshot("chat", shotOfFirstFrame);
      }
      paintBetweenTasks(paints - 1, row);
    });
  }

  // The shown cell of row, if any.
  NoxChatMessageBaseCell* cellOf(const std::shared_ptr<KoxMessageFrame>& row) {
    for (platform::TableViewCell* shown : chat->tableView()->visibleCells()) {
      auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(shown);
      if (cell && cell->modelFrame() == row) return cell;
    }
    return nullptr;
  }
  // The middle of the bubble's top padding (above the text), in window coordinates.
  static QPointF bubblePoint(const NoxChatMessageBaseCell& cell) {
    const QRectF bubble = cell.bubbleView()->convertRectTo(cell.bubbleView()->bounds(), nullptr);
    return QPointF(bubble.center().x(), bubble.top() + 4);
  }
  static QColor bubbleColour(const QImage& frame, const NoxChatMessageBaseCell& cell) {
    return frame.pixelColor((bubblePoint(cell) * 2).toPoint());
  }
  // Whether the visitor sees the cell at its bubble (inside the table, not under the input bar).
  bool bubbleSeen(NoxChatMessageBaseCell& cell) {
    const QPointF at = bubblePoint(cell);
    if (!ui.root().bounds().contains(at)) return false;
    // Clear of the table's edges, where the input bar's and navigation bar's hairlines lie.
    platform::TableView* table = chat->tableView();
    if (!table->convertRectTo(table->bounds(), nullptr).adjusted(0, 2, 0, -2).contains(at)) {
      return false;
    }
    platform::View* hit = ui.root().hitTest(at, nullptr);
    return hit && (hit == &cell || hit->isDescendantOfView(&cell));
  }
  // Every shown message row whole: bubble where its layout put it and in the side's colour,
  // the text label at its place showing the row's text in the side's colour.
  void expectWholeRows(const QImage& frame) {
    int checked = 0;
    for (platform::TableViewCell* shown : chat->tableView()->visibleCells()) {
      auto* cell = dynamic_cast<NoxChatMessageTextCell*>(shown);
      if (!cell || !cell->modelFrame()) continue;
      const KoxMessageFrame& row = *cell->modelFrame();
      const bool visitor = row.model()->isSender;
      SCOPED_TRACE(row.model()->message->contentText());
      EXPECT_EQ(cell->bubbleView()->frame(), row.bubbleViewF);
      if (bubbleSeen(*cell)) {
        const QColor expected = visitor ? QColor(60, 140, 255) : QColor(Qt::white);
        const QColor painted = bubbleColour(frame, *cell);
        EXPECT_LE(std::abs(painted.red() - expected.red()) +
                      std::abs(painted.green() - expected.green()) +
                      std::abs(painted.blue() - expected.blue()),
                  12)
            << "bubble painted " << painted.name().toStdString();
      }
      ASSERT_TRUE(cell->chatLabel()->textLayout());
      EXPECT_EQ(cell->chatLabel()->textLayout()->text().attributesAt(0).foregroundColor,
                KoxRowTexts::textColour(visitor));
      EXPECT_EQ(cell->chatLabel()->frame().topLeft(), row.chatLabelF.topLeft());
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  int framesShowingRow = 0;
  QColor firstBubbleColour;  // in the first frame that showed the row
  QString shotOfFirstFrame;  // saved as screens/chat/<name>.png when set
};

TEST_F(ChatFirstFrameTest, ASentTextShowsItsBubbleAndTextColourInTheFirstFrame) {
  open(history(6));
  int sends = 0;
  for (const char* text : {"你好，请问我的订单什么时候发货？", "好的[微笑]"}) {
    SCOPED_TRACE(text);
    framesShowingRow = 0;
    shotOfFirstFrame = QString("first-frame-after-send-%1").arg(++sends);
    chat->sendTextMessagewithText(text);
    const auto row = chat->dataSource().back();
    // Frames for two thirds of a second, each also painted between the tasks that run in it.
    for (int step = 0; step < 40; ++step) {
      paintBetweenTasks(2, row);
      ui.advance(std::chrono::milliseconds(16));
    }
    ASSERT_GT(framesShowingRow, 0) << "the new row shows";
    EXPECT_EQ(firstBubbleColour, QColor(60, 140, 255))
        << "the first frame the row shows in has its bubble";
  }
}

TEST_F(ChatFirstFrameTest, RowsScrolledIntoViewShowWholeInTheirFirstFrame) {
  open(history(80));
  auto* table = chat->tableView();
  const double screen = table->bounds().height();
  int frames = 0;
  for (double y = table->contentOffset().y(); y > 0; ++frames) {
    y = std::max(0.0, y - screen * 0.8);
    table->setContentOffset({0, y});
    const QImage frame = paint();
    expectWholeRows(frame);
    if (frames == 3) {
      ASSERT_TRUE(ui.saveScreenshot("chat", "first-frame-scrolled"));
    }
    paintBetweenTasks(10);
    ui.drain();
  }
  EXPECT_GT(frames, 5);
}

// Agent texts arriving as fast as the main queue takes them, each in its own task with a frame
// painted between any two tasks, then the wheel turned fast both ways: every frame shows every
// row whole (no row without its bubble or text colour, the newest included).
TEST_F(ChatFirstFrameTest, AFloodOfTextsAndFastWheelScrollingShowRowsWholeInEveryFrame) {
  open(history(10));
  const char* texts[] = {"好的，马上为您查询", "订单 A20261215001 已发货[微笑]",
                         "这是一段比较长的回复，用来看看多行文字在涌入的消息里是否每一帧都完整。"};
  auto& queue = platform::MainQueue::current();
  for (int n = 0; n < 300; ++n) {
    queue.post([this, n, &texts] {
      auto a = test::rowArgs(TypeText, texts[n % 3], false);
      a.msgId = "flood-" + std::to_string(n);
      a.sendTime = static_cast<double>(1765800000000LL + n * 100LL);
      auto row = test::row(a);
      chat->addObject(row, false, false);
      chat->messageReceiveSucced(row);
    });
    paintBetweenTasks(1);
  }
  ui.drain();
  ASSERT_GE(chat->dataSource().size(), 300u);
  expectWholeRows(paint());
  auto* table = chat->tableView();
  const QPointF inside = table->convertRectTo(table->bounds(), nullptr).center();
  // Ten notches a step, down through the flood and back up.
  for (const int notches : {-10, 10}) {
    const double from = table->contentOffset().y();
    for (int step = 0; step < 12; ++step) {
      ui.wheel(inside, QPoint(0, 120 * notches));
      expectWholeRows(paint());
      paintBetweenTasks(4);
      ui.advance(std::chrono::milliseconds(16));
    }
    EXPECT_GT(std::abs(table->contentOffset().y() - from), table->bounds().height() * 3)
        << "the wheel scrolled several screens, " << notches << " from " << from;
  }
  ASSERT_TRUE(ui.saveScreenshot("chat", "first-frame-flood-wheel"));
}

// Once every row has its texts laid out (the layout models lay them out with the history),
// a frame of scrolling lays out no text at all: cells hand the rows' layouts to their labels.
TEST_F(ChatFirstFrameTest, ScrollingLaysOutNoTextOnceTheRowsAreLaidOut) {
  open(history(80));
  auto* table = chat->tableView();
  const double screen = table->bounds().height();
  int frames = 0;
  for (double y = table->contentOffset().y(); y > 0; ++frames) {
    y = std::max(0.0, y - screen * 0.7);
    const auto before = platform::WorkMeter::snapshot();
    table->setContentOffset({0, y});
    ui.drain();
    (void)paint();
    const auto cost = platform::WorkMeter::snapshot() - before;
    EXPECT_EQ(cost.textLayouts, 0) << "frame " << frames << " at " << y;
  }
  EXPECT_GT(frames, 5);
}

}  // namespace
}  // namespace ovra
