// The picker's grid: two columns of 120-point cards over the screen's list (the very same
// list object); selecting an audio card marks it as the one showing playback.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "platform/ui/CollectionView.h"

namespace ovra {

class WynCacheFileCollection : public platform::CollectionView,
                               public platform::CollectionViewDataSource,
                               public platform::CollectionViewDelegate {
 public:
  // A grid of frame laid out for a screen of screenWidth points.
  WynCacheFileCollection(const QRectF& frame, double screenWidth);
  ~WynCacheFileCollection() override;

  std::shared_ptr<WynCacheFileList> cacheDatas;
  std::function<void(const platform::IndexPath&)> itemClick;
  std::function<void(WynCacheFileCollection&, const platform::IndexPath&)> longPress;
  std::optional<platform::IndexPath> previousIndex;

  void deleItemAtIndex(const platform::IndexPath& indexPath);

  int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
  std::unique_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(
      platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                const platform::IndexPath& indexPath) override;
};

}  // namespace ovra
