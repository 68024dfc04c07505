// The quick-entry row: pill geometry from the title widths, scrolling content, and a tap on a
// pill reporting its index to the row's delegate.
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarFunctionView.h"

#include <gtest/gtest.h>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBarItemView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

class RecordingRowDelegate : public NoxChatBarFunctionViewDelegate {
 public:
  void NoxChatBarFunctionViewDidSelect(int index) override { indexes.push_back(index); }
  std::vector<int> indexes;
};

// Makes new pills on each call because the row takes them over by unique_ptr and they cannot be
// used twice.
std::vector<std::unique_ptr<NoxChatBarItemView>> pills(const std::vector<QString>& titles) {
  std::vector<std::unique_ptr<NoxChatBarItemView>> out;
  for (const QString& t : titles) {
    auto pill = std::make_unique<NoxChatBarItemView>();
    pill->setModel(NoxChatBarItemModel{t.toStdString()});
    out.push_back(std::move(pill));
  }
  return out;
}

class QuickEntryRowTest : public ::testing::Test {
 protected:
  NoxChatBarFunctionView* makeRow(const std::vector<QString>& titles, double y = 300) {
    // The root view owns the row; the fixture keeps only the plain pointer for later checks.
    row = ui.root().addSubview(std::make_unique<NoxChatBarFunctionView>(QRectF(0, y, 375, 37)));
    row->setDelegate(&delegate);
    row->addBarItemView(pills(titles));
    ui.layout();
    return row;
  }
  // Keeps only the pills, in subview order, so other children of the scroll view cannot upset the
  // counts and indexes.
  std::vector<platform::View*> shownPills() {
    std::vector<platform::View*> out;
    for (platform::View* v : row->scrollView()->subviews()) {
      if (dynamic_cast<NoxChatBarItemView*>(v)) out.push_back(v);
    }
    return out;
  }
  test::UiTestDriver ui;
  RecordingRowDelegate delegate;
  NoxChatBarFunctionView* row = nullptr;
};

TEST_F(QuickEntryRowTest, PillsAreTitlePlus24WideEightApartFrom16) {
  // Ideographs of the 12-point pill font are 12 wide: titles of widths 24, 36 and 48.
  ASSERT_EQ(NoxChatBarFunctionView::textContentWidth("常见"), 24);
  makeRow({"常见", "常见问", "常见问题"});
  const auto shown = shownPills();
  ASSERT_EQ(shown.size(), 3u);
  // Each pill starts 8 after the end of the one before: 16 + 48 + 8 = 72, then 72 + 60 + 8 = 140.
  // The last ends at 212 and the content at 232, 20 further on. A content height of 0 leaves
  // nothing to scroll vertically.
  EXPECT_EQ(shown[0]->frame(), QRectF(16, 8, 48, 25));
  EXPECT_EQ(shown[1]->frame(), QRectF(72, 8, 60, 25));
  EXPECT_EQ(shown[2]->frame(), QRectF(140, 8, 72, 25));
  EXPECT_EQ(row->scrollView()->contentSize(), QSizeF(232, 0));
  EXPECT_EQ(row->scrollView()->frame(), row->bounds());
  EXPECT_EQ(shown[1]->tag(), 1);
}

TEST_F(QuickEntryRowTest, TappingThePillsReportsTheirIndexes) {
  makeRow({"常见问题", "人工客服", "订单"});
  const auto shown = shownPills();
  ui.tap(test::centreInWindow(shown[1]));
  ui.advance(std::chrono::milliseconds(400));
  // Taps 3 points in from the corner and not the middle, so the pill has to react over its area
  // and not just on its title.
  ui.tap(shown[2]->convertPointTo(QPointF(3, 3), nullptr));
  EXPECT_EQ(delegate.indexes, (std::vector<int>{1, 2}));
}

TEST_F(QuickEntryRowTest, AWideTitleMakesTheRowScrollAndNoItemsLeaveItEmpty) {
  // Forty ideographs at 12 each are 480 wide, so with 24 of padding the pill is 504, well past the
  // 375 of the row.
  const QString wide(40, QChar(u'长'));
  makeRow({wide});
  const auto shown = shownPills();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->frame().width(), NoxChatBarFunctionView::textContentWidth(wide) + 24);
  EXPECT_GT(row->scrollView()->contentSize().width(), 375);
  // A new list replaces the old pills, and an empty one removes them all. The content width falls
  // to 28, which is the 16 at the left plus 12.
  row->addBarItemView({});
  EXPECT_TRUE(shownPills().empty());
  EXPECT_EQ(row->scrollView()->contentSize(), QSizeF(28, 0));
}

TEST_F(QuickEntryRowTest, Screen) {
  ui.root().setBackgroundColor(QColor(245, 245, 245));
  // The row on top of an input bar with quick entries, above the home indicator.
  auto bar = std::make_unique<platform::View>(QRectF(0, 812 - 34 - 93, 375, 93 + 34));
  bar->setBackgroundColor(Qt::white);
  ui.root().addSubview(std::move(bar));
  const std::vector<QString> titles = {"常见问题", "人工客服", "订单查询", "退换货政策",
                                       "联系我们"};
  makeRow(titles, 812 - 34 - 93);
  // The first four pills show whole, each with its own title; the fifth runs off the edge.
  const auto shown = shownPills();
  ASSERT_EQ(shown.size(), titles.size());
  const QRectF window(0, 0, 375, 812);
  // Titles of 48, 48, 48, 60 and 48 put the fourth pill at 256 to 340 and the fifth at 348 to 420,
  // so only the fifth crosses the edge at 375.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto* pill = dynamic_cast<NoxChatBarItemView*>(shown[i]);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->contentLabel()->text(), titles[i]);
    const QRectF at = pill->convertRectTo(pill->bounds(), nullptr);
    EXPECT_EQ(window.contains(at), i < 4) << titles[i].toStdString();
    if (i < 4) {
      // The touch may land on a view inside the pill, such as its label, so descendants count as
      // well.
      platform::View* hit = ui.viewAt(at.center());
      EXPECT_TRUE(hit && (hit == pill || hit->isDescendantOfView(pill)))
          << "nothing covers " << titles[i].toStdString();
    }
  }
  EXPECT_TRUE(ui.saveScreenshot("input", "quick-entries"));
}

}  // namespace
}  // namespace ovra
