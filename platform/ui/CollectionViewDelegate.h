// Optional callbacks of a CollectionView (empty defaults), including the flow layout's
// per-item size; also its scroll view delegate. Held through DelegatePointer (not owned).
#pragma once

#include <QSizeF>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace ovra::platform {

class CollectionView;
class CollectionViewCell;

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  // An invalid size (the default) means the layout's itemSize.
  virtual QSizeF sizeForItemAtIndexPath(CollectionView& collectionView,
                                        const IndexPath& indexPath) {
    return QSizeF();
  }
  virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell,
                               const IndexPath& indexPath) {}
  virtual void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell,
                                    const IndexPath& indexPath) {}
  virtual bool shouldSelectItemAtIndexPath(CollectionView& collectionView,
                                           const IndexPath& indexPath) {
    return true;
  }
  virtual void didSelectItemAtIndexPath(CollectionView& collectionView,
                                        const IndexPath& indexPath) {}
};

}  // namespace ovra::platform
