// The older emoji board: board, tab row and page geometry, paging, taps on faces, the delete
// key and the send key reaching the default notification center, and tab switching.
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxFaceView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMenuView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionButton.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionListView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionMenuButton.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionPageView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using Records = NoxEmotionListView::Records;

// Each record has a name of its own, so a test can tell which one landed on which page. The
// character codes repeat after ten: record 12 is "[f12]" with the code "1F602".
Records still(int count) {
  Records out;
  for (int i = 0; i < count; ++i) {
    out.push_back(
        std::make_shared<YodEmotion>(YodEmotion{"[f" + std::to_string(i) + "]", std::to_string(i),
                                                "1F60" + std::to_string(i % 10), "png"}));
  }
  return out;
}

// These records share one name and have no character code, so their buttons have to fall back on
// the animation; only the second field differs.
Records gifs(int count) {
  Records out;
  for (int i = 0; i < count; ++i) {
    out.push_back(
        std::make_shared<YodEmotion>(YodEmotion{"[好的]", "g" + std::to_string(i), "", "gif"}));
  }
  return out;
}

// Counts the three emoji notifications and keeps the chosen records' names.
struct EmotionNotices {
  // The callbacks hold this object's address, so it must stay where it is, neither copied nor
  // moved, for as long as the tokens keep them registered.
  EmotionNotices() {
    auto& nc = platform::NotificationCenter::defaultCenter();
    tokens.push_back(
        nc.observe(HuvEmotionDidSelectNotification, [this](const platform::Notification& n) {
          auto it = n.userInfo.find(std::string(HuvSelectEmotionKey));
          const YodEmotion* e = it == n.userInfo.end() ? nullptr : it->second.get<YodEmotion>();
          selected.push_back(e ? e->face_name : "<none>");
        }));
    tokens.push_back(nc.observe(HuvEmotionDidDeleteNotification,
                                [this](const platform::Notification&) { ++deletes; }));
    tokens.push_back(nc.observe(HuvEmotionDidSendNotification,
                                [this](const platform::Notification&) { ++sends; }));
  }
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> selected;
  int deletes = 0;
  int sends = 0;
};

class OldEmojiBoardTest : public ::testing::Test {
 protected:
  // Lays the board out at once, since its lists have their records from the start.
  NoxChatBoxFaceView* makeBoard(QRectF frame = {0, 500, 375, 216}) {
    board = ui.root().addSubview(std::make_unique<NoxChatBoxFaceView>(frame));
    ui.layout();
    return board;
  }
  // Leaves the layout to the caller, unlike makeBoard: records are set first, and only then are
  // the pages' frames worth computing.
  NoxEmotionListView* makeList(QRectF frame = {0, 200, 375, 180}) {
    list = ui.root().addSubview(std::make_unique<NoxEmotionListView>(frame));
    return list;
  }
  // Taps through the window instead of calling the view, so a view that is covered or out of sight
  // does not get the touch.
  void tapView(platform::View* v) {
    ui.tap(test::centreInWindow(v));
    ui.advance(std::chrono::milliseconds(300));
  }
  test::UiTestDriver ui;
  NoxChatBoxFaceView* board = nullptr;
  NoxEmotionListView* list = nullptr;
};

TEST_F(OldEmojiBoardTest, StillPagesHoldTwentyWithTheDeleteKeyAfterTheLast) {
  // 41 is two full pages and one emoji more, which gives both a crowded and a nearly empty page to
  // check.
  makeList()->setEmotions(still(41));
  ui.layout();
  ASSERT_EQ(list->pages().size(), 3u);
  EXPECT_EQ(list->pageControl()->numberOfPages(), 3);
  EXPECT_EQ(list->pageControl()->frame(), QRectF(0, 170, 375, 10));
  EXPECT_EQ(list->scrollView()->frame(), QRectF(0, 0, 375, 170));
  // The height of 0 leaves only sideways scrolling: there is nothing to move to vertically.
  EXPECT_EQ(list->scrollView()->contentSize(), QSizeF(375 * 3, 0));
  // A margin of 15 on each side leaves 345 by 140 points, shared by seven columns and three rows:
  // cells of about 49.29 by 46.67.
  const double w = (375.0 - 30) / 7, h = (170.0 - 30) / 3;
  const std::size_t counts[] = {20, 20, 1};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    NoxEmotionPageView* page = list->pages()[p];
    EXPECT_EQ(page->frame(), QRectF(375.0 * p, 0, 375, 170));
    ASSERT_EQ(page->emotionButtons().size(), counts[p]);
    // Page p begins with record 20 * p, so the three pages start with "[f0]", "[f20]" and "[f40]";
    // none is skipped or repeated at a page break.
    EXPECT_EQ(page->emotionButtons()[0]->emotion()->face_name, "[f" + std::to_string(20 * p) + "]");
    ASSERT_NE(page->deleteBtn(), nullptr);
    // The delete key is the page's first child, though it is placed after the last emoji. Child
    // order and place in the grid are separate things, so code that walks subviews() must not take
    // the first one for an emoji.
    EXPECT_EQ(page->subviews().front(), page->deleteBtn());
    EXPECT_EQ(page->emotionButtons()[0]->frame(), QRectF(15, 15, w, h));
  }
  // Full page: the last emoji at the row-3 sixth cell, the delete key in the bottom right.
  EXPECT_EQ(list->pages()[0]->emotionButtons()[19]->frame(), QRectF(5 * w + 15, 2 * h + 15, w, h));
  // Twenty emojis and the delete key fill the 21 cells of the seven by three grid.
  EXPECT_EQ(list->pages()[0]->deleteBtn()->frame(), QRectF(6 * w + 15, 2 * h + 15, w, h));
  // One emoji: the delete key takes the second cell of the first row.
  EXPECT_EQ(list->pages()[2]->deleteBtn()->frame(), QRectF(w + 15, 15, w, h));
}

TEST_F(OldEmojiBoardTest, GifPagesHoldTenInFiveByTwoWithoutDeleteKey) {
  makeList()->setGifemotions(gifs(13));
  ui.layout();
  ASSERT_EQ(list->pages().size(), 2u);
  NoxEmotionPageView* page = list->pages()[0];
  EXPECT_EQ(page->deleteBtn(), nullptr);
  ASSERT_EQ(page->emotionButtons().size(), 10u);
  EXPECT_EQ(list->pages()[1]->emotionButtons().size(), 3u);
  // The same 345 by 140 points are shared by five columns and two rows here, giving cells of 69 by
  // 70. The tenth face, in the last column of the second row, starts at (291, 85).
  const double w = (375.0 - 30) / 5, h = (170.0 - 30) / 2;
  EXPECT_EQ(page->emotionButtons()[9]->frame(), QRectF(4 * w + 15, h + 15, w, h));
  // A GIF face without a code plays its frames on the main queue's clock, over the button.
  platform::ImageView* face = page->emotionButtons()[0]->animatedImageView();
  ASSERT_NE(face, nullptr);
  EXPECT_GT(face->animationImages().size(), 1u);
  EXPECT_TRUE(face->isAnimating());
  // The animation lies over the button, so it has to let touches through or the face could not be
  // tapped.
  EXPECT_FALSE(face->isUserInteractionEnabled());
  // The button has no still picture of its own, which would otherwise show beneath the moving one.
  EXPECT_TRUE(page->emotionButtons()[0]->imageForState(platform::kControlStateNormal).isNull());
  EXPECT_TRUE(page->emotionButtons()[0]->bounds().contains(face->frame()));
}

TEST_F(OldEmojiBoardTest, EmptyCatalogueGivesNoPage) {
  // The list is filled first so that the empty catalogue has two pages to clear away; an untouched
  // list would prove nothing.
  makeList()->setEmotions(still(25));
  list->setEmotions({});
  ui.layout();
  EXPECT_TRUE(list->pages().empty());
  EXPECT_EQ(list->pageControl()->numberOfPages(), 0);
  EXPECT_EQ(list->scrollView()->contentSize(), QSizeF(0, 0));
}

TEST_F(OldEmojiBoardTest, FaceIsTheCodesCharacterElseThePicture) {
  struct Case {
    YodEmotion record;
    QString title;
    bool image;
    bool animated = false;
  };
  // A valid character code comes first, even for a GIF: "1F646" gives a title and no animation.
  // Without a code the name decides, giving a picture or an animation, and an empty or unknown
  // name gives a blank key. "ZZZZ" is not a hexadecimal number and also leaves the key blank.
  const Case cases[] = {
      {{"[微笑]", "001", "1F642", "png"}, QString::fromUcs4(U"\U0001F642", 1), false},
      {{"[微笑]", "001", "", "png"}, "", true},
      {{"", "009", "", "png"}, "", false},
      {{"[不存在]", "009", "", "png"}, "", false},
      {{"[好的]", "g01", "", "gif"}, "", false, true},
      {{"[好的]", "g01", "1F646", "gif"}, QString::fromUcs4(U"\U0001F646", 1), false},
      {{"[x]", "x", "ZZZZ", "png"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.face_name + "/" + c.record.code);
    // A fresh button for each case, so no title or picture from the case before can be mistaken
    // for this one's.
    NoxEmotionButton b;
    b.setEmotion(std::make_shared<YodEmotion>(c.record));
    EXPECT_EQ(b.titleForState(platform::kControlStateNormal), c.title);
    EXPECT_EQ(!b.imageForState(platform::kControlStateNormal).isNull(), c.image);
    EXPECT_EQ(b.animatedImageView() != nullptr, c.animated);
  }
}

TEST_F(OldEmojiBoardTest, BoardStartsOnTheCustomTabAboveTheTabRow) {
  makeBoard();
  NoxChatBoxMenuView* menu = board->menuView();
  // The tab row takes the bottom 36 of the board's 216 points and the list gets the 180 above it.
  EXPECT_EQ(menu->frame(), QRectF(0, 180, 375, 36));
  ASSERT_NE(board->showingListView(), nullptr);
  EXPECT_EQ(board->showingListView(), board->custumListView());
  EXPECT_EQ(board->showingListView()->frame(), QRectF(0, 0, 375, 180));
  const auto faces = NoxFaceManager::customEmotion();
  ASSERT_TRUE(faces);
  // Division rounded up: 40 faces give 59 / 20 = 2 pages, and 41 give 60 / 20 = 3.
  EXPECT_EQ(board->custumListView()->pages().size(), (faces->size() + 19) / 20);
  ASSERT_NE(menu->selectedBtn(), nullptr);
  EXPECT_EQ(menu->selectedBtn()->tag(), NoxChatBoxMenuView::kTagCustom);
  EXPECT_TRUE(menu->selectedBtn()->isSelected());
  EXPECT_EQ(menu->scrollView()->frame(), QRectF(0, 0, 315, 36));
  // The send key keeps the right-hand 60 points to itself, outside the scrolling tabs, which get
  // the remaining 315.
  EXPECT_EQ(menu->sendBtn()->frame(), QRectF(315, 0, 60, 36));
  EXPECT_EQ(menu->selectedBtn()->frame(), QRectF(0, 0, 60, 36));
  EXPECT_EQ(menu->sendBtn()->titleForState(platform::kControlStateNormal), "发送");
}

TEST_F(OldEmojiBoardTest, TapsPostSelectDeleteAndSend) {
  // The observers are in place before the first tap, because a notification posted earlier would
  // be missed.
  EmotionNotices rec;
  makeBoard();
  NoxEmotionPageView* page = board->custumListView()->pages()[0];
  const auto faces = NoxFaceManager::customEmotion();
  tapView(page->emotionButtons()[0]);
  // The ninth face is the second one in the second row of seven, so a mix-up of rows and columns
  // would yield another name.
  tapView(page->emotionButtons()[8]);
  tapView(page->deleteBtn());
  tapView(board->menuView()->sendBtn());
  const std::vector<std::string> expected = {(*faces)[0]->face_name, (*faces)[8]->face_name};
  EXPECT_EQ(rec.selected, expected);
  EXPECT_EQ(rec.deletes, 1);
  EXPECT_EQ(rec.sends, 1);
}

TEST_F(OldEmojiBoardTest, DraggingHalfAPageMovesTheIndicator) {
  makeBoard();
  NoxEmotionListView* l = board->showingListView();
  ASSERT_GE(l->pages().size(), 2u);
  // Half a page is 187.5 points. The offsets 186 and 188 lie on either side of it, so the
  // indicator must change between them and not only when a page is reached.
  l->scrollView()->setContentOffset(QPointF(186, 0));
  EXPECT_EQ(l->pageControl()->currentPage(), 0);
  l->scrollView()->setContentOffset(QPointF(188, 0));
  EXPECT_EQ(l->pageControl()->currentPage(), 1);
  l->scrollView()->setContentOffset(QPointF(0, 0));
  // The offset was put back to 0 just before, so the drag starts from the first page. Its height
  // of 580 lies within the list, which spans 500 to 680.
  ui.drag(QPointF(330, 580), QPointF(40, 580), 10);
  ui.advance(std::chrono::seconds(2));
  EXPECT_EQ(l->scrollView()->contentOffset().x(), 375);
  EXPECT_EQ(l->pageControl()->currentPage(), 1);
  // A tap on the second page still reaches the center.
  EmotionNotices rec;
  tapView(l->pages()[1]->emotionButtons()[0]);
  ASSERT_EQ(rec.selected.size(), 1u);
  // The second page starts with the record at index 20, right after the twenty of the first.
  EXPECT_EQ(rec.selected[0], (*NoxFaceManager::customEmotion())[20]->face_name);
}

TEST_F(OldEmojiBoardTest, SwitchingTabsSwapsTheListAndKeepsEachOne) {
  makeBoard();
  NoxChatBoxMenuView* menu = board->menuView();
  NoxEmotionListView* custom = board->showingListView();
  NoxEmotionMenuButton* stillTab = menu->setupBtn("Emoji", NoxChatBoxMenuView::kTagEmoji);
  NoxEmotionMenuButton* gifTab = menu->setupBtn("Gif", NoxChatBoxMenuView::kTagGif);
  ui.layout();
  // The new tabs line up after the custom one, 60 points apart, which shows that the row held a
  // single tab until now.
  EXPECT_EQ(stillTab->frame(), QRectF(60, 0, 60, 36));
  EXPECT_EQ(gifTab->frame(), QRectF(120, 0, 60, 36));

  tapView(stillTab);
  EXPECT_EQ(menu->selectedBtn(), stillTab);
  EXPECT_FALSE(menu->selectedBtn() == nullptr || !stillTab->isSelected());
  EXPECT_EQ(board->showingListView(), board->emojiListView());
  // The list is taken out of the board's view tree but not destroyed: the same pointer is used
  // again further down, when its tab is chosen once more.
  EXPECT_EQ(custom->superview(), nullptr);
  // The newly shown list gets its frame in the layout pass, so its frame is checked only after
  // this.
  ui.layout();
  EXPECT_EQ(board->showingListView()->frame(), QRectF(0, 0, 375, 180));

  tapView(gifTab);
  EXPECT_EQ(board->showingListView(), board->gifListView());
  ASSERT_FALSE(board->gifListView()->pages().empty());
  EXPECT_EQ(board->gifListView()->pages()[0]->deleteBtn(), nullptr);

  // The first child of the tab row is the custom tab, the one present from the start. Going back
  // must show the very same list, not a new one.
  tapView(menu->scrollView()->subviews().front());
  EXPECT_EQ(board->showingListView(), custom);
  EXPECT_EQ(custom->superview(), board);
  EXPECT_FALSE(stillTab->isSelected());
  EXPECT_FALSE(gifTab->isSelected());
}

// Distinct colours the window shows over view: a drawn face has many, an empty key one or two.
int oldBoardColoursOver(const QImage& shot, const platform::View& view) {
  // The screenshot is measured in pixels and the view in points, so the edges are scaled before
  // the pixels are walked.
  const double scale = platform::ScreenProfile::main().scale();
  const QRectF r = view.convertRectTo(view.bounds(), nullptr);
  QSet<QRgb> colours;
  for (int y = static_cast<int>(r.top() * scale); y < static_cast<int>(r.bottom() * scale); ++y) {
    for (int x = static_cast<int>(r.left() * scale); x < static_cast<int>(r.right() * scale); ++x) {
      // Parts of the view that fall outside the picture are skipped, so a view partly off screen
      // counts only what is shown.
      if (shot.valid(x, y)) colours.insert(shot.pixel(x, y));
    }
  }
  return static_cast<int>(colours.size());
}

TEST_F(OldEmojiBoardTest, Screenshot) {
  ui.root().setBackgroundColor(Qt::white);
  // The board then spans 562 to 778, which keeps all of it inside an 812-point window.
  makeBoard(QRectF(0, 812 - 216 - 34, 375, 216));
  // The first page shows twenty faces and the delete key, each drawn in its cell.
  const QImage shot = ui.render();
  NoxEmotionPageView* page = board->custumListView()->pages()[0];
  ASSERT_EQ(page->emotionButtons().size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_GT(oldBoardColoursOver(shot, *page->emotionButtons()[i]), 8) << i;
  }
  ASSERT_NE(page->deleteBtn(), nullptr);
  // The bar is lower than for the faces, as the key may be drawn with few colours; more than two
  // still tells it from an empty cell.
  EXPECT_GT(oldBoardColoursOver(shot, *page->deleteBtn()), 2);
  EXPECT_TRUE(ui.saveScreenshot("input", "old-emoji-board"));
}

TEST_F(OldEmojiBoardTest, GifScreenshot) {
  ui.root().setBackgroundColor(Qt::white);
  // Ten records fill exactly one GIF page, so every cell of it can be checked in one picture.
  makeList(QRectF(0, 812 - 180 - 34, 375, 180))->setGifemotions(gifs(10));
  ui.layout();
  // The clock is moved on a little before the picture is taken, because the faces are drawn by a
  // running animation.
  ui.advance(std::chrono::milliseconds(50));
  // Ten animated faces, each drawn on its key.
  const QImage shot = ui.render();
  NoxEmotionPageView* page = list->pages()[0];
  ASSERT_EQ(page->emotionButtons().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_GT(oldBoardColoursOver(shot, *page->emotionButtons()[i]), 8) << i;
  }
  EXPECT_TRUE(ui.saveScreenshot("input", "old-emoji-gif-page"));
}

}  // namespace
}  // namespace ovra
