// What a TableView asks for its rows. Held through DelegatePointer (not owned).
#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"

namespace ovra::platform {

class TableView;
class TableViewCell;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  virtual int numberOfSectionsInTableView(TableView& tableView) { return 1; }
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // Usually a cell from tableView.dequeueReusableCell(...), configured for the row.
  virtual std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                               const IndexPath& indexPath) = 0;
};

}  // namespace ovra::platform
