// The segment control through real taps: tab placement, last tab selected after layout,
// scrolling of the strip, the delegate told before the marker moves.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "OvraClientKit/Base/MirpSegmentControl.h"
#include "OvraClientKit/Base/MirpSegmentControlDelegate.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Expected widths are measured at run time with the tabs' font, so the expectations hold whatever
// the exact glyph widths of the machine's font are.
double measured(const QString& title) {
  return kit::stringext::contentWidthWithFont(
      title.toStdString(), platform::FontAliases::shared().font("PingFangSC-Medium", 14), 20);
}

const std::vector<QColor> kColours = {QColor(102, 102, 102), QColor(51, 51, 51),
                                      QColor(60, 140, 255)};

// Notes each tapped index and where the marker stood during the call, which is how the tests tell
// whether the delegate hears of a tap before the marker moves.
class Recorder : public MirpSegmentControlDelegate {
 public:
  // Takes the address of the fixture's pointer, so the control is looked up at the time of the
  // call and not when the recorder is made.
  explicit Recorder(MirpSegmentControl** control) : control_(control) {}
  void didClickSegmentedControl(int index) override {
    taps.push_back(index);
    // Reads the marker without a null check, so this recorder suits controls that have at least
    // one tab.
    markerCentreAtCall = (*control_)->underline()->center().x();
  }
  std::vector<int> taps;
  double markerCentreAtCall = -1;

 private:
  MirpSegmentControl** control_;
};

// A tab's centre in window coordinates.
QPointF tabCentre(platform::Button* button) {
  // The scene position depends on how far the strip is scrolled, so it is worked out anew for each
  // tap and not kept across one.
  return button->mapToScene(button->bounds().center());
}

// Puts a control into the driver's window and lays it out. The window owns the control; control_
// and the returned pointer are borrowed and valid while it stays there.
class SegmentControlTest : public ::testing::Test {
 protected:
  MirpSegmentControl* make(std::vector<QString> titles, unsigned style,
                           QRectF frame = QRectF(0, 100, 375, 44),
                           std::vector<QColor> colours = kColours) {
    auto control = MirpSegmentControl::mirpSegmentControlWithFrame(frame, std::move(titles), style,
                                                                   std::move(colours));
    control->setBackgroundColor(Qt::white);
    control_ = ui.root().addSubview(std::move(control));
    // The last tab is selected as part of layout, so the tests get a control that already has a
    // selection and, if it has tabs, a marker.
    ui.layout();
    return control_;
  }
  test::UiTestDriver ui;
  MirpSegmentControl* control_ = nullptr;
};

TEST_F(SegmentControlTest, TabsAreTwelveApartAndTheLastIsSelectedAfterLayout) {
  MirpSegmentControl* c = make({"常见问题", "账户", "订单物流"}, 0, QRectF(16, 100, 343, 44));
  ASSERT_EQ(c->storageAllBtn().size(), 3u);
  const double a = measured("常见问题");
  const double b = measured("账户");
  // Each tab starts where the one before ends plus 12: the third at a + 12 + b + 12 = a + b + 24.
  const std::vector<double> xs = {0, a + 12, a + b + 24};
  for (std::size_t i = 0; i < 3; ++i) {
    platform::Button* button = c->storageAllBtn()[i];
    // The position is on the holder around the button; the button's own frame is relative to that
    // holder.
    EXPECT_DOUBLE_EQ(button->superview()->frame().x(), xs[i]);
    // Tags start at 1000, so the third tab carries 1002.
    EXPECT_EQ(button->tag(), 1000 + int(i));
    EXPECT_EQ(button->isSelected(), i == 2);
  }
  EXPECT_EQ(c->tempBtn(), c->storageAllBtn()[2]);
  EXPECT_EQ(c->selectedSegmentIndex(), 2);
  ASSERT_NE(c->underline(), nullptr);
  EXPECT_EQ(c->underline()->frame().size(), QSizeF(32, 2));
  EXPECT_DOUBLE_EQ(c->underline()->center().x(),
                   c->storageAllBtn()[2]->superview()->frame().center().x());
  // The marker rests on the lower edge: with a height of 2 in a control 44 high, its top is at 42.
  EXPECT_EQ(c->underline()->frame().bottom(), 44);
  EXPECT_TRUE(ui.saveScreenshot("kit", "segment-style0"));
}

TEST_F(SegmentControlTest, TapTellsTheDelegateBeforeTheMarkerMovesAndFittingTabsNeverScroll) {
  MirpSegmentControl* c = make({"常见问题", "账户", "订单物流"}, 0);
  auto recorder = std::make_shared<Recorder>(&control_);
  c->setDelegate(recorder);
  // Taken before the tap, as this is the place the delegate should still find the marker at.
  const double lastCentre = c->underline()->center().x();
  platform::Button* first = c->storageAllBtn()[0];
  ui.tap(tabCentre(first));
  // Gives the marker time to arrive, since its final place is compared below.
  ui.advance(1s);
  EXPECT_EQ(recorder->taps, std::vector<int>{0});
  EXPECT_DOUBLE_EQ(recorder->markerCentreAtCall, lastCentre);
  EXPECT_DOUBLE_EQ(c->underline()->center().x(), first->superview()->frame().center().x());
  EXPECT_TRUE(first->isSelected());
  EXPECT_FALSE(c->storageAllBtn()[2]->isSelected());
  // The three titles together are narrower than the strip, so selecting either end leaves the
  // offset at 0.
  EXPECT_EQ(c->bottomView()->contentOffset(), QPointF(0, 0));

  ui.tap(tabCentre(c->storageAllBtn()[2]));
  ui.advance(1s);
  EXPECT_EQ(recorder->taps, (std::vector<int>{0, 2}));
  EXPECT_EQ(c->bottomView()->contentOffset(), QPointF(0, 0));
}

TEST_F(SegmentControlTest, LongRowScrollsToShowTheSelectedTab) {
  std::vector<QString> titles;
  // Twelve titles are needed to outgrow the 375 wide strip; the fatal check below confirms that
  // they do before any offset is compared.
  for (int i = 0; i < 12; ++i) titles.push_back(QStringLiteral("分类标题%1").arg(i));
  MirpSegmentControl* c = make(titles, 0);
  ui.advance(1s);
  const double s = c->bottomView()->contentSize().width();
  ASSERT_GT(s, 375);
  // After layout the end of the strip shows.
  EXPECT_DOUBLE_EQ(c->bottomView()->contentOffset().x(), s - 375);
  // The first tab brings the strip back to 0 (offset below a quarter of the width).
  c->setSelectedSegmentIndex(0);
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(c->bottomView()->contentOffset().x(), 0);
  // A middle tab is centred.
  c->setSelectedSegmentIndex(5);
  ui.advance(1s);
  const QRectF holder = c->storageAllBtn()[5]->superview()->frame();
  // The tab's middle goes to the strip's middle, 375 / 2 = 187.5. A holder at 400 with a width of
  // 70 would give 435 - 187.5 = 247.5.
  EXPECT_DOUBLE_EQ(c->bottomView()->contentOffset().x(), holder.x() + holder.width() / 2 - 187.5);
}

TEST_F(SegmentControlTest, AppendedTitleComesWithPleaseChooseSelected) {
  MirpSegmentControl* c = make({"A", "B"}, 0);
  // Adds the given title and a fixed one after it. The fixed one is then last, so layout selects
  // it, at index 3.
  c->reloadDataWithData(QStringLiteral("X"));
  ui.layout();
  EXPECT_EQ(c->itemNames(), (std::vector<QString>{"A", "B", "X", QStringLiteral("请选择")}));
  ASSERT_EQ(c->storageAllBtn().size(), 4u);
  EXPECT_EQ(c->tempBtn(), c->storageAllBtn()[3]);
  EXPECT_EQ(c->tempBtn()->currentTitle(), QStringLiteral("请选择"));
}

TEST_F(SegmentControlTest, NoTitlesGiveNoTabsAndNoMarkerAndAnIndexWithoutATabChangesNothing) {
  MirpSegmentControl* c = make({}, 0);
  EXPECT_TRUE(c->storageAllBtn().empty());
  EXPECT_EQ(c->underline(), nullptr);
  EXPECT_EQ(c->tempBtn(), nullptr);
  // With no tabs at all even a harmless looking index has no button, and the selection stays null.
  c->setSelectedSegmentIndex(3);
  EXPECT_EQ(c->tempBtn(), nullptr);

  // Filling the empty control later builds tabs and marker as the factory does, with the last tab,
  // index 1, selected.
  c->reloadDataWithDatas({"A", "B"});
  ui.layout();
  const double centre = c->underline()->center().x();
  // One index past the end and one below zero: index, selected button and marker all stay as they
  // were.
  c->setSelectedSegmentIndex(7);
  c->setSelectedSegmentIndex(-1);
  EXPECT_EQ(c->selectedSegmentIndex(), 1);
  EXPECT_EQ(c->tempBtn(), c->storageAllBtn()[1]);
  EXPECT_EQ(c->underline()->center().x(), centre);
}

TEST_F(SegmentControlTest, HighlightStyleSitsBehindTheTitlesAndAResizeRebuilds) {
  MirpSegmentControl* c = make({"常见问题", "账户", "订单物流"}, 1, QRectF(20, 100, 335, 36),
                               {QColor(102, 102, 102), QColor(Qt::white), QColor(60, 140, 255)});
  // Used just up to the resize, because the rebuild may replace the marker.
  platform::View* marker = c->underline();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->cornerRadius(), 5);
  // In this style the marker is as wide as the title of the selected tab, here the last one,
  // instead of a fixed 32.
  EXPECT_DOUBLE_EQ(marker->frame().width(), measured("订单物流"));
  EXPECT_DOUBLE_EQ(marker->frame().height(), 27);
  // The first subview is drawn first, so the titles added later appear on top of the marker.
  EXPECT_EQ(c->bottomView()->subviews().front(), marker);
  // The strip fills the control whatever its origin.
  EXPECT_EQ(c->bottomView()->frame(), QRectF(0, 0, 335, 36));
  EXPECT_TRUE(ui.saveScreenshot("kit", "segment-style1"));

  // Moves the selection off the last tab, so that finding the last one selected after the resize
  // shows that the tabs were rebuilt.
  c->setSelectedSegmentIndex(0);
  c->setFrame(QRectF(20, 100, 300, 40));
  ui.layout();
  EXPECT_EQ(c->bottomView()->frame(), QRectF(0, 0, 300, 40));
  EXPECT_EQ(c->tempBtn(), c->storageAllBtn()[2]);
  EXPECT_EQ(c->storageAllBtn()[0]->frame().height(), 40);
}

TEST_F(SegmentControlTest, DelegateIsWeak) {
  MirpSegmentControl* c = make({"A", "B"}, 0);
  {
    auto recorder = std::make_shared<Recorder>(&control_);
    c->setDelegate(recorder);
  }
  // The recorder has been destroyed by now; the tap still has to change the selection without
  // anyone to tell.
  ui.tap(tabCentre(c->storageAllBtn()[0]));
  EXPECT_EQ(c->tempBtn(), c->storageAllBtn()[0]);
}

}  // namespace
}  // namespace ovra
