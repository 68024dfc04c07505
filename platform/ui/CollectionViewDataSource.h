// What a CollectionView asks for its items. Held through DelegatePointer (not owned).
#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"

namespace ovra::platform {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;

  virtual int numberOfSectionsInCollectionView(CollectionView& collectionView) { return 1; }
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  // Usually a cell from collectionView.dequeueReusableCell(...), configured for the item.
  virtual std::unique_ptr<CollectionViewCell> cellForItemAtIndexPath(
      CollectionView& collectionView, const IndexPath& indexPath) = 0;
};

}  // namespace ovra::platform
