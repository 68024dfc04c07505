// Paging older history into a chat table: 20 pages of 50 rows prepended to a 10,000-row table
// with insertRows, against the same pages shown by reloadData. Both run here, each a few
// times on fresh tables; the medians are compared and the run fails when prepending costs
// more than twice the reload.
//   ui_table_prepend_bench          full run
//   ui_table_prepend_bench --smoke  a few seconds, for CI
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace {

using namespace ovra::platform;
using BenchClock = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kPages = 20;
constexpr int kPageRows = 50;
constexpr double kAllowedRatio = 2.0;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

class History : public TableViewDataSource, public TableViewDelegate {
 public:
  History() {
    for (int i = 0; i < kRows; ++i) heights.push_back(60 + (i * 37 % 5) * 30);
  }
  void prependPage() {
    std::vector<double> page;
    for (int i = 0; i < kPageRows; ++i) page.push_back(60 + (older_++ * 37 % 5) * 30);
    heights.insert(heights.begin(), page.begin(), page.end());
  }
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(heights.size()); }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
    auto cell = t.dequeueReusableCell("bubble", p);
    cell->textLabel().setText(QString("Message %1 with some words to wrap").arg(p.row));
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    return heights[static_cast<std::size_t>(p.row)];
  }
  std::vector<double> heights;

 private:
  int older_ = kRows;
};

// Milliseconds for all pages, shown one way on a fresh table scrolled to the newest rows.
double pages(ovra::test::UiTestDriver& ui, const std::function<void(TableView&)>& show,
             History& history) {
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
  table->registerClass<TableViewCell>("bubble");
  table->setDataSource(&history);
  table->setDelegate(&history);
  ui.layout();
  table->setContentOffset(table->maximumContentOffset());
  ui.layout();
  BenchClock::duration total{};
  for (int p = 0; p < kPages; ++p) {
    history.prependPage();
    const auto t0 = BenchClock::now();
    show(*table);
    table->layoutIfNeeded();
    total += BenchClock::now() - t0;
    ui.layout();
  }
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
  table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  (void)table->takeFromSuperview();
  ui.drain();
  return std::chrono::duration<double, std::milli>(total).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int runs = smoke ? 3 : 15;
  std::vector<IndexPath> page;
  for (int r = 0; r < kPageRows; ++r) page.push_back({0, r});
  std::vector<double> prepend, reload;
  {
    ovra::test::UiTestDriver ui(QSizeF(375, 812));
    for (int i = 0; i < runs; ++i) {
      History a, b;
      prepend.push_back(pages(
          ui, [&](TableView& t) { t.insertRows(page); }, a));
      reload.push_back(pages(
          ui, [](TableView& t) { t.reloadData(); }, b));
    }
  }
  const double p = median(prepend), r = median(reload);
  const double ratio = r > 0 ? p / r : 0;
  std::printf("%d pages of %d rows onto %d rows, median of %d runs\n", kPages, kPageRows, kRows,
              runs);
  std::printf("insertRows at the top, all pages: %.3f ms\n", p);
  std::printf("reloadData after each page:       %.3f ms\n", r);
  std::printf("prepend / reload ratio:           %.2f (allowed %.1f)\n", ratio, kAllowedRatio);
  // Three runs on a loaded CI machine say nothing about the ratio: the smoke pass only
  // proves the benchmark runs; the full run holds it to the bound.
  if (smoke) return 0;
  return ratio <= kAllowedRatio ? 0 : 1;
}
