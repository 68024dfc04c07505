// The more-board: 8 items a page in two rows of four, paging, and taps that hand the item and
// its title to the delegate.
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"

#include <gtest/gtest.h>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Src/OvraKitChatBoxExtendBoard.h"
#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

class RecordingMoreDelegate : public NoxChatBoxMoreViewDelegate {
 public:
  void chatBoxMoreViewDidSelectItem(NoxChatBoxMoreView&, NoxChatBoxMoreViewItem* item,
                                    const QString& title) override {
    // A missing item is recorded as -1, which no item in these tests has as its type, so it shows
    // up as a mismatch instead of a crash.
    taps.push_back({item ? item->itemType() : -1, title});
  }
  std::vector<std::pair<int, QString>> taps;
};

// The built-in five, then host items of types 5, 6, ...
std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> items(int count) {
  // The last two numbers passed for an item are equal here, so index, type and title number all
  // agree: item 6 has type 6 and the title "服务6". The first five get an empty title, and
  // boardTitle() supplies the built-in one for the type.
  std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> out;
  for (int i = 0; i < count; ++i) {
    OvraKitExtendBoardItemModel model;
    model.type = i;
    model.title = i < 5 ? "" : "服务" + std::to_string(i);
    out.push_back(NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle(
        QString::fromStdString(model.boardTitle()),
        QString::fromStdString(i < 5 ? model.boardImageName() : "OvraClient.bundle/sharemore_file"),
        i, i));
  }
  return out;
}

class MoreBoardTest : public ::testing::Test {
 protected:
  // The layout at the end is needed because tests read frames and tap points straight away. The
  // board belongs to the root view; the fixture only borrows it.
  NoxChatBoxMoreView* makeBoard(int count, double y = 200) {
    board = ui.root().addSubview(std::make_unique<NoxChatBoxMoreView>(QRectF(0, y, 375, 258)));
    board->setDelegate(&delegate);
    board->setItems(items(count));
    ui.layout();
    return board;
  }
  // Taps at the item's place in the window, so the item has to be on the visible page. The wait
  // afterwards keeps one tap from running into the next.
  void tapItem(int i) {
    platform::Button* b = board->items()[i]->button();
    ui.tap(test::centreInWindow(b));
    ui.advance(std::chrono::milliseconds(300));
  }
  test::UiTestDriver ui;
  RecordingMoreDelegate delegate;
  NoxChatBoxMoreView* board = nullptr;
};

TEST_F(MoreBoardTest, ItemsFillPagesOfTwoRowsOfFour) {
  // Four items of 56 and a margin of 24 on either side take 272 of the 375 points, and the
  // remaining 103 are split into three gaps of about 34.33. The fourth item then starts at 295 and
  // ends at 351, 24 short of the edge.
  const double gap = (375.0f - 272) / 3;
  struct Case {
    int count;
    int pages;
    bool controlHidden;
    std::vector<std::pair<int, QPointF>> origins;
  };
  // The cases sit on the page limits: no items still give one page, eight fill a page exactly, and
  // the ninth starts a second one at x = 375 + 24 = 399. The page control is shown only for the
  // case with more than one page.
  const Case cases[] = {
      {0, 1, true, {}},
      {5,
       1,
       true,
       {{0, {24, 24}}, {1, {24 + 56 + gap, 24}}, {3, {24 + 3 * (56 + gap), 24}}, {4, {24, 146}}}},
      {8, 1, true, {{7, {24 + 3 * (56 + gap), 146}}}},
      {9, 2, false, {{8, {375 + 24, 24}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The board of the previous case is removed first, so that boards do not pile up in the root
    // view. There is none on the first pass.
    if (board) board->removeFromSuperview();
    ui.drain();
    makeBoard(c.count);
    ASSERT_EQ(board->items().size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(board->pageControl()->numberOfPages(), c.pages);
    EXPECT_EQ(board->pageControl()->isHidden(), c.controlHidden);
    EXPECT_EQ(board->scrollView()->contentSize(), QSizeF(375.0 * c.pages, 258));
    for (const auto& [i, origin] : c.origins) {
      const QRectF f = board->items()[i]->frame();
      // The gap is computed in single precision, so x is compared with a small tolerance while y,
      // made of whole numbers, is compared exactly.
      EXPECT_NEAR(f.x(), origin.x(), 1e-4) << i;
      EXPECT_EQ(f.y(), origin.y()) << i;
      EXPECT_EQ(f.size(), QSizeF(56, 88));
    }
  }
  EXPECT_EQ(board->scrollView()->frame(), QRectF(0, 1, 375, 258));
  EXPECT_EQ(board->pageControl()->frame(), QRectF(0, 258, 375, 8));
}

TEST_F(MoreBoardTest, TapsHandTheItemAndItsTitleToTheDelegate) {
  makeBoard(9);
  // The order is mixed on purpose to the check: a delegate told the running number of the tap
  // instead of the item's type would fail at once.
  for (int i : {2, 3, 4, 0, 1, 6}) tapItem(i);
  const std::vector<std::pair<int, QString>> expected = {
      {2, "文件"}, {3, "转人工"}, {4, "结束会话"}, {0, "相册"}, {1, "拍摄"}, {6, "服务6"}};
  EXPECT_EQ(delegate.taps, expected);
  // The ninth sits on the second page: scroll there, then tap it.
  board->scrollView()->setContentOffset(QPointF(375, 0));
  ui.layout();
  tapItem(8);
  // Six taps on the first page and this one make seven.
  ASSERT_EQ(delegate.taps.size(), 7u);
  EXPECT_EQ(delegate.taps.back(), std::make_pair(8, QString("服务8")));
}

TEST_F(MoreBoardTest, AnItemsBoardTypeLeavesItsSceneItemTypeAlone) {
  // 12 is the scene's proxy-widget type: a host type must never make the scene treat the
  // item as one.
  for (int type : {0, 3, 12}) {
    auto item = NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle("服务", "", 0, type);
    EXPECT_EQ(item->itemType(), type);
    // Read through the QGraphicsItem base and compared with a plain view's value, since the scene
    // looks at this type() and not at itemType().
    EXPECT_EQ(static_cast<const QGraphicsItem&>(*item).type(), platform::View().type());
  }
}

TEST_F(MoreBoardTest, AnEmptyTitleIsReportedNotTheTag) {
  board = ui.root().addSubview(std::make_unique<NoxChatBoxMoreView>(QRectF(0, 200, 375, 258)));
  board->setDelegate(&delegate);
  std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> list;
  list.push_back(NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle("", "", 0, 9));
  board->setItems(std::move(list));
  ui.layout();
  tapItem(0);
  ASSERT_EQ(delegate.taps.size(), 1u);
  EXPECT_EQ(delegate.taps[0], std::make_pair(9, QString()));
}

TEST_F(MoreBoardTest, NewItemsReplaceTheOldOnes) {
  makeBoard(9);
  board->setItems(items(2));
  int shown = 0;
  // The scroll view's children are counted, not items(), so an old item view left on screen would
  // be noticed. The cast skips children of other kinds.
  for (platform::View* v : board->scrollView()->subviews()) {
    shown += dynamic_cast<NoxChatBoxMoreViewItem*>(v) ? 1 : 0;
  }
  ui.drain();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(board->pageControl()->numberOfPages(), 1);
}

TEST_F(MoreBoardTest, SwipingToThePageMovesThePageControl) {
  makeBoard(9);
  // The finger moves 290 points to the left at y = 300, inside the board's span from 200 to 458.
  // The two seconds that follow let the scrolling settle on a whole page.
  ui.drag(QPointF(330, 300), QPointF(40, 300), 10);
  ui.advance(std::chrono::seconds(2));
  EXPECT_EQ(board->scrollView()->contentOffset().x(), 375);
  EXPECT_EQ(board->pageControl()->currentPage(), 1);
}

class MoreBoardScreens : public MoreBoardTest {
 protected:
  void SetUp() override {
    ui.root().setBackgroundColor(QColor(245, 245, 245));
    // This puts the board at y = 520, so it ends at 778 and leaves 34 points free below it in an
    // 812-point window.
    makeBoard(9, 812 - 258 - 34);
  }
};

// Whether item i's button is what the window shows (and a touch reaches) at its centre.
bool moreItemShown(test::UiTestDriver& ui, NoxChatBoxMoreView& board, int i) {
  platform::Button* b = board.items()[static_cast<std::size_t>(i)]->button();
  const QPointF centre = test::centreInWindow(b);
  // An item on another page has its centre outside the board and is ruled out here. Being inside
  // is not enough either: the hit test below also requires that nothing else covers the button.
  if (!board.convertRectTo(board.bounds(), nullptr).contains(centre)) return false;
  platform::View* hit = ui.viewAt(centre);
  return hit && (hit == b || hit->isDescendantOfView(b));
}

TEST_F(MoreBoardScreens, FirstPage) {
  // The first page shows the first eight items; the ninth waits on the next page.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(moreItemShown(ui, *board, i)) << i;
  // The ninth item starts at x = 399, to the right of the 375-point board.
  EXPECT_FALSE(moreItemShown(ui, *board, 8));
  EXPECT_EQ(board->pageControl()->currentPage(), 0);
  EXPECT_TRUE(ui.saveScreenshot("input", "more-page1"));
}

TEST_F(MoreBoardScreens, SecondPage) {
  board->scrollView()->setContentOffset(QPointF(375, 0));
  // Set by hand along with the offset, so the screenshot does not depend on a scroll made in code
  // moving the indicator.
  board->pageControl()->setCurrentPage(1);
  ui.layout();
  EXPECT_TRUE(moreItemShown(ui, *board, 8));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(moreItemShown(ui, *board, i)) << i;
  EXPECT_TRUE(ui.saveScreenshot("input", "more-page2"));
}

}  // namespace
}  // namespace ovra
