// What a TableView asks for its rows. Held through DelegatePointer (not owned).
#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"

namespace ovra::platform {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  virtual int numberOfSectionsInTableView(TableView& tableView) { return 1; }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // Usually a cell from tableView.dequeueReusableCell(...), configured for the row.
  virtual std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                               const IndexPath& indexPath) = 0;
  // Rows that answer true open a delete button on a leftward swipe.
  virtual bool canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return false;
  }
  // The visitor tapped the row's delete button; the row closes afterwards.
  virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style,
                                  const IndexPath& indexPath) {}
};

}  // namespace ovra::platform
