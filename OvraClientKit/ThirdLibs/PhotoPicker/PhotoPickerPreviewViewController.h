// The picker's preview page: the items one per page on black, swiped sideways, with a top
// bar (back, the item's choice circle and number) and a bottom bar (full-size toggle for
// photos, done).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
// The header names these types only through pointers and references, so declarations are enough;
// code that calls their members must include their own headers.
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace ovra::platform

namespace ovra {

class PhotoPickerController;

class PhotoPickerPreviewViewController : public platform::ViewController,
                                         public platform::ScrollViewDelegate {
 public:
  static constexpr double kBarHeight = 50;

  // items is taken by value, so a caller that is done with its vector can move it in. The page
  // keeps a vector of its own, and later additions or removals in the caller's do not reach it.
  PhotoPickerPreviewViewController(std::vector<platform::media::PhotoAsset> items,
                                   std::size_t index);
  ~PhotoPickerPreviewViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

  // Returns the stored position without comparing it with items_. It starts at 0, which is no
  // valid subscript when items_ is empty.
  std::size_t currentIndex() const { return index_; }
  void showItem(std::size_t index);
  void refreshNaviBarAndBottomBarState();

  // These getters return the stored pointers unchecked. Each pointer starts as null, so test it
  // when the page may not have built its views yet.
  platform::Button* backButton() const { return backButton_; }
  platform::Button* selectButton() const { return selectButton_; }
  platform::Label* indexLabel() const { return indexLabel_; }
  platform::Button* originalPhotoButton() const { return originalPhotoButton_; }
  platform::Label* originalPhotoLabel() const { return originalPhotoLabel_; }
  platform::Button* doneButton() const { return doneButton_; }

 private:
  PhotoPickerController* picker() const;
  void loadPicture(std::size_t index);

  std::vector<platform::media::PhotoAsset> items_;
  std::size_t index_ = 0;
  platform::ScrollView* pages_ = nullptr;
  std::vector<platform::ImageView*> pictures_;
  // A vector of bool packs its flags as bits: requested_[i] yields a proxy object, so it cannot be
  // bound to a bool reference.
  std::vector<bool> requested_;
  platform::View* naviBar_ = nullptr;
  platform::Button* backButton_ = nullptr;
  platform::Button* selectButton_ = nullptr;
  platform::Label* indexLabel_ = nullptr;
  platform::View* toolBar_ = nullptr;
  platform::Button* originalPhotoButton_ = nullptr;
  platform::Label* originalPhotoLabel_ = nullptr;
  platform::Button* doneButton_ = nullptr;
};

}  // namespace ovra
