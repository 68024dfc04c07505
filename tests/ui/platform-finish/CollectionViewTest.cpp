/*
 * Checks a scrolling grid from its line layout up to cell reuse, hit testing, selection and
 * scrolling to an item. The layout is first tested alone on plain sizes; the other tests run a
 * real grid of 320 by 600 inside the test driver. There, Items answers the grid's questions as
 * both data source and delegate and records what was displayed and selected. Its cells count
 * themselves in two shared counters, which are reset before each fixture test. A test sets the
 * layout's sizes and insets, then calls show, and only after that reads frames and cells.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Goes up with each constructed cell and down with each destroyed one, so it counts the cells that
// exist now, whether on screen or kept for reuse.
int liveCells = 0;
// Does not go down when a cell is destroyed, so it shows whether cells are reused or made anew.
int madeCells = 0;

class CountedCell : public CollectionViewCell {
 public:
  explicit CountedCell(const QString& id) : CollectionViewCell(id) {
    ++liveCells;
    ++madeCells;
  }
  ~CountedCell() override { --liveCells; }
  // The item this cell was last set up for, or -1 before the first time. Tests compare it with the
  // cell's path to catch a reused cell that still shows its old item.
  int configuredItem = -1;
};

// Items per section; sizes from a function when given, else the layout's item size.
class Items : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  explicit Items(std::vector<int> counts) : counts(std::move(counts)) {}
  int numberOfSectionsInCollectionView(CollectionView&) override {
    return static_cast<int>(counts.size());
  }
  int numberOfItemsInSection(CollectionView&, int section) override {
    return counts[static_cast<std::size_t>(section)];
  }
  std::unique_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view,
                                                             const IndexPath& path) override {
    // The cell may be new or one that has shown another item, so the item number is written each
    // time. The caller receives ownership with the returned pointer.
    auto cell = view.dequeueReusableCell<CountedCell>("item", path);
    cell->configuredItem = path.item();
    return cell;
  }
  QSizeF sizeForItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    // An invalid size tells the grid to use the layout's item size. This is also the answer when
    // no size function is set.
    return size ? size(path) : QSizeF();
  }
  void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath& path) override {
    // A set, so an item that is shown again after scrolling back still counts once.
    displayed.insert(path);
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    // Keeps order and repeats, so a test can see exactly how many selections were reported.
    selected.push_back(path);
  }

  std::vector<int> counts;
  std::function<QSizeF(const IndexPath&)> size;
  std::set<IndexPath> displayed;
  std::vector<IndexPath> selected;
};

class CollectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveCells = 0;
    madeCells = 0;
    grid = ui.root().addSubview(std::make_unique<CollectionView>(QRectF(0, 0, 320, 600)));
    // Ties the identifier to the cell class. Items asks for cells under the same name, so the two
    // strings must agree.
    grid->registerClass<CountedCell>("item");
  }
  // Items live in the test body: let go of them before the driver's last drain.
  void TearDown() override {
    grid->setDataSource(static_cast<CollectionViewDataSource*>(nullptr));
    grid->setDelegate(static_cast<CollectionViewDelegate*>(nullptr));
  }
  // Lays out at once, so frames and visible cells can be read on return. Items must outlive its
  // use by the grid, which is handed its plain address.
  void show(Items& items) {
    grid->setDataSource(&items);
    grid->setDelegate(&items);
    ui.layout();
  }
  test::UiTestDriver ui;
  CollectionView* grid = nullptr;
};

TEST(CollectionViewFlowLayoutTest, PlacesItemsInWrappingLines) {
  struct Case {
    const char* name;
    QSizeF itemSize;
    double line;
    double interitem;
    EdgeInsets inset;
    // One list of item sizes per section; an empty list is a section without items.
    std::vector<std::vector<QSizeF>> sizes;
    double width;
    std::vector<std::pair<IndexPath, QRectF>> frames;
    double contentHeight;
  };
  const QSizeF s(100, 50);
  // Three items with two gaps take exactly 320, so a full line still fits; with gaps of 30 they
  // would need 360 and the third wraps. Insets of 15 leave a line of 290, room for two. That
  // section is 20 + 50 + 10 + 50 + 5 = 135 high, so the next item sits at 135 + 20 = 155, with no
  // line spacing between sections. The empty section still takes 8 + 8, which puts the following
  // item at 24.
  const Case cases[] = {
      {"three fit per line, fourth wraps",
       s,
       10,
       10,
       {},
       {{s, s, s, s}},
       320,
       {{{0, 0}, {0, 0, 100, 50}}, {{0, 2}, {220, 0, 100, 50}}, {{0, 3}, {0, 60, 100, 50}}},
       110},
      {"spacing that leaves no room wraps earlier",
       s,
       5,
       30,
       {},
       {{s, s, s}},
       320,
       {{{0, 1}, {130, 0, 100, 50}}, {{0, 2}, {0, 55, 100, 50}}},
       105},
      {"insets shrink the line and pad each section",
       s,
       10,
       10,
       {20, 15, 5, 15},
       {{s, s, s}, {s}},
       320,
       {{{0, 0}, {15, 20, 100, 50}}, {{0, 2}, {15, 80, 100, 50}}, {{1, 0}, {15, 155, 100, 50}}},
       210},
      {"mixed heights centre on the tallest",
       s,
       10,
       10,
       {},
       {{{100, 20}, {100, 60}}},
       320,
       {{{0, 0}, {0, 20, 100, 20}}, {{0, 1}, {110, 0, 100, 60}}},
       60},
      {"an item wider than the view gets its own line",
       s,
       10,
       10,
       {},
       {{{400, 30}, s}},
       320,
       {{{0, 0}, {0, 0, 400, 30}}, {{0, 1}, {0, 40, 100, 50}}},
       90},
      {"empty section keeps only its insets",
       s,
       10,
       10,
       {8, 0, 8, 0},
       {{}, {s}},
       320,
       {{{1, 0}, {0, 24, 100, 50}}},
       82},
  };
  for (const Case& c : cases) {
    CollectionViewFlowLayout layout;
    layout.setItemSize(c.itemSize);
    layout.setMinimumLineSpacing(c.line);
    layout.setMinimumInteritemSpacing(c.interitem);
    layout.setSectionInset(c.inset);
    // Comes after the settings, since the frames and the content size read below depend on them.
    layout.prepare(c.sizes, c.width);
    for (const auto& [path, frame] : c.frames) {
      EXPECT_EQ(layout.frameForItem(path), frame)
          << c.name << " item " << path.section << "," << path.item();
    }
    EXPECT_DOUBLE_EQ(layout.contentSize().height(), c.contentHeight) << c.name;
  }
}

TEST_F(CollectionViewTest, DelegateSizesOverrideTheLayoutItemSize) {
  Items items({4});
  items.size = [](const IndexPath& p) { return p.item() == 1 ? QSizeF(200, 80) : QSizeF(); };
  grid->flowLayout().setItemSize({100, 40});
  show(items);
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), QRectF(0, 20, 100, 40));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), QRectF(110, 0, 200, 80));
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), QRectF(0, 90, 100, 40));
  EXPECT_EQ(grid->visibleCells().size(), 4u);
}

TEST_F(CollectionViewTest, LiveCellsFollowVisibleItemsWhileScrollingTenThousandItems) {
  Items items({10000});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  const std::size_t visibleAtStart = grid->visibleCells().size();
  ASSERT_GE(visibleAtStart, 18u);  // 3 per line, 6 lines on screen
  int maxLive = liveCells;
  const double end = grid->maximumContentOffset().y();
  // Steps by one screen height, so no line is jumped over and each item is displayed at some
  // point. The last step is cut to the end of the content, and the loop leaves after checking it.
  for (double y = 0;; y += 600) {
    grid->setContentOffset({0, std::min(y, end)});
    maxLive = std::max(maxLive, liveCells);
    for (const IndexPath& path : grid->indexPathsForVisibleItems()) {
      // The cast holds because CountedCell is the one class registered with this grid.
      auto* cell = static_cast<CountedCell*>(grid->cellForItemAtIndexPath(path));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->configuredItem, path.item());
      EXPECT_EQ(cell->frame(), grid->frameForItemAtIndexPath(path));
    }
    if (y >= end) break;
  }
  // With 18 cells visible at the start this allows 80, room for some spare cells but far from the
  // 10000 items.
  EXPECT_LE(maxLive, static_cast<int>(4 * visibleAtStart + 8));
  // Scrolled-away cells come back for new items instead of new ones being made.
  EXPECT_LE(madeCells, static_cast<int>(4 * visibleAtStart + 8));
  EXPECT_EQ(items.displayed.size(), 10000u);
}

TEST_F(CollectionViewTest, IndexPathForItemAtPointSkipsGapsAndInsets) {
  Items items({5, 2});
  grid->flowLayout().setItemSize({100, 50});
  grid->flowLayout().setSectionInset({10, 0, 10, 0});
  show(items);
  // Section 0: lines at y 10 and 70; section 1 starts at 10+50+10+50+10+10 = 140.
  struct Case {
    QPointF point;
    std::optional<IndexPath> item;
  };
  // Columns start at x 0, 110 and 220. So x 105 is in the gap between items, y 65 is between the
  // two lines, and (250, 75) is the unused third place of a line holding two items. y 135 falls in
  // the insets between the sections, and y 5000 lies below the content.
  const Case cases[] = {
      {{5, 15}, IndexPath{0, 0}}, {{225, 59}, IndexPath{0, 2}},  {{105, 15}, std::nullopt},
      {{5, 65}, std::nullopt},    {{120, 75}, IndexPath{0, 4}},  {{250, 75}, std::nullopt},
      {{5, 135}, std::nullopt},   {{150, 145}, IndexPath{1, 1}}, {{5, 5000}, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(grid->indexPathForItemAtPoint(c.point), c.item) << c.point.x() << "," << c.point.y();
  }
}

TEST_F(CollectionViewTest, TapSelectsTheItemUnderTheFinger) {
  Items items({30});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  grid->setContentOffset({0, 330});  // line 3 (items 9..11) now starts at y 0
  // The finger is at y 380 of the content, in the second column of that line, which makes it item
  // 10.
  ui.tap({150, 50});
  ASSERT_EQ(items.selected, std::vector<IndexPath>{IndexPath::forItem(10, 0)});
  EXPECT_EQ(grid->indexPathForSelectedItem(), IndexPath::forItem(10, 0));
  EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 10})->isSelected());
  ui.tap({105, 50});  // the gap between items selects nothing
  EXPECT_EQ(items.selected.size(), 1u);
  // A new selection replaces the old one, and the cell selected before has to lose its selected
  // state as well.
  ui.tap({50, 50});
  EXPECT_EQ(grid->indexPathForSelectedItem(), IndexPath::forItem(9, 0));
  EXPECT_FALSE(grid->cellForItemAtIndexPath({0, 10})->isSelected());
}

TEST_F(CollectionViewTest, ReloadDataAsksAgainAndScrollToItemShowsIt) {
  Items items({10});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  items.counts = {300};
  // The grid has to be told that the counts changed; the layout call after it brings frames and
  // cells up to date before they are read.
  grid->reloadData();
  ui.layout();
  EXPECT_EQ(grid->numberOfItemsInSection(0), 300);
  grid->scrollToItemAtIndexPath({0, 150}, CollectionViewScrollPosition::Top, false);
  EXPECT_DOUBLE_EQ(grid->contentOffset().y(), grid->frameForItemAtIndexPath({0, 150}).top());
  ASSERT_NE(grid->cellForItemAtIndexPath({0, 150}), nullptr);
  EXPECT_EQ(static_cast<CountedCell*>(grid->cellForItemAtIndexPath({0, 150}))->configuredItem, 150);
  // Item 299 is in the last line, with its top at 10890, but the content is 10990 high and can
  // scroll no further than 10390. The request for the top is cut to that.
  grid->scrollToItemAtIndexPath({0, 299}, CollectionViewScrollPosition::Top, false);
  EXPECT_DOUBLE_EQ(grid->contentOffset().y(), grid->maximumContentOffset().y());
}

TEST_F(CollectionViewTest, ScrollPositionsAlignTheItemOrScrollOnlyAsFarAsNeeded) {
  Items items({300});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  const QRectF item = grid->frameForItemAtIndexPath({0, 150});
  ASSERT_GT(item.top(), 1000);
  struct Case {
    const char* name;
    CollectionViewScrollPosition position;
    double start;
    double offset;
  };
  // The item spans 5500 to 5600 and the view is 600 high. Centring gives 5550 - 300 = 5250 and
  // bottom gives 5000. None moves the shortest way: an item below comes in at the bottom edge, one
  // above at the top edge, and one already in view leaves the offset alone.
  const Case cases[] = {
      {"centered", CollectionViewScrollPosition::CenteredVertically, 0, item.center().y() - 300},
      {"bottom", CollectionViewScrollPosition::Bottom, 0, item.bottom() - 600},
      {"none, item below", CollectionViewScrollPosition::None, 0, item.bottom() - 600},
      {"none, item above", CollectionViewScrollPosition::None, item.bottom() + 1000, item.top()},
      {"none, item already shown", CollectionViewScrollPosition::None, item.top() - 100,
       item.top() - 100},
  };
  for (const Case& c : cases) {
    // Each case starts from its own offset, so the result does not depend on the case before it.
    grid->setContentOffset({0, c.start});
    grid->scrollToItemAtIndexPath({0, 150}, c.position, false);
    EXPECT_DOUBLE_EQ(grid->contentOffset().y(), c.offset) << c.name;
    EXPECT_NE(grid->cellForItemAtIndexPath({0, 150}), nullptr) << c.name;
  }
}

TEST_F(CollectionViewTest, ItemTheDelegateWillNotSelectStaysUnselected) {
  struct NoSecondItem : Items {
    using Items::Items;
    // Refuses item 1 alone. The tap on item 0 at the end shows that the others can still be
    // selected.
    bool shouldSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
      return path.item() != 1;
    }
  } items({6});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  ui.tap({150, 50});
  EXPECT_TRUE(items.selected.empty());
  EXPECT_EQ(grid->indexPathForSelectedItem(), std::nullopt);
  EXPECT_FALSE(grid->cellForItemAtIndexPath({0, 1})->isSelected());
  ui.tap({50, 50});
  EXPECT_EQ(items.selected, std::vector<IndexPath>{IndexPath::forItem(0, 0)});
}

TEST_F(CollectionViewTest, NewWidthRewrapsVisibleItems) {
  Items items({6});
  grid->flowLayout().setItemSize({100, 100});
  show(items);
  EXPECT_GT(grid->frameForItemAtIndexPath({0, 2}).left(), 0);  // three per line at 320
  // 210 is exactly two items and one gap, so the third item moves to the start of the second line.
  grid->setFrame(QRectF(0, 0, 210, 600));
  ui.layout();
  EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath({0, 2}).left(), 0);  // two per line
  // Three lines take 320 of the 600 points, so all six items stay visible and the loop checks each
  // of them. It compares the cells themselves, which must move along with the layout's frames.
  ASSERT_EQ(grid->visibleCells().size(), 6u);
  for (const IndexPath& path : grid->indexPathsForVisibleItems()) {
    EXPECT_EQ(grid->cellForItemAtIndexPath(path)->frame(), grid->frameForItemAtIndexPath(path))
        << path.item();
  }
}

}  // namespace
}  // namespace ovra::platform
