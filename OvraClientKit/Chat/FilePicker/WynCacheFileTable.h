// The picker's list: one 60-point row per item of the screen's list (the very same list
// object), a tap and a long press reported through callbacks, deletion of an item (also by
// swiping its row).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "platform/ui/TableView.h"

namespace ovra {

class WynCacheFileTable : public platform::TableView,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
 public:
  explicit WynCacheFileTable(const QRectF& frame,
                             platform::TableViewStyle style = platform::TableViewStyle::Plain);
  ~WynCacheFileTable() override;

  std::shared_ptr<WynCacheFileList> cacheDatas;
  std::function<void(const platform::IndexPath&)> itemClick;
  std::function<void(WynCacheFileTable&, const platform::IndexPath&)> longPress;
  std::optional<platform::IndexPath> previousIndex;

  // Protected entries get an alert; others leave the list at once and are removed from disk
  // on a worker.
  void deleItemAtIndex(const platform::IndexPath& indexPath);

  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView,
                             const platform::IndexPath& indexPath) override;
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                          const platform::IndexPath& indexPath) override;
  QString titleForDeleteConfirmationButtonForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView,
                               const platform::IndexPath& indexPath) override;
};

// Shared by the list and the grid: the deletion steps of one item of items.
// alertHost presents the protected-entry alert. True when the item left the list.
bool wynCacheFileDeleteItem(WynCacheFileList& items, int index, platform::View& alertHost);

}  // namespace ovra
