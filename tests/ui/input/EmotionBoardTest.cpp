// The emoji board: grid geometry with its defaults, taps through real hit testing to the
// board's delegate, fading under the floating buttons, layer reuse and narrow grids.
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cmath>

#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardViewDelegate.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionVerticalScrollView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::Image;

// Stands in for the input area: it keeps what the board reports, in order, so tests can check both
// which emoji arrived and how many times. Identifiers are stored rather than references to the
// emotion.
class RecordingBoardDelegate : public QEmotionBoardViewDelegate {
 public:
  void emotionViewDidSelectEmotion(QEmotionBoardView&, const QEmotion& e, int index) override {
    selected.emplace_back(e.identifier, index);
  }
  void emotionViewDidSelectDeleteButton(QEmotionBoardView&) override { ++deletes; }
  void emotionViewDidSelectSendButton(QEmotionBoardView&) override { ++sends; }
  std::vector<std::pair<QString, int>> selected;
  int deletes = 0;
  int sends = 0;
};

// The live catalogue as the input-area controller hands it to the board.
QEmotion::List catalogueItems() {
  QEmotion::List list;
  // Without a catalogue the list stays empty, and the tests' minimum sizes then fail before any
  // layer is indexed.
  if (const auto faces = NoxFaceManager::customEmotion()) {
    for (const auto& face : *faces) {
      const QString id = QString::fromStdString(face->face_name);
      auto e = QEmotion::emotionWithIdentifier(id, id);
      e->image = Image::named("OvraClient.bundle/" + id);
      list.push_back(e);
    }
  }
  return list;
}

// Identifiers are the prefix plus the index, so they are unique within a list, while the second
// argument is the same for all. Hues step by 37 degrees and wrap at 360 (index 10 gets 370 - 360 =
// 10), which keeps neighbours apart in colour.
QEmotion::List numbered(int count, const QString& prefix) {
  QEmotion::List list;
  for (int i = 0; i < count; ++i) {
    auto e = QEmotion::emotionWithIdentifier(prefix + QString::number(i), prefix);
    e->image = Image::filled(QColor::fromHsv((i * 37) % 360, 160, 230), QSizeF(34, 34));
    list.push_back(e);
  }
  return list;
}

// Tests call makeBoard() first, since page() and tapEmotion() go through board. Taps are sent as
// window points and come back through the recording delegate, so hit testing, layout and reporting
// are all covered together.
class EmotionBoardTest : public ::testing::Test {
 protected:
  // A board clear of the safe areas, so no inset changes the numbers.
  QEmotionBoardView* makeBoard(const QEmotion::List& emotions, QRectF frame = {0, 200, 375, 258}) {
    // The root owns the board; the pointer kept here is borrowed and goes stale if the board is
    // removed.
    board = ui.root().addSubview(std::make_unique<QEmotionBoardView>(frame));
    board->setDelegate(&delegate);
    board->setEmotions(emotions);
    ui.layout();
    return board;
  }
  UIEmotionPageView& page() { return *board->verticalScrollView()->pageView(); }
  // A point of the page in window coordinates.
  QPointF onScreen(const QPointF& pagePoint) { return page().convertPointTo(pagePoint, nullptr); }
  // Aims at the middle of the laid-out picture, so the emotions must have been laid out, and the
  // target follows any scrolling.
  void tapEmotion(std::size_t i) { ui.tap(onScreen(page().emotionLayers()[i].frame.center())); }

  test::UiTestDriver ui;
  RecordingBoardDelegate delegate;
  QEmotionBoardView* board = nullptr;
};

TEST_F(EmotionBoardTest, DefaultsGiveSevenARowWithRectsMeetingEdgeToEdge) {
  makeBoard(catalogueItems());
  ASSERT_GE(page().emotions().size(), 15u);
  const auto& layers = page().emotionLayers();
  const auto& rects = page().emotionHittingRects();
  // Between the 18-point paddings 339 points remain. Seven emojis with the least spacing need 7 *
  // 34 + 6 * 16 = 334, eight would need 384. The 101 points left beside the seven pictures are
  // shared by six gaps, about 16.83 each.
  const double hGap = 101.0 / 6;
  EXPECT_EQ(layers[0].frame, QRectF(18, 18, 34, 34));
  EXPECT_NEAR(layers[1].frame.x(), 18 + 34 + hGap, 1e-9);
  EXPECT_NEAR(layers[6].frame.right(), 375 - 18, 1e-9);
  // Rows are 34 + 16 = 50 apart, hence 18, 68 and 118.
  EXPECT_EQ(layers[7].frame.topLeft(), QPointF(18, 68));
  EXPECT_EQ(layers[14].frame.y(), 118);
  // Each tap rect grows by half a gap on every side, so neighbours share an edge and no point
  // between two emojis is dead. The last of a row has no right neighbour, hence the modulo.
  for (std::size_t i = 0; i + 1 < rects.size(); ++i) {
    if ((i + 1) % 7 != 0) {
      EXPECT_NEAR(rects[i].right(), rects[i + 1].left(), 1e-9) << i;
    }
    if (i + 7 < rects.size()) {
      EXPECT_NEAR(rects[i].bottom(), rects[i + 7].top(), 1e-9) << i;
    }
  }
  EXPECT_FALSE(layers[0].contents.isNull());
  EXPECT_EQ(board->sendButton()->frame(), QRectF(310, 211, 49, 38));
  EXPECT_EQ(board->deleteButton()->frame(), QRectF(258, 211, 44, 38));
  EXPECT_EQ(board->backgroundColor(), QColor(243, 246, 249));
  EXPECT_FALSE(board->deleteButton()->imageForState(platform::kControlStateNormal).isNull());
  // No view per emoji: the page holds its highlight and the one canvas they are drawn on.
  EXPECT_EQ(page().subviews().size(), 2u);
}

TEST_F(EmotionBoardTest, TapsReachTheDelegateOnceByTheirGrownRects) {
  makeBoard(numbered(21, "e"));
  struct Case {
    QPointF pagePoint;
    int index;
  };
  // The first picture spans 18 to 52 both ways. Half the column gap (8.42) carries its rect to x
  // 60.42 and half the row gap (8) to y 60, so x 60 still hits emoji 0 while y 60 already hits
  // emoji 7. The rect starts at about (9.58, 10), which takes in (11, 11) but not (3, 3).
  const Case cases[] = {
      {{35, 35}, 0},   {{18 + 34 + 8, 35}, 0},  // in the gap, on the left one's half
      {{30, 60}, 7},                            // the shared edge belongs to the lower neighbour
      {{30, 59.9}, 0}, {{11, 11}, 0},  // inside the grown rect, beyond the padding's corner
  };
  for (const Case& c : cases) {
    delegate.selected.clear();
    ui.tap(onScreen(c.pagePoint));
    // Exactly one report, also on a shared edge, where two rects touch.
    ASSERT_EQ(delegate.selected.size(), 1u) << c.pagePoint.x() << "," << c.pagePoint.y();
    EXPECT_EQ(delegate.selected[0].second, c.index);
    ui.advance(std::chrono::milliseconds(300));
  }
  delegate.selected.clear();
  ui.tap(onScreen({3, 3}));
  EXPECT_TRUE(delegate.selected.empty());
}

TEST_F(EmotionBoardTest, ATapFlashesTheHighlightUnderTheEmoji) {
  makeBoard(numbered(21, "e"));
  tapEmotion(8);
  platform::View* highlight = page().emotionSelectedBackgroundView();
  // The highlight fills the whole grown rect, not just the 34-point picture.
  EXPECT_EQ(highlight->frame(), page().emotionHittingRects()[8]);
  ui.advance(std::chrono::milliseconds(80));
  ui.drain();
  // The presentation value is what shows at this moment of the animation: full at 80 ms, gone by
  // 280 ms.
  EXPECT_NEAR(highlight->presentationAlpha(), 1.0, 0.05);
  ui.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(highlight->presentationAlpha(), 0.0);
}

TEST_F(EmotionBoardTest, OpacityPointTwoIsTappableAndBelowIsNot) {
  makeBoard(numbered(21, "e"));
  struct Case {
    double opacity;
    bool taken;
  };
  // The limit itself counts as tappable: 0.2 is taken, 0.19 is refused.
  for (const Case c : {Case{0.2, true}, Case{0.19, false}, Case{0.0, false}, Case{1.0, true}}) {
    delegate.selected.clear();
    page().setLayerOpacity(3, c.opacity);
    tapEmotion(3);
    EXPECT_EQ(delegate.selected.size(), c.taken ? 1u : 0u) << c.opacity;
    ui.advance(std::chrono::milliseconds(300));
  }
}

TEST_F(EmotionBoardTest, EmojisUnderTheButtonsFadeRowByRowAsTheGridScrolls) {
  makeBoard(numbered(41, "e"));
  // This reference is kept across the scrolls below, which change the opacities in place.
  const auto& layers = page().emotionLayers();
  // At rest, row 4 (y 218) lies below the buttons' top (211) in the columns from 4 on.
  EXPECT_EQ(layers[32].opacity, 0.0);
  EXPECT_EQ(layers[31].opacity, 1.0);  // column 3: left of the buttons
  EXPECT_EQ(layers[25].opacity, 1.0);  // row 3 reaches past the edge: clamped at 1
  delegate.selected.clear();
  // The centre of emoji 32 is at x 238.3, left of the delete button's 258, so the tap reaches the
  // page and it is the emoji's own opacity that refuses it.
  tapEmotion(32);
  EXPECT_TRUE(delegate.selected.empty());

  struct Case {
    double offset;
    double opacity;  // of emoji 32 (row 4, column 4)
  };
  // Opacity is the square of the share of the picture above the buttons' top. Scrolled by 20, row
  // 4 starts at 218 - 20 = 198, so 211 - 198 = 13 of its 34 points are clear: (13 / 34)² is about
  // 0.15. Scrolled by 30 it is 23 points, about 0.46.
  for (const Case c : {Case{20, std::pow(13.0 / 34, 2)}, Case{30, std::pow(23.0 / 34, 2)}}) {
    board->verticalScrollView()->setContentOffset(QPointF(0, c.offset));
    ui.drain();
    EXPECT_NEAR(layers[32].opacity, c.opacity, 1e-9) << c.offset;
    EXPECT_EQ(layers[39].opacity, 0.0);
    EXPECT_EQ(layers[28].opacity, 1.0);
  }
}

TEST_F(EmotionBoardTest, ReplacingThirtyByTwentyHidesTheLastTenLayers) {
  makeBoard(numbered(30, "a"));
  board->setEmotions(numbered(20, "b"));
  ui.layout();
  const auto& layers = page().emotionLayers();
  // Layers are kept for reuse and never dropped here, so the layer count can exceed the emotion
  // count. The tap rects do shrink to 20, which makes them the count to go by.
  ASSERT_EQ(layers.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(layers[i].hidden, i >= 20) << i;
  EXPECT_EQ(page().emotionHittingRects().size(), 20u);
  EXPECT_EQ(layers[5].contents.pixels().pixelColor(0, 0),
            page().emotions()[5]->image.pixels().pixelColor(0, 0));
}

TEST_F(EmotionBoardTest, AnEqualListLaysNothingOutAgain) {
  makeBoard(numbered(10, "a"));
  // The list is built afresh with the same contents, so equality cannot depend on being handed the
  // same list. The eleventh entry then marks the page, and no layout runs before the flag is read.
  page().setEmotions(numbered(10, "a"));
  EXPECT_FALSE(page().needsLayoutEmotions());
  page().setEmotions(numbered(11, "a"));
  EXPECT_TRUE(page().needsLayoutEmotions());
}

TEST_F(EmotionBoardTest, ASecondEmojiWithTheFirstOnesIdentifierReportsTheFirstIndex) {
  QEmotion::List list = numbered(5, "a");
  list.push_back(QEmotion::emotionWithIdentifier("a1", "dup"));
  makeBoard(list);
  // The tapped layer is number 5, but the reported index is looked up by identifier and the first
  // match wins, giving 1. Identifiers must be unique for the index to name the tapped emoji.
  tapEmotion(5);
  ASSERT_EQ(delegate.selected.size(), 1u);
  EXPECT_EQ(delegate.selected[0], std::make_pair(QString("a1"), 1));
}

TEST_F(EmotionBoardTest, NarrowAndShortGridsStayDefinedAndTappable) {
  struct Case {
    double width;
    int count;
    int perRow;
  };
  // Less the 36 points of padding, a width of 100 leaves 64: room for one emoji, as two need 84. A
  // width of 60 leaves 24, less than one emoji, so none fit. The empty list still gets seven
  // columns, since the count plays no part in them.
  const Case cases[] = {{375, 5, 7}, {100, 3, 1}, {60, 3, 0}, {375, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The old board goes first so that it cannot take the taps meant for the next one; board is
    // not used again until makeBoard() sets it.
    if (board) board->removeFromSuperview();
    ui.drain();
    makeBoard(numbered(c.count, "n"), QRectF(0, 200, c.width, 258));
    const auto& rects = page().emotionHittingRects();
    const auto grid = page().gridFor(page().bounds().width(), page().bounds().height());
    EXPECT_EQ(grid.perRow, c.perRow);
    if (c.perRow == 0 || c.count == 0) {
      EXPECT_TRUE(rects.empty());
      for (const auto& layer : page().emotionLayers()) EXPECT_TRUE(layer.hidden);
      if (c.count == 0) {
        // With no rows the height is the top padding 18 plus the bottom 65 less one row spacing,
        // 67, and so stays positive.
        EXPECT_EQ(board->verticalScrollView()->contentSize().height(), 18 + 65 - 16);
      }
      continue;
    }
    ASSERT_EQ(rects.size(), static_cast<std::size_t>(c.count));
    if (c.perRow == 1) {
      EXPECT_EQ(grid.hGap, 16);  // one column keeps the least spacing
      EXPECT_EQ(page().emotionLayers()[1].frame.y(), 18 + 34 + 16);
    } else {
      EXPECT_EQ(grid.vGap, 16);  // one row keeps the row spacing
      EXPECT_EQ(rects[0].height(), 34 + 16);
    }
    delegate.selected.clear();
    tapEmotion(c.count - 1);
    ASSERT_EQ(delegate.selected.size(), 1u);
    EXPECT_EQ(delegate.selected[0].second, c.count - 1);
    ui.advance(std::chrono::milliseconds(300));
  }
}

TEST_F(EmotionBoardTest, TheFloatingButtonsReachTheirDelegateMethods) {
  makeBoard(numbered(41, "e"));
  // Both taps hit the button centres. Row 4 of the grid lies behind the buttons, so the empty
  // selection at the end shows that a button tap does not fall through to an emoji.
  ui.tap(board->sendButton()->convertPointTo(QPointF(24, 19), nullptr));
  ui.tap(board->deleteButton()->convertPointTo(QPointF(22, 19), nullptr));
  EXPECT_EQ(delegate.sends, 1);
  EXPECT_EQ(delegate.deletes, 1);
  EXPECT_TRUE(delegate.selected.empty());
}

TEST_F(EmotionBoardTest, SettingsGivenBeforeTheFirstAppearanceKeepTheirValues) {
  auto standalone = std::make_unique<QEmotionBoardView>(QRectF(0, 200, 375, 258));
  // Set while the board is in no window: joining one must not put the defaults back over these
  // values. The spacing, never set, still ends up at its default of 16.
  standalone->setEmotionSize(QSizeF(40, 40));
  standalone->setSendButtonBackgroundColor(Qt::red);
  board = ui.root().addSubview(std::move(standalone));
  board->setEmotions(numbered(3, "s"));
  ui.layout();
  EXPECT_EQ(page().emotionLayers()[0].frame.size(), QSizeF(40, 40));
  EXPECT_EQ(board->sendButton()->backgroundColor(), QColor(Qt::red));
  EXPECT_EQ(board->emotionVerticalSpacing(), 16);
}

// Distinct colours the window shows in rect (window points): a drawn emoji has many, an
// empty cell one or two.
int emojiBoardColoursIn(const QImage& shot, const QRectF& rect) {
  // Rects are in points and the image is in pixels, so the edges are scaled before the walk.
  // Pixels outside the image are skipped, so a rect partly off the window is counted by its
  // visible part.
  const double scale = platform::ScreenProfile::main().scale();
  QSet<QRgb> colours;
  for (int y = static_cast<int>(rect.top() * scale); y < static_cast<int>(rect.bottom() * scale);
       ++y) {
    for (int x = static_cast<int>(rect.left() * scale); x < static_cast<int>(rect.right() * scale);
         ++x) {
      if (shot.valid(x, y)) colours.insert(shot.pixel(x, y));
    }
  }
  return static_cast<int>(colours.size());
}

// Screens: the board at the bottom of a window, as under the input bar.
class EmotionBoardScreens : public EmotionBoardTest {
 protected:
  void SetUp() override {
    ui.root().setBackgroundColor(QColor(245, 245, 245));
    makeBoard(catalogueItems(), QRectF(0, 812 - 258, 375, 258));
  }
};

TEST_F(EmotionBoardScreens, Board) {
  // The first three rows of the catalogue are drawn, each emoji in its own cell.
  const QImage shot = ui.render();
  const auto& layers = page().emotionLayers();
  // Three rows of seven; guards the indexing in the loop.
  ASSERT_GE(layers.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) {
    EXPECT_GT(emojiBoardColoursIn(shot, page().convertRectTo(layers[i].frame, nullptr)), 8) << i;
  }
  EXPECT_TRUE(ui.saveScreenshot("input", "emoji-board"));
}

TEST_F(EmotionBoardScreens, Faded) {
  board->verticalScrollView()->setContentOffset(QPointF(0, 40));
  ui.layout();
  // What lies under the floating buttons is faded (and takes no tap); the rest is whole.
  const QRectF buttons = board->sendButton()->frame().united(board->deleteButton()->frame());
  int faded = 0;
  for (const auto& layer : page().emotionLayers()) {
    if (layer.hidden) continue;
    const QRectF shown = page().convertRectTo(layer.frame, board);
    if (shown.bottom() > buttons.top() && shown.right() > buttons.left()) {
      EXPECT_LT(layer.opacity, 1.0) << shown.x() << "," << shown.y();
      // Pictures beside the buttons but left of them are not checked: the fade already starts in
      // column 4, whose picture ends just short of the delete button.
      ++faded;
    } else if (shown.bottom() <= buttons.top()) {
      EXPECT_EQ(layer.opacity, 1.0) << shown.x() << "," << shown.y();
    }
  }
  // Without this the loop could pass having met no emoji under the buttons.
  EXPECT_GT(faded, 0);
  EXPECT_TRUE(ui.saveScreenshot("input", "emoji-faded"));
}

TEST_F(EmotionBoardScreens, Highlight) {
  // Taken before the tap, as the reference for the darkening measured below.
  const QImage before = ui.render();
  tapEmotion(9);
  ui.advance(std::chrono::milliseconds(80));
  ui.drain();
  ASSERT_EQ(delegate.selected.size(), 1u);
  // The highlight is drawn under the tapped emoji: beside the picture the board shows darker.
  platform::View* highlight = page().emotionSelectedBackgroundView();
  ASSERT_NEAR(highlight->presentationAlpha(), 1.0, 0.05);
  const QRectF at = highlight->convertRectTo(highlight->bounds(), nullptr);
  const double scale = platform::ScreenProfile::main().scale();
  // Three points in from the highlight's left edge lies within the half gap of about 8.4 beside
  // the picture, so only the highlight and the board's background colour this pixel.
  const QPoint beside(static_cast<int>((at.left() + 3) * scale),
                      static_cast<int>(at.center().y() * scale));
  const QColor was = before.pixelColor(beside);
  const QColor now = ui.render().pixelColor(beside);
  // A black layer of opacity a leaves 1 - a of what lies beneath: at 0.1, for instance, a red of
  // 243 would drop to about 219. The tolerance of 3 takes up rounding and an animation not quite
  // at full.
  const double shade = 1 - highlight->backgroundColor().alphaF();
  EXPECT_NEAR(now.red(), was.red() * shade, 3);
  EXPECT_NEAR(now.green(), was.green() * shade, 3);
  EXPECT_NEAR(now.blue(), was.blue() * shade, 3);
  EXPECT_TRUE(ui.saveScreenshot("input", "emoji-highlight"));
}

}  // namespace
}  // namespace ovra
