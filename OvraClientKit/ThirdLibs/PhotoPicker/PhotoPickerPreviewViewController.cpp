/*
 * Shows a fixed list of assets as full-screen pages in a paging scroll view, under bars of its
 * own. index_ names the current page, and refreshNaviBarAndBottomBarState derives the bars from it
 * and from the picker controller, which owns the choice and the full-size flag. A swipe, showItem
 * and taps on the toggles change one of these and then call the refresh, which also loads nearby
 * pictures and lays out again. Layout scrolls to index_, so index_ must be updated before a
 * refresh.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerPreviewViewController.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerIcons.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PickerBundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

namespace media = platform::media;

namespace {

// Used for the drawn circle, the button's frame and the number label, which thus stay the same
// size.
constexpr double kSelectSide = 26;

QString previewSizeText(std::uintmax_t bytes) {
  if (bytes >= 1024 * 1024) return QStringLiteral("(%1M)").arg(bytes / 1048576.0, 0, 'f', 1);
  return QStringLiteral("(%1K)").arg(std::max<std::uintmax_t>(1, bytes / 1024));
}

}  // namespace

PhotoPickerPreviewViewController::PhotoPickerPreviewViewController(
    std::vector<media::PhotoAsset> items, std::size_t index)
    : items_(std::move(items)), index_(std::min(index, items_.empty() ? 0 : items_.size() - 1)) {}

PhotoPickerPreviewViewController::~PhotoPickerPreviewViewController() = default;

// Null when the page is not on a PhotoPickerController's stack; callers check for that.
PhotoPickerController* PhotoPickerPreviewViewController::picker() const {
  return dynamic_cast<PhotoPickerController*>(navigationController());
}

void PhotoPickerPreviewViewController::viewDidLoad() {
  platform::View* root = view();
  root->setBackgroundColor(Qt::black);
  auto& fonts = platform::FontAliases::shared();
  const QColor theme = picker() ? picker()->settings().iconThemeColor : QColor(67, 133, 255);

  pages_ = root->addSubview(std::make_unique<platform::ScrollView>());
  pages_->setPagingEnabled(true);
  pages_->setShowsHorizontalScrollIndicator(false);
  pages_->setDelegate(static_cast<platform::ScrollViewDelegate*>(this));
  // One image view per item, empty at first, so pictures_, requested_ and items_ share the same
  // indexes.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto* picture = pages_->addSubview(std::make_unique<platform::ImageView>());
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    picture->setClipsToBounds(true);
    pictures_.push_back(picture);
  }
  requested_.assign(items_.size(), false);

  // The bars are added after the pages and are partly transparent, so the photo shows through
  // beneath them.
  naviBar_ = root->addSubview(std::make_unique<platform::View>());
  naviBar_->setBackgroundColor(QColor(34, 34, 34, 200));
  backButton_ = naviBar_->addSubview(std::make_unique<platform::Button>());
  backButton_->setTitle(QStringLiteral("‹ ") + PickerBundle::text("Back"));
  backButton_->setTitleFont(fonts.systemFont(16));
  backButton_->setTitleColor(Qt::white);
  backButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    if (auto* p = picker()) p->popViewController(true);
  });
  selectButton_ = naviBar_->addSubview(std::make_unique<platform::Button>());
  selectButton_->setImage(PhotoPickerIcons::ring(kSelectSide, Qt::white));
  selectButton_->setImage(PhotoPickerIcons::disc(kSelectSide, theme, false),
                          platform::kControlStateSelected);
  selectButton_->setAdjustsImageWhenHighlighted(false);
  selectButton_->setEnlargedEdge(10);
  selectButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    PhotoPickerController* p = picker();
    if (!p || index_ >= items_.size()) return;
    // The result is not needed: after a refused toggle the refresh simply shows the unchanged
    // state again.
    p->toggleSelection(items_[index_]);
    refreshNaviBarAndBottomBarState();
  });
  indexLabel_ = selectButton_->addSubview(std::make_unique<platform::Label>());
  indexLabel_->setFont(fonts.boldSystemFont(14));
  indexLabel_->setTextColor(Qt::white);
  indexLabel_->setTextAlignment(platform::TextAlignment::Center);
  indexLabel_->setUserInteractionEnabled(false);

  toolBar_ = root->addSubview(std::make_unique<platform::View>());
  toolBar_->setBackgroundColor(QColor(34, 34, 34, 200));
  originalPhotoButton_ = toolBar_->addSubview(std::make_unique<platform::Button>());
  originalPhotoButton_->setTitle(QStringLiteral(" ") + PickerBundle::text("Full image"));
  originalPhotoButton_->setTitleFont(fonts.systemFont(16));
  originalPhotoButton_->setTitleColor(Qt::white);
  originalPhotoButton_->setImage(
      PhotoPickerIcons::ring(18, QColor(200, 200, 200), Qt::transparent));
  originalPhotoButton_->setImage(PhotoPickerIcons::disc(18, theme, true),
                                 platform::kControlStateSelected);
  originalPhotoButton_->setAdjustsImageWhenHighlighted(false);
  originalPhotoButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    PhotoPickerController* p = picker();
    if (!p) return;
    const bool on = !p->isSelectOriginalPhoto();
    p->setSelectOriginalPhoto(on);
    refreshNaviBarAndBottomBarState();
  });
  originalPhotoLabel_ = toolBar_->addSubview(std::make_unique<platform::Label>());
  originalPhotoLabel_->setFont(fonts.systemFont(16));
  originalPhotoLabel_->setTextColor(Qt::white);
  doneButton_ = toolBar_->addSubview(std::make_unique<platform::Button>());
  doneButton_->setTitleFont(fonts.systemFont(16));
  doneButton_->setTitleColor(theme);
  doneButton_->setTitleColor(QColor(theme.red(), theme.green(), theme.blue(), 130),
                             platform::kControlStateDisabled);
  doneButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    if (auto* p = picker()) p->finish();
  });
  // Fills the bars for the first page and starts loading its picture and its neighbours'.
  refreshNaviBarAndBottomBarState();
}

void PhotoPickerPreviewViewController::viewWillAppear(bool animated) {
  if (auto* p = picker()) p->setNavigationBarHidden(true, animated);
}

void PhotoPickerPreviewViewController::viewWillDisappear(bool animated) {
  // Gives the grid its navigation bar back; the grid's viewWillAppear does the same if it finds
  // the bar still hidden.
  if (auto* p = picker()) p->setNavigationBarHidden(false, animated);
}

void PhotoPickerPreviewViewController::viewDidLayoutSubviews() {
  const QRectF b = view()->bounds();
  const auto& screen = platform::ScreenProfile::main();
  const double top = screen.statusBarHeight();
  const double bottom = screen.safeAreaInsets().bottom;
  pages_->setFrame(b);
  // One view width per item: three items at width 375 make 1125, with the last page starting at
  // 750.
  pages_->setContentSize(QSizeF(b.width() * static_cast<double>(items_.size()), b.height()));
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    pictures_[i]->setFrame(QRectF(b.width() * static_cast<double>(i), 0, b.width(), b.height()));
  }
  // Set from index_, so the same item stays in view when the width changes.
  pages_->setContentOffset(QPointF(b.width() * static_cast<double>(index_), 0));

  naviBar_->setFrame(QRectF(0, 0, b.width(), top + 44));
  backButton_->setFrame(QRectF(8, top, 80, 44));
  // Centred in the 44-point row below the status bar: (44 - 26) / 2 puts it 9 points down.
  selectButton_->setFrame(
      QRectF(b.width() - kSelectSide - 14, top + (44 - kSelectSide) / 2, kSelectSide, kSelectSide));
  indexLabel_->setFrame(QRectF(0, 0, kSelectSide, kSelectSide));

  toolBar_->setFrame(QRectF(0, b.height() - kBarHeight - bottom, b.width(), kBarHeight + bottom));
  const QSizeF original = originalPhotoButton_->sizeThatFits(QSizeF(200, kBarHeight));
  originalPhotoButton_->setFrame(QRectF(12, 0, original.width() + 4, kBarHeight));
  originalPhotoLabel_->setFrame(
      QRectF(originalPhotoButton_->frame().right() + 2, 0, 90, kBarHeight));
  const QSizeF done = doneButton_->sizeThatFits(QSizeF(200, kBarHeight));
  const double doneWidth = std::max(44.0, done.width() + 8);
  doneButton_->setFrame(QRectF(b.width() - doneWidth - 12, 0, doneWidth, kBarHeight));
}

void PhotoPickerPreviewViewController::scrollViewDidEndDecelerating(
    platform::ScrollView& scrollView) {
  const double width = scrollView.bounds().width();
  // Guards the division, and an empty list would give the clamp an upper limit below its lower
  // one.
  if (width <= 0 || items_.empty()) return;
  const auto page =
      static_cast<std::size_t>(std::clamp(std::lround(scrollView.contentOffset().x() / width), 0L,
                                          static_cast<long>(items_.size()) - 1));
  if (page == index_) return;
  // Must come before the refresh, whose layout would otherwise scroll back to the old page.
  index_ = page;
  refreshNaviBarAndBottomBarState();
}

void PhotoPickerPreviewViewController::showItem(std::size_t index) {
  // An index outside the list is ignored and the current page stays.
  if (index >= items_.size()) return;
  index_ = index;
  // Before the view has loaded just index_ is stored, and the first layout scrolls to it.
  if (pages_) {
    pages_->setContentOffset(QPointF(pages_->bounds().width() * static_cast<double>(index_), 0));
  }
  refreshNaviBarAndBottomBarState();
}

void PhotoPickerPreviewViewController::loadPicture(std::size_t index) {
  PhotoPickerController* p = picker();
  // Each page asks for its picture once. The mark is set before the request and not taken back, so
  // paging to and fro does not ask again. Relies on viewDidLoad having sized requested_ and
  // pictures_.
  if (!p || index >= items_.size() || requested_[index]) return;
  requested_[index] = true;
  // The answer may come after the page has closed; QPointer is null once the image view is
  // destroyed.
  QPointer<platform::ImageView> picture(pictures_[index]);
  p->imageService().displayPhoto(items_[index], [picture](const platform::Image& image) {
    if (picture) picture->setImage(image);
  });
}

void PhotoPickerPreviewViewController::refreshNaviBarAndBottomBarState() {
  PhotoPickerController* p = picker();
  // doneButton_ is the last view made in viewDidLoad, so a set pointer means the others exist. The
  // index check covers an empty list.
  if (!p || !doneButton_ || index_ >= items_.size()) return;
  // Loads the current page and its neighbours ahead of a swipe: page 5 gives 4, 5 and 6, page 0
  // gives 0 and 1. The test for 0 is needed because an unsigned 0 - 1 would wrap round to a huge
  // number and the loop would load nothing.
  for (std::size_t i = index_ == 0 ? 0 : index_ - 1; i <= index_ + 1 && i < items_.size(); ++i) {
    loadPicture(i);
  }
  const media::PhotoAsset& item = items_[index_];
  const int number = p->selectionNumber(item.localIdentifier);
  selectButton_->setSelected(number > 0);
  // With the number switched off, a chosen item shows the plain disc.
  const bool showNumber = number > 0 && p->settings().showSelectedIndex && p->showsSelectButtons();
  indexLabel_->setText(showNumber ? QString::number(number) : QString());
  indexLabel_->setHidden(!showNumber);

  const QString title = p->doneTitle();
  doneButton_->setTitle(title);
  doneButton_->setTitle(title, platform::kControlStateDisabled);
  doneButton_->setEnabled(p->doneEnabled());
  // Undoes the hiding below, which an earlier page may have left behind.
  doneButton_->setHidden(false);

  const bool video = item.mediaType == media::PhotoMediaType::Video;
  originalPhotoButton_->setSelected(p->isSelectOriginalPhoto());
  originalPhotoLabel_->setHidden(!originalPhotoButton_->isSelected());
  if (p->isSelectOriginalPhoto())
    originalPhotoLabel_->setText(previewSizeText(p->imageService().fileSize(item)));
  const bool offered = p->settings().allowPickingOriginalPhoto;
  originalPhotoButton_->setHidden(video || !offered);
  // Has the last word on the label over the setting above: it shows for a photo, when full size is
  // offered and switched on.
  originalPhotoLabel_->setHidden(video || !offered || !p->isSelectOriginalPhoto());

  selectButton_->setHidden(!p->showsSelectButtons());
  // Comes last to override the lines above: an item that cannot be chosen now can be looked at,
  // but offers neither choice, size nor done. A chosen item passes canSelect and keeps its
  // controls.
  if (!p->canSelect(item)) {
    selectButton_->setHidden(true);
    originalPhotoButton_->setHidden(true);
    originalPhotoLabel_->setHidden(true);
    doneButton_->setHidden(true);
  }
  // Titles and the size text change the widths, so the frames are set again. viewDidLayoutSubviews
  // must not call back into this method.
  viewDidLayoutSubviews();
}

}  // namespace ovra
