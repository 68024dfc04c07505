// Scrolling a 10,000-row table of mixed heights one screen per frame, rendered offscreen at
// scale 2, against rendering one static screen of the same cells; and reloadData of 10,000
// rows with model heights against summing those heights. Prints figures and ratios.
//   ui_table_bench          full run
//   ui_table_bench --smoke  about a second, for CI
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace {

using namespace ovra::platform;
using BenchClock = std::chrono::steady_clock;

double ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the samples by value, so sorting leaves the caller's vector in the order it was measured.
// An even count gives the upper of the two middle samples: 400 frames read index 200 and 5 reloads
// read index 2. An empty vector gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The view tree owns the three subviews; the pointers kept here are borrowed from addSubview and
// stay usable while the cell keeps those subviews. The text label sits inside the bubble, so its
// frame is in bubble coordinates.
class BubbleCell : public TableViewCell {
 public:
  BubbleCell(TableViewCellStyle style, const QString& id) : TableViewCell(style, id) {
    bubble_ = contentView().addSubview(std::make_unique<View>());
    bubble_->setBackgroundColor(QColor(149, 236, 105));
    bubble_->setCornerRadius(6);
    name_ = contentView().addSubview(std::make_unique<Label>());
    text_ = bubble_->addSubview(std::make_unique<Label>());
    text_->setNumberOfLines(0);
  }
  // A dequeued cell may still show an earlier row, so everything that depends on the row or its
  // height is set again here. For a height of 60 the bubble is 34 high, ending 6 above the cell's
  // bottom edge, and the text is 22 high, 6 inside the bubble at top and bottom.
  void configure(int row, double height) {
    name_->setFrame(QRectF(60, 4, 200, 14));
    name_->setText(QString("Agent %1").arg(row % 7));
    bubble_->setFrame(QRectF(60, 20, 260, height - 26));
    text_->setFrame(QRectF(8, 6, 244, height - 38));
    text_->setText(QString("Message number %1 with some words to wrap across lines").arg(row));
  }

 private:
  View* bubble_;
  Label* name_;
  Label* text_;
};

// Serves as data source and delegate from one vector, so the row count, the cell layout and the
// reported heights can't disagree.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(int count) : heights(static_cast<std::size_t>(count)) {
    // The remainder runs 0, 2, 4, 1, 3, so the heights repeat as 60, 120, 180, 90, 150: mixed, yet
    // the same on every run. Five rows add up to 600, and 10,000 rows to 1,200,000.
    for (int i = 0; i < count; ++i) heights[static_cast<std::size_t>(i)] = 60 + (i * 37 % 5) * 30;
  }
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(heights.size()); }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
    // The identifier has to match the one main registers BubbleCell under.
    auto cell = t.dequeueReusableCell<BubbleCell>("bubble", p);
    cell->configure(p.row, heights[static_cast<std::size_t>(p.row)]);
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    return heights[static_cast<std::size_t>(p.row)];
  }
  std::vector<double> heights;
};

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int frames = smoke ? 30 : 400;
  const int reloads = smoke ? 5 : 50;
  // Declared outside the block below so that it outlives the table, which is given its bare
  // address twice.
  Rows rows(10000);
  double scrollMedian = 0, staticMedian = 0, reloadMedian = 0, sumMedian = 0;
  double relayoutMedian = 0;
  {
    ovra::test::UiTestDriver ui(QSizeF(375, 812));
    auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
    table->registerClass<BubbleCell>("bubble");
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
    // This first render is left untimed, so one-off costs don't land in the first scroll sample.
    ui.render(nullptr, 2);  // warm up fonts and caches

    std::vector<double> scroll, still;
    const double end = table->maximumContentOffset().y();
    double y = 0;
    for (int i = 0; i < frames; ++i) {
      // Each step moves by the table's full height, so no row that was wholly visible stays on
      // screen and the frame has to bring in new cells. A step that would pass the end goes back
      // to the top instead.
      y = y + 812 > end ? 0 : y + 812;
      const auto t0 = BenchClock::now();
      table->setContentOffset({0, y});
      ui.render(nullptr, 2);
      scroll.push_back(ms(BenchClock::now() - t0));
    }
    // The offset stays where the last scroll frame left it. The render call is the same as above,
    // so the difference between the two medians is the cost of moving.
    for (int i = 0; i < frames; ++i) {
      const auto t0 = BenchClock::now();
      ui.render(nullptr, 2);
      still.push_back(ms(BenchClock::now() - t0));
    }
    scrollMedian = median(scroll);
    staticMedian = median(still);

    std::vector<double> reload, sum, relayout;
    // Writing the total to a volatile keeps the compiler from dropping the summing loop as unused
    // work.
    volatile double sink = 0;
    // The baseline asks the same delegate the way the table must: through the interface, from
    // pointers read back through volatile so the compiler can neither devirtualise the calls
    // nor fold the loop into the data it can see.
    TableViewDelegate* volatile opaqueHeights = &rows;
    TableViewDataSource* volatile opaqueCounts = &rows;
    TableViewDelegate& heights = *opaqueHeights;
    TableViewDataSource& counts = *opaqueCounts;
    for (int i = 0; i < reloads; ++i) {
      ui.layout();  // back to the event loop between reloads, as in an app
      auto t0 = BenchClock::now();
      table->reloadData();
      reload.push_back(ms(BenchClock::now() - t0));
      // Restarting the clock here keeps the layout of visible cells out of the reload figure,
      // which is compared with a plain sum of heights and would otherwise include cell work.
      t0 = BenchClock::now();
      table->layoutIfNeeded();
      relayout.push_back(ms(BenchClock::now() - t0));
      t0 = BenchClock::now();
      double total = 0;
      // The row count is asked for inside the timed span, so the baseline pays for that call as
      // well as for the 10,000 height calls.
      const int n = counts.numberOfRowsInSection(*table, 0);
      for (int r = 0; r < n; ++r) total += heights.heightForRowAtIndexPath(*table, {0, r});
      sink = sink + total;
      sum.push_back(ms(BenchClock::now() - t0));
    }
    reloadMedian = median(reload);
    relayoutMedian = median(relayout);
    sumMedian = median(sum);
    // Detaches the table from rows while both still exist; the driver is torn down at the end of
    // this block.
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
  std::printf("table scroll, one screen per frame, scale 2: median %.3f ms (%d frames)\n",
              scrollMedian, frames);
  std::printf("static screen render, scale 2:              median %.3f ms\n", staticMedian);
  std::printf("scroll / static ratio:                      %.2f\n",
              staticMedian > 0 ? scrollMedian / staticMedian : 0.0);
  std::printf("reloadData, 10000 model heights:            median %.3f ms\n", reloadMedian);
  std::printf("then laying out the visible cells again:    median %.3f ms\n", relayoutMedian);
  std::printf("summing 10000 heights:                      median %.3f ms\n", sumMedian);
  std::printf("reload / sum ratio:                         %.2f\n",
              sumMedian > 0 ? reloadMedian / sumMedian : 0.0);
  // The ratios are printed for reading and hold no bound, so a slow run still exits with 0.
  return 0;
}
