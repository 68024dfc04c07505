// The picker's album grid: the album's photos and videos in square cells, a cancel item in
// the navigation bar, and the bottom bar with preview, the full-size toggle and done.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class Button;
class CollectionView;
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class PhotoPickerController;

// Acts as data source and delegate of its own collection view. It is built to sit on a
// PhotoPickerController's stack, which it finds through the navigation controller; without one the
// grid is empty and the bar's buttons do nothing.
class PhotoPickerGridViewController : public platform::ViewController,
                                      public platform::CollectionViewDataSource,
                                      public platform::CollectionViewDelegate {
 public:
  static constexpr double kToolBarHeight = 50;
  // Used between cells, between lines and around the edges alike; the cell side computed at layout
  // relies on this.
  static constexpr double kItemMargin = 4;

  PhotoPickerGridViewController();
  ~PhotoPickerGridViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
  std::unique_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(
      platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                const platform::IndexPath& indexPath) override;

  // The choice circle of the item at index.
  void didTapSelectButton(int index);
  // To be called after a change of the choice or of the full-size flag. Does nothing before the
  // view has loaded or outside a picker.
  void refreshBottomToolBarStatus();

  // This and the view accessors below give null until viewDidLoad; the view tree owns what they
  // point to.
  platform::CollectionView* collectionView() const { return collectionView_; }
  platform::Button* previewButton() const { return previewButton_; }
  platform::Button* originalPhotoButton() const { return originalPhotoButton_; }
  platform::Label* originalPhotoLabel() const { return originalPhotoLabel_; }
  platform::Button* doneButton() const { return doneButton_; }
  platform::Label* emptyLabel() const { return emptyLabel_; }

 private:
  PhotoPickerController* picker() const;
  void reloadVisibleCells();

  platform::CollectionView* collectionView_ = nullptr;
  platform::View* toolBar_ = nullptr;
  platform::View* divider_ = nullptr;
  platform::Button* previewButton_ = nullptr;
  platform::Button* originalPhotoButton_ = nullptr;
  platform::Label* originalPhotoLabel_ = nullptr;
  platform::Button* doneButton_ = nullptr;
  platform::Label* emptyLabel_ = nullptr;
  // Fetched thumbnails by the asset's localIdentifier. Entries are added as requests answer, so a
  // reload can set a known picture at once.
  std::map<std::string, platform::Image> thumbnails_;
};

}  // namespace ovra
