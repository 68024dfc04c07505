// A photo and video picker over the device's album, presented modally: the album grid with
// its bottom bar, and the preview page pushed from it. It keeps the choice (in choice
// order) and the full-size flag, and reports to its delegate; its owner dismisses it.
//
//   auto picker = std::make_shared<PhotoPickerController>(settings, PhotoLibrary::shared());
//   picker->setPickerDelegate(owner);
//   front->presentViewController(picker, true);
#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerDelegate.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerImageService.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerSettings.h"
#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/NavigationController.h"

namespace ovra::platform::media {
class PhotoLibrary;
}

namespace ovra {

class PhotoPickerGridViewController;

class PhotoPickerController : public platform::NavigationController {
 public:
  PhotoPickerController(PhotoPickerSettings settings, platform::media::PhotoLibrary& library);
  ~PhotoPickerController() override;

  void setPickerDelegate(std::shared_ptr<PhotoPickerDelegate> delegate) { delegate_.set(delegate); }
  const PhotoPickerSettings& settings() const { return settings_; }
  const PhotoPickerImageService& imageService() const { return images_; }
  PhotoPickerGridViewController* gridViewController() const { return grid_.get(); }
  void viewDidLoad() override;

  // The album's photos and videos, as the grid shows them.
  const std::vector<platform::media::PhotoAsset>& assets() const { return assets_; }
  std::vector<platform::media::PhotoAsset> selectedAssets() const;
  std::size_t selectedCount() const { return selected_.size(); }
  // 1-based position among the chosen items; 0 when not chosen.
  int selectionNumber(const std::string& localIdentifier) const;
  bool isSelected(const std::string& localIdentifier) const {
    return selectionNumber(localIdentifier) > 0;
  }
  // Whether the asset can be chosen now (a chosen one can always be let go).
  bool canSelect(const platform::media::PhotoAsset& asset) const;
  // Chooses or lets go; false (nothing changes) when the asset cannot be chosen now.
  bool toggleSelection(const platform::media::PhotoAsset& asset);
  bool isSelectOriginalPhoto() const { return selectOriginalPhoto_; }
  void setSelectOriginalPhoto(bool on) { selectOriginalPhoto_ = on; }
  bool showsSelectButtons() const;

  // The done button's text for n chosen items: T, or T(n).
  static QString doneTitle(const QString& text, std::size_t n);
  QString doneTitle() const;
  bool doneEnabled() const;
  // Hands the choice to the delegate: one video, or the photos with their display-size
  // pictures once all have come.
  void finish();
  void cancel();
  void showPreview(std::vector<platform::media::PhotoAsset> items, std::size_t index);

 private:
  PhotoPickerSettings settings_;
  PhotoPickerImageService images_;
  platform::DelegatePointer<PhotoPickerDelegate> delegate_;
  std::vector<platform::media::PhotoAsset> assets_;
  std::vector<platform::media::PhotoAsset> selected_;
  bool selectOriginalPhoto_ = false;
  bool finishing_ = false;
  std::shared_ptr<PhotoPickerGridViewController> grid_;
};

}  // namespace ovra
