/*
 * Shows the shared file list as a grid and acts as its own data source and delegate. Cells are
 * filled from cacheDatas on request, and a tap on an audio card moves the playback mark to that
 * item before itemClick is told. previousIndex remembers the last audio card tapped, so that its
 * mark can be cleared on the next tap. Because it is a position and not an item, a deletion has to
 * forget it.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollection.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollectionCell.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"

namespace ovra {

namespace {
constexpr const char* kReuseIdentifier = "CollectionViewCell";
}  // namespace

WynCacheFileCollection::WynCacheFileCollection(const QRectF& frame, double screenWidth)
    : platform::CollectionView(frame) {
  setAccessibilityIdentifier("file_grid");
  auto& layout = flowLayout();
  // Two cards fill the width: on a 390-point screen each is 180 wide, and the two insets of 10
  // leave 10 between the cards.
  layout.setItemSize(QSizeF((screenWidth - 30) * 0.5, WynCacheFileCollectionCell::kCardHeight));
  layout.setSectionInset({10, 10, 10, 10});
  layout.setMinimumLineSpacing(10);
  layout.setMinimumInteritemSpacing(0);
  setAlwaysBounceVertical(true);
  registerClass<WynCacheFileCollectionCell>(kReuseIdentifier);
  setDataSource(static_cast<platform::CollectionViewDataSource*>(this));
  setDelegate(static_cast<platform::CollectionViewDelegate*>(this));
}

WynCacheFileCollection::~WynCacheFileCollection() = default;

void WynCacheFileCollection::deleItemAtIndex(const platform::IndexPath& indexPath) {
  if (!cacheDatas) return;
  // When the helper reports false, the grid and previousIndex stay untouched.
  if (!wynCacheFileDeleteItem(*cacheDatas, indexPath.item(), *this)) return;
  // Positions shift after a removal: with item 2 gone, the item remembered at 5 would sit at 4.
  previousIndex.reset();
  reloadData();
}

int WynCacheFileCollection::numberOfItemsInSection(platform::CollectionView&, int) {
  return cacheDatas ? static_cast<int>(cacheDatas->size()) : 0;
}

std::unique_ptr<platform::CollectionViewCell> WynCacheFileCollection::cellForItemAtIndexPath(
    platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  auto cell =
      collectionView.dequeueReusableCell<WynCacheFileCollectionCell>(kReuseIdentifier, indexPath);
  if (cacheDatas && indexPath.item() < static_cast<int>(cacheDatas->size())) {
    cell->setModel((*cacheDatas)[indexPath.item()]);
  }
  // The position is captured by value, so the handler is right only while the order stands; the
  // reload after a deletion sets it anew.
  cell->longPress = [this, indexPath] {
    if (longPress) longPress(*this, indexPath);
  };
  return cell;
}

void WynCacheFileCollection::didSelectItemAtIndexPath(platform::CollectionView&,
                                                      const platform::IndexPath& indexPath) {
  deselectItemAtIndexPath(indexPath);
  if (!cacheDatas || indexPath.item() >= static_cast<int>(cacheDatas->size())) return;
  auto& items = *cacheDatas;
  const auto& item = items[indexPath.item()];
  if (WynCacheFileManager::shareManager().fileTypeReadWithFilePath(item->filePath) ==
      WynCacheFileManager::kKindAudio) {
    // The tapped card isn't redrawn here; its bar appears with the first progress notification,
    // which finds this flag set.
    item->fileProgressShow = true;
    if (previousIndex && previousIndex->item() < static_cast<int>(items.size())) {
      auto& previous = items[previousIndex->item()];
      // Compared by path, so tapping the playing item again keeps its progress. Tapping item 4
      // after item 1 clears item 1's progress and mark.
      if (previous->filePath != item->filePath) {
        previous->fileProgress = 0;
        previous->fileProgressShow = false;
        // Only that card is shown again; the flow layout has no per-item reload.
        if (auto* cell = dynamic_cast<WynCacheFileCollectionCell*>(
                platform::CollectionView::cellForItemAtIndexPath(*previousIndex))) {
          cell->setModel(previous);
        }
      }
    }
    previousIndex = indexPath;
  }
  // Runs for files of every kind, after the marks are up to date.
  if (itemClick) itemClick(indexPath);
}

}  // namespace ovra
