/*
 * Keeps the state of a photo picking session: the assets on offer, the chosen ones in order, and
 * the rules for what may be chosen together. The constructor filters the library by the settings
 * and puts the grid at the bottom of the navigation stack. Choices change through
 * toggleSelection(), which asks canSelect() before adding. finish() loads display images for the
 * choice and hands them to the delegate, which is held weakly, as the picker itself is while
 * images load.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerController.h"

#include <algorithm>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridViewController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerPreviewViewController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PickerBundle.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

namespace media = platform::media;

namespace {

bool isGif(const media::PhotoAsset& asset) {
  return asset.uniformTypeIdentifier == "com.compuserve.gif";
}

}  // namespace

PhotoPickerController::PhotoPickerController(PhotoPickerSettings settings,
                                             media::PhotoLibrary& library)
    : settings_(std::move(settings)), images_(library) {
  // Reads settings_ and not the parameter, which has been moved from by now.
  for (const auto& asset :
       library.assets(media::PhotoMediaType::Unknown, settings_.sortAscendingByModificationDate)) {
    const bool video = asset.mediaType == media::PhotoMediaType::Video;
    // Whatever is not a video, GIFs included, is let in by allowPickingImage; whether a GIF may be
    // chosen is decided later, in canSelect().
    if (video ? settings_.allowPickingVideo : settings_.allowPickingImage) assets_.push_back(asset);
  }
  grid_ = std::make_shared<PhotoPickerGridViewController>();
  setBarTranslucent(false);
  setViewControllers({grid_}, false);
}

PhotoPickerController::~PhotoPickerController() = default;

void PhotoPickerController::viewDidLoad() {
  NavigationController::viewDidLoad();
  platform::NavigationBar* bar = navigationBar();
  bar->setBackgroundColor(settings_.naviBgColor);
  bar->setTitleColor(settings_.barItemTextColor);
  bar->setTintColor(settings_.barItemTextColor);
  updateNavigationBar();
}

std::vector<media::PhotoAsset> PhotoPickerController::selectedAssets() const { return selected_; }

// Gives the place in the order of choosing, counted from 1, with 0 for an asset that is not
// chosen. The numbers close up after a removal: with A, B and C chosen, taking B out turns C from
// 3 into 2.
int PhotoPickerController::selectionNumber(const std::string& localIdentifier) const {
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i].localIdentifier == localIdentifier) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool PhotoPickerController::canSelect(const media::PhotoAsset& asset) const {
  // Comes before the limits so that a chosen asset still counts as selectable when the selection
  // is full.
  if (isSelected(asset.localIdentifier)) return true;
  if (static_cast<int>(selected_.size()) >= settings_.maxImagesCount) return false;
  // Videos and photos are never let in together, so one video among the chosen means that they are
  // all videos.
  const bool videoChosen = std::any_of(selected_.begin(), selected_.end(), [](const auto& a) {
    return a.mediaType == media::PhotoMediaType::Video;
  });
  if (asset.mediaType == media::PhotoMediaType::Video) {
    // A video exactly as long as the maximum still passes.
    if (!settings_.allowPickingVideo || asset.duration > settings_.videoMaximumDuration) {
      return false;
    }
    // A video goes alone: not beside photos, and one at a time.
    return selected_.empty() || (settings_.allowPickingMultipleVideo && videoChosen);
  }
  if (!settings_.allowPickingImage || (isGif(asset) && !settings_.allowPickingGif)) return false;
  return !videoChosen;
}

// Returns whether the selection changed: true for adding and for removing, false only when
// canSelect() refuses. Assets are matched by identifier, and removal is not subject to the limits.
bool PhotoPickerController::toggleSelection(const media::PhotoAsset& asset) {
  const auto it = std::find_if(selected_.begin(), selected_.end(), [&](const auto& a) {
    return a.localIdentifier == asset.localIdentifier;
  });
  if (it != selected_.end()) {
    selected_.erase(it);
    return true;
  }
  if (!canSelect(asset)) return false;
  selected_.push_back(asset);
  return true;
}

bool PhotoPickerController::showsSelectButtons() const {
  return settings_.showSelectBtn || settings_.maxImagesCount > 1;
}

// Adds the count only when something is chosen: "Done" with 3 gives "Done(3)", with 0 just "Done".
QString PhotoPickerController::doneTitle(const QString& text, std::size_t n) {
  if (n == 0) return text;
  const QString title = QStringLiteral("%1(%2)").arg(text).arg(n);
  kitUtils::traceLog("picker done title " + title.toStdString());
  return title;
}

QString PhotoPickerController::doneTitle() const {
  const QString text =
      settings_.doneBtnTitle.isEmpty() ? PickerBundle::text("Done") : settings_.doneBtnTitle;
  return doneTitle(text, selected_.size());
}

bool PhotoPickerController::doneEnabled() const {
  return !selected_.empty() || settings_.alwaysEnableDoneBtn;
}

// Reports the choice to the delegate once. finishing_ is set before loading starts and not cleared
// here, so a second tap during loading does not bring a second report.
void PhotoPickerController::finish() {
  if (finishing_ || !doneEnabled()) return;
  finishing_ = true;
  std::weak_ptr<PhotoPickerController> weak =
      std::static_pointer_cast<PhotoPickerController>(weak_from_this().lock());
  // A copy is taken so that a selection changed during loading cannot put images and assets out of
  // step.
  const std::vector<media::PhotoAsset> chosen = selected_;
  // Only a single video has its own delegate call, with its cover; several videos take the same
  // path as photos.
  if (chosen.size() == 1 && chosen[0].mediaType == media::PhotoMediaType::Video) {
    images_.displayPhoto(chosen[0], [weak, asset = chosen[0]](const platform::Image& cover) {
      auto self = weak.lock();
      if (!self) return;
      if (auto d = self->delegate_.lock()) d->imagePickerDidFinishPickingVideo(*self, cover, asset);
    });
    return;
  }
  struct Gather {
    std::vector<platform::Image> photos;
    std::size_t left = 0;
  };
  auto gather = std::make_shared<Gather>();
  gather->photos.resize(chosen.size());
  // The full count is set before the first request, so an image that arrives at once cannot bring
  // it to 0 early. The count relies on one answer for each request.
  gather->left = chosen.size();
  auto report = [weak, gather, chosen] {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate_.lock()) {
      d->imagePickerDidFinishPickingPhotos(*self, gather->photos, chosen,
                                           self->selectOriginalPhoto_);
    }
  };
  // With nothing chosen no image callback would ever run, so the empty result is reported
  // directly.
  if (chosen.empty()) return report();
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    images_.displayPhoto(chosen[i], [gather, i, report](const platform::Image& image) {
      // Images may arrive in any order, as each goes into the slot of its asset: if the third of
      // three comes first it fills photos[2], and the report waits for the other two.
      gather->photos[i] = image;
      if (--gather->left == 0) report();
    });
  }
}

void PhotoPickerController::cancel() {
  if (auto d = delegate_.lock()) d->imagePickerDidCancel(*this);
}

void PhotoPickerController::showPreview(std::vector<media::PhotoAsset> items, std::size_t index) {
  // The empty case must leave before the next line, where size() - 1 would wrap around to a huge
  // number. A push during a running transition is ignored.
  if (items.empty() || isTransitioning()) return;
  // An index past the end opens the last item: 9 with five items becomes 4.
  index = std::min(index, items.size() - 1);
  pushViewController(std::make_shared<PhotoPickerPreviewViewController>(std::move(items), index),
                     true);
}

}  // namespace ovra
