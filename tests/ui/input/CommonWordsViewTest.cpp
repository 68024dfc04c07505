// The phrase picker: the built-in phrases, a given list replacing them, row layout and
// wrapping, selection and close callbacks through real taps, and an empty list.
#include "OvraClientKit/Chat/View/chatBox/CommonWordsView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/chatBox/CommonWordsCell.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::IndexPath;

// Each test gets a fresh fixture, so picker is null until show() has run, and row() can only be
// used after that.
class CommonWordsViewTest : public ::testing::Test {
 protected:
  CommonWordsView* show() {
    // Laid out as the alert lays it, over a dimmed screen: the screen's width, the picker's
    // own height.
    auto dim = std::make_unique<platform::View>(ui.root().bounds());
    dim->setBackgroundColor(QColor(0, 0, 0, 102));
    ui.root().addSubview(std::move(dim));
    auto view = std::make_unique<CommonWordsView>(QRectF(0, 0, 375, 444));
    // The height is asked of the view, then the frame is set from it: at 444 the picker's top
    // lands at (812 - 444) / 2 = 184.
    const double height = view->alertHeight();
    view->setFrame(QRectF(0, (812 - height) / 2, 375, height));
    // The root takes ownership, so picker is only a borrowed pointer into the view tree.
    picker = ui.root().addSubview(std::move(view));
    ui.layout();
    return picker;
  }
  // The cast gives null when there is no such cell or it is of another type, so callers ask only
  // for rows on screen. At 80 points a row, the 400-point table shows rows 0 to 4 at rest.
  CommonWordsCell* row(int i) {
    return dynamic_cast<CommonWordsCell*>(
        picker->tableView()->cellForRowAtIndexPath(IndexPath{0, i}));
  }
  test::UiTestDriver ui;
  CommonWordsView* picker = nullptr;
};

TEST_F(CommonWordsViewTest, ListsTheBuiltInPhrasesUnderItsTitle) {
  show();
  EXPECT_EQ(picker->alertHeight(), 444);
  EXPECT_EQ(picker->backgroundColor(), QColor(244, 244, 244));
  // Stops the test before the indexing below could run past the end; 18 is the last valid index.
  ASSERT_EQ(CommonWordsView::builtInPhrases().size(), 19u);
  // The two trailing spaces belong to the phrase.
  EXPECT_EQ(CommonWordsView::builtInPhrases()[12], "正在为您的爱车更换后制动盘  ");
  EXPECT_EQ(CommonWordsView::builtInPhrases()[15],
            "已为您的爱车调整完胎压，DRAVO标准胎压前轮（  ）Bar，后轮（  ）Bar");
  EXPECT_EQ(CommonWordsView::builtInPhrases()[18],
            "经过我们使用专用工具测量后，您的车辆目前，前轮胎纹深度,左(  )mm,右(  )mm,后轮胎纹深度 "
            "左(  )mm.右(  )mm");
  EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 19);
  EXPECT_EQ(picker->topLabel()->text(), "选择常用语");
  EXPECT_EQ(picker->topLabel()->frame(), QRectF(20, 0, 325, 44));
  EXPECT_EQ(picker->topCloseBtn()->frame(), QRectF(335, 12, 20, 20));
  EXPECT_EQ(picker->tableView()->frame(), QRectF(0, 44, 375, 400));
  EXPECT_EQ(picker->tableView()->rectForRowAtIndexPath(IndexPath{0, 0}).height(), 80);
  EXPECT_EQ(row(0)->foodNmaeLabel()->text(), "您的爱车已经开工");
  EXPECT_EQ(row(0)->foodNmaeLabel()->numberOfLines(), 0);
  EXPECT_FALSE(picker->topCloseBtn()->currentImage().isNull());
}

TEST_F(CommonWordsViewTest, GivenPhrasesReplaceTheBuiltInOnesAndAbsentOnesAreEmpty) {
  show();
  // An absent phrase still takes a row, so the later ones keep their positions: three entries give
  // three rows, the middle one blank.
  picker->setupCommonWords({std::string("马上到"), std::nullopt, std::string("稍等")});
  ui.layout();
  ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(row(0)->foodNmaeLabel()->text(), "马上到");
  EXPECT_EQ(row(1)->foodNmaeLabel()->text(), "");
  EXPECT_EQ(row(2)->item()->foodName, "稍等");
  // An empty list is a list like any other: it leaves no rows and does not bring the built-in
  // phrases back.
  picker->setupCommonWords({});
  ui.layout();
  EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(ui.saveScreenshot("input", "common-words-empty"));
}

TEST_F(CommonWordsViewTest, TappedRowReportsItsPhraseAndCloseButtonItsClosing) {
  show();
  std::vector<std::string> chosen;
  int closed = 0;
  // Without callbacks taps do nothing.
  ui.tap(test::centreInWindow(row(1)));
  ui.advance(test::UiTestDriver::kNextTapDelay);
  // Both callbacks hold references to this test's locals, so no tap may follow once the body has
  // ended.
  picker->setCallbackForSelected([&](const std::string& phrase) { chosen.push_back(phrase); });
  picker->setCallbackForClosed([&] { ++closed; });
  ui.tap(test::centreInWindow(row(1)));
  ui.advance(test::UiTestDriver::kNextTapDelay);
  // One entry only: the tap made before the callback was set is not delivered late.
  EXPECT_EQ(chosen, std::vector<std::string>{"正在为您的爱车排放机油"});
  // The row is deselected again after the tap, so the same phrase can be picked twice running.
  EXPECT_FALSE(picker->tableView()->indexPathForSelectedRow().has_value());
  ui.tap(test::centreInWindow(picker->topCloseBtn()));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(CommonWordsViewTest, LongPhrasesWrapWithinTheRow) {
  show();
  ui.layout();
  auto* label = row(4)->foodNmaeLabel();
  EXPECT_EQ(label->frame().x(), 20);
  // The row keeps 20 points free on either side of the text, which leaves at most 335.
  EXPECT_LE(label->preferredMaxLayoutWidth(), 375 - 40);
  EXPECT_GT(label->preferredMaxLayoutWidth(), 0);
  // Both phrases are measured at the same width, so a greater height can only come from more
  // lines.
  EXPECT_GT(label->sizeThatFits(QSizeF(label->frame().width(), 0)).height(),
            row(0)->foodNmaeLabel()->sizeThatFits(QSizeF(label->frame().width(), 0)).height());
  EXPECT_TRUE(ui.saveScreenshot("input", "common-words"));
}

}  // namespace
}  // namespace ovra
