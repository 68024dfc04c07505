// The input area of a pushed conversation screen at the widths a desktop window gives it: the
// more-board's tiles, the emoji board and the talk button are laid out for the board's own
// width, and the back button's title fits its button. With the (virtual) keyboard up the table
// and the input area move above it together, so the last row stays in view.
// Writes screens/input/more-board-{320,375,500}.png, emoji-board-{320,375,500}.png and
// screens/chat/keyboard-up.png.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionVerticalScrollView.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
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

// Half a unit of slack on each side absorbs fractional layout: an inner rect ending at 320.4 lies
// within a board ending at 320, one ending at 320.6 does not.
bool within(const QRectF& inner, const QRectF& outer) {
  return inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5 &&
         inner.top() >= outer.top() - 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

std::string describe(const QRectF& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
         std::to_string(r.width()) + " x " + std::to_string(r.height()) + ")";
}

// A phone keyboard drawn where the keyboard service says it is: the system draws its own over
// the app, the offscreen window has none.
class KeyboardPicture : public platform::View {
 public:
  // Opaque, because the keyboard test compares a rendered pixel with this exact value; blending
  // with what lies beneath would change it.
  static constexpr QRgb kBackground = 0xffd1d4d9;
  using View::View;

 protected:
  void draw(QPainter& p) override {
    p.fillRect(bounds(), QColor(kBackground));
    const QStringList rows = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                              QStringLiteral("zxcvbnm")};
    const double w = bounds().width();
    // Ten keys with 6 between them fill the widest row. At width 375 a key is (375 - 6 - 60) / 10
    // = 30.9 wide, so the row takes 10 * 36.9 - 6 = 363 and starts at x = 6.
    const double keyW = (w - 6 - 10 * 6) / 10;
    const double keyH = 42;
    QFont font = p.font();
    font.setPixelSize(22);
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing);
    for (int r = 0; r < rows.size(); ++r) {
      // The trailing gap is taken off so that shorter rows centre on their keys: at width 375 nine
      // letters take 9 * 36.9 - 6 = 326.1 and start at 24.45.
      const double rowW = rows[r].size() * (keyW + 6) - 6;
      double x = (w - rowW) / 2;
      const double y = 10 + r * (keyH + 12);
      for (const QChar c : rows[r]) {
        key(p, QRectF(x, y, keyW, keyH), QString(c));
        x += keyW + 6;
      }
    }
    const double y = 10 + 3 * (keyH + 12);
    key(p, QRectF(3, y, 2 * keyW + 6, keyH), QStringLiteral("123"));
    // The space key takes what the two outer keys leave. At width 375 "123" ends at 70.8, the
    // space key runs from 76.8 to 298.2 and the send key starts at 304.2, which keeps the gap of 6
    // on both sides.
    key(p, QRectF(3 + 2 * (keyW + 6), y, w - 6 - 4 * (keyW + 6), keyH), QStringLiteral("空格"));
    key(p, QRectF(w - 3 - (2 * keyW + 6), y, 2 * keyW + 6, keyH), QStringLiteral("发送"));
    // The globe and microphone row, then the home indicator.
    const QRectF tools(20, y + keyH + 14, w - 40, 36);
    p.setPen(QColor(60, 60, 67));
    p.drawText(tools, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("🌐"));
    p.drawText(tools, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("🎤"));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF((w - 134) / 2, bounds().height() - 13, 134, 5), 2.5, 2.5);
  }

 private:
  // The grey copy one unit lower must be painted first, so that just its bottom edge shows as a
  // shadow. The pen is cleared on entry because the previous key left it black for its letter,
  // which would outline this one.
  static void key(QPainter& p, const QRectF& r, const QString& text) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(137, 140, 145));
    p.drawRoundedRect(r.translated(0, 1), 5, 5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 5, 5);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, text);
  }
};

class ChatInputAreaWidthTest : public ::testing::Test {
 protected:
  // The HTTP client, keyboard service and media manager are shared by the whole process, so they
  // are replaced or reset before a screen exists that could use them or see what an earlier test
  // left there.
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    platform::KeyboardService::shared().resetForTesting();
    NoxMediaManager::sharedManager().resetForTesting();
    test::saveChatSession();
    test::quietCellHooks();
    test::answerProfiles();
  }
  // The stack is emptied before the references are dropped, and the queue is drained while the
  // fake client and the cell hooks are still in place, so late work from the screens still meets
  // them. The shared client is cleared because it points at a member of this fixture. nav may
  // already be null, since the width test releases its screens itself.
  void TearDown() override {
    if (keyboard) keyboard->removeFromSuperview();
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    platform::KeyboardService::shared().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  // The conversation pushed over a home screen in a window of the given size, with a few rows.
  void open(double width, double height = 812) {
    ui.window().setSize(QSizeF(width, height));
    chat = std::make_shared<OvraCustomerChatVC>();
    chat->titleName = "在线客服";
    nav = test::pushChat(ui, chat);
    // The history request is answered with an empty list, so the conversation shown is the one
    // added row by row below.
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    const std::string lines[] = {
        "您好，我上周下的订单一直没有发货，能帮我查一下吗？",
        "您好，请提供一下您的订单号，我们马上为您查询物流信息。",
        "订单号是 20261216-0815，收货地址是上海市浦东新区。",
        "已为您查到，包裹今天上午已从仓库发出，预计后天送达，请您留意短信通知。", "好的，谢谢！"};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const bool mine = i % 2 == 0;
      chat->addObject(test::row(test::rowArgs(TypeText, lines[i], mine)), mine, false);
    }
    settle();
  }
  // Moves the driver's clock on a second so that animations and short timers finish, then lays
  // out, so frames read afterwards are final ones.
  void settle() {
    ui.advance(1s);
    ui.layout();
  }
  // The layout comes first because the tap point is computed from the view's current frame; a
  // stale frame would send the tap elsewhere.
  void tap(platform::View* v) {
    ui.layout();
    ui.tap(test::rectInWindow(v).center());
    settle();
  }
  // Looked up anew on each call, since open() replaces the conversation and a kept pointer would
  // belong to the old one.
  NoxChatBox* bar() { return chat->chatBoxVC()->chatBox(); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  // Not owned: the window's root view holds the picture. It stays null unless the keyboard test
  // adds one, which is what TearDown checks.
  platform::View* keyboard = nullptr;
};

TEST_F(ChatInputAreaWidthTest, BoardsAndTheBackButtonFollowTheWidthTheyAreGiven) {
  // Every width gets a newly built screen that is released at the end of the pass, so the layout
  // checked comes from the given width and not from resizing a screen that is already up.
  for (const double width : {320.0, 375.0, 500.0}) {
    SCOPED_TRACE("width " + std::to_string(static_cast<int>(width)));
    open(width);
    const QString suffix = QString::number(static_cast<int>(width));

    // The back button's chevron and title are drawn inside its frame: no ink of the bar's
    // tint right of the button, and some in its right half (the title).
    platform::Button* back = nav->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), QString::fromUtf8("返回"));
    const QRectF backRect = test::rectInWindow(back);
    const QImage shot = ui.render();
    // Image pixels per layout unit: an image 640 wide for a window of 320 gives 2. Rects are
    // multiplied by it to index pixels, and the result is divided by it to get back.
    const double scale = shot.width() / width;
    // Finds the rightmost dark pixel in the button's rows, looking 40 units past its right edge so
    // that an overflowing title is seen. Without any ink the result is negative, which passes the
    // first check below but fails the second.
    auto inkRight = [&] {
      int right = -1;
      for (int y = int(backRect.top() * scale); y < int(backRect.bottom() * scale); ++y) {
        for (int x = 0; x < int((backRect.right() + 40) * scale); ++x) {
          if (qGray(shot.pixel(x, y)) < 128) right = std::max(right, x);
        }
      }
      return right / scale;
    }();
    EXPECT_LE(inkRight, backRect.right())
        << "title ink ends at " << inkRight << " in " << describe(backRect);
    EXPECT_GT(inkRight, backRect.center().x()) << "the title is drawn";

    // More-board: the first page's tiles are spread over the board's width, every tile and
    // title inside it, the last column as far from the right edge as the first from the left.
    tap(bar()->moreButton());
    NoxChatBoxMoreView* more = chat->chatBoxVC()->chatBoxMoreView();
    const QRectF board = test::rectInWindow(more);
    EXPECT_NEAR(board.width(), width, 0.5);
    EXPECT_NEAR(test::rectInWindow(more->topLine()).width(), width, 0.5);
    // Items 0, 3 and 4 are read by index further down, so fewer than five must stop the test here.
    ASSERT_GE(more->items().size(), 5u);
    for (NoxChatBoxMoreViewItem* item : more->items()) {
      SCOPED_TRACE(item->title().toStdString());
      const QRectF tile = test::rectInWindow(item->button());
      EXPECT_TRUE(within(tile, board)) << describe(tile) << " in " << describe(board);
      const QRectF text = test::rectInWindow(item->titleLabel());
      // The label's frame says nothing about text that overflows it, so the text's unconstrained
      // width is laid around the label's centre. With a centre of 40 and a text 56 wide, it spans
      // 12 to 68.
      const double textWidth = item->titleLabel()->sizeThatFits(QSizeF(1000, 1000)).width();
      EXPECT_GE(text.center().x() - textWidth / 2, board.left() - 0.5);
      EXPECT_LE(text.center().x() + textWidth / 2, board.right() + 0.5);
    }
    // The first row holds four tiles: item 3 ends it and item 4 starts the next one. On a board
    // 320 wide, a first tile 20 from the left needs the fourth to end at 300.
    const QRectF first = test::rectInWindow(more->items()[0]);
    const QRectF fourth = test::rectInWindow(more->items()[3]);
    EXPECT_NEAR(first.left() - board.left(), board.right() - fourth.right(), 0.5);
    EXPECT_NEAR(test::rectInWindow(more->items()[4]).left(), first.left(), 0.5) << "second row";
    ui.saveScreenshot(QStringLiteral("input"), QStringLiteral("more-board-") + suffix);

    // Emoji board: the grid, the send and delete buttons and the top line are laid out for the
    // board's width.
    tap(bar()->faceButton());
    QEmotionBoardView* face = chat->chatBoxVC()->chatBoxFaceView();
    const QRectF faceRect = test::rectInWindow(face);
    EXPECT_NEAR(faceRect.width(), width, 0.5);
    EXPECT_NEAR(test::rectInWindow(face->topLineView()).width(), width, 0.5);
    UIEmotionPageView* page = face->verticalScrollView()->pageView();
    ASSERT_FALSE(page->emotionHittingRects().empty());
    double rightmost = 0;
    for (const QRectF& r : page->emotionHittingRects()) {
      // The hitting rects are in the page's own coordinates and must be converted before they can
      // be compared with the board's rect in the window.
      rightmost = std::max(rightmost, page->convertRectTo(r, nullptr).right());
    }
    EXPECT_LE(rightmost, faceRect.right() + 0.5);
    EXPECT_GT(rightmost, faceRect.right() - 60) << "the grid fills the width";
    const QRectF send = test::rectInWindow(face->sendButton());
    // The expected gap is read from the board's own margins, so a changed margin does not break
    // the test but a misplaced button does.
    EXPECT_NEAR(faceRect.right() - send.right(), face->sendButtonMargins().right, 0.5);
    EXPECT_TRUE(within(test::rectInWindow(face->deleteButton()), faceRect));
    ui.saveScreenshot(QStringLiteral("input"), QStringLiteral("emoji-board-") + suffix);

    // Voice: the talk button spans the bar between its buttons.
    tap(bar()->voiceButton());
    ASSERT_FALSE(bar()->talkButton()->isHidden());
    const QRectF talk = test::rectInWindow(bar()->talkButton());
    EXPECT_GE(talk.left(), test::rectInWindow(bar()->voiceButton()).right());
    EXPECT_LE(talk.right(), test::rectInWindow(bar()->faceButton()).left());
    // The voice, face and more buttons and their gaps may take up to 180 together, so at width 320
    // the talk button must be wider than 140.
    EXPECT_GT(talk.width(), width - 180);

    nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
  }
}

TEST_F(ChatInputAreaWidthTest, TheKeyboardRaisesTableAndInputAreaTogether) {
  // Set before the screen opens, so the keyboard has its height by the time the tap raises it. In
  // the window of 812 it leaves 476 above it.
  platform::KeyboardService::shared().setHeight(336);
  open(375);
  // Drops any focus first, so that the keyboard measured below is the one the tap on the text view
  // raises.
  chat->chatBoxVC()->resignFirstResponder();
  settle();
  tap(bar()->textView());
  ASSERT_TRUE(platform::KeyboardService::shared().isVisible());
  ui.typeText(QString::fromUtf8("请问明天能送到吗？"));
  settle();

  const QRectF keys = platform::KeyboardService::shared().frame();
  const QRectF barRect = test::rectInWindow(bar());
  EXPECT_NEAR(barRect.bottom(), keys.top(), 0.5) << "the bar sits on the keyboard";
  auto* table = chat->tableView();
  const QRectF tableRect = test::rectInWindow(table);
  EXPECT_NEAR(tableRect.bottom(), barRect.top(), 0.5) << "the table ends where the bar begins";
  // An empty table would give -1 here, and the assertion stops the test before that becomes a row
  // index.
  const int last = table->numberOfRowsInSection(0) - 1;
  ASSERT_GE(last, 0);
  // The row's rect is in the table's scrolled content, so it is converted to the window before
  // being compared with the bar. This is what shows that the table also scrolled to its end and
  // did not just shrink.
  const QRectF lastRow =
      table->convertRectTo(table->rectForRowAtIndexPath(platform::IndexPath{0, last}), nullptr);
  EXPECT_LE(lastRow.bottom(), barRect.top() + 0.5) << "the last row is above the bar";
  EXPECT_GE(lastRow.top(), tableRect.top() - 0.5) << "and inside the table";

  // Added after the measurements, for the screenshot alone. Ownership moves to the root view, and
  // the returned pointer is kept so that TearDown can remove it.
  auto picture = std::make_unique<KeyboardPicture>(keys);
  keyboard = ui.window().rootView().addSubview(std::move(picture));
  ui.layout();
  const QImage shot = ui.render();
  const double scale = shot.width() / ui.window().rootView().bounds().width();
  // One unit in from the left and two up from the bottom lies outside the keys and below the home
  // indicator, so the plain background must show there.
  const QPoint corner((keys.left() + 1) * scale, (keys.bottom() - 2) * scale);
  EXPECT_EQ(shot.pixel(corner), KeyboardPicture::kBackground) << "the keyboard is drawn";
  // Comparing with an empty list, instead of asking whether it is empty, makes a failure print the
  // entries found.
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  ui.saveScreenshot(QStringLiteral("chat"), QStringLiteral("keyboard-up"));
}

}  // namespace
}  // namespace ovra
