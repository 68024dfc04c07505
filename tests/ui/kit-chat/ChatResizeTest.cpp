// The conversation screen in a window whose size changes, as a desktop host's does: the table,
// the input area and the closed banner follow the window's bounds, and the rows are laid out
// again for the new width, so nothing overlaps, nothing leaves the window and the input bar
// can still be typed into. Writes screens/chat/resized-500.png and resized-320.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

// A visible frame of a view in window coordinates.
// The first label under view showing text, or nullptr.
const platform::Label* labelShowing(const platform::View& view, const QString& text) {
  if (auto* label = dynamic_cast<const platform::Label*>(&view)) {
    if (label->text() == text && !label->isHidden()) return label;
  }
  for (const auto* child : view.subviews()) {
    if (const auto* found = child ? labelShowing(*child, text) : nullptr) return found;
  }
  return nullptr;
}

class ChatResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    test::saveChatSession();
    test::quietCellHooks();
    test::answerProfiles();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    const std::string longText =
        "您好，请问您的订单号是多少？我们会尽快为您查询物流信息，并在核实后第一时间回复您，"
        "感谢您的耐心等待。";
    for (int i = 0; i < 4; ++i) {
      chat->addObject(test::row(test::rowArgs(TypeText, longText, i % 2 == 0)), i % 2 == 0, false);
    }
    chat->addObject(test::row(test::rowArgs(TypeText, std::string("好的"), true)), true, false);
    ui.advance(1s);
    ui.layout();
  }
  void TearDown() override {
    auto& screen = platform::ScreenProfile::main();
    screen.configure(QSizeF(375, 812), screen.scale(), screen.safeAreaInsets());
    test::closeChat(ui, nav, chat);
  }
  void resize(double width, double height) {
    // As a desktop host's window view does: the window and the main screen take the size.
    ui.window().setSize(QSizeF(width, height));
    auto& screen = platform::ScreenProfile::main();
    screen.configure(QSizeF(width, height), screen.scale(), screen.safeAreaInsets());
    ui.layout();
    ui.advance(1s);
    ui.layout();
  }
  // Every visible row is laid out for the window's width, inside it and clear of the others.
  void expectRowsFit(double width) {
    auto* table = chat->tableView();
    EXPECT_DOUBLE_EQ(table->frame().width(), width);
    const auto paths = table->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.empty());
    std::vector<QRectF> rows;
    for (const auto& path : paths) {
      const auto& frame = chat->dataSource().at(static_cast<std::size_t>(path.row));
      EXPECT_DOUBLE_EQ(frame->layoutWidth(), width) << "row " << path.row;
      EXPECT_LE(frame->bubbleViewF.right(), width + 0.5) << "row " << path.row;
      EXPECT_GE(frame->bubbleViewF.left(), -0.5) << "row " << path.row;
      rows.push_back(table->rectForRowAtIndexPath(path));
      auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(table->cellForRowAtIndexPath(path));
      ASSERT_TRUE(cell);
      EXPECT_LE(test::rectInWindow(cell->bubbleView()).right(), width + 0.5) << "row " << path.row;
    }
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.y() < b.y(); });
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_LE(rows[i - 1].bottom(), rows[i].top() + 0.5) << "rows overlap";
    }
  }
  // The input bar sits inside the window, as wide as it, with its text view reachable.
  void expectInputBarInside(double width, double height) {
    NoxChatBox* bar = chat->chatBoxVC()->chatBox();
    const QRectF barRect = test::rectInWindow(bar);
    EXPECT_NEAR(barRect.width(), width, 0.5);
    EXPECT_GE(barRect.top(), 0);
    EXPECT_LE(barRect.bottom(), height + 0.5);
    const QRectF text = test::rectInWindow(bar->textView());
    EXPECT_LE(text.right(), width + 0.5);
    EXPECT_LE(text.bottom(), height + 0.5);
    EXPECT_NEAR(chat->tableView()->frame().bottom(), chat->chatBoxVC()->view()->frame().top(), 0.5)
        << "the table ends where the input area begins";
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatResizeTest, TheScreenFollowsTheWindowAndLaysItsRowsOutAgain) {
  expectRowsFit(375);
  const double firstHeight = chat->dataSource().front()->cellHight;
  // Where the input area rests above the phone's bottom inset, and where the table ends.
  const QRectF restingArea = test::rectInWindow(chat->chatBoxVC()->chatBox());
  const QRectF restingTable = chat->tableView()->frame();

  struct Case {
    double width, height;
    const char* shot;
  };
  const Case cases[] = {{500, 812, "resized-500"}, {320, 600, "resized-320"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    resize(c.width, c.height);
    expectRowsFit(c.width);
    expectInputBarInside(c.width, c.height);
    // The text that wrapped at one width wraps again at the next.
    if (c.width > 375) {
      EXPECT_LT(chat->dataSource().front()->cellHight, firstHeight);
    } else {
      EXPECT_GT(chat->dataSource().front()->cellHight, firstHeight);
    }
    // The more-board opens inside the window with all five actions, "结束会话" among them.
    chat->chatBoxVC()->chatBox()->switchTextEditing();
    ui.drain();
    ui.tap(test::rectInWindow(chat->chatBoxVC()->chatBox()->moreButton()).center());
    ui.advance(1s);
    ui.layout();
    const platform::Label* end =
        labelShowing(*chat->chatBoxVC()->chatBoxMoreView(), QStringLiteral("结束会话"));
    ASSERT_TRUE(end) << "the end-chat action is on the board";
    const QRectF endRect = test::rectInWindow(end);
    EXPECT_GE(endRect.left(), 0);
    EXPECT_LE(endRect.right(), c.width + 0.5);
    EXPECT_LE(endRect.bottom(), c.height + 0.5);
    EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
        << "every shown row has its sender's name";
    ui.saveScreenshot(QStringLiteral("chat"), QString::fromUtf8(c.shot));
    chat->chatBoxVC()->resignFirstResponder();
    ui.advance(1s);
    ui.layout();
  }
  // Back to the phone's width after a text typed in the short window: the rows are as they
  // were, and the input bar rests above the bottom inset again without a board being opened.
  ASSERT_TRUE(chat->chatBoxVC()->textView()->becomeFirstResponder());
  ASSERT_TRUE(ui.typeText(QStringLiteral("窄窗口里发的")));
  ui.pressKey(Qt::Key_Return);
  ui.advance(1s);
  ui.layout();
  resize(375, 812);
  expectRowsFit(375);
  EXPECT_DOUBLE_EQ(chat->dataSource().front()->cellHight, firstHeight);
  EXPECT_EQ(test::rectInWindow(chat->chatBoxVC()->chatBox()), restingArea);
  EXPECT_EQ(chat->tableView()->frame(), restingTable);
  auto* table = chat->tableView();
  EXPECT_NEAR(table->contentOffset().y() + table->bounds().height(), table->contentSize().height(),
              1.0)
      << "the conversation read at its end stays at its end";
  ui.saveScreenshot(QStringLiteral("chat"), QStringLiteral("resized-back-375"));
}

// A board opening and closing under a conversation read at its end: the table shrinks and grows
// again, and it shows its last row at its bottom each time, never blank space below it.
TEST_F(ChatResizeTest, AConversationReadAtItsEndStaysThereAsBoardsOpenAndClose) {
  for (int i = 0; i < 12; ++i) {
    chat->addObject(test::row(test::rowArgs(TypeText, "第" + std::to_string(i) + "条", i % 2 == 0)),
                    i % 2 == 0, false);
  }
  ui.advance(1s);
  ui.layout();
  auto* table = chat->tableView();
  auto expectAtEnd = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_GT(table->contentSize().height(), table->bounds().height());
    EXPECT_NEAR(table->contentOffset().y() + table->bounds().height(),
                table->contentSize().height(), 1.0);
  };
  expectAtEnd("resting");
  chat->chatBoxVC()->chatBox()->switchTextEditing();
  ui.drain();
  for (const char* board : {"more", "face"}) {
    SCOPED_TRACE(board);
    NoxChatBox* bar = chat->chatBoxVC()->chatBox();
    platform::Button* button = std::string(board) == "more" ? bar->moreButton() : bar->faceButton();
    ui.tap(test::rectInWindow(button).center());
    ui.advance(1s);
    ui.layout();
    expectAtEnd("board open");
    chat->chatBoxVC()->resignFirstResponder();
    ui.advance(1s);
    ui.layout();
    expectAtEnd("board closed");
  }
}

}  // namespace
}  // namespace ovra
