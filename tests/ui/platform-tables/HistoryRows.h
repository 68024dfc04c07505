// A chat history for the table tests: rows with identities and model heights, counting what
// the table asks for. Older rows are prepended with new identities.
#pragma once

#include <QString>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra::test {

class HistoryRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  explicit HistoryRows(int count) {
    for (int i = 0; i < count; ++i) ids.push_back(nextId_++);
  }

  static double heightOf(int id) { return 44 + (id * 7 % 5) * 20; }

  // n older rows at the top; returns their index paths.
  std::vector<platform::IndexPath> prepend(int n) {
    std::vector<int> older;
    for (int i = 0; i < n; ++i) older.push_back(oldestId_--);
    ids.insert(ids.begin(), older.rbegin(), older.rend());
    std::vector<platform::IndexPath> paths;
    for (int i = 0; i < n; ++i) paths.push_back({0, i});
    return paths;
  }
  void forgetAsks() {
    askedRows.clear();
    cellAsks = 0;
  }

  int numberOfRowsInSection(platform::TableView&, int) override {
    return static_cast<int>(ids.size());
  }
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& table, const platform::IndexPath& path) override {
    ++cellAsks;
    auto cell = table.dequeueReusableCell("row");
    if (!cell)
      cell =
          std::make_unique<platform::TableViewCell>(platform::TableViewCellStyle::Default, "row");
    cell->textLabel().setText(QString("message %1").arg(ids[static_cast<std::size_t>(path.row)]));
    return cell;
  }
  double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& path) override {
    askedRows.push_back(path.row);
    return heightOf(ids[static_cast<std::size_t>(path.row)]);
  }

  std::vector<int> ids;
  std::vector<int> askedRows;
  int cellAsks = 0;

 private:
  int nextId_ = 0;
  int oldestId_ = -1;
};

}  // namespace ovra::test
