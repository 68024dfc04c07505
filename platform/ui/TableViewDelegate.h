// Optional callbacks of a TableView (empty defaults); also its scroll view delegate.
#pragma once

#include <QString>
#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"  // the defaults below destroy a std::unique_ptr<View>

namespace ovra::platform {

class TableView;
class TableViewCell;

// No callback declared here is pure virtual, so a subclass overrides just those it needs. Mark
// each one override: a slightly different signature would otherwise compile as a new method and
// leave the default in place.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  // Returned by the height callbacks to use the table's own default.
  static constexpr double kUseTableDefault = -1;

  // The default is a sentinel, not a height: a caller must compare the result with
  // kUseTableDefault before using it, or the row would get a height of -1.
  virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return kUseTableDefault;
  }
  virtual double heightForHeaderInSection(TableView& tableView, int section) {
    return kUseTableDefault;
  }
  virtual double heightForFooterInSection(TableView& tableView, int section) {
    return kUseTableDefault;
  }
  // Ownership of the returned view passes to the caller; null means that the delegate supplies
  // none.
  virtual std::unique_ptr<View> viewForHeaderInSection(TableView& tableView, int section) {
    return nullptr;
  }
  virtual std::unique_ptr<View> viewForFooterInSection(TableView& tableView, int section) {
    return nullptr;
  }
  virtual void willDisplayCell(TableView& tableView, TableViewCell& cell,
                               const IndexPath& indexPath) {}
  virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell,
                                    const IndexPath& indexPath) {}
  virtual bool shouldHighlightRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return true;
  }
  virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
  virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tableView,
                                                                    const IndexPath& indexPath) {
    // A plain literal with no translation lookup, so a delegate that needs another wording or
    // language overrides this.
    return QStringLiteral("Delete");
  }
};

}  // namespace ovra::platform
