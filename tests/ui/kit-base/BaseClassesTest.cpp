// Base screens build their views once, base views lay out through defineLayout, base tables
// get their style's defaults, base cells place image, text and line and report long presses.
#include <gtest/gtest.h>

#include <typeinfo>

#include <memory>
#include <vector>

#include "OvraClientKit/Base/BaseTableCellDelegate.h"
#include "OvraClientKit/Base/OvraBaseModel.h"
#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Base/OvraBaseTableViewCell.h"
#include "OvraClientKit/Base/OvraBaseView.h"
#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewDataSource.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::IndexPath;
using platform::TableViewStyle;

// Counts how often the base class calls its two hooks. The child belongs to this view, which keeps
// a plain pointer to it; defineLayout dereferences that pointer, so setupSubviews has to run
// before the first layout.
class CountingView : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;
  int setups = 0;
  int layouts = 0;
  platform::View* child = nullptr;

 protected:
  void setupSubviews() override {
    OvraBaseView::setupSubviews();
    ++setups;
    child = addSubview(std::make_unique<platform::View>());
  }
  void defineLayout() override {
    ++layouts;
    // The child takes half the width and the full height: bounds of 100 by 40 give it 50 by 40.
    child->setFrame(QRectF(0, 0, bounds().width() / 2, bounds().height()));
  }
};

TEST(BaseClassesTest, BaseViewSetsUpOnceAndPlacesOnEveryLayout) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(OvraBaseView::create<CountingView>(QRectF(0, 0, 100, 40)));
  // Set-up has already happened before the first layout pass, when the view is made or added, so
  // the child exists by the time defineLayout needs it.
  EXPECT_EQ(view->setups, 1);
  ui.layout();
  EXPECT_EQ(view->child->frame(), QRectF(0, 0, 50, 40));
  view->setFrame(QRectF(0, 0, 200, 40));
  // The wider frame reaches the child through a new layout pass: 200 halves to 100, while setups
  // stays at 1 because the child is moved and not built again.
  ui.layout();
  EXPECT_EQ(view->setups, 1);
  EXPECT_EQ(view->child->frame(), QRectF(0, 0, 100, 40));
  // A lower bound, since the test asks for two passes but does not forbid further ones.
  EXPECT_GE(view->layouts, 2);
}

// A screen that is the data source of the table in its own view. The table pointer stays null
// until setupSubviews has run.
class ListScreen : public OvraBaseViewController, public platform::TableViewDataSource {
 public:
  explicit ListScreen(TableViewStyle style) : style_(style) {}
  int setups = 0;
  OvraBaseTableView* table = nullptr;

  void setupSubviews() override {
    ++setups;
    table = view()->addSubview(std::make_unique<OvraBaseTableView>(view()->bounds(), style_));
    // The table is made with the bounds the view has during set-up; the flexible mask lets it
    // follow when the view gets its final size.
    table->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                               platform::kAutoresizingFlexibleHeight);
    table->setRowHeight(50);
    table->setDataSource(this);
  }
  int numberOfSectionsInTableView(platform::TableView&) override {
    // A grouped table shows 4 + 2 = 6 rows in two sections, a plain one just the 4 rows of section
    // 0.
    return style_ == TableViewStyle::Grouped ? 2 : 1;
  }
  int numberOfRowsInSection(platform::TableView&, int section) override {
    return section == 0 ? 4 : 2;
  }
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView&, const IndexPath& indexPath) override {
    static const char* names[] = {"小明", "客服 001", "Lena", "王小二"};
    auto cell = std::make_unique<OvraBaseTableViewCell>();
    cell->imageView().setImage(platform::Image::named("OvraClient.bundle/default_avatar"));
    // With at most four rows in a section the remainder equals the row; it keeps the index inside
    // the array should the row counts grow.
    cell->setUsername(QString::fromUtf8(names[indexPath.row % 4]));
    cell->setIndexPath(indexPath);
    return cell;
  }

 private:
  TableViewStyle style_;
};

TEST(BaseClassesTest, TableDefaultsFollowTheStyle) {
  struct Case {
    TableViewStyle style;
    QColor background;
    // One height expected in five places: section header, section footer, smallHeight, and the
    // table's header and footer views. It is 0 for plain and a tiny non-zero value for grouped.
    double small;
    const char* screenshot;
  };
  for (const Case& c :
       {Case{TableViewStyle::Plain, Qt::white, 0, "base-table-plain"},
        Case{TableViewStyle::Grouped, QColor(245, 248, 249), 0.001, "base-table-grouped"}}) {
    // A new driver for each style, so the window and screens of the plain case are gone before the
    // grouped one is set up.
    test::UiTestDriver ui;
    auto screen = std::make_shared<ListScreen>(c.style);
    screen->setTitle(c.style == TableViewStyle::Plain ? QStringLiteral("联系人")
                                                      : QStringLiteral("分组"));
    auto nav = std::make_shared<platform::NavigationController>(screen);
    ui.setRootViewController(nav);
    ui.layout();
    // Fatal, because the lines below dereference the table; it ends the whole test, so a failure
    // in the first style also skips the second.
    ASSERT_NE(screen->table, nullptr);
    EXPECT_EQ(screen->setups, 1);
    OvraBaseTableView& table = *screen->table;
    EXPECT_EQ(table.backgroundColor(), c.background);
    EXPECT_EQ(table.sectionHeaderHeight(), c.small);
    EXPECT_EQ(table.sectionFooterHeight(), c.small);
    EXPECT_EQ(table.smallHeight(), c.small);
    // Both views have to exist even when their height is 0; the checks are fatal because their
    // frames are read next.
    ASSERT_NE(table.tableHeaderView(), nullptr);
    ASSERT_NE(table.tableFooterView(), nullptr);
    EXPECT_EQ(table.tableHeaderView()->frame().height(), c.small);
    EXPECT_EQ(table.tableFooterView()->frame().height(), c.small);
    EXPECT_EQ(table.separatorStyle(), platform::TableViewCellSeparatorStyle::SingleLine);
    EXPECT_TRUE(table.showsVerticalScrollIndicator());
    EXPECT_FALSE(table.showsHorizontalScrollIndicator());
    // The screen's look: opaque black bar over white, shown.
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->navigationBar()->titleColor(), QColor(Qt::black));
    EXPECT_EQ(screen->modalPresentationStyle(), platform::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(ui.saveScreenshot("kit", c.screenshot));
  }
}

TEST(BaseClassesTest, ScreenShowsAHiddenBarAgainWhenItAppears) {
  test::UiTestDriver ui;
  auto screen = std::make_shared<ListScreen>(TableViewStyle::Plain);
  auto nav = std::make_shared<platform::NavigationController>(screen);
  // The bar is hidden before the controller enters the window, so a bar shown at the end was
  // brought back by a screen appearing.
  nav->setNavigationBarHidden(true, false);
  ui.setRootViewController(nav);
  auto next = std::make_shared<ListScreen>(TableViewStyle::Plain);
  nav->pushViewController(next, false);
  // Virtual time lets the appearance of the pushed screen finish before the bar is read.
  ui.advance(std::chrono::seconds(1));
  EXPECT_FALSE(nav->isNavigationBarHidden());
}

// Stands for a delegate with an optional method: the flag says whether the cell may call it, and
// each call that does come is kept with its index path.
class LongPressRecorder : public BaseTableCellDelegate {
 public:
  explicit LongPressRecorder(bool implements) : implements_(implements) {}
  bool implementsCellImageViewLongPress() const override { return implements_; }
  void cellImageViewLongPressAtIndexPath(const IndexPath& indexPath) override {
    pressed.push_back(indexPath);
  }
  std::vector<IndexPath> pressed;

 private:
  bool implements_;
};

TEST(BaseClassesTest, CellPlacesImageTextAndLineAndReportsLongPressOnlyWhenComplete) {
  test::UiTestDriver ui;
  auto* cell = ui.root().addSubview(std::make_unique<OvraBaseTableViewCell>());
  cell->setFrame(QRectF(0, 100, 375, 50));
  cell->imageView().setImage(platform::Image::named("OvraClient.bundle/default_avatar"));
  cell->setUsername(QStringLiteral("小明"));
  ui.layout();
  EXPECT_EQ(cell->accessibilityIdentifier(), "table_cell");
  EXPECT_EQ(cell->textLabel().text(), QStringLiteral("小明"));
  EXPECT_EQ(cell->username(), QStringLiteral("小明"));
  // The numbers fit a row 50 high: 8 above, 34 for the image and 8 below. The text then starts at
  // 10 + 34 + 10 = 54.
  EXPECT_EQ(cell->imageView().frame(), QRectF(10, 8, 34, 34));
  EXPECT_EQ(cell->textLabel().frame().x(), 54);
  // The line is 1 high at the bottom of the row, 50 - 1 = 49, and spans the full width.
  EXPECT_EQ(cell->bottomLineView()->frame(), QRectF(0, 49, 375, 1));
  EXPECT_TRUE(ui.saveScreenshot("kit", "base-cell"));

  struct Case {
    bool delegate;
    bool implements;
    bool indexPath;
    bool called;
  };
  // The first case has all three conditions; each of the others lacks exactly one, so every
  // condition is shown to matter by itself.
  for (const Case& c : {Case{true, true, true, true}, Case{true, true, false, false},
                        Case{true, false, true, false}, Case{false, true, true, false}}) {
    // A new recorder per case makes its list count just this case. The local pointer keeps it
    // alive, as the cell holds its delegate weakly.
    auto recorder = std::make_shared<LongPressRecorder>(c.implements);
    cell->setDelegate(c.delegate ? recorder : nullptr);
    // The same cell serves all cases, so the index path is cleared explicitly; otherwise the one
    // from the case before would remain.
    cell->setIndexPath(c.indexPath ? std::optional<IndexPath>(IndexPath{2, 1}) : std::nullopt);
    // In the cell, which starts at y 100, this is (30, 25), inside the image's 10 to 44 by 8 to
    // 42. The tap that follows lands to the right of the image.
    ui.longPress(QPointF(30, 125));
    ui.tap(QPointF(200, 125));  // a short touch is no long press
    EXPECT_EQ(recorder->pressed.size(), c.called ? 1u : 0u)
        << c.delegate << c.implements << c.indexPath;
    if (c.called) {
      EXPECT_EQ(recorder->pressed[0], (IndexPath{2, 1}));
    }
  }
  // The delegate is weak: once gone, nothing is called.
  {
    auto recorder = std::make_shared<LongPressRecorder>(true);
    cell->setDelegate(recorder);
  }
  // The lost recorder claimed to implement the method and the index path is set, so the missing
  // delegate is the one thing that can stop the call.
  cell->setIndexPath(IndexPath{0, 0});
  ui.longPress(QPointF(30, 125));
  EXPECT_EQ(cell->delegate(), nullptr);
}

TEST(BaseClassesTest, ModelsMutableCopyIsItself) {
  auto model = std::make_shared<OvraBaseModel>();
  // Compares the shared pointers, so an equal but separate object would fail.
  EXPECT_EQ(model->mutableCopy(), model);
}

TEST(BaseClassesTest, ModelsCodingWritesNothingAndDecodesAPlainModel) {
  auto model = std::make_shared<OvraBaseModel>();
  EXPECT_EQ(model->encodeWithCoder(), platform::Json::object());
  // The key is one the model does not know; decoding still succeeds, and encoding again gives an
  // empty object, so the value is not carried along.
  auto decoded = OvraBaseModel::initWithCoder(platform::Json{{"anything", 1}});
  ASSERT_TRUE(decoded);
  // A plain base object, held so that its mutable copy (itself) works.
  const OvraBaseModel& object = *decoded;
  EXPECT_EQ(typeid(object), typeid(OvraBaseModel));
  EXPECT_EQ(decoded->mutableCopy(), decoded);
  EXPECT_EQ(decoded->encodeWithCoder(), platform::Json::object());
}

TEST(BaseClassesTest, BaseViewKeepsItsScreenWeakly) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(OvraBaseView::create<CountingView>(QRectF(0, 0, 10, 10)));
  {
    auto screen = std::make_shared<OvraBaseViewController>();
    // The view is given a plain pointer although a shared pointer owns the screen. It has to
    // follow the screen's lifetime without prolonging it.
    view->setCurrentVC(screen.get());
    EXPECT_EQ(view->currentVC(), screen.get());
  }
  // The block held the last owner, so the screen is gone here and the view answers null instead of
  // a stale address.
  EXPECT_EQ(view->currentVC(), nullptr);
}

}  // namespace
}  // namespace ovra
